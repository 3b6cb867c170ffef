#!/bin/sh
# Rebuilds the metafile fixtures and their reference pictures from metafile-shapes.svg:
# inkscape writes the EMF, the placeable WMF and the PNG the EMF is compared with; libwmf's
# wmf2gd draws the PNG the WMF is compared with (both flattened on white).
set -e
cd "$(dirname "$0")"
inkscape metafile-shapes.svg --export-type=emf --export-filename=metafile-shapes.emf
inkscape metafile-shapes.svg --export-type=wmf --export-filename=metafile-shapes.wmf
inkscape metafile-shapes.svg --export-type=png --export-filename=metafile-shapes.emf.png
wmf2gd -o metafile-shapes.wmf.png metafile-shapes.wmf
for f in metafile-shapes.emf.png metafile-shapes.wmf.png; do convert "$f" -background white -flatten "$f"; done
# LibreOffice's metafiles of the same drawing (it crops them to what is drawn), compared with
# inkscape's pictures of them.
tmp=$(mktemp -d)
cp metafile-shapes.svg "$tmp/shapes.svg"
(cd "$tmp" && soffice --headless --convert-to emf shapes.svg && soffice --headless --convert-to wmf shapes.svg)
cp "$tmp/shapes.emf" lo-shapes.emf
cp "$tmp/shapes.wmf" lo-shapes.wmf
rm -rf "$tmp"
inkscape lo-shapes.emf --export-type=png --export-filename=lo-shapes.emf.png
inkscape lo-shapes.wmf --export-type=png --export-filename=lo-shapes.wmf.ink.png
for f in lo-shapes.emf.png lo-shapes.wmf.ink.png; do convert "$f" -background white -flatten "$f"; done
