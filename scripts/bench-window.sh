#!/usr/bin/env bash
# The window's speed: painting a view over a ten-hour document (level
# reads per paint, full repaint and playhead step) and opening the
# ten-hour file to its first painted waveform.
#
#   scripts/bench-window.sh [--runs N] [FILE]
#
# Without FILE, uses the ten-hour file of scripts/bench-document.sh
# (build/bench-doc/data/ten-hours-cbr128.mp3; run that script once to make
# it).  Builds in build/bench-window (Release) and runs on a private Xvfb
# display, started and stopped here.
set -euo pipefail
cd "$(dirname "$0")/.."
runs=5
file=build/bench-doc/data/ten-hours-cbr128.mp3
while (($#)); do
  case $1 in
    --runs) runs=$2; shift 2 ;;
    *) file=$1; shift ;;
  esac
done
[[ -s $file ]] || { echo "bench-window: $file is missing (scripts/bench-document.sh makes it)" >&2; exit 1; }
cmake -S . -B build/bench-window -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/bench-window --target paint_view open_window >/dev/null
display_dir=build/bench-window/xvfb
scripts/xvfb-display.sh start "$display_dir" >/dev/null
trap 'scripts/xvfb-display.sh stop "$display_dir"' EXIT
export DISPLAY=$(<"$display_dir/display")
cat "$file" >/dev/null
build/bench-window/bench/paint_view --runs "$((runs * 4))"
build/bench-window/bench/open_window --runs "$runs" "$file"
