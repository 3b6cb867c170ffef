#!/bin/sh
# Rebuilds the picture fixtures with ImageMagick: one 100 x 50 picture as BMP3, as an OS/2
# bitmap with the 12-byte header in 16 colours (bmp2:), as JPEG/JFIF, as PNG, and a 40 x 30
# GIF with a transparent colour; each *.ppm is ImageMagick's own decoding of the file (the GIF's
# transparent pixels in their stored colour), pic-t.gif.pgm its transparency (white: shown).
set -e
cd "$(dirname "$0")"
convert -size 100x50 gradient:'#ff0000-#0000ff' -fill '#00c000' -draw 'rectangle 10,10 40,30' \
  -fill '#ffff00' -draw 'circle 70,25 80,25' pic.ppm
convert pic.ppm bmp3:pic.bmp
convert pic.ppm -colors 16 -type palette bmp2:pic-core.bmp
convert pic.ppm -quality 90 pic.jpg
convert pic.ppm pic.png
convert -size 40x30 xc:'#3060a0' -fill '#e0e020' -draw 'rectangle 5,5 20,20' -fill '#ff00ff' \
  -draw 'rectangle 25,10 35,25' -transparent '#ff00ff' pic-t.gif
convert -size 20x10 xc:red -fill blue -draw "point 3,4" pic-o.gif
for f in pic.bmp pic-core.bmp pic.jpg pic-t.gif pic-o.gif; do convert "$f" -alpha off -depth 8 "$f.ppm"; done
convert pic-t.gif -alpha extract pic-t.gif.pgm
rm pic.ppm
