#!/usr/bin/env bash
# Sets up, builds twice (plain with g++, and with AddressSanitizer +
# UndefinedBehaviorSanitizer and the fuzz targets with clang) and runs the
# whole test suite on both builds.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh all
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
echo "== plain build =="
ctest --test-dir build/plain --output-on-failure -j "$(nproc)"
echo "== sanitizer build =="
ctest --test-dir build/sanitize --output-on-failure -j "$(nproc)"
