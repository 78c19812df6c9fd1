#!/usr/bin/env bash
# Sets up, builds and starts the editor on a demo file made here, or on the
# files given as arguments.
#
# Where no display is available (a server without a desktop), it starts a
# private virtual display (scripts/xvfb-display.sh), opens the editor there
# with the files, saves a picture of the main window once the files are
# painted, stops the display and says where the picture is:
# build/run/miravel-editor.png.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh plain
demo=build/demo/demo.mp3
if [ ! -s "$demo" ]; then
  mkdir -p build/demo
  sox -R -n -r 44100 -c 2 -b 16 build/demo/demo.wav synth 20 sine 220-880 sine 330 vol 0.5
  lame --quiet -b 128 build/demo/demo.wav "$demo"
fi
editor=build/plain/app/miravel-editor
if (($#)); then files=("$@"); else files=("$demo"); fi

display_works() {
  [[ -n ${DISPLAY:-} ]] && xdpyinfo >/dev/null 2>&1
}
if [[ -n ${WAYLAND_DISPLAY:-} ]] || display_works; then
  exec "$editor" "${files[@]}"
fi

display_dir=build/run/xvfb
picture=$PWD/build/run/miravel-editor.png
mkdir -p build/run
rm -f "$picture"
scripts/xvfb-display.sh start "$display_dir" >/dev/null
trap 'scripts/xvfb-display.sh stop "$display_dir"' EXIT
DISPLAY=$(<"$display_dir/display") "$editor" --screenshot "$picture" "${files[@]}"
echo "run: no display here, so the editor opened ${files[*]} on a virtual display;"
echo "run: the picture of its window with the file loaded is $picture"
