#!/usr/bin/env bash
# Throughput and memory of parsing, indexing, reopening and exporting,
# each against a reference measured in the same run.
#
#   scripts/bench.sh [--runs N] [FILE...]
#
# Without FILE, makes sure the hour-long benchmark files exist
# (scripts/make-corpus.sh --long build/corpus) and uses them; FILEs are raw
# MPEG audio files.  Builds bench/parser_bench, bench/stream_bench and the
# miravel tool in build/bench-release (Release), writes each file once as
# an indexed RIFF file (miravel convert --riff), warms the page cache, then
# takes the best of N runs (default 5) of each measurement:
#
#   parser     the bitstream parser alone (Create, Fill, NextFrame) against
#              `cat FILE > /dev/null`; target within 2x of cat
#   index      StreamLoader Open + Scan, every entry appended to the
#              FrameIndex, against `cat FILE > /dev/null`; target within
#              2.5x of cat
#   reopen     Open + Scan of the RIFF file from its 'syn1' chunk, with no
#              user interface (no one-second dispatch), against indexing
#              the raw file by a scan; target at least 5x faster
#   export     the whole `miravel convert FILE OUT --raw` process against
#              `cp FILE OUT` (coreutils cp copies inside the kernel with
#              copy_file_range); target within 2x of cp.  `cat FILE > OUT`
#              is shown beside it as a copy through user space
#   memory     peak RSS of a process that has indexed FILE minus that of
#              one that has indexed its first half, divided by the
#              difference in frames (so that what a process holds whatever
#              the file's length, such as the first slab of index blocks,
#              cancels out); target at most 48 bytes per frame
#
# Outputs go to build/bench-release/bench-out (the build tree's file
# system) and are deleted after each run and at the end.  Prints one table
# with the targets and whether each is met.  MB are 10^6 bytes.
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
      sed -n '2,34p' "$0" | sed 's/^# \{0,1\}//'
      exit 0
      ;;
    -*) echo "bench: unknown option $1" >&2; exit 2 ;;
    *) files+=("$1"); shift ;;
  esac
done

build=build/bench-release
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DMIRAVEL_WERROR=ON \
  -DMIRAVEL_CORPUS_DIR="$PWD/build/corpus" >/dev/null
cmake --build "$build" --target parser_bench stream_bench miravel >/dev/null
parser_bench=$build/bench/parser_bench
stream_bench=$build/bench/stream_bench
miravel=$build/cli/miravel

if ((${#files[@]} == 0)); then
  echo "bench: making sure the hour-long files exist (scripts/make-corpus.sh --long build/corpus)"
  nice scripts/make-corpus.sh --long build/corpus
  files=(build/corpus/long-cbr128.mp3 build/corpus/long-vbr.mp3)
fi
for f in "${files[@]}"; do
  [[ -f $f && -r $f ]] || { echo "bench: $f is not a readable file" >&2; exit 1; }
done

out=$build/bench-out
rm -rf "$out"
mkdir -p "$out"
trap 'rm -rf "$out"' EXIT

# The indexed RIFF files and the half files for the memory baseline.
declare -A riff half
for f in "${files[@]}"; do
  name=$(basename "$f")
  riff[$f]=$out/${name%.*}.wav
  "$miravel" convert "$f" "${riff[$f]}" --riff >/dev/null
  half[$f]=$out/half-$name
  head -c $(($(stat -c %s "$f") / 2)) "$f" >"${half[$f]}"
done

# Warm the page cache so that every side reads from memory.
for f in "${files[@]}"; do
  for _ in 1 2; do cat "$f" "${riff[$f]}" >/dev/null; done
done

# Best wall time in microseconds of running "$@" N times ($EPOCHREALTIME is
# read without starting a process); `after` is run after each run, untimed.
after=:
best_us() {
  local best=0 i t0 t1 d
  for ((i = 0; i < runs; i++)); do
    t0=${EPOCHREALTIME/./}
    "$@"
    t1=${EPOCHREALTIME/./}
    $after
    d=$((t1 - t0))
    if ((best == 0 || d < best)); then best=$d; fi
  done
  echo "$best"
}
cat_null() { cat "$1" >/dev/null; }
cat_out() { cat "$1" >"$out/copy-cat"; }
cp_out() { cp "$1" "$out/copy-cp"; }
convert_out() { "$miravel" convert "$1" "$out/copy-convert.mp3" --raw >/dev/null; }
clean_out() { rm -f "$out"/copy-*; }

load_before=$(cut -d ' ' -f 1-3 /proc/loadavg)
declare -A cat_us parser_s index_s index_frames reopen_s reopen_how reopen_frames bytes l3
declare -A convert_us cp_us catout_us rss_big rss_small frames_big frames_small
for f in "${files[@]}"; do cat_us[$f]=$(best_us cat_null "$f"); done

while IFS=$'\t' read -r path b layer3 _ seconds; do
  [[ $path == peak_rss_kib ]] && continue
  bytes[$path]=$b l3[$path]=$layer3 parser_s[$path]=$seconds
done < <("$parser_bench" --runs "$runs" --tsv "${files[@]}")

for f in "${files[@]}"; do
  IFS=$'\t' read -r _ _ frames seconds how < <("$stream_bench" --runs "$runs" --tsv "$f")
  [[ $how == scan ]] || { echo "bench: $f was not indexed by a scan" >&2; exit 1; }
  index_s[$f]=$seconds index_frames[$f]=$frames
  IFS=$'\t' read -r _ _ frames seconds how < <("$stream_bench" --runs "$runs" --tsv "${riff[$f]}")
  reopen_s[$f]=$seconds reopen_how[$f]=$how reopen_frames[$f]=$frames
  if [[ $how != chunk || $frames != "${index_frames[$f]}" ]]; then
    echo "bench: ${riff[$f]} gave $frames frames by $how, the scan of $f ${index_frames[$f]}" >&2
    exit 1
  fi

  after=clean_out
  convert_us[$f]=$(best_us convert_out "$f")
  cp_us[$f]=$(best_us cp_out "$f")
  catout_us[$f]=$(best_us cat_out "$f")
  after=:

  read -r rss_big[$f] frames_big[$f] < <("$stream_bench" --rss "$f")
  read -r rss_small[$f] frames_small[$f] < <("$stream_bench" --rss "${half[$f]}")
done

# cat again after the others, keeping the better figure: the ceiling should
# not depend on what else the machine was doing during the first pass.
for f in "${files[@]}"; do
  again=$(best_us cat_null "$f")
  if ((again < ${cat_us[$f]})); then cat_us[$f]=$again; fi
done
load_after=$(cut -d ' ' -f 1-3 /proc/loadavg)

printf '\nbest of %d runs; MB = 10^6 bytes; %s, %s cores; load %s before, %s after\n\n' "$runs" "$(uname -m)" \
  "$(nproc)" "$load_before" "$load_after"
printf '%-17s %-16s %22s %26s %9s %9s %4s\n' measure file ours reference ratio target met
missed=0
row() { # measure file ours reference ratio target met
  printf '%-17s %-16s %22s %26s %9s %9s %4s\n' "$@"
  [[ $7 == yes || $7 == - ]] || missed=1
}
for f in "${files[@]}"; do
  name=$(basename "$f")
  b=${bytes[$f]}
  read -r ours ref ratio met < <(awk -v b="$b" -v s="${parser_s[$f]}" -v c="${cat_us[$f]}" 'BEGIN {
    o = b / s / 1e6; r = b / (c / 1e6) / 1e6; x = r / o
    printf "%.0f %.0f %.2f %s\n", o, r, x, (x <= 2.0 ? "yes" : "no") }')
  row parser "$name" "$ours MB/s" "$ref MB/s cat" "${ratio}x" "<= 2x" "$met"

  read -r ours fps ref ratio met < <(awk -v b="$b" -v s="${index_s[$f]}" -v n="${index_frames[$f]}" \
    -v c="${cat_us[$f]}" 'BEGIN {
    o = b / s / 1e6; r = b / (c / 1e6) / 1e6; x = r / o
    printf "%.0f %.2f %.0f %.2f %s\n", o, n / s / 1e6, r, x, (x <= 2.5 ? "yes" : "no") }')
  row index "$name" "$ours MB/s ${fps}M fr/s" "$ref MB/s cat" "${ratio}x" "<= 2.5x" "$met"

  read -r ours ref ratio met < <(awk -v r="${reopen_s[$f]}" -v s="${index_s[$f]}" 'BEGIN {
    x = s / r
    printf "%.1f %.1f %.1f %s\n", r * 1000, s * 1000, x, (x >= 5.0 ? "yes" : "no") }')
  row reopen "$name" "$ours ms syn1" "$ref ms scan" "${ratio}x" ">= 5x" "$met"

  read -r ours ref ratio met catout < <(awk -v b="$b" -v v="${convert_us[$f]}" -v p="${cp_us[$f]}" \
    -v k="${catout_us[$f]}" 'BEGIN {
    x = v / p
    printf "%.0f %.0f %.2f %s %.0f\n", b / v, b / p, x, (x <= 2.0 ? "yes" : "no"), b / k }')
  row export "$name" "$ours MB/s convert" "$ref MB/s cp" "${ratio}x" "<= 2x" "$met"
  row "" "" "" "$catout MB/s cat > OUT" "" "" "-"

  read -r ours ref met < <(awk -v a="${rss_big[$f]}" -v s="${rss_small[$f]}" -v n="${frames_big[$f]}" \
    -v m="${frames_small[$f]}" 'BEGIN {
    if (n <= m) { printf "- %d-%d_KiB/%d-%d_fr no\n", a, s, n, m; exit }
    x = (a - s) * 1024 / (n - m)
    printf "%.1f %d-%d_KiB/%d-%d_fr %s\n", x, a, s, n, m, (x <= 48 ? "yes" : "no") }')
  row memory "$name" "$ours B/frame" "${ref//_/ }" "" "<= 48 B" "$met"
done
cat <<'EOF'

parser, index: throughput reading FILE; ratio = cat's throughput / ours.
reopen: ratio = time to index the raw file by a scan / time to open the RIFF file from its 'syn1' chunk.
export: whole miravel convert --raw process (one pass over a raw file: it parses and writes); ratio = its time / cp's.
memory: peak RSS after indexing FILE minus after indexing its first half, per extra frame.
EOF
if ((missed)); then
  echo "targets missed: see the rows marked no"
else
  echo "every target met"
fi
