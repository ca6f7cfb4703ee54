#!/bin/bash
# The system test proper, run as root inside the VM (guest-init.sh) on the host's
# files. Two USB MIDI gadgets on dummy_hcd stand for devices plugged in over USB:
# "Ostravel", with ostravel-unit answering on its gadget side, and "Other Synth",
# whose gadget side only records what reaches it. The kernel's snd-usb-audio
# enumerates both as it would real devices; Midi Through is there too.
#
# Every check writes "PASS name" or "FAIL name: why" to results.txt in $OUT.
set -u

OUT=$ostravel_out
BUILD=$ostravel_build
KERNEL_ROOT=$ostravel_kernel

APP=$BUILD/Ostravel_artefacts/RelWithDebInfo/Ostravel
UNIT=$BUILD/unit/ostravel-unit
BENCH=$BUILD/bench/ostravel_bench
TESTS=$BUILD/tests/ostravel_tests

export PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin
export HOME=/tmp/home XDG_CONFIG_HOME=/tmp/home/.config
mkdir -p "$XDG_CONFIG_HOME"
RESULTS=$OUT/results.txt
: > "$RESULTS"

say() { echo "[$(date +%T)] $*"; }
pass() { echo "PASS $1" >> "$RESULTS"; say "PASS $1"; }
fail() { echo "FAIL $1: $2" >> "$RESULTS"; say "FAIL $1: $2"; }

# check NAME WHY-IF-NOT COMMAND...
check() {
    local name=$1 why=$2
    shift 2
    if "$@"; then pass "$name"; else fail "$name" "$why"; fi
}

# wait_for SECONDS COMMAND...: true as soon as COMMAND succeeds.
wait_for() {
    local until=$(($(date +%s%N) / 1000000 + $1 * 1000))
    shift
    until "$@"; do
        [ $(($(date +%s%N) / 1000000)) -ge $until ] && return 1
        sleep 0.1
    done
}

modules() { modprobe -d "$KERNEL_ROOT" "$@"; }

# --- The USB devices ----------------------------------------------------------------
GADGETS=/sys/kernel/config/usb_gadget

# make_gadget NAME PRODUCT CARD-ID PRODUCT-ID
make_gadget() {
    local g=$GADGETS/$1
    mkdir -p "$g/strings/0x409" "$g/configs/c.1/strings/0x409" "$g/functions/midi.usb0"
    echo 0x1d6b > "$g/idVendor"
    echo "$4" > "$g/idProduct"
    echo KIV > "$g/strings/0x409/manufacturer"
    echo "$2" > "$g/strings/0x409/product"
    echo "$4" > "$g/strings/0x409/serialnumber"
    echo MIDI > "$g/configs/c.1/strings/0x409/configuration"
    echo "$3" > "$g/functions/midi.usb0/id"
    echo 1 > "$g/functions/midi.usb0/in_ports"
    echo 1 > "$g/functions/midi.usb0/out_ports"
    ln -s "$g/functions/midi.usb0" "$g/configs/c.1/"
}

plug() { echo "$2" > "$GADGETS/$1/UDC"; }
unplug() { echo "" > "$GADGETS/$1/UDC"; }

host_port_listed() { grep -q "Port .*\"$1\"" /proc/asound/seq/clients; }
host_port_gone() { ! host_port_listed "$1"; }

# --- The unit program -----------------------------------------------------------------
UNIT_IN=/tmp/unit.commands
UNIT_LOG=$OUT/unit.out

start_unit() {
    mkfifo "$UNIT_IN"
    "$UNIT" --rawmidi hw:CARD=OstravelUnit,DEV=0 < "$UNIT_IN" > "$UNIT_LOG" 2> "$OUT/unit.err" &
    UNIT_PID=$!
    exec 7> "$UNIT_IN"
}

# unit_ask COMMAND PREFIX: sends a query and prints the unit's newest answer line.
answers_above() { test "$(grep -c "^$1" "$UNIT_LOG")" -gt "$2"; }
unit_ask() {
    local before
    before=$(grep -c "^$2" "$UNIT_LOG")
    echo "$1" >&7
    wait_for 5 answers_above "$2" "$before" || return 1
    grep "^$2" "$UNIT_LOG" | tail -n 1
}

unit_count() { unit_ask counts "counts:" | sed -n "s/.* $1 \([0-9]*\).*/\1/p"; }
unit_do() { echo "$1" >&7; }
unit_device_open() { unit_ask state "state:" | grep -q "device open"; }

# --- Set-up ---------------------------------------------------------------------------
say "loading the kernel's modules"
modules configfs && mount -t configfs none /sys/kernel/config
for m in snd-seq snd-seq-dummy snd-seq-midi snd-rawmidi snd-usb-audio libcomposite usb_f_midi; do
    modules "$m" || say "could not load $m"
done
modules dummy_hcd num=2 || say "could not load dummy_hcd"

UDC_UNIT=dummy_udc.0
UDC_OTHER=dummy_udc.1
make_gadget unit Ostravel OstravelUnit 0x0104
make_gadget other "Other Synth" OtherSynth 0x0105
plug other $UDC_OTHER
plug unit $UDC_UNIT

check setup.ports_enumerated "the kernel never listed Ostravel MIDI 1 and Other Synth MIDI 1" \
    wait_for 20 bash -c 'grep -q "\"Ostravel MIDI 1\"" /proc/asound/seq/clients && grep -q "\"Other Synth MIDI 1\"" /proc/asound/seq/clients'
cp /proc/asound/seq/clients "$OUT/seq-clients.txt"
cat /proc/asound/cards > "$OUT/cards.txt"

# What reaches the other device's gadget side: it must stay empty throughout.
other_card=$(readlink /proc/asound/OtherSynth | sed 's/card//')
cat "/dev/snd/midiC${other_card}D0" > "$OUT/other-synth.bytes" &

start_unit
check setup.unit_on_gadget "ostravel-unit did not open its gadget's raw MIDI device" wait_for 10 unit_device_open

# The demo unit holds the same factory content as ostravel-unit: what the editor reads
# over USB must be what it reads in demo mode, byte for byte.
"$APP" --demo --list > "$OUT/demo-list.out" 2> /dev/null
"$APP" --demo --backup "$OUT/demo-backup.kivpreset" > /dev/null 2>&1

# --- --list -----------------------------------------------------------------------------
say "--list over USB"
reads_before=$(unit_count read-preset)
"$APP" --list > "$OUT/list.out" 2> "$OUT/list.err"
rc=$?
check list.exit_status "exit $rc: $(tail -n 1 "$OUT/list.err")" test $rc = 0
check list.same_as_demo "the list differs from demo mode's" \
    cmp -s <(tail -n 129 "$OUT/list.out") <(tail -n 129 "$OUT/demo-list.out")
check list.unit_read_128 "the unit was asked for $(( $(unit_count read-preset) - reads_before )) presets" \
    test $(( $(unit_count read-preset) - reads_before )) -ge 128
check list.looked_for_registered_name "the report did not name the unit" grep -q 'Looking for the unit ("Ostravel")' "$OUT/list.err"

# --- --backup ---------------------------------------------------------------------------
say "--backup over USB"
"$APP" --backup "$OUT/unit.kivpreset" > /dev/null 2> "$OUT/backup.err"
rc=$?
check backup.exit_status "exit $rc: $(tail -n 1 "$OUT/backup.err")" test $rc = 0
check backup.same_as_demo "the backup differs from demo mode's" cmp -s "$OUT/unit.kivpreset" "$OUT/demo-backup.kivpreset"

# --- --restore --------------------------------------------------------------------------
say "--restore over USB"
original_name=$(unit_ask "name 5" "name 5:")
unit_do "rename 5 Renamed On Unit"
renamed() { unit_ask "name 5" "name 5:" | grep -q 'Renamed On Unit'; }
check restore.rename_on_unit "the unit did not take the new name" renamed
writes_before=$(unit_count write-preset)
"$APP" --restore "$OUT/unit.kivpreset" > /dev/null 2> "$OUT/restore.err"
rc=$?
check restore.exit_status "exit $rc: $(tail -n 1 "$OUT/restore.err")" test $rc = 0
check restore.verified "no verification reported" grep -q "wrote and verified 128 presets" "$OUT/restore.err"
check restore.unit_has_the_file "preset 5 on the unit is: $(unit_ask "name 5" "name 5:")" \
    test "$(unit_ask "name 5" "name 5:")" = "$original_name"
check restore.unit_got_128_writes "the unit saw $(( $(unit_count write-preset) - writes_before )) writes" \
    test $(( $(unit_count write-preset) - writes_before )) -ge 128
backup=$(sed -n 's/^The unit.s presets were saved first to "\(.*\)"$/\1/p' "$OUT/restore.err" | head -n 1)
check restore.backup_first "the backup ($backup) does not hold the unit's earlier preset" \
    grep -q "Renamed On Unit" "$backup"

# --- The whole unit ---------------------------------------------------------------------
say "--backup-unit and --restore-unit over USB"
"$APP" --backup-unit "$OUT/unit.kivunit" > /dev/null 2> "$OUT/backup-unit.err"
rc=$?
check unit_backup.exit_status "exit $rc: $(tail -n 1 "$OUT/backup-unit.err")" test $rc = 0
unit_do "rename 5 Renamed Again"
renamed_again() { unit_ask "name 5" "name 5:" | grep -q 'Renamed Again'; }
check unit_restore.rename_on_unit "the unit did not take the new name" renamed_again
irs_before=$(unit_count ir-stored)
"$APP" --restore-unit "$OUT/unit.kivunit" > /dev/null 2> "$OUT/restore-unit.err"
rc=$?
check unit_restore.exit_status "exit $rc: $(tail -n 1 "$OUT/restore-unit.err")" test $rc = 0
check unit_restore.verified "no check reported" \
    grep -q "restored presets, impulse responses, settings and the controller table and checked each on the unit" "$OUT/restore-unit.err"
check unit_restore.unit_has_the_file "preset 5 on the unit is: $(unit_ask "name 5" "name 5:")" \
    test "$(unit_ask "name 5" "name 5:")" = "$original_name"
check unit_restore.irs_taken "the unit stored $(( $(unit_count ir-stored) - irs_before )) impulse responses" \
    test $(( $(unit_count ir-stored) - irs_before )) -eq 8
unit_backup=$(sed -n 's/^The unit as it is now was saved first to "\(.*\)"$/\1/p' "$OUT/restore-unit.err" | head -n 1)
check unit_restore.backup_first "the backup ($unit_backup) does not hold the unit's renamed preset" \
    grep -q "Renamed Again" "$unit_backup"

# --- Unplugged during --restore ---------------------------------------------------------
say "--restore, unplugged half-way"
"$APP" --restore "$OUT/unit.kivpreset" > /dev/null 2> "$OUT/unplug.err" &
restore_pid=$!
if wait_for 120 grep -q "Writing [2-9][0-9] / 128" "$OUT/unplug.err"; then
    unplug unit
    unplugged_at=$(date +%s)
    wait $restore_pid
    rc=$?
    took=$(( $(date +%s) - unplugged_at ))
    check unplug.exit_status "exit $rc: $(tail -n 1 "$OUT/unplug.err")" test $rc = 4
    check unplug.prompt "the editor took $took s to give up" test $took -le 15
    check unplug.report "the report does not say the unit went" grep -q "disconnected" "$OUT/unplug.err"
else
    fail unplug.reached_writing "the restore never reached the writes: $(tail -n 2 "$OUT/unplug.err")"
    kill $restore_pid 2> /dev/null
    unplug unit
fi
check unplug.port_gone "the kernel still lists the unit" wait_for 10 host_port_gone "Ostravel MIDI 1"

plug unit $UDC_UNIT
check replug.port_back "the kernel did not list the unit again" wait_for 20 host_port_listed "Ostravel MIDI 1"
check replug.unit_back "ostravel-unit did not find its device again" wait_for 10 unit_device_open
"$APP" --list > "$OUT/replug-list.out" 2> "$OUT/replug-list.err"
rc=$?
check replug.list "exit $rc after the replug: $(tail -n 1 "$OUT/replug-list.err")" test $rc = 0

# --- The editor's window ----------------------------------------------------------------
say "the editor under Xvfb"
Xvfb :7 -screen 0 1280x800x24 -nolisten tcp > /dev/null 2>&1 &
XVFB_PID=$!
export DISPLAY=:7
wait_for 20 xdpyinfo > /dev/null 2>&1 || wait_for 20 xdotool getdisplaygeometry > /dev/null 2>&1

window_shot() { import -window "$EDITOR_WINDOW" "$OUT/$1.png" 2> /dev/null; }
# differing_pixels A B: how many pixels of two screenshots differ by more than 10 %
# (a partial repaint can smooth an edge a shade differently from a full one).
differing_pixels() { compare -fuzz 10% -metric AE "$OUT/$1.png" "$OUT/$2.png" null: 2>&1 | sed 's/[^0-9].*//'; }
trace_count() { grep -c "^$1" "$OUT/gui.trace"; }
# The editor repaints after the data arrived; a shot is taken once two in a row agree.
settled_shot() {
    local i
    window_shot "$1"
    for i in $(seq 1 40); do
        sleep 0.5
        window_shot "$1.next"
        if [ "$(differing_pixels "$1" "$1.next")" = 0 ]; then rm -f "$OUT/$1.next.png"; return 0; fi
        mv "$OUT/$1.next.png" "$OUT/$1.png"
    done
    return 1
}

reads_before=$(unit_count read-preset)
"$APP" > "$OUT/gui.trace" 2> "$OUT/gui.err" &
EDITOR_PID=$!
EDITOR_WINDOW=$(wait_for 60 xdotool search --name '^Ostravel$' > /dev/null && xdotool search --name '^Ostravel$' | head -n 1)
check gui.window "no window titled Ostravel appeared" test -n "$EDITOR_WINDOW"

# The handshake ends with the refresh of the settings bytes: 128 presets read by then.
handshake_done() { test $(( $(unit_count read-preset) - reads_before )) -ge 128 && test "$(unit_count replies)" -gt 0; }
check gui.connects_by_itself "the unit was asked for $(( $(unit_count read-preset) - reads_before )) presets" wait_for 120 handshake_done
check gui.table_first "the trace does not start with the controller table request" \
    test "$(head -n 1 "$OUT/gui.trace" | sed 's/ *$//')" = "f0 00 11 22 20 00 70 00 f7"
settled_shot gui-connected

# While connected, the editor's ports are subscribed to the unit's and nothing else.
cp /proc/asound/seq/clients "$OUT/seq-while-connected.txt"
port_block() { awk -v p="\"$1\"" '/^Client/ { on = 0 } /^ *Port/ { on = index($0, p) > 0 } on' "$OUT/seq-while-connected.txt"; }
connected() { port_block "$1" | grep -q 'Connect'; }
not_connected() { ! connected "$1"; }
check gui.subscribed_to_unit "the unit's port has no connection" connected 'Ostravel MIDI 1'
check gui.not_other_synth "Other Synth's port is connected" not_connected 'Other Synth MIDI 1'
check gui.not_midi_through "Midi Through is connected" not_connected 'Midi Through Port-0'

unit_do "preset 9"
sleep 1
settled_shot gui-preset-9
check gui.follows_unit_preset "the window did not change when the unit stepped to preset 9" \
    test "$(differing_pixels gui-connected gui-preset-9)" -gt 0

unplug unit
wait_for 10 host_port_gone "Ostravel MIDI 1"
sleep 2
settled_shot gui-unplugged
check gui.shows_unplugged "the window did not change when the unit was unplugged" \
    test "$(differing_pixels gui-preset-9 gui-unplugged)" -gt 0
check gui.survives_unplug "the editor ended when the unit was unplugged" kill -0 $EDITOR_PID

tables_before=$(trace_count "f0 00 11 22 20 00 70 00 f7")
reads_before=$(unit_count read-preset)
plug unit $UDC_UNIT
wait_for 20 host_port_listed "Ostravel MIDI 1"
wait_for 10 unit_device_open
check gui.reads_again_after_replug "the unit was asked for $(( $(unit_count read-preset) - reads_before )) presets after the replug" \
    wait_for 120 handshake_done
check gui.table_again "no second controller table request on the trace" \
    test "$(trace_count "f0 00 11 22 20 00 70 00 f7")" -gt "$tables_before"
sleep 1
settled_shot gui-replugged
check gui.same_view_after_replug "the window after the replug differs from before the unplug in $(differing_pixels gui-preset-9 gui-replugged) pixels" \
    test "$(differing_pixels gui-preset-9 gui-replugged)" = 0

kill $EDITOR_PID 2> /dev/null
wait $EDITOR_PID 2> /dev/null

# --- Ports chosen by hand ---------------------------------------------------------------
say "the MIDI settings page on the kernel's ports"
OSTRAVEL_REAL_PORTS=1 "$TESTS" --gtest_filter='RealPorts.*' > "$OUT/real-ports.txt" 2>&1
rc=$?
check settings.real_port_names "$(grep -m 3 -E 'Failure|Expected|Which is' "$OUT/real-ports.txt" | tr '\n' ' ')" \
    bash -c "test $rc = 0 && grep -q '\[  PASSED  \] 1 test' '$OUT/real-ports.txt'"

kill $XVFB_PID 2> /dev/null

# --- Benchmark ------------------------------------------------------------------------
say "benchmark: the read-out over USB"
"$BENCH" --benchmark_filter='OverUsb' > /dev/null 2> /tmp/bench.coloured
sed 's/\x1b\[[0-9;]*m//g' /tmp/bench.coloured > "$OUT/bench.txt"
check bench.ran "the benchmark did not run: $(tail -n 2 "$OUT/bench.txt" | tr '\n' ' ')" \
    grep -q "^handshakeOverUsb/.*_median " "$OUT/bench.txt"

# --- Never the other device ---------------------------------------------------------------
sleep 0.5
check other_synth.untouched "$(stat -c %s "$OUT/other-synth.bytes") bytes reached Other Synth" \
    test "$(stat -c %s "$OUT/other-synth.bytes")" = 0

unit_do quit
exit 0
