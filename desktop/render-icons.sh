#!/usr/bin/env bash
# Renders the program's icon (miravel-editor.svg) into the PNG sizes that
# desktops look for, under desktop/icons/NxN/miravel-editor.png.  The PNGs
# are kept in the repository; run this after changing the picture.
set -euo pipefail
cd "$(dirname "$0")"
for size in 16 22 24 32 48 64 128 256; do
  mkdir -p "icons/${size}x${size}"
  convert -background none -density 384 miravel-editor.svg -resize "${size}x${size}" \
    -define png:color-type=6 "PNG32:icons/${size}x${size}/miravel-editor.png"
done
