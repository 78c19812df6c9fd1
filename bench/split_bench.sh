#!/usr/bin/env bash
# Speed of `miravel split` against copying the whole file.
#
#   bench/split_bench.sh [--runs N] [--tool MIRAVEL] [FILE]
#
# Splits FILE (default: the hour-long long-cbr128.mp3 of the corpus,
# $MIRAVEL_CORPUS_DIR or build/corpus) into 20 parts of equal length (a
# cue sheet of 20 tracks) and
# compares the best of N runs (default 5) with `cp FILE OUT` and with `cp`
# followed by a flush of OUT to the disk (`sync OUT`), which is what every
# part's save does.  The page cache is warmed first; outputs go to a
# folder in build/bench-split, emptied after each run and removed at the
# end.  Target: the split within 1.5x of cp.
set -euo pipefail
cd "$(dirname "$0")/.."

runs=5
tool=build/plain/cli/miravel
file=
while (($#)); do
  case "$1" in
    --runs) runs=$2; shift 2 ;;
    --tool) tool=$2; shift 2 ;;
    -h | --help) sed -n '2,15p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    -*) echo "split_bench: unknown option $1" >&2; exit 2 ;;
    *) file=$1; shift ;;
  esac
done
file=${file:-${MIRAVEL_CORPUS_DIR:-build/corpus}/long-cbr128.mp3}
[[ -f $file ]] || { echo "split_bench: no file $file" >&2; exit 1; }
[[ -x $tool ]] || { echo "split_bench: no tool $tool (build the miravel target)" >&2; exit 1; }

out=build/bench-split
mkdir -p "$out"
trap 'rm -rf "$out"' EXIT

# A cue sheet of 20 tracks of equal length.
duration=$("$tool" info "$file" | sed -n "s/^duration: *//p" | head -1)
python3 - "$duration" > "$out/parts.cue" <<'PY'
import sys
seconds = 0.0
for x in sys.argv[1].split(':'):
    seconds = seconds * 60 + float(x)
print('FILE "x.mp3" MP3')
for k in range(20):
    f = int(k * seconds / 20 * 75)
    print(f'  TRACK {k + 1:02d} AUDIO\n    INDEX 01 {f // 75 // 60:02d}:{f // 75 % 60:02d}:{f % 75:02d}')
PY

cat "$file" > /dev/null
best() {  # best wall time of $runs runs of "$@", in seconds
  local b=
  for ((i = 0; i < runs; i++)); do
    rm -rf "$out/parts" "$out/copy.mp3"
    sync
    local s e
    s=$(date +%s.%N)
    "$@" > /dev/null
    e=$(date +%s.%N)
    b=$(python3 -c "t=$e-$s; b='$b'; print(t if not b else min(t, float(b)))")
  done
  echo "$b"
}
split_time=$(best "$tool" split "$file" -o "$out/parts" --cue "$out/parts.cue")
"$tool" split "$file" -o "$out/parts" --cue "$out/parts.cue" > /dev/null
parts=$(ls "$out/parts" | wc -l)
cp_time=$(best cp "$file" "$out/copy.mp3")
sync_time=$(best sh -c "cp '$file' '$out/copy.mp3' && sync '$out/copy.mp3'")
python3 - "$file" "$parts" "$split_time" "$cp_time" "$sync_time" <<'PY'
import os, sys
f, parts, split, cp, cps = sys.argv[1], int(sys.argv[2]), *map(float, sys.argv[3:])
mb = os.path.getsize(f) / 1e6
print(f"file            {f} ({mb:.1f} MB)")
print(f"split           {parts} parts: {split:.3f} s")
print(f"cp              {cp:.3f} s")
print(f"cp + sync       {cps:.3f} s")
ratio = split / cp
print(f"split / cp      {ratio:.2f} (target at most 1.5: {'met' if ratio <= 1.5 else 'NOT met'})")
print(f"split / cp+sync {split / cps:.2f}")
PY
