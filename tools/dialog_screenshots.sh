#!/usr/bin/env bash
# Takes the screenshots of the Japanese Save As and colour dialogs for the README, on a private
# Xvfb display with openbox: tools/dialog_screenshots.sh build/quillora docs/
# Needs xvfb, openbox, xdotool, x11-utils and imagemagick.
set -euo pipefail
editor=$(realpath "$1")
out=$(realpath "$2")
home=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null || true; rm -rf "$home"' EXIT
Xvfb -displayfd 3 -nolisten tcp -screen 0 800x600x24 3>"$home/display" >/dev/null 2>&1 &
for _ in $(seq 100); do [[ -s $home/display ]] && break; sleep 0.1; done
export DISPLAY=:$(cat "$home/display") HOME=$home XDG_CONFIG_HOME=$home/.config XDG_RUNTIME_DIR=$home
unset WAYLAND_DISPLAY QT_QPA_PLATFORM
openbox --sm-disable >/dev/null 2>&1 &
sleep 1
cd "$home"
printf 'ぱるもん Quillora で書いた手紙\n' > memo.txt
"$editor" memo.txt >/dev/null 2>&1 &
window=""
for _ in $(seq 100); do window=$(xdotool search --onlyvisible --name memo.txt 2>/dev/null | head -1) && [[ -n $window ]] && break; sleep 0.2; done
sleep 1
xdotool windowactivate --sync "$window"
shot() { sleep 1.5; import -window root "$out/$1"; echo "screenshot: $out/$1"; }
# Save As: File menu, A.
xdotool key --clearmodifiers alt+f; sleep 0.4; xdotool key --clearmodifiers a
shot dialog-saveas.png
xdotool key --clearmodifiers Escape; sleep 0.8
# The text colour button of the toolbar.
eval "$(xwininfo -id "$window" | awk '/Absolute upper-left X/{print "x="$4} /Absolute upper-left Y/{print "y="$4}')"
xdotool mousemove $((x + 273)) $((y + 38)) click 1
shot dialog-colour.png
xdotool key --clearmodifiers Escape
