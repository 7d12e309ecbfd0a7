#!/usr/bin/env bash
# Synthesises the game's seven sounds with sox (no samples from elsewhere) into
# resources/sounds/: 44.1 kHz, 16 bit; MP3s encoded with lame.
#   soundtrack.mp3  calm looping tune, 30 s, seamless loop (see make_soundtrack)
#   startgame.mp3   short bright chime
#   personHit.mp3   soft pop
#   explosion.mp3   dull thump with a short noise tail
#   spring.wav      springy boing
#   piston.wav      short pneumatic hiss
#   alarm.wav       two-tone beep, under 1.4 s
# Peaks are normalised to -3.5 dBFS (the man-hit pop, which may sound several
# times at once, and the steady alarm beep to -6 dBFS). sox runs in repeatable mode (-R), so the same script
# gives the same files.
# Usage: art/make_sounds.sh [NAME ...]   (no arguments: all seven; NAME e.g. spring)
# Needs sox and lame.
set -euo pipefail
ART=$(cd "$(dirname "$0")" && pwd)
OUT="$(dirname "$ART")/resources/sounds"
SR=44100
PEAK=-3.5          # dBFS of every cue's peak
MUSIC_KBPS=112     # soundtrack MP3, joint stereo
CUE_KBPS=80        # cue MP3s, mono
TMP=$(mktemp -d)
if [ -n "${KEEP_TMP:-}" ]; then echo "make_sounds: keeping $TMP" >&2; else trap 'rm -rf "$TMP"' EXIT INT TERM; fi
for tool in sox lame; do
  command -v $tool >/dev/null || { echo "make_sounds: $tool missing (apt-get install sox lame)" >&2; exit 1; }
done
mkdir -p "$OUT"

# sox writing 32-bit float mono intermediates at 44.1 kHz
F=(-r "$SR" -c 1 -e floating-point -b 32)
SX() { sox -R -V1 "$@"; }

# note OUT LEN_SAMPLES DECAY ATTACK RELEASE SYNTH-ARGS...
# One note: the synth tone with an exponential decay (-100 dB over DECAY s), an
# ATTACK s half-sine onset, cut to LEN samples with a RELEASE s half-sine fade.
note() {
  local out=$1 len=$2 dec=$3 att=$4 rel=$5; shift 5
  SX -r $SR -c 1 -n "${F[@]}" "$out" synth "$dec" "$@" fade l 0 "$dec" "$dec" \
    trim 0 "${len}s" fade h "$att" "${len}s" "$rel"
}
rest() { SX -r $SR -c 1 -n "${F[@]}" "$1" trim 0 "${2}s"; }

# to_wav IN OUT [effects...]: normalise to PEAK, write 16-bit PCM WAV
to_wav() { local in=$1 out=$2; shift 2; SX "$in" -b 16 -e signed-integer "$out" "$@" gain -n "$PEAK"; }
# to_mp3 IN OUT MODE KBPS [effects...]: normalise, encode with lame (MODE m or j)
to_mp3() {
  local in=$1 out=$2 mode=$3 kbps=$4; shift 4
  SX "$in" -b 16 -e signed-integer "$TMP/enc.wav" "$@" gain -n "$PEAK"
  lame --quiet --noreplaygain -q 2 -b "$kbps" -m "$mode" --resample 44.1 "$TMP/enc.wav" "$out"
}

# ---------------------------------------------------------------- soundtrack
# 8 bars of 4/4 at 64 beats a minute: 64 eighth notes of E samples (30.0002 s).
# Voices: a plucked arpeggio, a soft triangle melody, a bass, a sine pad, through
# a small room reverb. For a seamless loop the tune is rendered once with its
# reverb tail, the tail is wrapped round onto the beginning (so the file is
# exactly periodic), and the loop is rotated to start inside the last eighth of bar 8,
# a rest where only the quiet reverb sounds; both ends then get a 10 ms fade,
# so the file starts and ends at silence with the same low level on both sides.
E=20672
N=$((64 * E))
# chord of each bar, low to high (MIDI numbers), and its bass root
CHORDS=("60 64 67 71" "57 60 64 67" "53 57 60 64" "55 59 62 64"
        "60 64 67 71" "52 55 59 62" "53 57 60 64" "55 60 62 67")
BASS=(48 45 41 43 48 40 41 43)
ARP_PATTERN=(0 1 2 3 2 1 2 3)   # chord tone for each eighth of a bar
# melody: start eighth, length in eighths, MIDI note
MELODY="0 4 76
4 2 79
6 2 74
8 6 76
14 2 72
16 2 72
18 2 74
20 4 76
24 6 74
32 4 76
36 2 79
38 2 81
40 4 79
44 4 76
48 2 76
50 2 74
52 4 72
56 6 74"

hz() { echo "%$(( $1 - 69 ))"; }   # MIDI number to sox's semitones from A4

# voice NAME < "start len midi" lines: the notes of one voice laid end to end
# with rests between, made by the function NAME_note OUT LEN MIDI.
voice() {
  local name=$1 pos=0 i=0 start len m files=()
  while read -r start len m; do
    if [ "$start" -gt "$pos" ]; then
      rest "$TMP/$name.$i.wav" $(( (start - pos) * E )); files+=("$TMP/$name.$i.wav"); i=$((i + 1))
    fi
    "${name}_note" "$TMP/$name.$i.wav" $((len * E)) "$m"; files+=("$TMP/$name.$i.wav"); i=$((i + 1))
    pos=$((start + len))
  done
  if [ $pos -lt 64 ]; then rest "$TMP/$name.$i.wav" $(( (64 - pos) * E )); files+=("$TMP/$name.$i.wav"); fi
  SX "${files[@]}" "$TMP/$name.wav"
}
arp_note()    { note "$1" "$2" 2.4 0.002 0.05 pluck "$(hz "$3")" 0 0 60 30 80 lowpass 3500; }
melody_note() { note "$1" "$2" 5 0.04 0.15 triangle "$(hz "$3")" lowpass 1800; }
bass_note()   { note "$1" "$2" 4 0.01 0.12 triangle "$(hz "$3")" lowpass 600; }
pad_note() { # a whole chord: four sines mixed to one channel
  local out=$1 len=$2 c=($3); local dec=8
  SX -r $SR -c 4 -n -r $SR -c 4 -e floating-point -b 32 "$TMP/pad4.wav" synth "$dec" \
    sine "$(hz "${c[0]}")" sine "$(hz "${c[1]}")" sine "$(hz "${c[2]}")" sine "$(hz "${c[3]}")"
  SX "$TMP/pad4.wav" "${F[@]}" "$out" channels 1 fade l 0 "$dec" "$dec" trim 0 "${len}s" fade h 0.5 "${len}s" 0.7
}

make_soundtrack() {
  local b k
  # arpeggio: every eighth except the very last, which is the loop's rest
  for b in 0 1 2 3 4 5 6 7; do
    local c=(${CHORDS[$b]})
    for k in 0 1 2 3 4 5 6 7; do
      [ $b -eq 7 ] && [ $k -eq 7 ] && continue
      echo "$((b * 8 + k)) 1 $(( c[ARP_PATTERN[k]] + 12 ))"
    done
  done | voice arp
  echo "$MELODY" | voice melody
  for b in 0 1 2 3 4 5 6; do
    echo "$((b * 8)) 4 ${BASS[$b]}"; echo "$((b * 8 + 4)) 4 $(( BASS[b] + 7 ))"
  done > "$TMP/bass.txt"
  echo "56 6 ${BASS[7]}" >> "$TMP/bass.txt"
  voice bass < "$TMP/bass.txt"
  # pad: one chord a bar (the last one shorter), given to pad_note as one argument
  local files=()
  for b in 0 1 2 3 4 5 6 7; do
    local len=$((8 * E)); [ $b -eq 7 ] && len=$((7 * E))
    pad_note "$TMP/pad.$b.wav" $len "${CHORDS[$b]}"; files+=("$TMP/pad.$b.wav")
  done
  rest "$TMP/pad.rest.wav" $E; files+=("$TMP/pad.rest.wav")
  SX "${files[@]}" "$TMP/pad.wav"
  # a little stereo: arpeggio a touch left, melody a touch right
  SX -m -v 0.30 "$TMP/arp.wav" -v 0.16 "$TMP/melody.wav" -v 0.30 "$TMP/bass.wav" -v 0.07 "$TMP/pad.wav" "$TMP/dryL.wav"
  SX -m -v 0.22 "$TMP/arp.wav" -v 0.22 "$TMP/melody.wav" -v 0.30 "$TMP/bass.wav" -v 0.07 "$TMP/pad.wav" "$TMP/dryR.wav"
  SX -M "$TMP/dryL.wav" "$TMP/dryR.wav" "$TMP/dry.wav"
  # reverb with 6 s of room for its tail, then wrap the tail onto the start
  SX "$TMP/dry.wav" "$TMP/wet.wav" pad 0 6 reverb 40 50 70 100 12 -4
  SX "$TMP/wet.wav" "$TMP/partA.wav" trim 0 "${N}s"
  SX "$TMP/wet.wav" "$TMP/partB.wav" trim "${N}s"
  SX -m -v 1 "$TMP/partA.wav" -v 1 "$TMP/partB.wav" "$TMP/loop.wav"
  # rotate to begin on the final rest, then fade both ends over 10 ms
  local r=$((63 * E + SR / 8))   # 125 ms into the rest: only reverb tail on both sides
  SX "$TMP/loop.wav" "$TMP/rot1.wav" trim "${r}s"
  SX "$TMP/loop.wav" "$TMP/rot2.wav" trim 0 "${r}s"
  SX "$TMP/rot1.wav" "$TMP/rot2.wav" "$TMP/soundtrack.wav" fade h 0.01 "${N}s" 0.01
  to_mp3 "$TMP/soundtrack.wav" "$OUT/soundtrack.mp3" j $MUSIC_KBPS
}

# ---------------------------------------------------------------- cues
make_startgame() { # three bell notes rising, C6 E6 G6, 60 ms apart
  local i=0 m files=()
  for m in 84 88 91; do
    note "$TMP/bellA.wav" $((SR * 9 / 10)) 1.6 0.002 0.1 sine "$(hz $m)"
    note "$TMP/bellB.wav" $((SR * 9 / 10)) 0.7 0.002 0.1 sine "$(hz $((m + 12)))"
    SX -m -v 0.8 "$TMP/bellA.wav" -v 0.2 "$TMP/bellB.wav" "$TMP/bell.$i.wav" pad "$(( i * 2646 ))s"
    files+=(-v 0.4 "$TMP/bell.$i.wav"); i=$((i + 1))
  done
  SX -m "${files[@]}" "$TMP/chime.wav" reverb 30 50 40 100 0 -8
  SX "$TMP/chime.wav" "$TMP/chime2.wav" trim 0 1.1 fade h 0 1.1 0.15
  to_mp3 "$TMP/chime2.wav" "$OUT/startgame.mp3" m $CUE_KBPS
}

make_personHit() { # a soft pop: a quick falling sine blip with a touch of filtered noise
  SX -r $SR -c 1 -n "${F[@]}" "$TMP/blip.wav" synth 0.14 sine 620/170 fade l 0 0.3 0.3 trim 0 0.14 fade h 0.004 0.14 0.04
  SX -r $SR -c 1 -n "${F[@]}" "$TMP/puff.wav" synth 0.05 pinknoise lowpass 1000 fade l 0 0.05 0.05 fade h 0.003 0.05 0
  SX -m -v 0.8 "$TMP/blip.wav" -v 0.25 "$TMP/puff.wav" "$TMP/pop.wav" pad 0 0.03
  PEAK=-6 to_mp3 "$TMP/pop.wav" "$OUT/personHit.mp3" m $CUE_KBPS
}

make_explosion() { # a low falling thump and a brown-noise rumble that dies away
  SX -r $SR -c 1 -n "${F[@]}" "$TMP/thump.wav" synth 0.6 sine 95/38 fade l 0.004 1.0 1.0 trim 0 0.6 fade h 0 0.6 0.2
  SX -r $SR -c 1 -n "${F[@]}" "$TMP/rumble.wav" synth 1.2 brownnoise lowpass 700 lowpass 700 fade l 0.01 1.8 1.8 trim 0 1.2 fade h 0 1.2 0.4
  SX -r $SR -c 1 -n "${F[@]}" "$TMP/crack.wav" synth 0.08 pinknoise lowpass 2500 fade l 0.001 0.1 0.1 trim 0 0.08
  SX -m -v 0.8 "$TMP/thump.wav" -v 0.6 "$TMP/rumble.wav" -v 0.2 "$TMP/crack.wav" "$TMP/boom.wav" reverb 20 70 40 100 0 -10
  SX "$TMP/boom.wav" "$TMP/boom2.wav" trim 0 1.25 fade h 0 1.25 0.3
  to_mp3 "$TMP/boom2.wav" "$OUT/explosion.mp3" m $CUE_KBPS
}

make_spring() { # boing: a tone whose pitch wobbles about 12 times a second, dying down
  SX -r $SR -c 1 -n "${F[@]}" "$TMP/boing1.wav" synth 0.7 sine 200
  SX -r $SR -c 1 -n "${F[@]}" "$TMP/boing2.wav" synth 0.7 sine 400
  # a 20 ms onset before the bend keeps the bend from making a click
  SX -m -v 0.2 "$TMP/boing1.wav" -v 0.06 "$TMP/boing2.wav" "$TMP/boing3.wav" fade h 0.02 0.7 0.05
  SX "$TMP/boing3.wav" "$TMP/boing.wav" \
    bend -f 80 -o 32 0,700,0.03 0,-900,0.05 0,700,0.05 0,-600,0.05 0,450,0.05 0,-350,0.05 0,250,0.05 0,-180,0.05 0,120,0.05 \
    fade l 0.004 1.6 1.6 trim 0 0.6 fade h 0.004 0.6 0.2
  to_wav "$TMP/boing.wav" "$OUT/spring.wav"
}

make_piston() { # pneumatic hiss: band-passed noise, quick onset, 0.3 s fall
  SX -r $SR -c 1 -n "${F[@]}" "$TMP/hiss.wav" synth 0.35 whitenoise highpass 1800 lowpass 6000 lowpass 7000 \
    fade l 0.015 1.0 1.0 trim 0 0.35 fade h 0.015 0.35 0.15 gain -6
  SX -r $SR -c 1 -n "${F[@]}" "$TMP/clunk.wav" synth 0.06 sine 140/80 fade l 0.002 0.15 0.15 trim 0 0.06
  SX -m -v 0.7 "$TMP/hiss.wav" -v 0.35 "$TMP/clunk.wav" "$TMP/piston.wav"
  to_wav "$TMP/piston.wav" "$OUT/piston.wav"
}

make_alarm() { # two-tone beep: high, low, high, low; 0.22 s tones with short gaps, 1.2 s
  local i f files=()
  for i in 0 1 2 3; do
    f=880; [ $((i % 2)) -eq 1 ] && f=660
    SX -r $SR -c 1 -n "${F[@]}" "$TMP/beepA.wav" synth 0.22 sine $f
    SX -r $SR -c 1 -n "${F[@]}" "$TMP/beepB.wav" synth 0.22 sine $((f * 2))
    SX -m -v 0.4 "$TMP/beepA.wav" -v 0.08 "$TMP/beepB.wav" "$TMP/beep.$i.wav" \
      fade h 0.015 0.22 0.05 pad 0 0.08
    files+=("$TMP/beep.$i.wav")
  done
  SX "${files[@]}" "$TMP/alarm.wav" trim 0 1.2
  PEAK=-6 to_wav "$TMP/alarm.wav" "$OUT/alarm.wav"
}

ALL="soundtrack startgame personHit explosion spring piston alarm"
for name in ${@:-$ALL}; do
  case " $ALL " in *" $name "*) ;; *) echo "make_sounds: unknown sound $name" >&2; exit 1 ;; esac
  "make_$name"
done
cd "$OUT" && for f in *.mp3 *.wav; do
  printf '%-16s %6.3f s  %s\n' "$f" "$(soxi -D "$f")" "$(sox "$f" -n stats 2>&1 | awk '/Pk lev dB/ {print "peak " $4 " dBFS"}')"
done
