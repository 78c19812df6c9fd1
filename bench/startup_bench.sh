#!/usr/bin/env bash
# The editor's start-up benchmark: from the command to the first painted
# main window with a one-hour file loaded (target: under 1 s).
#
#   bench/startup_bench.sh [--runs N] [FILE]
#
# Without FILE, uses the one-hour file of the corpus (build/corpus/
# long-cbr128.mp3, made by scripts/make-corpus.sh --long).  Builds in
# build/bench-startup (Release) and runs on a private Xvfb display, started
# and stopped here, with the editor's settings in a scratch folder.
set -euo pipefail
cd "$(dirname "$0")/.."
runs=5
file=build/corpus/long-cbr128.mp3
while (($#)); do
  case $1 in
    --runs) runs=$2; shift 2 ;;
    *) file=$1; shift ;;
  esac
done
if [[ ! -s $file && $file == build/corpus/long-cbr128.mp3 ]]; then
  scripts/make-corpus.sh --long build/corpus
fi
[[ -s $file ]] || { echo "startup_bench: $file is missing" >&2; exit 1; }
cmake -S . -B build/bench-startup -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/bench-startup --target miravel-editor startup_bench >/dev/null
display_dir=build/bench-startup/xvfb
settings=$(mktemp -d)
scripts/xvfb-display.sh start "$display_dir" >/dev/null
trap 'scripts/xvfb-display.sh stop "$display_dir"; rm -rf "$settings"' EXIT
export DISPLAY=$(<"$display_dir/display") XDG_CONFIG_HOME=$settings
cat "$file" >/dev/null
build/bench-startup/bench/startup_bench --runs "$runs" build/bench-startup/app/miravel-editor "$file"
