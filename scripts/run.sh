#!/usr/bin/env bash
# Sets up, builds and starts the editor on a demo file made by set-up, or
# on the files given as arguments.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh plain
demo=build/demo/demo.mp3
if [ ! -s "$demo" ]; then
  mkdir -p build/demo
  sox -R -n -r 44100 -c 2 -b 16 build/demo/demo.wav synth 20 sine 220-880 sine 330 vol 0.5
  lame --quiet -b 128 build/demo/demo.wav "$demo"
fi
if (($#)); then
  exec build/plain/app/miravel-editor "$@"
fi
exec build/plain/app/miravel-editor "$demo"
