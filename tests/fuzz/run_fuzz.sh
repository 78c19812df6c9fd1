#!/usr/bin/env bash
# Runs a libFuzzer target for ctest.
#
#   run_fuzz.sh FUZZER SECONDS WORKDIR
#       Fuzzes for SECONDS from a fresh corpus in WORKDIR/corpus, seeded with
#       the committed seeds of the target (seeds/NAME for NAME_fuzz) and,
#       when sox and lame are installed, a few short encoder outputs made
#       here; the dictionary is NAME.dict.  A finding is saved as
#       WORKDIR/crash-*, leak-*, timeout-* or oom-*, and the run fails.
#   run_fuzz.sh --replay FUZZER DIR
#       Runs every input in DIR once (the regression inputs); fails when any
#       of them still finds a fault.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# Under ctest every check counts; MIRAVEL_FUZZ_TOLERATE is for exploring by hand.
unset MIRAVEL_FUZZ_TOLERATE

if [ "${1:-}" = "--replay" ]; then
  fuzzer=$2 dir=$3
  shopt -s nullglob
  inputs=("$dir"/*)
  inputs=("${inputs[@]/*README*/}")
  files=()
  for f in "${inputs[@]}"; do [ -f "$f" ] && files+=("$f"); done
  if ((${#files[@]} == 0)); then
    echo "run_fuzz: no regression inputs in $dir"
    exit 0
  fi
  echo "run_fuzz: replaying ${#files[@]} regression input(s)"
  status=0
  for f in "${files[@]}"; do
    if "$fuzzer" -rss_limit_mb=2048 -timeout=30 "$f" >"${TMPDIR:-/tmp}/run_fuzz_replay.$$" 2>&1; then
      echo "  ok     $(basename "$f")"
    else
      echo "  FAILED $(basename "$f")"
      cat "${TMPDIR:-/tmp}/run_fuzz_replay.$$"
      status=1
    fi
  done
  rm -f "${TMPDIR:-/tmp}/run_fuzz_replay.$$"
  exit $status
fi

fuzzer=$(realpath "$1") seconds=$2 work=$(realpath -m "$3")
name=$(basename "$fuzzer")
name=${name%_fuzz}
if ! [[ "$seconds" =~ ^[0-9]+$ ]] || ((seconds < 1 || seconds > 60)); then
  echo "run_fuzz: SECONDS must be 1..60, got '$seconds'" >&2
  exit 2
fi
rm -rf "$work"
mkdir -p "$work/corpus" "$work/gen"
[ -d "$here/seeds/$name" ] || { echo "run_fuzz: no seeds/$name for $(basename "$fuzzer")" >&2; exit 2; }
[ -f "$here/$name.dict" ] || { echo "run_fuzz: no $name.dict for $(basename "$fuzzer")" >&2; exit 2; }
cp "$here/seeds/$name"/* "$work/corpus/"

# Each input starts with the target's knob header (see its source).
knobs() { printf "$1"; }
gen=$work/gen
if command -v sox >/dev/null && command -v lame >/dev/null; then
  sox -R -n -r 44100 -c 2 -b 16 "$gen/a.wav" synth 0.4 sine 300-2000 sine 440 vol 0.6 2>/dev/null
  sox -R -n -r 44100 -c 1 -b 16 "$gen/m.wav" synth 0.4 pinknoise vol 0.3 2>/dev/null
  lame --quiet -b 128 "$gen/a.wav" "$gen/cbr.mp3"
  lame --quiet -V 2 -p "$gen/a.wav" "$gen/vbr_crc.mp3"
  lame --quiet -b 24 --resample 22.05 -p "$gen/m.wav" "$gen/mpeg2_crc.mp3"
  lame --quiet -b 8 --resample 8 "$gen/m.wav" "$gen/mpeg25.mp3"
  case "$name" in
    bitstream)
      # Ring size (2 bytes), flags, repeat count, reposition offset (2),
      # frames before the reposition, target level, seed (2).
      { knobs '\x00\x00\x10\x04\x00\x00\x05\x40\x12\x34'; cat "$gen/cbr.mp3"; } >"$work/corpus/enc_cbr"
      { knobs '\x30\x00\x2a\x02\x80\x00\x08\xff\x43\x21'; cat "$gen/vbr_crc.mp3"; } >"$work/corpus/enc_vbr_crc"
      { knobs '\x00\x00\x20\x08\x40\x00\x02\x00\x00\x01'; cat "$gen/mpeg2_crc.mp3"; } >"$work/corpus/enc_mpeg2_crc"
      { knobs '\xc0\x00\x11\x10\x20\x00\x04\x80\x77\x77'; cat "$gen/mpeg25.mp3"; } >"$work/corpus/enc_mpeg25"
      ;;
    loader)
      # Flags, format capacity, small marker capacity, ring size.
      { knobs '\x20\x28\x6c\x00'; cat "$gen/vbr_crc.mp3"; } >"$work/corpus/enc_vbr_crc"
      { knobs '\x00\x28\x6c\x80'; cat "$gen/mpeg2_crc.mp3"; } >"$work/corpus/enc_mpeg2_crc"
      # The same audio in a RIFF WAVE file with tag 0x0055, as ffmpeg writes it.
      if command -v ffmpeg >/dev/null &&
        ffmpeg -nostdin -loglevel error -y -i "$gen/m.wav" -c:a libmp3lame -b:a 32k -ar 22050 -f wav \
          "$gen/w55.wav"; then
        { knobs '\x21\x28\x6c\x00'; cat "$gen/w55.wav"; } >"$work/corpus/enc_wave55"
      fi
      ;;
    joint_repair)
      # Which frame (0 the last, 7 the eighth from the end), the count for
      # ReadMainDataBefore (2 bytes).
      { knobs '\x00\x01\x00'; cat "$gen/cbr.mp3"; } >"$work/corpus/enc_cbr"
      { knobs '\x07\x01\xff'; cat "$gen/vbr_crc.mp3"; } >"$work/corpus/enc_vbr_crc"
      { knobs '\x03\x00\x80'; cat "$gen/mpeg2_crc.mp3"; } >"$work/corpus/enc_mpeg2_crc"
      { knobs '\x05\x00\x20'; cat "$gen/mpeg25.mp3"; } >"$work/corpus/enc_mpeg25"
      ;;
  esac
else
  echo "run_fuzz: sox or lame missing; fuzzing from the committed seeds only"
fi

echo "run_fuzz: fuzzing $(basename "$fuzzer") for ${seconds}s"
cd "$work"
set +e
"$fuzzer" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=25 -max_len=20000 \
  -dict="$here/$name.dict" -artifact_prefix="$work/" -print_final_stats=1 \
  "$work/corpus" >"$work/fuzz.log" 2>&1
status=$?
set -e
tail -n 40 "$work/fuzz.log"
shopt -s nullglob
findings=("$work"/crash-* "$work"/leak-* "$work"/timeout-* "$work"/oom-* "$work"/slow-unit-*)
if ((status != 0 || ${#findings[@]} > 0)); then
  echo "run_fuzz: FINDING (exit status $status): ${findings[*]:-see $work/fuzz.log}"
  exit 1
fi
echo "run_fuzz: no finding"
