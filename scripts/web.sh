#!/usr/bin/env bash
# Builds the game as a web page (WebAssembly) for a phone's browser.
#   scripts/web.sh           the page, in build/web/ (vimbrel.html and its files)
#   scripts/web.sh serve [PORT]  the page, then serves it on PORT (8080) of this
#                            machine, compressed, with its cache headers (web/serve.py)
#   -j N (or --jobs N)       build with N jobs (default: 4)
# Emscripten's own ports of SDL2 and friends download at build time, which a
# closed network cannot do; so SDL2, SDL_image, SDL_ttf, SDL_mixer, FreeType,
# Box2D and SQLite are built from Debian's source packages, once, into
# build/web-deps/ (delete it to build them again).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
deps="$root/build/web-deps"
prefix="$deps/prefix"
jobs=4
args=()
while [ $# -gt 0 ]; do
  case "$1" in
    -j) jobs=${2:?"web: -j needs a number"}; shift 2 ;;
    -j*) jobs=${1#-j}; shift ;;
    --jobs) jobs=${2:?"web: --jobs needs a number"}; shift 2 ;;
    --jobs=*) jobs=${1#--jobs=}; shift ;;
    *) args+=("$1"); shift ;;
  esac
done
case "$jobs" in ''|*[!0-9]*|0) echo "web: the job count must be a whole number above 0, not '$jobs'" >&2; exit 2 ;; esac
set -- "${args[@]+"${args[@]}"}"

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
need=()
for p in emscripten dpkg-dev tcl nodejs fonts-liberation2 nlohmann-json3-dev cmake ninja-build brotli; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || need+=("$p")
done
if [ ${#need[@]} -gt 0 ]; then
  echo "Installing: ${need[*]}"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${need[@]}"
fi

# Source packages come from the same archive as the binary ones.
if ! apt-get source --print-uris -qq libsdl2 >/dev/null 2>&1; then
  echo "Adding the deb-src lines of Debian's archive"
  $sudo tee /etc/apt/sources.list.d/vimbrel-deb-src.sources >/dev/null <<'EOF'
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
EOF
  $sudo apt-get update -qq
fi

mkdir -p "$deps/src" "$prefix"
source_of() {  # source_of PACKAGE: unpacks it once, prints its folder
  local package=$1
  local found
  found=$(find "$deps/src" -maxdepth 1 -mindepth 1 -type d -name "$package-[0-9]*" | head -n 1)
  if [ -z "$found" ]; then
    (cd "$deps/src" && apt-get source -qq "$package" >/dev/null 2>&1)
    found=$(find "$deps/src" -maxdepth 1 -mindepth 1 -type d -name "$package-[0-9]*" | head -n 1)
  fi
  [ -n "$found" ] || { echo "web: cannot fetch the source package $package" >&2; exit 1; }
  echo "$found"
}
cmake_dep() {  # cmake_dep NAME SOURCE_DIR [cmake options]: built and installed once
  local name=$1 src=$2
  shift 2
  [ -f "$prefix/.built-$name" ] && return 0
  echo "Building $name for the web"
  emcmake cmake -S "$src" -B "$deps/build-$name" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_FIND_ROOT_PATH="$prefix" \
    -DBUILD_SHARED_LIBS=OFF "$@" >"$deps/build-$name.log" 2>&1 ||
    { tail -n 30 "$deps/build-$name.log"; exit 1; }
  cmake --build "$deps/build-$name" -j "$jobs" >>"$deps/build-$name.log" 2>&1 ||
    { tail -n 30 "$deps/build-$name.log"; exit 1; }
  cmake --install "$deps/build-$name" >>"$deps/build-$name.log" 2>&1
  touch "$prefix/.built-$name"
}

cmake_dep sdl2 "$(source_of libsdl2)" -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF
cmake_dep freetype "$(source_of freetype)" -DFT_DISABLE_ZLIB=ON -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON \
  -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON
cmake_dep sdl2_image "$(source_of libsdl2-image)" -DSDL2IMAGE_BACKEND_STB=ON -DSDL2IMAGE_VENDORED=OFF \
  -DSDL2IMAGE_SAMPLES=OFF -DSDL2IMAGE_DEPS_SHARED=OFF -DSDL2IMAGE_AVIF=OFF -DSDL2IMAGE_JXL=OFF \
  -DSDL2IMAGE_TIF=OFF -DSDL2IMAGE_WEBP=OFF -DSDL2IMAGE_SVG=OFF -DSDL2IMAGE_JPG_SAVE=OFF
cmake_dep sdl2_ttf "$(source_of libsdl2-ttf)" -DSDL2TTF_VENDORED=OFF -DSDL2TTF_HARFBUZZ=OFF -DSDL2TTF_SAMPLES=OFF
cmake_dep sdl2_mixer "$(source_of libsdl2-mixer)" -DSDL2MIXER_VENDORED=OFF -DSDL2MIXER_SAMPLES=OFF \
  -DSDL2MIXER_DEPS_SHARED=OFF -DSDL2MIXER_MP3=ON -DSDL2MIXER_MP3_DRMP3=ON -DSDL2MIXER_MP3_MPG123=OFF \
  -DSDL2MIXER_FLAC=OFF -DSDL2MIXER_MOD=OFF -DSDL2MIXER_MIDI=OFF -DSDL2MIXER_OPUS=OFF -DSDL2MIXER_VORBIS=STB \
  -DSDL2MIXER_WAVPACK=OFF
cmake_dep box2d "$(source_of box2d)" -DBOX2D_BUILD_UNIT_TESTS=OFF -DBOX2D_BUILD_TESTBED=OFF

# SQLite: its one-file amalgamation, made from Debian's source, compiled as a static library.
if [ ! -f "$prefix/.built-sqlite" ]; then
  echo "Building sqlite for the web"
  src=$(source_of sqlite3)
  mkdir -p "$deps/build-sqlite"
  (cd "$deps/build-sqlite" && "$src/configure" --disable-tcl >/dev/null 2>&1 && make -j "$jobs" sqlite3.c >/dev/null 2>&1)
  emcc -O2 -c "$deps/build-sqlite/sqlite3.c" -o "$deps/build-sqlite/sqlite3.o" \
    -DSQLITE_THREADSAFE=0 -DSQLITE_OMIT_LOAD_EXTENSION -DSQLITE_DEFAULT_MEMSTATUS=0
  emar rcs "$prefix/lib/libsqlite3.a" "$deps/build-sqlite/sqlite3.o"
  cp "$deps/build-sqlite/sqlite3.h" "$prefix/include/"
  touch "$prefix/.built-sqlite"
fi

# The JSON reader is headers only: the host's serve the page too.
if [ ! -d "$prefix/include/nlohmann" ]; then
  mkdir -p "$prefix/include" "$prefix/share/cmake"
  cp -r /usr/include/nlohmann "$prefix/include/"
  cp -r /usr/share/cmake/nlohmann_json "$prefix/share/cmake/"
fi

echo "Building the page"
# Debian's emscripten finds its JavaScript helpers (acorn) among Debian's node modules.
export NODE_PATH="/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}"
emcmake cmake --preset web -DVIMBREL_WEB_PREFIX="$prefix" >/dev/null
cmake --build --preset web -j "$jobs"
ls -l build/web/vimbrel.html build/web/sw.js build/web/vimbrel.js build/web/vimbrel.wasm build/web/vimbrel.data

if [ "${1:-}" = "serve" ]; then
  port=${2:-8080}
  echo "Serving http://$(hostname -I 2>/dev/null | awk '{print $1}'):$port/vimbrel.html (Ctrl+C stops)"
  echo "(offline play and the home screen need https, or localhost: browsers keep service workers to secure pages)"
  exec python3 web/serve.py build/web "$port"
fi
