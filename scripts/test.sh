#!/usr/bin/env bash
# Sets up, builds three times (plain with g++; with AddressSanitizer +
# UndefinedBehaviorSanitizer and the fuzz targets with clang; the tests of
# threaded code with ThreadSanitizer) and runs the whole test suite on the
# first two builds and the tests of threaded code on the third.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh all
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# The decoded peaks the tests measure are cached here, not in the user's
# cache folder.
export XDG_CACHE_HOME="$PWD/build/test-cache"
echo "== plain build =="
ctest --test-dir build/plain --output-on-failure -j "$(nproc)"
echo "== sanitizer build =="
ctest --test-dir build/sanitize --output-on-failure -j "$(nproc)"
echo "== thread sanitizer build (playback, audio, threads) =="
TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1:suppressions=$PWD/tests/playback_devices/tsan-audio.supp \
  ctest --test-dir build/tsan --output-on-failure -j "$(nproc)" -L 'playback|audio|threads'
