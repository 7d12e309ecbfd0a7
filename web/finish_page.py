#!/usr/bin/env python3
"""Finishes the web page once the game is linked: writes the build's version
and file sizes into the page and its service worker, copies the manifest and
the icons beside them, and keeps a compressed copy of every file (.gz, and
.br where the brotli tool is there) for a server to send as it is.

Usage: finish_page.py SOURCE_WEB_DIR ICONS_DIR BUILD_DIR
"""
import gzip
import hashlib
import json
import os
import shutil
import subprocess
import sys

GAME_FILES = ["vimbrel.js", "vimbrel.wasm", "vimbrel.data"]
ICON_SIZES = [64, 128, 256, 512]


def write_if_changed(path, data):
    if os.path.exists(path):
        with open(path, "rb") as f:
            if f.read() == data:
                return
    tmp = path + ".tmp"
    with open(tmp, "wb") as f:
        f.write(data)
    os.replace(tmp, path)


def compress(path, has_brotli):
    with open(path, "rb") as f:
        data = f.read()
    # mtime 0: the same file gives the same bytes.
    write_if_changed(path + ".gz", gzip.compress(data, compresslevel=9, mtime=0))
    if has_brotli:
        subprocess.run(["brotli", "-f", "-q", "11", "-o", path + ".br", path], check=True)


def main(source, icons, out):
    for name in GAME_FILES:
        if not os.path.isfile(os.path.join(out, name)):
            sys.exit(f"finish_page: {name} is missing in {out}")
    digest = hashlib.sha256()
    sizes = {}
    for name in GAME_FILES:
        with open(os.path.join(out, name), "rb") as f:
            data = f.read()
        digest.update(name.encode() + b"\0" + data)
        sizes[name] = len(data)

    os.makedirs(os.path.join(out, "icons"), exist_ok=True)
    icon_files = []
    for size in ICON_SIZES:
        src = os.path.join(icons, f"{size}x{size}", "com.qorta.vimbrel.png")
        if not os.path.isfile(src):
            sys.exit(f"finish_page: the icon {src} is missing (art/make_icons.sh makes it)")
        icon_files.append((src, f"icons/vimbrel-{size}.png"))
    icon_files.append((os.path.join(icons, "scalable", "com.qorta.vimbrel.svg"), "icons/vimbrel.svg"))
    for src, name in icon_files:
        with open(src, "rb") as f:
            data = f.read()
        digest.update(name.encode() + b"\0" + data)
        write_if_changed(os.path.join(out, name), data)

    with open(os.path.join(source, "manifest.webmanifest"), "rb") as f:
        manifest = f.read()
    with open(os.path.join(source, "vimbrel.html"), encoding="utf-8") as f:
        page = f.read()
    with open(os.path.join(source, "sw.js"), encoding="utf-8") as f:
        worker = f.read()
    digest.update(manifest + page.encode() + worker.encode())
    version = digest.hexdigest()[:16]

    start, end = page.index("/*BUILD*/"), page.rindex("/*BUILD*/")
    build = json.dumps({"version": version, "files": sizes})
    page = page[:start] + build + page[end + len("/*BUILD*/"):]
    kept = ["vimbrel.html", "manifest.webmanifest"] + GAME_FILES + [name for _, name in icon_files]
    worker = worker.replace("@VERSION@", version).replace("@FILES@", json.dumps(kept))

    write_if_changed(os.path.join(out, "vimbrel.html"), page.encode())
    write_if_changed(os.path.join(out, "sw.js"), worker.encode())
    write_if_changed(os.path.join(out, "manifest.webmanifest"), manifest)

    has_brotli = shutil.which("brotli") is not None
    for name in ["vimbrel.html", "sw.js", "manifest.webmanifest", "icons/vimbrel.svg"] + GAME_FILES:
        compress(os.path.join(out, name), has_brotli)
    print(f"finish_page: version {version}, {sum(sizes.values())} bytes of game"
          + ("" if has_brotli else " (no brotli tool: .gz only)"))


if __name__ == "__main__":
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    main(*sys.argv[1:])
