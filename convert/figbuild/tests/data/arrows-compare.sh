#!/usr/bin/env bash
# Remakes arrows.doc from arrows-source.fodt with LibreOffice and draws it twice for a person to
# compare: figdump's rendering of the builder's records beside LibreOffice's own rendering.
# usage: arrows-compare.sh FIGDUMP OUTDIR   (needs soffice, pdftoppm and ImageMagick's convert)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
figdump=$1 out=$2
mkdir -p "$out"
export HOME="$out/home"
soffice --headless --convert-to doc:"MS Word 97" --outdir "$out" "$here/arrows-source.fodt" >/dev/null
soffice --headless --convert-to pdf --outdir "$out" "$out/arrows-source.doc" >/dev/null
"$figdump" --doc "$out/arrows-source.doc" --png "$out/figdump.png" >"$out/figdump.txt"
pdftoppm -r 100 -png -f 1 -l 1 "$out/arrows-source.pdf" "$out/soffice"
convert "$out/figdump.png" -crop 420x430+0+0 -scale 200% "$out/figdump-top.png"
convert "$out/soffice-1.png" -crop 760x780+70+50 "$out/soffice-top.png"
convert "$out/figdump-top.png" "$out/soffice-top.png" +append "$out/side-by-side.png"
echo "$out/side-by-side.png"
