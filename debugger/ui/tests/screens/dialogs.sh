#!/bin/sh
# Drives kivdebug under a real X server with a window manager through the
# go and step dialogs, the menu help, the Search dialog and the Target
# menu's flash and hardware-breakpoint dialogs, saving a screenshot of each
# step. A look at the pictures, not an automatic test.
#
# usage: dialogs.sh BUILD_DIR OUT_DIR [DISPLAY_NUMBER]
# Needs Xvfb, openbox, xdotool and import (ImageMagick).
set -eu
build=$(cd "$1" && pwd)
out=$2
number=${3:-49}
source_dir=$(cd "$(dirname "$0")/../../../.." && pwd)
mkdir -p "$out/home"
out=$(cd "$out" && pwd)

cat > "$out/main.c" <<'C'
int helper(int n);
int total;

int main(void)
{
    int i;
    for (i = 0; i < 2; ++i)
        total = total + helper(i);
    return total;
}
C
cat > "$out/util.c" <<'C'
static int calls;

int helper(int n)
{
    calls = calls + 1;
    return n * 3;
}
C
cp "$source_dir/debugger/ui/tests/sessions/ram.lkf" "$out/"
(cd "$out" && for f in main util; do "$build/bin/vtm12" +hcs12 "-i$source_dir/runtime/include" -co. -t. +debug $f.c; done &&
    "$build/bin/vbind" -o prog.h12 ram.lkf main.o util.o)
cat > "$out/home/KIVDEBUG.INI" <<'INI'
[OPTIONS]
ERASEFLASHONLOAD=NO
ERASEEEPROMONLOAD=NO
RESETONCONNECT=NO

[TARGET]
CHIP=DP256
EXECMODE=BGNDSTEP
INI
cat > "$out/start.cmd" <<CMD
load $out/prog.h12
CMD

Xvfb ":$number" -screen 0 1280x900x24 -nolisten tcp > "$out/xvfb.log" 2>&1 &
xvfb=$!
export DISPLAY=":$number"
trap 'kill $kiv $wm $xvfb 2>/dev/null || true' EXIT
until xdotool getdisplaygeometry > /dev/null 2>&1; do sleep 0.1; done
openbox > "$out/openbox.log" 2>&1 &
wm=$!
(cd "$out" && exec env KIVDEBUG_HOME="$out/home" "$build/bin/kivdebug" -i"$out/start.cmd") > "$out/kivdebug.log" 2>&1 &
kiv=$!

shot() { import -window root "$out/$1.png"; }
# Waits until no window of that name is mapped.
gone() { while xdotool search --onlyvisible --name "$1" > /dev/null 2>&1; do sleep 0.1; done; }
window() { xdotool search --sync --onlyvisible --name "$1" | head -1; }

main=$(window '^Kiv')
xdotool windowactivate --sync "$main"
shot 01-frame

# Debug > Go Till: the file and a line.
xdotool key --window "$main" alt+d t
dialog=$(window '^Go Editor$')
# The function field has the focus; then the file, the line.
xdotool key Tab
xdotool type --delay 20 main.c
xdotool key Tab
xdotool type --delay 20 8
shot 02-go-editor
xdotool key Return
gone '^Go Editor$'
shot 03-stopped-at-line-8

# Debug > Step Until, assembler ticked, with a line given.
xdotool key --window "$main" alt+d u
dialog=$(window '^Step Editor$')
xdotool key Tab
xdotool type --delay 20 main.c
xdotool key Tab
xdotool type --delay 20 9
xdotool key Tab Tab space
shot 04-step-editor
xdotool key Return
gone '^Step Editor$'
shot 05-istep-to-line-9

# Target > Flash > Program/Erase Flash, then Hardware breaks.
xdotool key --window "$main" alt+t f p
dialog=$(window '^Program the Flash$')
shot 06-flash-dialog
xdotool key Escape
gone '^Program the Flash$'
xdotool key --window "$main" alt+t h
dialog=$(window '^Hardware Breakpoints$')
shot 07-hardware-breaks
xdotool key Escape
gone '^Hardware Breakpoints$'
echo "screenshots in $out"
