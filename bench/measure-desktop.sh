#!/usr/bin/env bash
# The editor as a desktop program, measured under a private virtual X server:
#   - start to the first painted frame, and the peak resident memory by then
#     (median of several starts, with and without the demo unit);
#   - the same with a preset library of 100 000 presets beside the configuration
#     (made once by the benchmark program's generator);
#   - CPU while connected to the demo unit and idle, against a bare framework window
#     of the same size measured the same way.
# Usage: bench/measure-desktop.sh [BUILD_DIR]   (default: build)
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD_DIR="${1:-$ROOT/build}"
cmake --build "$BUILD_DIR" --target Ostravel ostravel_bare_window ostravel_bench >&2

APP="$(find "$BUILD_DIR/Ostravel_artefacts" -type f -name Ostravel -perm -u+x | head -n 1)"
BARE="$BUILD_DIR/bench/ostravel_bare_window"
STARTS="${STARTS:-7}"
IDLE_SECONDS="${IDLE_SECONDS:-10}"

# The editor runs one copy per machine: a copy already running would make every start
# here the refused second copy, which quits at once.
if pgrep -x Ostravel >/dev/null; then
    echo "Another Ostravel is running on this machine; close it first." >&2
    exit 1
fi

if [ -z "${OSTRAVEL_MEASURE_INSIDE_X:-}" ]; then
    export OSTRAVEL_MEASURE_INSIDE_X=1
    exec xvfb-run -a -s "-screen 0 1920x1080x24" "$0" "$BUILD_DIR"
fi

median() { sort -n | awk '{ a[NR] = $1 } END { print (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2 }'; }

# Each start runs in a fresh configuration folder so no earlier run's files matter.
start_times() {
    local times=() rss=()
    for _ in $(seq "$STARTS"); do
        local home; home="$(mktemp -d)"
        if [ -n "${WITH_LIBRARY:-}" ]; then
            mkdir -p "$home/.config/KIV"
            cp "$WITH_LIBRARY" "$home/.config/KIV/library.db"
        fi
        local line
        line="$(HOME="$home" XDG_CONFIG_HOME="$home/.config" OSTRAVEL_STARTUP_REPORT=quit \
                timeout 20 "$APP" "$@" 2>&1 >/dev/null | grep '^first frame:' || true)"
        rm -rf "$home"
        [ -z "$line" ] && { echo "no first frame reported" >&2; return 1; }
        times+=("$(sed -E 's/first frame: ([0-9.]+) ms.*/\1/' <<<"$line")")
        rss+=("$(sed -E 's/.*peak RSS: ([0-9.]+) MB/\1/' <<<"$line")")
    done
    echo "$(printf '%s\n' "${times[@]}" | median) ms, peak RSS $(printf '%s\n' "${rss[@]}" | median) MB"
}

# CPU seconds (user + system) a process spends over IDLE_SECONDS, after it settled.
idle_cpu() {
    local home; home="$(mktemp -d)"
    HOME="$home" XDG_CONFIG_HOME="$home/.config" "$@" >/dev/null 2>&1 &
    local pid=$!
    sleep 5
    local tck; tck="$(getconf CLK_TCK)"
    local before after
    before="$(awk '{ print $14 + $15 }' "/proc/$pid/stat")"
    sleep "$IDLE_SECONDS"
    after="$(awk '{ print $14 + $15 }' "/proc/$pid/stat")"
    kill "$pid"; wait "$pid" 2>/dev/null || true
    rm -rf "$home"
    awk -v b="$before" -v a="$after" -v t="$tck" -v s="$IDLE_SECONDS" 'BEGIN { printf "%.4f", (a - b) / t / s }'
}

echo "start to first frame (median of $STARTS), no unit:   $(start_times)"
echo "start to first frame (median of $STARTS), demo unit: $(start_times --demo)"

library_dir="$(mktemp -d)"
trap 'rm -rf "$library_dir"' EXIT
"$BUILD_DIR/bench/ostravel_bench" --make-library="$library_dir/library.db"
echo "start to first frame (median of $STARTS), demo unit, 100 000 presets in the library: $(WITH_LIBRARY="$library_dir/library.db" start_times --demo)"

editor="$(idle_cpu "$APP" --demo)"
bare="$(idle_cpu "$BARE")"
echo "idle CPU over ${IDLE_SECONDS} s, connected to the demo unit: $editor of a core"
echo "idle CPU over ${IDLE_SECONDS} s, bare framework window:      $bare of a core"
awk -v e="$editor" -v b="$bare" 'BEGIN { if (b > 0) printf "ratio: %.2f\n", e / b; else print "ratio: bare window used no measurable CPU" }'
