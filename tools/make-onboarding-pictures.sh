#!/usr/bin/env bash
# Draws the first-run window's pictures into resources/onboarding/ with
# ImageMagick. The files are committed; run this only to change them.
set -euo pipefail
out=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/resources/onboarding
mkdir -p "$out"
cd "$out"
convert -size 640x800 radial-gradient:'#5a2a9a'-'#0b0814' \
  \( -size 640x800 gradient:'#00000000'-'#0b0814ff' \) -composite \
  -quality 88 login-bg.jpg
convert -size 78x40 xc:none -fill white -font DejaVu-Sans-Bold -pointsize 30 \
  -gravity center -annotate +0+0 'Ixo' -depth 8 PNG32:brand.png
convert -size 640x800 gradient:'#1d1b26'-'#0e0e12' -depth 8 PNG24:wallpaper.png
convert -size 24x24 xc:white -fill black -draw 'circle 12,12 12,13.4' \
  -write mpr:dot +delete -size 640x800 tile:mpr:dot -depth 8 PNG24:dot-bg.png
convert -size 36x36 xc:none -fill '#9452F9' -draw 'roundrectangle 1,1 34,34 8,8' \
  -stroke white -strokewidth 3.5 -fill none -draw 'polyline 9,18 15,25 27,11' -depth 8 PNG32:check.png
convert -size 36x36 xc:none -fill none -stroke '#8a8a8a' -strokewidth 2.5 \
  -draw 'roundrectangle 2,2 33,33 8,8' -depth 8 PNG32:uncheck.png
panel() { # name sidebar-width page-inset
  convert -size 280x162 xc:'#202028' -fill '#34343f' -draw "rectangle 0,0 $2,161" \
    -fill '#ececf2' -draw "roundrectangle $(( $2 + $3 )),$3 $(( 279 - $3 )),$(( 161 - $3 )) 6,6" \
    -fill '#9452F9' -draw "rectangle 8,12 $(( $2 - 8 )),18" -depth 8 PNG24:"layout-$1.png"
}
panel performance 40 4
panel balanced 64 10
panel comfortable 88 18
