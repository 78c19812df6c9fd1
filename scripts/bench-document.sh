#!/usr/bin/env bash
# Speed and memory of the document on a ten-hour file, against references
# measured in the same run.
#
#   scripts/bench-document.sh [--runs N] [--delete-long] [FILE]
#
# Without FILE, uses build/bench-doc/data/ten-hours-cbr128.mp3: ten copies
# of the hour-long 128 kbit/s file (scripts/make-corpus.sh --long
# build/corpus) one after the other, about 1.4 million frames and 576 MB,
# made when missing and kept for the next run (--delete-long deletes it at
# the end).  FILE is a raw MPEG audio file.  Builds bench/document_bench in
# build/bench-doc (Release), warms the page cache, then takes the best of N
# runs (default 5) of each measurement:
#
#   open     AudioDocument::Load (open, index every frame into the frame
#            table) against `cat FILE > /dev/null`; target within 3x of cat
#   edits    copy, cut, erase, paste and crop, and the undo of each, at the
#            start, the middle and the end, for selections of one minute,
#            one hour and half the document, and an erase that pushes out
#            of a full undo history a step holding all but a minute of the
#            document; target every edit and every undo under 50 ms (the
#            slowest place and selection counts)
#   fades    FadeIn, FadeOut, FadeAuto, GainDown and FadeDelete over the
#            whole document; no target, shown for the record
#   save     OnSaveDocument of the unedited document to a raw file (the
#            same bytes again, written and flushed to the disk) against
#            `cp FILE OUT`; target within 2x of cp.  `cp` followed by a
#            flush of OUT (`sync OUT`) is shown beside it
#   memory   peak RSS of a process with FILE open as a document minus that
#            of one with FILE's first half open, divided by the difference
#            in frames (frame index and frame table together; what a
#            process holds whatever the file's length, such as read-ahead
#            buffers and the first slabs, cancels out); target at most 100
#            bytes per frame
#
# Outputs go to build/bench-doc/bench-out and are deleted after each run
# and at the end.  Prints the edit times by place and selection, then one
# table with the targets and whether each is met.  MB are 10^6 bytes.
set -euo pipefail
cd "$(dirname "$0")/.."

runs=5
delete_long=0
file=
while (($#)); do
  case "$1" in
    --runs)
      [[ ${2-} =~ ^[1-9][0-9]*$ ]] || { echo "bench-document: --runs needs a positive number" >&2; exit 2; }
      runs=$2
      shift 2
      ;;
    --delete-long) delete_long=1; shift ;;
    -h | --help)
      sed -n '2,36p' "$0" | sed 's/^# \{0,1\}//'
      exit 0
      ;;
    -*) echo "bench-document: unknown option $1" >&2; exit 2 ;;
    *)
      [[ -z $file ]] || { echo "bench-document: one FILE at most" >&2; exit 2; }
      file=$1
      shift
      ;;
  esac
done

build=build/bench-doc
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DMIRAVEL_WERROR=ON \
  -DMIRAVEL_CORPUS_DIR="$PWD/build/corpus" >/dev/null
cmake --build "$build" --target document_bench >/dev/null
bench=$build/bench/document_bench

out=$build/bench-out
long=$build/data/ten-hours-cbr128.mp3
cleanup() {
  rm -rf "$out" "$long.part"
  if ((delete_long)); then rm -f "$long"; fi
}
trap cleanup EXIT

# Free space (bytes) on the file system of folder $1.
free_bytes() { df -P -B1 "$1" | awk 'NR == 2 { print $4 }'; }

if [[ -z $file ]]; then
  hour=build/corpus/long-cbr128.mp3
  if [[ ! -f $hour ]]; then
    echo "bench-document: making the hour-long files (scripts/make-corpus.sh --long build/corpus)"
    nice scripts/make-corpus.sh --long build/corpus
  fi
  want=$((10 * $(stat -c %s "$hour")))
  if [[ ! -f $long || $(stat -c %s "$long") != "$want" || $long -ot $hour ]]; then
    mkdir -p "$(dirname "$long")"
    # Room for the file, a saved copy and a cp copy of it, and some to spare.
    need=$((want * 3 + 500000000))
    have=$(free_bytes "$(dirname "$long")")
    if ((have < need)); then
      echo "bench-document: $have bytes free under $(dirname "$long"), $need needed" >&2
      exit 1
    fi
    echo "bench-document: making $long from ten copies of $hour"
    for _ in 1 2 3 4 5 6 7 8 9 10; do cat "$hour"; done >"$long.part"
    mv "$long.part" "$long"
  fi
  file=$long
fi
[[ -f $file && -r $file ]] || { echo "bench-document: $file is not a readable file" >&2; exit 1; }
bytes=$(stat -c %s "$file")
have=$(free_bytes "$build")
if ((have < 2 * bytes + 500000000)); then
  echo "bench-document: $have bytes free under $build, too little for two copies of $file" >&2
  exit 1
fi

rm -rf "$out"
mkdir -p "$out"
half=$out/half-$(basename "$file")
head -c $(($(stat -c %s "$file") / 2)) "$file" >"$half"

# Warm the page cache so that every side reads from memory.
for _ in 1 2; do cat "$file" >/dev/null; done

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
cp_out() { cp "$1" "$out/copy-cp"; }
cp_sync_out() { cp "$1" "$out/copy-cp" && sync "$out/copy-cp"; }
clean_out() { rm -f "$out"/copy-*; }

load_before=$(cut -d ' ' -f 1-3 /proc/loadavg)
cat_us=$(best_us cat_null "$file")

# kind op place span seconds frames
results=$out/results.tsv
"$bench" --runs "$runs" --tsv --out "$out" "$file" >"$results"

after=clean_out
cp_us=$(best_us cp_out "$file")
cpsync_us=$(best_us cp_sync_out "$file")
after=:

read -r rss_big frames_big < <("$bench" --rss "$file")
read -r rss_small frames_small < <("$bench" --rss "$half")

# cat again after the others, keeping the better figure: the ceiling should
# not depend on what else the machine was doing during the first pass.
again=$(best_us cat_null "$file")
if ((again < cat_us)); then cat_us=$again; fi
load_after=$(cut -d ' ' -f 1-3 /proc/loadavg)

printf '\n%s: %s bytes, %s frames\n' "$file" "$bytes" "$frames_big"
printf 'best of %d runs; MB = 10^6 bytes; %s, %s cores; load %s before, %s after\n' "$runs" "$(uname -m)" \
  "$(nproc)" "$load_before" "$load_after"

# Edit and undo times (best of the runs) by selection and place.
awk -F '\t' '
  $1 == "edit" || $1 == "undo" {
    key = $1 " " $2; span = $4
    if (!(span in seen)) { seen[span] = 1; spans[++ns] = span }
    if (!(key in kseen)) { kseen[key] = 1; keys[++nk] = key }
    t[span, key, $3] = sprintf("%.2f", $5 * 1000)
    any[span, key] = 1
  }
  END {
    for (s = 1; s <= ns; s++) {
      printf "\n%-28s %9s  %9s  %9s\n", "selection of " spans[s] " frames", "start", "middle", "end (ms)"
      for (k = 1; k <= nk; k++) {
        if (!((spans[s], keys[k]) in any)) continue
        printf "  %-26s", keys[k]
        split("start middle end", places, " ")
        for (p = 1; p <= 3; p++) {
          cell = (spans[s], keys[k], places[p]) in t ? t[spans[s], keys[k], places[p]] : "-"
          printf " %9s ", cell
        }
        printf "\n"
      }
    }
  }' "$results"

printf '\n%-15s %-34s %-28s %8s %10s %4s\n' measure ours reference ratio target met
missed=0
row() { # measure ours reference ratio target met
  printf '%-15s %-34s %-28s %8s %10s %4s\n' "$@"
  [[ $6 == yes || $6 == - ]] || missed=1
}

read -r ours ref ratio met < <(awk -F '\t' -v c="$cat_us" '$1 == "open" {
  x = $5 / (c / 1e6)
  printf "%.1f %.1f %.2f %s\n", $5 * 1000, c / 1000, x, (x <= 3.0 ? "yes" : "no") }' "$results")
row open "$ours ms load" "$ref ms cat" "${ratio}x" "<= 3x" "$met"

# The slowest place and selection of each edit and of its undo (best of the
# runs there), and beside it the slowest single run anywhere.
while read -r name ms where slowest met; do
  row "$name" "$ms ms at $where" "slowest run $slowest ms" "" "< 50 ms" "$met"
done < <(awk -F '\t' '
  $1 == "edit" || $1 == "undo" {
    key = ($1 == "edit" ? $2 : "undo-" $2)
    if (!(key in worst)) order[++n] = key
    if (!(key in worst) || $5 > worst[key]) { worst[key] = $5; where[key] = $3 "/" $4 "fr" }
    if (!(key in slow) || $7 > slow[key]) slow[key] = $7
  }
  END {
    for (i = 1; i <= n; i++) {
      k = order[i]
      printf "%s %.2f %s %.2f %s\n", k, worst[k] * 1000, where[k], slow[k] * 1000, (worst[k] < 0.050 ? "yes" : "no")
    }
  }' "$results")

while read -r name ms; do
  row "$name" "$ms ms whole document" "" "" "-" "-"
done < <(awk -F '\t' '$1 == "fade" { printf "%s %.1f\n", $2, $5 * 1000 }' "$results")

read -r ours ref ratio met mbs < <(awk -F '\t' -v p="$cp_us" -v b="$bytes" '$1 == "save" {
  x = $5 / (p / 1e6)
  printf "%.1f %.1f %.2f %s %.0f\n", $5 * 1000, p / 1000, x, (x <= 2.0 ? "yes" : "no"), b / $5 / 1e6 }' "$results")
row save "$ours ms ($mbs MB/s)" "$ref ms cp" "${ratio}x" "<= 2x" "$met"
read -r ref ratio < <(awk -F '\t' -v p="$cpsync_us" '$1 == "save" {
  printf "%.1f %.2f\n", p / 1000, $5 / (p / 1e6) }' "$results")
row "" "" "$ref ms cp + sync OUT" "${ratio}x" "" "-"
read -r ours ref ratio met < <(awk -F '\t' -v p="$cp_us" '$1 == "save-joints" {
  x = $5 / (p / 1e6)
  printf "%.1f %.1f %.2f %s\n", $5 * 1000, p / 1000, x, (x <= 2.0 ? "yes" : "no") }' "$results")
row "save, 1000 joints" "$ours ms" "$ref ms cp" "${ratio}x" "<= 2x" "$met"

read -r ours ref met < <(awk -v a="$rss_big" -v s="$rss_small" -v n="$frames_big" -v m="$frames_small" 'BEGIN {
  if (n <= m) { printf "- %d-%d_KiB/%d-%d_fr no\n", a, s, n, m; exit }
  x = (a - s) * 1024 / (n - m)
  printf "%.1f %d-%d_KiB/%d-%d_fr %s\n", x, a, s, n, m, (x <= 100 ? "yes" : "no") }')
row memory "$ours B/frame" "${ref//_/ }" "" "<= 100 B" "$met"

cat <<'EOF'

open: in-process Load time; ratio = its time / the time of cat FILE > /dev/null.
edits: best of the runs at each place and selection; each row shows the slowest place and selection,
  and the slowest single run of any (which includes whatever else the machine was doing).
save: in-process OnSaveDocument (export, flush to the disk, rename, adopting the written file); ratio = its time / cp's.
  "save, 1000 joints": the same after erasing 1000 single frames at even steps (each joint checked and repaired).
memory: peak RSS with FILE open minus with its first half open, per extra frame.
EOF
if ((missed)); then
  echo "targets missed: see the rows marked no"
else
  echo "every target met"
fi
