#!/usr/bin/env bash
# End-to-end run of the real `quorvex` window on a private X server: type N, Enter (which runs
# Find), confirm, read the Results box through the clipboard; a second round that cancels the
# confirmation of a count of 10,001 digits, shown whole; a third that stops a long job from its
# progress window; and finally close the dialog.
#
#   dialog_e2e.sh <quorvex executable> <screenshot directory>
#
# Needs Xvfb, xdotool, xclip and ImageMagick's import. No window manager runs on the server:
# the program focuses each window it shows, but nobody hands the focus back to the main dialog
# when a box closes, so the test does that. Every step waits for the focus to be on the window
# it types into, because a key that reaches the wrong window would turn a slow start into a
# confusing failure.
#
# Environment: QUORVEX_E2E_WAIT, seconds each wait may take (default 30; builds with
# sanitizers start slowly), and QUORVEX_E2E_XVFB / _XDOTOOL / _XCLIP / _IMPORT for the tools.
set -u

if [[ $# -ne 2 ]]; then
    echo "usage: $0 <quorvex executable> <screenshot directory>" >&2
    exit 2
fi
program=$1
shots=$2

xvfb=${QUORVEX_E2E_XVFB:-Xvfb}
xdotool=${QUORVEX_E2E_XDOTOOL:-xdotool}
xclip=${QUORVEX_E2E_XCLIP:-xclip}
# /usr/bin first: another program named import may come earlier on PATH.
import=${QUORVEX_E2E_IMPORT:-$([[ -x /usr/bin/import ]] && echo /usr/bin/import || echo import)}
wait_seconds=${QUORVEX_E2E_WAIT:-30}
exit_seconds=15

mkdir -p "$shots" || exit 1
rm -f "$shots"/{dialog,confirmation-3249,results,progress,failure}.png
work=$(mktemp -d "${TMPDIR:-/tmp}/quorvex-e2e.XXXXXX") || exit 1
chmod 700 "$work"

xvfb_pid=""
app_pid=""
app_status=""

# Ends only what this script started, by process id.
stop_pid() {
    local pid=$1
    [[ -n $pid ]] && kill -0 "$pid" 2>/dev/null || return 0
    kill "$pid" 2>/dev/null
    for _ in $(seq 20); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    kill -9 "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
}

cleanup() {
    [[ -z $app_status ]] && stop_pid "$app_pid"
    stop_pid "$xvfb_pid"
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

log() { echo "[e2e $(date +%T)] $*"; }

window_list() {
    local id
    for id in $("$xdotool" search --name . 2>/dev/null); do
        echo "  $id '$("$xdotool" getwindowname "$id" 2>/dev/null)'$(
            "$xdotool" search --onlyvisible --name . 2>/dev/null | grep -qx "$id" && echo " (mapped)")"
    done
}

fail() {
    echo "FAIL: $*" >&2
    if [[ -n ${DISPLAY:-} ]]; then
        echo "windows on $DISPLAY:" >&2
        window_list >&2
        echo "focus: $("$xdotool" getwindowfocus 2>/dev/null || echo none)" >&2
        if "$import" -window root "$shots/failure.png" 2>/dev/null; then
            echo "screen at failure: $shots/failure.png" >&2
        fi
    fi
    if [[ -s $work/app.log ]]; then
        echo "program output:" >&2
        sed 's/^/  /' "$work/app.log" >&2
    fi
    exit 1
}

# Fails at once when the program has ended while the test still expects its windows.
require_running() {
    [[ -n $app_status ]] && fail "quorvex ended with status $app_status while waiting for $1"
    if ! kill -0 "$app_pid" 2>/dev/null; then
        wait "$app_pid"
        app_status=$?
        fail "quorvex ended with status $app_status while waiting for $1"
    fi
}

deadline() { echo $((SECONDS + wait_seconds)); }

# Helpers that find something leave it in a global, since a command substitution would run them
# in a subshell, where fail could neither report the program's end nor stop the test.

# The first mapped window whose whole name is $1.
find_window() {
    "$xdotool" search --onlyvisible --name "^$1\$" 2>/dev/null | head -n 1
}

# Sets window to the id of the mapped window named $1.
wait_window() {
    local name=$1 until
    until=$(deadline)
    while ((SECONDS < until)); do
        require_running "the window '$name'"
        window=$(find_window "$name")
        if [[ -n $window ]]; then
            return 0
        fi
        sleep 0.1
    done
    fail "no window '$name' within ${wait_seconds}s"
}

wait_window_gone() {
    local name=$1 until
    until=$(deadline)
    while ((SECONDS < until)); do
        [[ -z $(find_window "$name") ]] && return 0
        sleep 0.1
    done
    fail "the window '$name' is still shown after ${wait_seconds}s"
}

# Waits until the keyboard focus is on window $1. The program gives the focus to each window
# it shows; only if that has not happened after a while is the focus set from here.
wait_focus() {
    local id=$1 name=$2 until nudge
    until=$(deadline)
    nudge=$((SECONDS + 1))
    while ((SECONDS < until)); do
        require_running "the focus on '$name'"
        [[ $("$xdotool" getwindowfocus 2>/dev/null) == "$id" ]] && return 0
        if ((SECONDS >= nudge)); then
            log "focus not on '$name' yet; setting it"
            "$xdotool" windowfocus "$id" 2>/dev/null
            nudge=$((SECONDS + 2))
        fi
        sleep 0.1
    done
    fail "the keyboard focus did not reach '$name' within ${wait_seconds}s"
}

# Ctrl+C in the focused message box; sets text to the clipboard's text once it starts with $1
# (the program handles the key in its own time, and the clipboard may still hold an earlier
# box's text).
copy_message() {
    local prefix=$1 until
    text=""
    "$xdotool" key ctrl+c
    until=$(deadline)
    while ((SECONDS < until)); do
        require_running "the clipboard text"
        text=$(timeout 5 "$xclip" -o -selection clipboard 2>/dev/null)
        [[ $text == "$prefix"* ]] && return 0
        sleep 0.2
    done
    fail "the clipboard did not receive the message box text; last seen: '${text:0:200}'"
}

screenshot() {
    "$import" -window root "$shots/$1" || fail "could not save the screenshot $shots/$1"
    log "saved $shots/$1"
}

# --- a private X server on a free display --------------------------------------------------
[[ -x $program ]] || fail "no executable at '$program'"
"$xvfb" -displayfd 3 -screen 0 1280x800x24 -nolisten tcp -noreset \
    3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
until=$(deadline)
while ! grep -q '^[0-9][0-9]*$' "$work/display" 2>/dev/null; do
    kill -0 "$xvfb_pid" 2>/dev/null || { cat "$work/xvfb.log" >&2; fail "Xvfb did not start"; }
    ((SECONDS < until)) || fail "Xvfb gave no display number within ${wait_seconds}s"
    sleep 0.1
done
DISPLAY=":$(head -n 1 "$work/display")"
export DISPLAY
log "X server on $DISPLAY"

# --- start: the main dialog with the focus in the N box -------------------------------------
# The real xcb window, away from any desktop session the caller may have.
unset WAYLAND_DISPLAY QT_QPA_PLATFORMTHEME
export QT_QPA_PLATFORM=xcb
export XDG_RUNTIME_DIR=$work
export DBUS_SESSION_BUS_ADDRESS="unix:path=$work/no-session-bus"
"$program" >"$work/app.log" 2>&1 &
app_pid=$!

wait_window Quorvex
dialog=$window
wait_focus "$dialog" Quorvex
# Mapped is not yet drawn: give the first paint a moment before the picture.
sleep 1
screenshot dialog.png

# --- round 1: N = 10, confirmed ------------------------------------------------------------
"$xdotool" type --delay 50 10
"$xdotool" key Return # Find is the default button
wait_window Confirmation
box=$window
wait_focus "$box" Confirmation
copy_message 'Total number'
expected=$'Total number of permutations to be generated is 3628800\nN! has 7 digits\n Do you want to continue?'
[[ $text == "$expected" ]] || fail "confirmation for N = 10 reads '$text', expected '$expected'"
"$xdotool" key Return
wait_window_gone Confirmation

wait_window Results
box=$window
wait_focus "$box" Results
sleep 1
screenshot results.png
copy_message 'N: '
processors=$(nproc) # the processors this process may run on, as the program counts them
pattern=$'^N: 10,\nNumber of Threads: ([0-9]+),\nNumber of Times: 1,\n'
pattern+=$'Number of processor detected: ([0-9]+),\nTotal Duration Taken: ([0-9]+)msec,\n'
pattern+=$'Total Permutations: 3628800\n\n'
# Copy gives the six lines, a warning when the runs varied, and the details.
[[ $text =~ $pattern ]] || fail "unexpected Results text:"$'\n'"$text"
[[ $text == *$'\nMachine:\n'* ]] || fail "the Results copy has no details:"$'\n'"$text"
threads=${BASH_REMATCH[1]} detected=${BASH_REMATCH[2]} duration=${BASH_REMATCH[3]}
((detected == processors)) ||
    fail "Results report $detected processors, the machine has $processors:"$'\n'"$text"
((threads == detected)) ||
    fail "Results report $threads threads with the check box checked, expected $detected"
log "Results: $threads threads, $detected processors, ${duration} ms"

"$xdotool" key Return
wait_window_gone Results
wait_focus "$dialog" Quorvex

# --- round 2: N = 3249, whose count of 10,001 digits is shown whole; cancelled ------------
# A click puts the focus in the N box whichever control had it after the job; the box's centre
# is at (120, 14) of the 161 x 94 dialog units that the dialog's client area spans.
eval "$("$xdotool" getwindowgeometry --shell "$dialog")"
timeout 10 "$xdotool" mousemove --sync $((X + WIDTH * 120 / 161)) $((Y + HEIGHT * 14 / 94)) ||
    fail "could not move the pointer onto the N box"
"$xdotool" click 1
"$xdotool" key ctrl+a BackSpace
"$xdotool" type --delay 50 3249
"$xdotool" key alt+f
wait_window Confirmation
box=$window
wait_focus "$box" Confirmation
# OK and Cancel must be on the screen, however long the text.
eval "$("$xdotool" getwindowgeometry --shell "$box")"
((X >= 0 && Y >= 0 && X + WIDTH <= 1280 && Y + HEIGHT <= 800)) ||
    fail "the confirmation for N = 3249 (${WIDTH}x${HEIGHT} at $X,$Y) leaves the 1280x800 screen"
sleep 1
screenshot confirmation-3249.png
copy_message 'Total number'
pattern=$'^Total number of permutations to be generated is ([0-9]+)\nN! has 10,001 digits\n Do you want to continue\\?$'
[[ $text =~ $pattern ]] || fail "unexpected confirmation text for N = 3249: '${text:0:200}...'"
digits=${BASH_REMATCH[1]}
((${#digits} == 10001)) || fail "the count text for N = 3249 has ${#digits} digits, expected 10001"
[[ $digits == *00000000 ]] || fail "the count text for N = 3249 ends '${digits: -20}'"
# The leading digits of 3249! (10,001 digits in all), from an independent big-number library.
leading=64123376882765521838
[[ $digits == "$leading"* ]] ||
    fail "the count text for N = 3249 starts '${digits:0:20}', expected '$leading'"
"$xdotool" key Escape
wait_window_gone Confirmation
# Cancel starts nothing: no Results box may follow, and the dialog stays idle, so Find asks
# again. (A job for N = 3249 would never end, so the missing Results box alone proves little.)
until=$((SECONDS + 3))
while ((SECONDS < until)); do
    require_running "the check that no Results box follows a Cancel"
    [[ -z $(find_window Results) ]] || fail "a Results box appeared after Cancel"
    sleep 0.2
done
wait_focus "$dialog" Quorvex
"$xdotool" key alt+f
wait_window Confirmation
box=$window
wait_focus "$box" Confirmation
"$xdotool" key Escape
wait_window_gone Confirmation
wait_focus "$dialog" Quorvex

# --- round 3: N = 14 on one thread, 2 runs, stopped from its progress window ---------------
# A run takes most of a minute, so only a stop that the walk honours within the run comes back
# at once. The pointer still rests on the N box from round 2.
"$xdotool" click 1
"$xdotool" key ctrl+a BackSpace
"$xdotool" type --delay 50 14
# Tab order: the check box (unchecked with Space), the thread-count box, the run-count box.
"$xdotool" key Tab space Tab ctrl+a BackSpace
"$xdotool" type --delay 50 1
"$xdotool" key Tab ctrl+a BackSpace
"$xdotool" type --delay 50 2
"$xdotool" key Return
wait_window Confirmation
box=$window
wait_focus "$box" Confirmation
"$xdotool" key Return
# The progress window goes by the application's name, like the dialog: the other one.
progress=""
until=$(deadline)
while [[ -z $progress ]] && ((SECONDS < until)); do
    require_running "the progress window"
    progress=$("$xdotool" search --onlyvisible --name '^Quorvex$' 2>/dev/null | grep -vx "$dialog" | head -n 1)
    sleep 0.1
done
[[ -n $progress ]] || fail "no progress window within ${wait_seconds}s of OK"
wait_focus "$progress" "the progress window"
sleep 1
screenshot progress.png
stopped_at=$(date +%s%N)
"$xdotool" key Escape # Stop
wait_window Results
stopped_ms=$((($(date +%s%N) - stopped_at) / 1000000))
box=$window
wait_focus "$box" Results
log "the job stopped: its Results box came ${stopped_ms} ms after Escape"
# 0.2 s on a quiet machine; the bound leaves room for a loaded one and a slow X server.
((stopped_ms < 5000)) || fail "the job stopped ${stopped_ms} ms after Escape"
copy_message 'The benchmark'
[[ $text == 'The benchmark was stopped.' ]] || fail "a stopped job reads '$text'"
"$xdotool" key Return
wait_window_gone Results
wait_focus "$dialog" Quorvex

# --- the end: Escape closes the dialog and the program exits with status 0 -----------------
"$xdotool" key Escape
until=$((SECONDS + exit_seconds))
while kill -0 "$app_pid" 2>/dev/null; do
    ((SECONDS < until)) || fail "quorvex still runs ${exit_seconds}s after Escape"
    sleep 0.1
done
wait "$app_pid"
app_status=$?
((app_status == 0)) || fail "quorvex exited with status $app_status"
if [[ -s $work/app.log ]]; then
    log "program output:"
    sed 's/^/  /' "$work/app.log"
fi
log "passed; screenshots in $shots"
