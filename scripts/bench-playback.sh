#!/usr/bin/env bash
# Playback costs, against their targets.
#
#   scripts/bench-playback.sh [--seconds N] [FILE]
#
# FILE is a 128 kbit/s stereo MP3 (default: build/corpus/long-cbr128.mp3,
# made by scripts/make-corpus.sh --long build/corpus when missing).  Builds
# bench/playback_bench in build/bench-playback (Release), starts a private
# PulseAudio server with a null sink (scripts/pulse-null-sink.sh) so that
# the sound card path is real, and measures:
#
#   cpu (engine)    CPU time per second of audio, playing 10 minutes into
#                   the virtual device as fast as the engine goes: parsing,
#                   level rewrite, decoding, buffers, worker thread
#   cpu (real)      the same for N seconds (default 60) played in real time
#                   through PortAudio into the null sink: the whole process,
#                   the sound system's client threads included; below the
#                   table, the same split by thread, with each thread's
#                   wakes (voluntary context switches) and preemptions
#   first buffer    time from Play to the first buffer written to the device
#                   (device opening included), 30 plays from different
#                   places; the first play of a process also loads the
#                   sound system's plugin and is shown on its own
#   underruns       N seconds through PortAudio while every other core runs
#                   a busy loop
#
# Targets: under 2 % of one core per second of audio; first buffer under
# 30 ms; no underruns.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=60
file=
while (($#)); do
  case "$1" in
    --seconds)
      [[ ${2-} =~ ^[1-9][0-9]*$ ]] || { echo "bench-playback: --seconds needs a positive number" >&2; exit 2; }
      seconds=$2
      shift 2
      ;;
    -h | --help) sed -n '2,28p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    -*) echo "bench-playback: unknown option $1" >&2; exit 2 ;;
    *) file=$1; shift ;;
  esac
done

build=build/bench-playback
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DMIRAVEL_WERROR=ON \
  -DMIRAVEL_CORPUS_DIR="$PWD/build/corpus" >/dev/null
cmake --build "$build" --target playback_bench >/dev/null
bench=$build/bench/playback_bench

if [[ -z $file ]]; then
  nice scripts/make-corpus.sh --long build/corpus >/dev/null
  file=build/corpus/long-cbr128.mp3
fi
[[ -f $file && -r $file ]] || { echo "bench-playback: $file is not a readable file" >&2; exit 1; }

pulse=$(mktemp -d /tmp/miravel-bench-pulse.XXXXXX)
busy=()
cleanup() {
  for p in "${busy[@]}"; do kill "$p" 2>/dev/null || true; done
  scripts/pulse-null-sink.sh stop "$pulse" >/dev/null 2>&1 || true
  rm -rf "$pulse"
}
trap cleanup EXIT
scripts/pulse-null-sink.sh start "$pulse" >/dev/null
eval "$(scripts/pulse-null-sink.sh env "$pulse")"
export PULSE_SERVER PULSE_RUNTIME_PATH PULSE_STATE_PATH
log=$pulse/bench.log

load_before=$(cut -d' ' -f1 /proc/loadavg)
read -r _ _ audio_v wall_v cpu_v per_v _ < <("$bench" cpu "$file" 600 --virtual 2>>"$log")
threads=$pulse/threads.log
read -r _ _ audio_r wall_r cpu_r per_r under_r < <("$bench" cpu "$file" "$seconds" --threads 2>"$threads")
grep -v '^thread' "$threads" >>"$log" || true
read -r _ _ runs_lv best_lv median_lv worst_lv < <("$bench" latency "$file" 30 --virtual 2>>"$log")
read -r _ _ _ cold_lp _ _ < <("$bench" latency "$file" 1 2>>"$log")
read -r _ _ runs_lp best_lp median_lp worst_lp < <("$bench" latency "$file" 31 2>>"$log")
others=$(($(nproc) - 1))
for ((i = 0; i < others; i++)); do
  (while :; do :; done) &
  busy+=($!)
done
read -r _ _ played under < <("$bench" underruns "$file" "$seconds" 2>>"$log")
for p in "${busy[@]}"; do kill "$p" 2>/dev/null || true; done
busy=()
load_after=$(cut -d' ' -f1 /proc/loadavg)

met() { awk -v v="$1" -v t="$2" 'BEGIN { print (v < t ? "yes" : "no") }'; }
printf '\n%s, %s cores; load %s before, %s after; file %s\n\n' "$(uname -m)" "$(nproc)" "$load_before" "$load_after" "$file"
printf '%-22s %-44s %-12s %s\n' measure result target met
printf '%-22s %-44s %-12s %s\n' "cpu (engine)" "$(awk -v p="$per_v" -v a="$audio_v" -v w="$wall_v" \
  'BEGIN { printf "%.2f %% of a core (%.0f s of audio in %.2f s)", p * 100, a, w }')" "< 2 %" "$(met "$per_v" 0.02)"
printf '%-22s %-44s %-12s %s\n' "cpu (real, PortAudio)" "$(awk -v p="$per_r" -v a="$audio_r" \
  'BEGIN { printf "%.2f %% of a core (%.0f s of audio)", p * 100, a }')" "< 2 %" "$(met "$per_r" 0.02)"
printf '%-22s %-44s %-12s %s\n' "first buffer (virtual)" "best $best_lv, median $median_lv, worst $worst_lv ms" \
  "< 30 ms" "$(met "$worst_lv" 30)"
printf '%-22s %-44s %-12s %s\n' "first buffer (real)" "best $best_lp, median $median_lp, worst $worst_lp ms" \
  "< 30 ms" "$(met "$worst_lp" 30)"
printf '%-22s %-44s %-12s %s\n' "  first play, cold" "$cold_lp ms (loads the sound system)" "" ""
printf '%-22s %-44s %-12s %s\n' "underruns (busy)" "$under in $seconds s ($played buffers), $others busy" "0" \
  "$( ((under == 0)) && echo yes || echo no)"
printf '%-22s %-44s\n' "underruns (idle)" "$under_r in $seconds s"
printf '\n%-22s %-16s %-12s %s\n' "thread (real run)" "cpu" "wakes/s" "preempted/s"
awk -F'\t' -v a="$audio_r" '$1 == "thread" {
  printf "%-22s %-16s %-12.1f %.1f\n", $2, sprintf("%.3f %%", $4 / a * 100), $5 / a, $6 / a }' "$threads"
