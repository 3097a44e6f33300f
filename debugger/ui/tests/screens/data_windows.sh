#!/usr/bin/env bash
# Screenshots of the data windows under a real X server: kivdebug on a
# program built by the kit, stopped at a breakpoint with the register,
# stack, memory and Monitors windows open, then after a step.
# Usage: data_windows.sh <build dir> <output dir> [display number]
# Needs Xvfb, openbox, xdotool and ImageMagick's import.
set -eu
build=$(cd "$1" && pwd)
out=$(mkdir -p "$2" && cd "$2" && pwd)
display=:${3:-47}
src=$(cd "$(dirname "$0")/../../../.." && pwd)
work=$(mktemp -d)
cleanup() {
  [ -n "${debugger:-}" ] && kill "$debugger" 2>/dev/null || true
  [ -n "${wm:-}" ] && kill "$wm" 2>/dev/null || true
  [ -n "${xserver:-}" ] && kill "$xserver" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

cat > "$work/shapes.c" <<'C'
struct point { int x; int y; };
struct shape { struct point at; unsigned char tag[3]; char name[4]; };
struct shape s = {{1, 2}, {7, 8, 9}, "box"};
unsigned char bytes[8] = {17, 34, 51, 68, 85, 102, 119, 136};
int scale(int n, int k) { return n * k; }
int main(void)
{
    int i;
    for (i = 0; i < 8; ++i)
        bytes[i] = bytes[i] + 1;
    s.at.x = scale(s.at.y, 3);
    s.tag[1] = 42;
    return s.at.x;
}
C
"$build/bin/vtm12" +hcs12 +debug -i"$src/runtime/include" -co"$work" "$work/shapes.c"
"$build/bin/vbind" -o "$work/shapes.h12" "$src/debugger/ui/tests/sessions/ram.lkf" "$work/shapes.o"
export KIVDEBUG_HOME="$work/settings"
mkdir -p "$KIVDEBUG_HOME"
printf '[TARGET]\nCHIP=DP256\nEXECMODE=BGNDSTEP\n' > "$KIVDEBUG_HOME/KIVDEBUG.INI"
cat > "$work/start.cmd" <<CMD
path $work
break scale
go
wregs
wstack
monit s
CMD

Xvfb "$display" -screen 0 1400x900x24 -nolisten tcp >/dev/null 2>&1 &
xserver=$!
export DISPLAY=$display
for _ in $(seq 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
openbox >/dev/null 2>&1 &
wm=$!
cd "$work"
"$build/bin/kivdebug" -i "$work/start.cmd" "$work/shapes.h12" >"$work/kivdebug.log" 2>&1 &
debugger=$!
# The main window is up, and stopped in scale, once its title says so.
win=$(timeout 60 xdotool search --sync --name "scale\(\): 5" | head -1)
xdotool windowactivate --sync "$win" windowsize --sync "$win" 1400 900 || true
# A data memory window over the array: Show > Memory, the address typed.
menu() {  # the menu bar's item at x, then the popup's row by its text's initial key
  xdotool mousemove "$1" 27 click 1
  sleep 1
  import -window root "$out/menu_$2.png"
  xdotool key "$2"
  sleep 1
}
menu 329 m
timeout 20 xdotool search --sync --name "Memory Window" >/dev/null
import -window root "$out/memory_dialog.png"
xdotool type --delay 40 "&bytes"
xdotool key Return
# The memory window is an MDI child inside the main window: its dialog
# gone, it is painted at the next pass of the event loop.
while xdotool search --name "Memory Window" >/dev/null 2>&1; do sleep 0.1; done
sleep 1
import -window root "$out/data_windows_stopped.png"
# A step out of scale (Debug > Step): the changes marked.
menu 177 s
timeout 20 xdotool search --sync --name "main\(\): 12" >/dev/null
sleep 1
import -window root "$out/data_windows_step.png"
cp "$work/kivdebug.log" "$out/kivdebug.log"
