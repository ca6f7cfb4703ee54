#!/usr/bin/env bash
# The Windows build under Wine: builds it with its test program (scripts/build-windows.sh
# --tests), runs the unit and end-to-end suite, each test in its own process, then runs
# the real Ostravel.exe in demo mode, all in a fresh Wine prefix on a virtual X display
# (Wine makes no window, not even the framework's hidden one, without a display), and
# compares what the program does with the Linux build in BUILD_DIR:
#   --list, --backup and --restore: the same exit status, standard output (the trace)
#   the same but for Windows' line ends, the same backup file byte for byte;
#   the window: painted, and showing the demo unit's first preset once connected;
#   the installer: installs, the installed program runs, the uninstaller cleans up.
#
#     scripts/run-windows-tests.sh [LINUX_BUILD_DIR]     (default: build)
# Prints "PASS name" or "FAIL name: why" per check; the exit status is 1 on a failure.
set -uo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
LINUX_BUILD="${1:-$ROOT/build}"
LINUX_APP="$LINUX_BUILD/Ostravel_artefacts/RelWithDebInfo/Ostravel"
WORK=$(mktemp -d /tmp/ostravel-wine-XXXXXX)
trap 'WINEPREFIX="$WORK/prefix" wineserver -k 2>/dev/null; kill $XVFB_PID 2>/dev/null; rm -rf "$WORK"' EXIT

# What the checks themselves use.
for p in xvfb xdotool imagemagick; do
    dpkg -s "$p" > /dev/null 2>&1 || DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "$p" > /dev/null 2>&1
done

"$ROOT/scripts/build-windows.sh" --tests > "$WORK/build.log" 2>&1 || { tail -n 30 "$WORK/build.log"; echo "FAIL windows.build: see above"; exit 1; }
EXE=$(find "$ROOT/build-windows/app" -name Ostravel.exe | head -n 1)

failed=0
pass() { echo "PASS $1"; }
fail() { echo "FAIL $1: $2"; failed=1; }
check() { local name=$1 why=$2; shift 2; if "$@"; then pass "$name"; else fail "$name" "$why"; fi; }

display=:$(( 40 + RANDOM % 50 ))
Xvfb "$display" -screen 0 1400x900x24 -nolisten tcp > /dev/null 2>&1 &
XVFB_PID=$!
sleep 1

export WINEPREFIX="$WORK/prefix" WINEDLLOVERRIDES="mscoree,mshtml=" WINEDEBUG=-all DISPLAY="$display"
export XDG_CONFIG_HOME="$WORK/linux-config"
# One server and its services for the whole run, started here away from the test runner:
# a service started by a test would keep that test's output open, and the runner waiting.
mkdir -p "$WINEPREFIX"
wineserver -p > /dev/null 2>&1
wine cmd /c exit > /dev/null 2>&1 # the prefix is made once, before anything is timed

# --- The suite: what the Linux build's suite checks, but what only POSIX has ------------
# (named pipes, devices, links, the Linux program started as a process; the test
# program says which it leaves out). ctest runs each test under Wine. Rarely (seen once
# in some 800 starts here) Wine ends a program before it runs, with no output at all:
# a failed test is tried a second time, and any that needed it are named.
(cd "$ROOT/build-windows/app" && ctest -j "$(nproc)" --timeout 300 --repeat until-pass:2 > "$WORK/suite.log" 2>&1)
suite_rc=$?
grep -E "tests passed|tests failed" "$WORK/suite.log"
awk '/^[0-9]+\/[0-9]+ Test: / { name = $3 } /^Test Failed\./ { print "tried again: " name }' \
    "$ROOT/build-windows/app/Testing/Temporary/LastTest.log" 2> /dev/null
sed -n '/The following tests FAILED/,$p' "$WORK/suite.log" | head -n 40
check windows.suite "$(grep -E "tests passed|tests failed" "$WORK/suite.log")" test $suite_rc = 0
cp "$WORK/suite.log" "$ROOT/build-windows/suite-under-wine.log" 2> /dev/null

win() { timeout 120 wine "$EXE" "$@"; }
winpath() { echo "Z:$(echo "$1" | tr / '\\')"; }

# --- The command line, against the Linux build ------------------------------------------
for action in list backup restore; do
    case $action in
        list) args=(--demo --list) ;;
        backup) args=(--demo --backup) ;;
        restore) args=(--demo --restore) ;;
    esac
    file=()
    wfile=()
    if [ $action = backup ]; then file=("$WORK/linux.kivpreset"); wfile=("$(winpath "$WORK/windows.kivpreset")"); fi
    if [ $action = restore ]; then file=("$WORK/linux.kivpreset"); wfile=("$(winpath "$WORK/linux.kivpreset")"); fi

    "$LINUX_APP" "${args[@]}" "${file[@]}" > "$WORK/linux-$action.out" 2> "$WORK/linux-$action.err"
    linux_rc=$?
    win "${args[@]}" "${wfile[@]}" > "$WORK/windows-$action.out" 2> "$WORK/windows-$action.err"
    windows_rc=$?
    check "cli.$action.status" "Windows $windows_rc, Linux $linux_rc: $(tail -n 1 "$WORK/windows-$action.err")" test $windows_rc = $linux_rc -a $linux_rc = 0
    tr -d '\r' < "$WORK/windows-$action.out" > "$WORK/windows-$action.lf"
    check "cli.$action.trace" "the standard output differs from Linux's (line ends aside)" cmp -s "$WORK/windows-$action.lf" "$WORK/linux-$action.out"
done
check cli.backup.same_file "the backups differ" cmp -s "$WORK/windows.kivpreset" "$WORK/linux.kivpreset"

# A name outside ASCII reaches the file system as it is.
win --demo --backup "$(winpath "$WORK/café Müller.kivpreset")" > /dev/null 2> "$WORK/unicode.err"
check cli.unicode_name "$(tail -n 1 "$WORK/unicode.err")" cmp -s "$WORK/café Müller.kivpreset" "$WORK/linux.kivpreset"

# The whole unit, in and out.
win --demo --backup-unit "$(winpath "$WORK/gig.kivunit")" > /dev/null 2> "$WORK/unit.err" \
    && win --demo --restore-unit "$(winpath "$WORK/gig.kivunit")" > /dev/null 2>> "$WORK/unit.err"
check cli.whole_unit "$(tail -n 1 "$WORK/unit.err")" grep -q "and checked each on the unit" "$WORK/unit.err"

# The configuration lies where Windows keeps programs' settings.
check cli.appdata "no KIV folder under %APPDATA%" test -d "$(find "$WINEPREFIX/drive_c/users" -maxdepth 4 -path '*AppData/Roaming/KIV' | head -n 1)"

# --- The window ---------------------------------------------------------------------------
win --demo > "$WORK/gui.out" 2> "$WORK/gui.err" &
gui=$!
window=""
for _ in $(seq 1 120); do
    window=$(xdotool search --name '^Ostravel$' 2> /dev/null | head -n 1)
    [ -n "$window" ] && break
    sleep 0.5
done
check gui.window "no window titled Ostravel appeared" test -n "$window"

# Connected: the handshake's 136 messages are on the trace; then the window shows the
# first preset's name (the accent colour at the top left) once it has repainted.
for _ in $(seq 1 60); do [ "$(wc -l < "$WORK/gui.out")" -ge 136 ] && break; sleep 0.5; done
check gui.handshake "the trace has $(wc -l < "$WORK/gui.out") lines" test "$(wc -l < "$WORK/gui.out")" -ge 136

shows_preset() {
    import -window "$window" "$WORK/gui.png" 2> /dev/null || return 1
    local w h
    w=$(identify -format %w "$WORK/gui.png"); h=$(identify -format %h "$WORK/gui.png")
    # The preset's name sits at the top left: about 6-30 % across, 1-6 % down.
    local accent
    accent=$(convert "$WORK/gui.png" -crop "$(( w * 24 / 100 ))x$(( h * 5 / 100 ))+$(( w * 6 / 100 ))+$(( h * 1 / 100 ))" +repage \
        -fx "(b > 0.7 && r < 0.45) ? 1 : 0" -format "%[fx:mean]" info: 2> /dev/null)
    awk -v a="${accent:-0}" 'BEGIN { exit !(a > 0.01) }'
}
ok=false
for _ in $(seq 1 30); do shows_preset && { ok=true; break; }; sleep 1; done
cp "$WORK/gui.png" "$ROOT/build-windows/gui-under-wine.png" 2> /dev/null
check gui.painted_connected "the window never showed the first preset (build-windows/gui-under-wine.png)" $ok
kill $gui 2> /dev/null
wait $gui 2> /dev/null

# --- The installer ---------------------------------------------------------------------------
# Silent install, the installed program against the Linux build, then the uninstaller:
# it removes what it installed and keeps the user's files under %APPDATA%\KIV.
SETUP="$ROOT/build-windows/Ostravel-windows-x64-setup.exe"
installed="$WINEPREFIX/drive_c/Program Files/Ostravel"
timeout 120 wine "$SETUP" /S > /dev/null 2>&1
check setup.installed "no Ostravel.exe under Program Files" test -f "$installed/Ostravel.exe" -a -f "$installed/licences/JUCE.txt"
check setup.start_menu "no Start menu entry" test -f "$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Ostravel.lnk"
check setup.apps_entry "no uninstall entry in the registry" \
    bash -c 'wine reg query "HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Ostravel" /v DisplayVersion 2> /dev/null | grep -q "1\.4"'
timeout 120 wine "C:\Program Files\Ostravel\Ostravel.exe" --demo --list 2> /dev/null | tr -d '\r' > "$WORK/installed-list.out"
check setup.runs "the installed program's list differs from Linux's" cmp -s "$WORK/installed-list.out" "$WORK/linux-list.out"

appdata=$(find "$WINEPREFIX/drive_c/users" -maxdepth 4 -path '*AppData/Roaming/KIV' | head -n 1)
timeout 120 wine "C:\Program Files\Ostravel\Uninstall Ostravel.exe" /S > /dev/null 2>&1
# The uninstaller runs on from a copy of itself: wait for it to finish.
for _ in $(seq 1 60); do [ -e "$installed" ] || break; sleep 0.5; done
check setup.uninstalled "left $(find "$installed" 2> /dev/null | tr '\n' ' ')" test ! -e "$installed"
check setup.keeps_user_files "the KIV folder under %APPDATA% is gone" test -n "$appdata" -a -d "$appdata"

exit $failed
