#!/usr/bin/env bash
# Parser throughput against the `cat` ceiling, measured in the same run.
#
#   scripts/bench.sh [--runs N] [FILE...]
#
# Without FILE, makes sure the hour-long benchmark files exist
# (scripts/make-corpus.sh --long build/corpus) and uses them.  Builds
# bench/parser_bench in build/bench-release (Release), warms the page cache,
# then for each file takes the best of N runs (default 5) of
# `cat FILE > /dev/null` and of the parser scanning FILE (Create with the
# index ring, Fill, NextFrame until Fill returns 0), and prints a table.
# The target is the parser within 2x of cat.  MB are 10^6 bytes.
set -euo pipefail
cd "$(dirname "$0")/.."

runs=5
files=()
while (($#)); do
  case "$1" in
    --runs)
      [[ ${2-} =~ ^[1-9][0-9]*$ ]] || { echo "bench: --runs needs a positive number" >&2; exit 2; }
      runs=$2
      shift 2
      ;;
    -h | --help)
      sed -n '2,12p' "$0" | sed 's/^# \{0,1\}//'
      exit 0
      ;;
    -*) echo "bench: unknown option $1" >&2; exit 2 ;;
    *) files+=("$1"); shift ;;
  esac
done

build=build/bench-release
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DMIRAVEL_WERROR=ON \
  -DMIRAVEL_CORPUS_DIR="$PWD/build/corpus" >/dev/null
cmake --build "$build" --target parser_bench >/dev/null
bench=$build/bench/parser_bench

if ((${#files[@]} == 0)); then
  echo "bench: making sure the hour-long files exist (scripts/make-corpus.sh --long build/corpus)"
  nice scripts/make-corpus.sh --long build/corpus
  files=(build/corpus/long-cbr128.mp3 build/corpus/long-vbr.mp3)
fi
for f in "${files[@]}"; do
  [[ -f $f && -r $f ]] || { echo "bench: $f is not a readable file" >&2; exit 1; }
done

# Warm the page cache so that both sides read from memory.
for f in "${files[@]}"; do
  cat "$f" >/dev/null
  cat "$f" >/dev/null
done

# Best wall time of `cat FILE > /dev/null` in microseconds ($EPOCHREALTIME
# is read without starting a process).
best_cat_us() {
  local f=$1 best=0 i t0 t1 d
  for ((i = 0; i < runs; i++)); do
    t0=${EPOCHREALTIME/./}
    cat "$f" >/dev/null
    t1=${EPOCHREALTIME/./}
    d=$((t1 - t0))
    if ((best == 0 || d < best)); then best=$d; fi
  done
  echo "$best"
}

declare -A cat_us
for f in "${files[@]}"; do cat_us[$f]=$(best_cat_us "$f"); done
parser_out=$("$bench" --runs "$runs" --tsv "${files[@]}")
# cat again after the parser, keeping the better figure: the ceiling should
# not depend on what else the machine was doing during the first pass.
for f in "${files[@]}"; do
  again=$(best_cat_us "$f")
  if ((again < ${cat_us[$f]})); then cat_us[$f]=$again; fi
done

printf '\nbest of %d runs; MB = 10^6 bytes; %s\n\n' "$runs" "$(uname -m), $(nproc) cores, load $(cut -d ' ' -f 1-3 /proc/loadavg)"
printf '%-28s %9s %10s %12s %14s %12s %10s\n' file "size MB" "cat MB/s" "parser MB/s" "frames/s" "L3 frames" "cat/parser"
missed=0
while IFS=$'\t' read -r path bytes layer3 frames seconds; do
  [[ $path == peak_rss_kib ]] && { rss_kib=$bytes; continue; }
  : "$frames"
  awk -v name="$(basename "$path")" -v bytes="$bytes" -v l3="$layer3" -v s="$seconds" -v cus="${cat_us[$path]}" '
    BEGIN {
      cat_mbs = bytes / (cus / 1e6) / 1e6
      par_mbs = bytes / s / 1e6
      ratio = cat_mbs / par_mbs
      printf "%-28s %9.1f %10.0f %12.0f %13.2fM %12d %9.2fx\n", name, bytes / 1e6, cat_mbs, par_mbs, l3 / s / 1e6, l3, ratio
      exit (ratio > 2.0)
    }' || missed=1
done <<<"$parser_out"
printf '\nparser peak RSS: %s KiB for all files (ring of 32000 bytes)\n' "${rss_kib:-?}"
if ((missed)); then
  echo "target missed: the parser is more than 2x slower than cat on some file"
else
  echo "target met: the parser is within 2x of cat on every file"
fi
