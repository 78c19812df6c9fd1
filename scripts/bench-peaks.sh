#!/usr/bin/env bash
# The waveform's peaks: measuring an hour-long file on one thread (as a
# multiple of real time), and the window's event loop while it measures
# them in the background (the longest wait between two ticks of a 10 ms
# timer).
#
#   scripts/bench-peaks.sh [--runs N] [--build DIR] [FILE]
#
# Without FILE, makes an hour of pink noise at 44.1 kHz stereo with sox and
# encodes it with lame at 128 kbit/s (build/bench-peaks/data/hour.mp3, kept
# between runs).  Builds in DIR (default build/bench-peaks, Release; an
# existing build folder is used as it is configured) and runs the window on
# a private Xvfb display, started and stopped here.
set -euo pipefail
cd "$(dirname "$0")/.."
runs=3
build=build/bench-peaks
file=
while (($#)); do
  case $1 in
    --runs) runs=$2; shift 2 ;;
    --build) build=$2; shift 2 ;;
    *) file=$1; shift ;;
  esac
done
if [[ -z $file ]]; then
  file=build/bench-peaks/data/hour.mp3
  if [[ ! -s $file ]]; then
    mkdir -p "$(dirname "$file")"
    sox -n -r 44100 -c 2 -b 16 "$file.wav" synth 3600 pinknoise vol 0.5
    lame --quiet -b 128 "$file.wav" "$file.tmp"
    rm -f "$file.wav"
    mv "$file.tmp" "$file"
  fi
fi
[[ -f $build/CMakeCache.txt ]] || cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target peaks_bench peaks_window >/dev/null
cat "$file" >/dev/null
echo "one thread:"
taskset -c 0 "$build/bench/peaks_bench" --runs "$runs" "$file"
display_dir=$build/xvfb-peaks
scripts/xvfb-display.sh start "$display_dir" >/dev/null
trap 'scripts/xvfb-display.sh stop "$display_dir"' EXIT
export DISPLAY=$(<"$display_dir/display") NO_AT_BRIDGE=1
echo "in the window:"
"$build/bench/peaks_window" --runs "$runs" "$file"
