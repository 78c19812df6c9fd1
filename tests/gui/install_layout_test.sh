#!/usr/bin/env bash
# cmake --install of the build folder $1 into a scratch prefix puts every
# file where a Linux desktop looks for it: the programs in bin, the desktop
# entry with the MP3 and RIFF WAVE types, the icon in each standard size
# (and drawn at that size), the three help books and the two catalogs.
set -euo pipefail
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
fail=0
expect() {
  if ! "$@"; then
    echo "install_layout: failed: $*" >&2
    fail=1
  fi
}
expect test -x "$prefix/bin/miravel-editor"
expect test -x "$prefix/bin/miravel"
desktop=$prefix/share/applications/miravel-editor.desktop
expect test -f "$desktop"
expect grep -q '^Exec=miravel-editor %F$' "$desktop"
expect grep -q '^Icon=miravel-editor$' "$desktop"
expect grep -Eq '^MimeType=(.*;)?audio/mpeg;' "$desktop"
expect grep -Eq '^MimeType=(.*;)?audio/x-wav;' "$desktop"
expect grep -Eq '^MimeType=(.*;)?audio/vnd\.wave;' "$desktop"
for size in 16 22 24 32 48 64 128 256; do
  icon=$prefix/share/icons/hicolor/${size}x${size}/apps/miravel-editor.png
  expect test -f "$icon"
  # The PNG header's width and height (big-endian at bytes 16 and 20).
  expect test "$(od -An -tu1 -j16 -N8 "$icon" 2>/dev/null | awk '{print $3*256+$4 "x" $7*256+$8}')" = "${size}x${size}"
done
expect test -f "$prefix/share/icons/hicolor/scalable/apps/miravel-editor.svg"
for book in 'miravel-editor' 'miravel-editor(german)' 'miravel-editor(french)'; do
  for ext in hhp hhc hhk; do expect test -f "$prefix/share/miravel-editor/help/$book.$ext"; done
done
for lang in en de fr; do
  for page in index file edit view play fade colors config keys; do
    expect test -f "$prefix/share/miravel-editor/help/$lang/$page.html"
  done
done
for lang in de fr; do expect test -f "$prefix/share/locale/$lang/LC_MESSAGES/miravel-editor.mo"; done
exit $fail
