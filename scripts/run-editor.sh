#!/usr/bin/env bash
# Installs what is missing, builds the editor and starts it.
#
# The editor starts in demo mode, against a simulated unit with a "Demo unit" window
# beside it. With --unit it starts for a real unit on the system's MIDI ports instead.
# Every other argument is passed on to the editor.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

DEMO=1
ARGS=()
for arg in "$@"; do
    if [ "$arg" = "--unit" ]; then
        DEMO=0
    else
        ARGS+=("$arg")
    fi
done

if [ "$DEMO" -eq 1 ]; then
    already=0
    for arg in "${ARGS[@]+"${ARGS[@]}"}"; do
        [ "$arg" = "--demo" ] && already=1
    done
    [ "$already" -eq 0 ] && ARGS+=("--demo")
fi

ostravel_install_packages
BUILD_DIR="${OSTRAVEL_BUILD_DIR:-$OSTRAVEL_ROOT/build}"
ostravel_configure "$BUILD_DIR"
cmake --build "$BUILD_DIR" --target Ostravel -j "$(ostravel_jobs)" >&2

APP="$(find "$BUILD_DIR/Ostravel_artefacts" -type f -name Ostravel -perm -u+x | head -n 1)"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "No display found: starting the editor inside a virtual X server (xvfb-run)." >&2
    exec xvfb-run -a "$APP" "${ARGS[@]+"${ARGS[@]}"}"
fi
exec "$APP" "${ARGS[@]+"${ARGS[@]}"}"
