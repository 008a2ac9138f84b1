#!/usr/bin/env bash
# Regenerates every sound of Vestalo into assets/audio/ (sfx/, voice/, music/).
# Needs python3, espeak-ng, sox and oggenc (vorbis-tools). The output is the
# same on every run: the synthesiser uses fixed random seeds, sox runs in its
# repeatable mode without dither, and oggenc gets fixed stream serials.
#
#   bash tools/sound/make_sounds.sh
set -euo pipefail
export PYTHONDONTWRITEBYTECODE=1

HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
ROOT="$(cd "$HERE/../.." && pwd)"
OUT="$ROOT/assets/audio"

for tool in python3 espeak-ng sox oggenc; do
    command -v "$tool" >/dev/null 2>&1 || { echo "make_sounds: $tool is missing" >&2; exit 1; }
done

WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT

mkdir -p "$OUT/sfx" "$OUT/voice" "$OUT/music"

# ------------------------------------------------------------ sound effects
echo "== sfx"
python3 "$HERE/sfx.py" "$OUT/sfx"

# ------------------------------------------------------------ voice lines
# A bright, friendly voice: espeak-ng's female variant 3, pitch raised, a bit
# slow; then low rumble off, a little sparkle, silence trimmed from both ends,
# a small room, trimmed again, a short fade-out and the peak at -3 dBFS.
echo "== voice"
VOICE="en-us+f3"
serial=100
speak() {  # speak NAME "TEXT" [extra sox effects...]
    local name="$1" text="$2"
    shift 2
    espeak-ng -v "$VOICE" -p 75 -s "${RATE:-140}" -w "$WORK/$name.raw.wav" "$text"
    sox -R -D "$WORK/$name.raw.wav" "$WORK/$name.trim.wav" \
        highpass 120 treble +2 \
        silence 1 0.005 -45d reverse silence 1 0.005 -45d reverse \
        "$@" \
        pad 0 0.15 reverb 18 60 25 \
        silence 1 0.005 -50d reverse silence 1 0.005 -50d reverse
    # fading needs a known length, so it runs on the trimmed file
    sox -R -D "$WORK/$name.trim.wav" "$WORK/$name.wav" fade q 0.004 -0 "${FADE:-0.03}" gain -n -3
    serial=$((serial + 1))
    oggenc -Q -q 4 --serial "$serial" -o "$OUT/voice/$name.ogg" "$WORK/$name.wav"
    printf '%-8s %s s\n' "$name" "$(soxi -D "$OUT/voice/$name.ogg")"
}
speak cool "Cool!"
speak wow "Wow!"
speak awesome "Awesome!"
speak amazing "Amazing!"
# "or" follows 0.4 s after the start of "This one", so this one is quick too
# and fades out under the "or"
RATE=190 FADE=0.08 speak left "This one," tempo 1.25
# "or" sits in a 0.4 s gap between the two offers, so it is kept short
RATE=160 speak or "or" tempo 1.1
speak right "this one?"
# the menu's girl and rabbit, when touched
speak giggle "Hee hee hee!"
speak hello "Hello!"
# the rabbit, when the grown-ups' check stands before a link or a share
speak grownup "Ask a grown-up!"

# ------------------------------------------------------------ music
# Each loop is rendered to a WAV by music.py (the four songs in parallel),
# then encoded as Vorbis quality 4.
echo "== music"
pids=()
for song in gameplay dance1 dance2 dance3; do
    python3 "$HERE/music.py" "$WORK" "$song" &
    pids+=($!)
done
for pid in "${pids[@]}"; do wait "$pid"; done
serial=200
for song in gameplay dance1 dance2 dance3; do
    serial=$((serial + 1))
    oggenc -Q -q 4 --serial "$serial" -o "$OUT/music/$song.ogg" "$WORK/$song.wav"
done

# ------------------------------------------------------------ report
echo "== check"
python3 "$HERE/check.py" "$OUT"
