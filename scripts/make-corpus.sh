#!/usr/bin/env bash
# Generates the MPEG audio test corpus into DIR, deterministically, with the
# Debian encoders (lame, twolame, ffmpeg) from repeatable sox signals.
#
#   scripts/make-corpus.sh [--long] DIR
#
# The default corpus is a few dozen files of three seconds each that cover
# the versions, sampling rates, channel modes, bit rates, CRC protection,
# encoder tags (Info/Xing frame, ID3v2, ID3v1), Layer II and an MP3 wrapped in
# RIFF WAVE.  tests/crosscheck/corpus_table.h lists the same files with what
# each one should contain; keep the two in step.
#
# --long adds about one hour each of 128 kbit/s CBR and of VBR
# (long-cbr128.mp3, long-vbr.mp3) for the benchmarks.
#
# Files are cached: DIR/.stamp holds a hash of this script and of the
# encoders' versions, and a file that exists was made by that version.  When
# the hash changes everything in DIR is made again.  Every file is written
# under a temporary name and renamed when complete, so an interrupted run
# leaves no half-written file behind; runs on the same DIR are serialised
# with a lock.
set -euo pipefail

usage() {
  echo "usage: $0 [--long] DIR" >&2
  exit 2
}

long=0
dir=
for arg in "$@"; do
  case "$arg" in
    --long) long=1 ;;
    -h | --help) usage ;;
    -*) usage ;;
    *) [[ -z $dir ]] || usage; dir=$arg ;;
  esac
done
[[ -n $dir ]] || usage

for tool in sox lame twolame ffmpeg sha256sum flock; do
  command -v "$tool" >/dev/null || { echo "make-corpus: $tool is missing (run scripts/setup.sh)" >&2; exit 1; }
done

mkdir -p "$dir"
dir=$(cd "$dir" && pwd)
exec 9>"$dir/.lock"
flock 9

script=$(readlink -f "${BASH_SOURCE[0]}")
stamp=$({
  sha256sum <"$script"
  lame --version | head -n 1
  twolame --help 2>&1 | head -n 1
  ffmpeg -version | head -n 1
  sox --version
} | sha256sum | cut -d ' ' -f 1)

# A directory is ours when it holds our stamp or nothing but the lock.
if [[ ! -f $dir/.stamp ]] || [[ $(<"$dir/.stamp") != "$stamp" ]]; then
  if [[ ! -f $dir/.stamp ]] && [[ -n $(find "$dir" -mindepth 1 -maxdepth 1 ! -name .lock -print -quit) ]]; then
    echo "make-corpus: $dir is not empty and holds no corpus stamp; refusing to touch it" >&2
    exit 1
  fi
  find "$dir" -mindepth 1 -maxdepth 1 ! -name .lock -exec rm -rf {} +
  printf '%s\n' "$stamp" >"$dir/.stamp.tmp"
  mv -f "$dir/.stamp.tmp" "$dir/.stamp"
fi

work=$(mktemp -d "$dir/.work.XXXXXX")
pids=()
cleanup() {
  local pid
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
  rm -f "$dir"/.tmp.*
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# ---------------------------------------------------------------------------
# Source signals: three seconds of stereo, pink noise on the left and a sine
# sweep on the right (so dual-channel files carry two different programmes),
# with a slow tremolo so that frame levels vary, and a quarter second of
# digital silence at both ends so that quiet granules occur too.  sox -R
# seeds its noise generator and dither with fixed values.
source_for() { # RATE_HZ -> path of a 16-bit stereo WAV at that rate
  local rate=$1 path="$work/src-$1.wav"
  if [[ ! -e $path ]]; then
    sox -R -n -r "$rate" -c 2 -b 16 "$path.tmp.wav" \
      synth 2.5 pinknoise sine 80-5000 tremolo 1.5 70 vol 0.7 pad 0.25 0.25
    mv "$path.tmp.wav" "$path"
  fi
  printf '%s\n' "$path"
}

# ---------------------------------------------------------------------------
# Jobs: each target is made in the background, at most `nproc` at a time,
# into a temporary name that is renamed into place on success.
max_jobs=$(nproc 2>/dev/null || echo 2)

wait_one() {
  local status=0
  wait -n || status=$?
  local alive=() pid
  for pid in "${pids[@]}"; do
    if kill -0 "$pid" 2>/dev/null; then alive+=("$pid"); fi
  done
  pids=("${alive[@]+"${alive[@]}"}")
  if ((status != 0)); then
    echo "make-corpus: a job failed (status $status)" >&2
    exit 1
  fi
}

wait_all() {
  while ((${#pids[@]} > 0)); do wait_one; done
}

# produce NAME JOB [RATE_HZ] ARGS... : runs JOB with the temporary output path
# appended unless DIR/NAME exists already.  A job's source signal is made
# here, in the foreground, so that jobs sharing it never race to make it.
produce() {
  local name=$1
  shift
  [[ -e $dir/$name ]] && return 0
  if [[ ${2-} =~ ^[0-9]+$ ]]; then source_for "$2" >/dev/null; fi
  while ((${#pids[@]} >= max_jobs)); do wait_one; done
  local tmp="$dir/.tmp.$name"
  (
    "$@" "$tmp"
    mv -f "$tmp" "$dir/$name"
  ) &
  pids+=("$!")
}

# lame RATE_HZ [lame options...] OUT: the source at RATE_HZ encoded at that
# same rate (--resample keeps lame from choosing a lower one by itself).
lame_job() {
  local rate=$1 src
  src=$(source_for "$rate")
  local out=${*: -1}
  local opts=("${@:2:$#-2}")
  local khz
  khz=$(awk -v r="$rate" 'BEGIN { printf "%g", r / 1000 }')
  lame --quiet --noreplaygain --resample "$khz" "${opts[@]}" "$src" "$out"
}

twolame_job() { # RATE_HZ [twolame options...] OUT
  local rate=$1 src
  src=$(source_for "$rate")
  local out=${*: -1}
  twolame --quiet "${@:2:$#-2}" "$src" "$out"
}

ffmpeg_job() { # RATE_HZ [ffmpeg output options...] OUT
  local rate=$1 src
  src=$(source_for "$rate")
  local out=${*: -1}
  ffmpeg -nostdin -v error -y -i "$src" "${@:2:$#-2}" -bitexact -fflags +bitexact "$out"
}

riff_job() { # MP3 OUT: the MP3's audio frames stream-copied into RIFF WAVE (format tag 0x0055)
  ffmpeg -nostdin -v error -y -i "$dir/$1" -c:a copy -bitexact -fflags +bitexact -f wav "$2"
}


id3=(--add-id3v2 --tt "Corpus title" --ta "Corpus artist" --tl "Corpus album" --ty 2024 --tc "corpus comment" --tn 3 --tg Rock)

# MPEG-1 Layer III.
produce m1-32k-mono-cbr32.mp3 lame_job 32000 -b 32 -m m
produce m1-32k-stereo-cbr320.mp3 lame_job 32000 -b 320 -m s
produce m1-44k-joint-cbr128.mp3 lame_job 44100 -b 128 -m j
produce m1-44k-dual-cbr192.mp3 lame_job 44100 -b 192 -m d
produce m1-48k-stereo-cbr256.mp3 lame_job 48000 -b 256 -m s
produce m1-48k-joint-cbr64-notag.mp3 lame_job 48000 -t -b 64 -m j
produce m1-44k-joint-vbr.mp3 lame_job 44100 -V 2 -m j
produce m1-48k-mono-vbr.mp3 lame_job 48000 -V 6 -m m
produce m1-44k-mono-crc.mp3 lame_job 44100 -p -b 96 -m m
produce m1-48k-stereo-crc.mp3 lame_job 48000 -p -b 160 -m s
produce m1-32k-dual-crc-vbr.mp3 lame_job 32000 -p -V 4 -m d
produce m1-44k-joint-id3.mp3 lame_job 44100 -b 112 -m j "${id3[@]}"
# MPEG-2 Layer III.
produce m2-16k-mono-cbr8.mp3 lame_job 16000 -b 8 -m m
produce m2-22k-stereo-cbr160.mp3 lame_job 22050 -b 160 -m s
produce m2-24k-joint-cbr64.mp3 lame_job 24000 -b 64 -m j
produce m2-22k-dual-cbr96.mp3 lame_job 22050 -b 96 -m d
produce m2-22k-joint-vbr.mp3 lame_job 22050 -V 4 -m j
produce m2-16k-mono-crc.mp3 lame_job 16000 -p -b 32 -m m
produce m2-24k-joint-crc.mp3 lame_job 24000 -p -b 80 -m j
produce m2-24k-stereo-crc-id3.mp3 lame_job 24000 -p -b 48 -m s "${id3[@]}"
# MPEG-2.5 Layer III (lame stops at 64 kbit/s for these rates).
produce m25-8k-mono-cbr8.mp3 lame_job 8000 -b 8 -m m
produce m25-11k-stereo-cbr64.mp3 lame_job 11025 -b 64 -m s
produce m25-12k-joint-cbr32.mp3 lame_job 12000 -b 32 -m j
produce m25-8k-dual-cbr16.mp3 lame_job 8000 -b 16 -m d
produce m25-11k-mono-crc.mp3 lame_job 11025 -p -b 24 -m m
produce m25-12k-joint-crc-vbr.mp3 lame_job 12000 -p -V 5 -m j
# Layer III written by ffmpeg's MP3 muxer (its own ID3v2 and Info frame).
produce ff-44k-joint-cbr96.mp3 ffmpeg_job 44100 -c:a libmp3lame -b:a 96k -joint_stereo 1 -f mp3
# Layer II.
produce l2-48k-stereo-192.mp2 twolame_job 48000 -b 192 -m s
produce l2-44k-dual-crc-128.mp2 twolame_job 44100 -p -b 128 -m d
produce l2-24k-mono-64.mp2 twolame_job 24000 -b 64 -m m
produce l2-32k-stereo-384.mp2 ffmpeg_job 32000 -c:a mp2 -b:a 384k -f mp2
wait_all

# Derived files.
produce riff-m1-44k-joint-cbr128.wav riff_job m1-44k-joint-cbr128.mp3
wait_all

# ---------------------------------------------------------------------------
# Benchmark files: one hour each, encoded in parallel with lame's fast mode.
long_job() { # [lame options...] OUT
  local out=${*: -1}
  sox -R -n -r 44100 -c 2 -b 16 -t wav - synth 3600 pinknoise sine 80-5000 tremolo 0.2 60 vol 0.7 |
    lame --quiet --noreplaygain -q 7 "${@:1:$#-1}" - "$out"
}
if ((long)); then
  produce long-cbr128.mp3 long_job -b 128 -m j
  produce long-vbr.mp3 long_job -V 4 -m j
  wait_all
fi
