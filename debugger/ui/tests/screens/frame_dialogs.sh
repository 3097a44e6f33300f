#!/bin/bash
# Screenshots of kivdebug's event editor, session and load dialogs under a
# real X server with a window manager, and of a session restored after a
# restart. Usage: frame_dialogs.sh BUILD_DIR OUT_DIR [DISPLAY_NUMBER]
# Every wait is for a window to appear (xdotool search --sync).
set -euo pipefail
build=$(realpath "$1")
out=$(realpath -m "$2")
display=${3:-44}
src=$(cd "$(dirname "$0")/../../../.." && pwd)
mkdir -p "$out"
work=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null || true; rm -rf "$work"' EXIT

cat > "$work/prog.c" <<'C'
int v;
int total;

int add(int a, int b)
{
    return a + b;
}

int main(void)
{
    v = add(2, 3);
    total = v + 1;
    return 0;
}
C
(cd "$work" && "$build/bin/vtm12" +hcs12 +debug -i"$src/runtime/include" prog.c &&
    cp "$src/debugger/ui/tests/sessions/ram.lkf" . && "$build/bin/vbind" -o prog.h12 ram.lkf prog.o)

# A display of our own: one in use is refused, not shared.
if [ -e "/tmp/.X$display-lock" ]; then
    echo "display :$display is taken; give another number" >&2
    exit 2
fi
Xvfb ":$display" -screen 0 1280x1024x24 -nolisten tcp &
xvfb=$!
export DISPLAY=":$display"
until xdpyinfo >/dev/null 2>&1; do kill -0 "$xvfb"; done
openbox &
export KIVDEBUG_HOME="$work/home"
mkdir -p "$KIVDEBUG_HOME"
printf '[OPTIONS]\nAUTOCMD=YES\n[TARGET]\nCHIP=DP256\nEXECMODE=BGNDSTEP\nBGNDSPEED=14\n' > "$KIVDEBUG_HOME/KIVDEBUG.INI"

shot() { import -window root "$out/$1.png"; }
# Waits until the screen shows more than a black area (the frame painted).
painted() {
    until [ "$(import -window root png:- | convert png:- -format '%[fx:mean>0.05]' info:)" = 1 ]; do :; done
}
# Waits for a window whose title holds the text and makes it active.
window() { xdotool search --sync --onlyvisible --name "$1" | head -1; }

cd "$work"
"$build/bin/kivdebug" -b prog.h12 &
kiv=$!
main=$(window "Kiv|kivdebug|KIV")
xdotool windowactivate --sync "$main"
painted
shot 01-loaded

# Events > Code Event: the editor, filled through its fields.
xdotool key alt+e
xdotool key c
editor=$(window "Code Event Editor")
xdotool windowactivate --sync "$editor"
# The function field after the file field: "main", then "&Ok".
xdotool key Tab
xdotool type --delay 20 main
shot 02-code-event-editor
xdotool key alt+o
until xdotool search --onlyvisible --name "Code Event Editor" >/dev/null 2>&1; [ $? -ne 0 ]; do :; done
shot 03-event-made

# File > Save Session: the dialog, then the file written.
xdotool windowactivate --sync "$main"
xdotool key alt+f
xdotool key s
save=$(window "Session File")
shot 04-session-save
xdotool windowactivate --sync "$save"
xdotool type --delay 20 work
xdotool key Return
until [ -s "$work/work.ssn" ]; do :; done
cp "$work/work.ssn" "$out/work.ssn"

# File > Load: the open dialog.
xdotool windowactivate --sync "$main"
xdotool key alt+f
xdotool key l
load=$(window "^Load$")
shot 05-load-dialog
xdotool windowactivate --sync "$load"
xdotool key Escape

# A restart with the session: the same windows in the same places.
xdotool windowactivate --sync "$main"
xdotool key alt+f
xdotool key x
wait "$kiv" || true
"$build/bin/kivdebug" -b -s "$work/work.ssn" &
kiv=$!
main=$(window "Kiv|kivdebug|KIV")
xdotool windowactivate --sync "$main"
painted
shot 06-session-restored
xdotool key alt+f
xdotool key x
wait "$kiv" || true
