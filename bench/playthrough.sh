#!/usr/bin/env bash
# The play-through benchmark: the autoplay plays one whole play-through in a
# real window on a virtual display (Xvfb) at phone sizes, with the frame log
# on, and this prints per scene the frame times a player would feel
# (median, p95, p99, max, frames over 33 ms and over 100 ms, the scene's
# first frame), the photo's frame and the ten after it, the peak resident
# memory and the wall time of the run.
# Beside each, the floor (bench/floor: the same window, renderer and sound
# device drawing one full-screen texture, as many frames): its peak memory
# and frame times, the game's memory above it and the dress-up frame over it.
#
#   bench/playthrough.sh                      1280x720, 2400x1080 and 3200x1440
#   bench/playthrough.sh --sizes 2400x1080    just these sizes (space or comma separated)
#   bench/playthrough.sh --software           SDL's software renderer (the fallback without GL)
#   bench/playthrough.sh --out DIR            keep the frame logs and game logs in DIR
#   bench/playthrough.sh --summary FILE.csv   only print the figures of a frame log already written
#   bench/playthrough.sh --no-floor           without the floor program
#
# Other switches: --seed N (default 3), --game PATH (default the release
# build's vestalo), --floor PATH (default the release build's bench/floor/floor).
# Build first:
#   cmake --preset release -G Ninja && cmake --build --preset release
#
# A window play-through at 3200x1440 can take many minutes on the current
# drawing path; run it on its own in the background when in a hurry.
set -euo pipefail
cd "$(dirname "$0")/.."

sizes="1280x720 2400x1080 3200x1440"
seed=3
game=build/release/src/app/vestalo
floor=build/release/bench/floor/floor
with_floor=1
software=0
out=""
summary_only=""

while [[ $# -gt 0 ]]; do
    case "$1" in
        --sizes) sizes="${2//,/ }"; shift 2 ;;
        --seed) seed="$2"; shift 2 ;;
        --game) game="$2"; shift 2 ;;
        --floor) floor="$2"; shift 2 ;;
        --no-floor) with_floor=0; shift ;;
        --software) software=1; shift ;;
        --out) out="$2"; shift 2 ;;
        --summary) summary_only="$2"; shift 2 ;;
        -h|--help) sed -n '2,25p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
        *) echo "playthrough: unknown switch $1 (see --help)" >&2; exit 2 ;;
    esac
done

scene_name() {
    case "$1" in
        0) echo "loading" ;; 1) echo "dress-up" ;; 2) echo "menu" ;; 3) echo "collection" ;; *) echo "scene $1" ;;
    esac
}

# Prints the figures of a list of frame times (ms, one a line, any order):
# count median p95 p99 max over33 over100 (nearest-rank percentiles).
stats() {
    sort -g | awk '
        { t[NR] = $1; if ($1 > 33) over33++; if ($1 > 100) over100++ }
        function rank(p,   r) { r = int(p * NR + 0.999999); if (r < 1) r = 1; if (r > NR) r = NR; return t[r] }
        END {
            if (NR == 0) { print "0 - - - - 0 0"; exit }
            printf "%d %.1f %.1f %.1f %.1f %d %d\n", NR, rank(0.5), rank(0.95), rank(0.99), t[NR], over33, over100
        }'
}

# The figures of one frame log: a row per scene in the order first seen,
# then the whole run after the launch's first frame.
summarise() {
    local log="$1"
    printf '  %-12s %7s %8s %8s %8s %8s %6s %6s %8s\n' scene frames median p95 p99 max ">33ms" ">100ms" first
    local scenes
    scenes=$(awk -F, 'NR > 1 && !seen[$3]++ { print $3 }' "$log")
    for s in $scenes; do
        local first
        # A scene's first frame is the one its load marks (`first`, `scene`);
        # a log without the event column counts the first frame seen.
        first=$(awk -F, -v s="$s" 'NR > 1 && $3 == s && ($6 == "first" || $6 == "scene") { printf "%.1f", $2; exit }' "$log")
        [[ -n "$first" ]] || first=$(awk -F, -v s="$s" 'NR > 1 && $3 == s { printf "%.1f", $2; exit }' "$log")
        read -r n med p95 p99 max o33 o100 < <(awk -F, -v s="$s" 'NR > 1 && $3 == s { print $2 }' "$log" | stats)
        printf '  %-12s %7s %8s %8s %8s %8s %6s %6s %8s\n' "$(scene_name "$s")" "$n" "$med" "$p95" "$p99" "$max" \
            "$o33" "$o100" "$first"
    done
    read -r n med p95 p99 max o33 o100 < <(awk -F, 'NR > 2 { print $2 }' "$log" | stats)
    printf '  %-12s %7s %8s %8s %8s %8s %6s %6s\n' "after 1st" "$n" "$med" "$p95" "$p99" "$max" "$o33" "$o100"
    awk -F, 'NR == 2 { f = $2 } NR > 1 && $4 > rss { rss = $4 } NR > 1 && $5 > cache { cache = $5 }
        END { printf "  first frame %.1f ms; peak RSS in the frame log %.0f MB; picture cache up to %.0f MB\n", f, rss, cache }' \
        "$log"
    # The photo's frame and the frames after it, which show the share panel.
    awk -F, 'NR > 1 && $6 == "photo" { at = NR; printf "  photo frame %.1f ms", $2; n = 0; next }
        at && NR > at && NR <= at + 10 { after[++n] = $2 }
        END {
            if (!at) { print "  no photo frame in the log"; exit }
            m = 0; for (i = 1; i <= n; i++) if (after[i] > m) m = after[i]
            printf "; the next %d frames up to %.1f ms\n", n, m }' "$log"
}

if [[ -n "$summary_only" ]]; then
    summarise "$summary_only"
    exit 0
fi

[[ -x "$game" ]] || { echo "playthrough: no game at $game (build the release preset first)" >&2; exit 1; }
if [[ "$with_floor" == 1 && ! -x "$floor" ]]; then
    echo "playthrough: no floor program at $floor (built with the release preset); going on without it" >&2
    with_floor=0
fi
command -v xvfb-run >/dev/null || { echo "playthrough: needs xvfb-run (scripts/setup installs it)" >&2; exit 1; }
if [[ -z "$out" ]]; then
    out=$(mktemp -d)
    trap 'rm -rf "$out"' EXIT
fi
mkdir -p "$out"
renderer="accelerated renderer"
env_extra=(SDL_AUDIODRIVER=dummy SDL_VIDEODRIVER=x11)
if [[ "$software" == 1 ]]; then
    renderer="software renderer"
    env_extra+=(SDL_RENDER_DRIVER=software)
fi
timer=()
[[ -x /usr/bin/time ]] && timer=(/usr/bin/time -f "%M" -o)

for size in $sizes; do
    tag="$size"
    [[ "$software" == 1 ]] && tag="$size-software"
    run_dir="$out/$tag"
    rm -rf "$run_dir"
    mkdir -p "$run_dir"
    log="$run_dir/frames.csv"
    started=$(date +%s.%N)
    cmd=("$game" --autoplay --runs 1 --seed "$seed" --size "$size" --data-dir "$run_dir/data"
         --gallery-dir "$run_dir/gallery" --frame-log "$log")
    [[ ${#timer[@]} -gt 0 ]] && cmd=("${timer[@]}" "$run_dir/peak_kb" "${cmd[@]}")
    status=0
    env "${env_extra[@]}" xvfb-run -a -s "-screen 0 ${size}x24" "${cmd[@]}" >"$run_dir/stdout" 2>&1 || status=$?
    ended=$(date +%s.%N)
    drawn_by=$(grep -o 'drawn by .*' "$run_dir/data/vestalo.log" 2>/dev/null | head -1 || true)
    echo "== $size, window, $renderer (${drawn_by:-renderer not logged}), seed $seed =="
    if [[ "$status" != 0 ]]; then
        echo "  the play-through failed (exit $status):"
        tail -n 5 "$run_dir/stdout" | sed 's/^/    /'
        continue
    fi
    summarise "$log"
    peak=""
    [[ -s "$run_dir/peak_kb" ]] && peak=$(awk '/^[0-9]+$/ { printf "%.0f", $1 / 1024 }' "$run_dir/peak_kb")
    awk -v a="$started" -v b="$ended" -v peak="$peak" 'BEGIN {
        printf "  wall time %.1f s", b - a
        if (peak != "") printf "; peak RSS %s MB", peak
        printf "\n" }'
    [[ "$with_floor" == 1 ]] || continue

    # The floor: as many frames as the game drew, in the same kind of window.
    frames=$(awk 'END { print NR - 1 }' "$log")
    floor_log="$run_dir/floor.csv"
    fcmd=("$floor" --size "$size" --frames "$frames" --frame-log "$floor_log")
    [[ ${#timer[@]} -gt 0 ]] && fcmd=("${timer[@]}" "$run_dir/floor_peak_kb" "${fcmd[@]}")
    fstatus=0
    env "${env_extra[@]}" xvfb-run -a -s "-screen 0 ${size}x24" "${fcmd[@]}" >"$run_dir/floor_stdout" 2>&1 || fstatus=$?
    if [[ "$fstatus" != 0 ]]; then
        echo "  the floor failed (exit $fstatus):"
        tail -n 5 "$run_dir/floor_stdout" | sed 's/^/    /'
        continue
    fi
    read -r fn fmed fp95 fp99 fmax fo33 fo100 < <(awk -F, 'NR > 2 { print $2 }' "$floor_log" | stats)
    fpeak=""
    [[ -s "$run_dir/floor_peak_kb" ]] && fpeak=$(awk '/^[0-9]+$/ { printf "%.0f", $1 / 1024 }' "$run_dir/floor_peak_kb")
    dress=$(awk -F, 'NR > 1 && $3 == 1 { print $2 }' "$log" | stats | awk '{ print $2 }')
    echo "  floor: $fn frames, median $fmed, p95 $fp95, p99 $fp99, max $fmax ms${fpeak:+; peak RSS $fpeak MB}"
    awk -v peak="$peak" -v fpeak="$fpeak" -v dress="$dress" -v fmed="$fmed" 'BEGIN {
        printf "  above the floor:"
        if (peak != "" && fpeak != "") printf " peak RSS +%d MB;", peak - fpeak
        if (fmed + 0 > 0 && dress != "-") printf " dress-up median frame %.2f x the floor'"'"'s", dress / fmed
        printf "\n" }'
done
