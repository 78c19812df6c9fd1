#!/usr/bin/env bash
# Installs the Debian packages that are missing, generates the German and
# French locales that the window's tests show GTK's own texts in, and builds
# the program.  Idempotent: a second run installs and generates nothing and
# rebuilds only what changed.
#   scripts/setup.sh [plain|sanitize|tsan|all]   (default: plain)
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
  build-essential cmake ninja-build pkg-config
  libgtest-dev clang libclang-rt-14-dev
  libmpg123-dev portaudio19-dev libasound2-dev libasound2-plugins pulseaudio pulseaudio-utils
  lame sox twolame ffmpeg mpg123
  libwxgtk3.2-dev wx3.2-i18n xvfb x11-utils gettext locales
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update
  apt-get install -y --no-install-recommends "${missing[@]}"
fi

# The toolkit translates its own texts (file chooser, colour dialog, key
# names in menus) only in a locale the machine has; the editor itself runs
# without them, in English where they lack.
wanted_locales=(de_DE.UTF-8 fr_FR.UTF-8)
missing_locales=()
for l in "${wanted_locales[@]}"; do
  # `locale -a` spells them de_DE.utf8.
  if ! locale -a 2>/dev/null | grep -qix "${l%%.*}.utf-\?8"; then
    missing_locales+=("$l")
  fi
done
if ((${#missing_locales[@]})) && ((EUID != 0)); then
  echo "setup: the locales ${missing_locales[*]} are missing; only root can generate them" >&2
elif ((${#missing_locales[@]})); then
  echo "setup: generating the locales ${missing_locales[*]}"
  for l in "${missing_locales[@]}"; do
    if grep -q "^# *$l UTF-8" /etc/locale.gen; then
      sed -i "s/^# *\($l UTF-8\)/\1/" /etc/locale.gen
    elif ! grep -q "^$l UTF-8" /etc/locale.gen; then
      echo "$l UTF-8" >>/etc/locale.gen
    fi
  done
  locale-gen
fi

what=${1:-plain}
jobs=$(nproc)

build_plain() {
  cmake -S . -B build/plain -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMIRAVEL_WERROR=ON \
    -DMIRAVEL_CORPUS_DIR="$PWD/build/corpus" >/dev/null
  cmake --build build/plain -j "$jobs"
}

build_sanitize() {
  CXX=clang++ cmake -S . -B build/sanitize -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMIRAVEL_WERROR=ON \
    -DMIRAVEL_SANITIZE=ON -DMIRAVEL_FUZZ=ON -DMIRAVEL_CORPUS_DIR="$PWD/build/corpus" >/dev/null
  cmake --build build/sanitize -j "$jobs"
}

# ThreadSanitizer: the test programs of code that runs threads of its own
# (the playback engine, its worker thread and the devices; the read-ahead).
build_tsan() {
  CXX=clang++ cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMIRAVEL_WERROR=ON \
    -DMIRAVEL_TSAN=ON -DMIRAVEL_CORPUS_DIR="$PWD/build/corpus" >/dev/null
  cmake --build build/tsan -j "$jobs" --target thread_test_programs
}

case "$what" in
  plain) build_plain ;;
  sanitize) build_sanitize ;;
  tsan) build_tsan ;;
  all) build_plain; build_sanitize; build_tsan ;;
  *) echo "usage: $0 [plain|sanitize|tsan|all]" >&2; exit 2 ;;
esac
