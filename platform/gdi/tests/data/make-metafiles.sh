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
