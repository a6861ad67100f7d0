#!/usr/bin/env bash
# Draws the application icons with ImageMagick and writes them to
# resources/icons/: a round and a square icon, each at 512 x 512 and 128 x 128,
# PNG with 8 bits per channel, RGB with alpha, not interlaced.
#
# The picture: a pedal (light body, two knobs, a footswitch) with a green
# arrow pointing into it, on a dark slate disc or rounded square.
#
# The output depends only on this script and the ImageMagick version: no
# time stamps or other metadata are written, so running it again on the same
# Debian release gives the same bytes. The build embeds the committed files;
# run this only to change the pictures.
set -euo pipefail
cd "$(dirname "$0")/.."

convert=/usr/bin/convert
out=resources/icons

slate='#2e4a5c'
light='#eff2f3'      # the windows' background colour
grey='#9aa7ae'
green='#34b545'

# The pedal and the arrow, drawn on a 512 x 512 canvas centred at 256,256.
pedal=(
    -fill "$light" -stroke none -draw "roundrectangle 166,112 346,408 26,26"
    -fill "$slate" -draw "circle 212,160 212,180" -draw "circle 300,160 300,180"
    -fill "$grey" -stroke "$slate" -strokewidth 6 -draw "circle 256,350 256,380"
    -fill "$green" -stroke none
    -draw "rectangle 238,196 274,262"
    -draw "polygon 206,254 306,254 256,310"
)

# Writes one icon: canvas drawing arguments, output name without extension.
write_icon() {
    local name="$1"
    shift
    "$convert" -size 512x512 xc:none "$@" "${pedal[@]}" \
        -strip -define png:exclude-chunks=date,time -interlace none \
        "PNG32:$out/${name}_large.png"
    "$convert" "$out/${name}_large.png" -filter Lanczos -resize 128x128 \
        -strip -define png:exclude-chunks=date,time -interlace none \
        "PNG32:$out/${name}_small.png"
}

mkdir -p "$out"

write_icon kv_icon_round \
    -fill "$slate" -draw "circle 256,256 256,8" \
    -fill none -stroke "$light" -strokewidth 8 -draw "circle 256,256 256,30" -stroke none

write_icon kv_icon_square \
    -fill "$slate" -draw "roundrectangle 8,8 503,503 96,96" \
    -fill none -stroke "$light" -strokewidth 8 -draw "roundrectangle 30,30 481,481 76,76" -stroke none

ls -l "$out"
