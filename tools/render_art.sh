#!/usr/bin/env bash
# Renders every SVG under assets/art/ to PNG in build/art-preview/ and lays the
# pictures out on one contact sheet, to look at the art outside the game.
#   tools/render_art.sh [ZOOM]    ZOOM scales the sheet (default 2)
# Needs rsvg-convert (Debian package librsvg2-bin); it is not a build dependency.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
src="$root/assets/art"
out="$root/build/art-preview"
zoom="${1:-2}"

command -v rsvg-convert >/dev/null || { echo "render_art: rsvg-convert missing (apt-get install librsvg2-bin)" >&2; exit 1; }
mkdir -p "$out"

mapfile -t files < <(find "$src" -name '*.svg' | sort)
[ ${#files[@]} -gt 0 ] || { echo "render_art: no SVG under $src" >&2; exit 1; }

# Sheet layout: pictures in rows, a row wraps when it would pass the sheet width.
sheet_w=1400
pad=12
x=$pad; y=$pad; row_h=0
items=""
for svg in "${files[@]}"; do
  rel="${svg#"$src"/}"
  png="$out/${rel%.svg}.png"
  mkdir -p "$(dirname "$png")"
  start=$(date +%s%N)
  rsvg-convert -o "$png" "$svg"
  ms=$(( ($(date +%s%N) - start) / 1000000 ))
  read -r w h < <(sed -n 's/.*<svg[^>]* width="\([0-9.]*\)" height="\([0-9.]*\)".*/\1 \2/p' "$svg" | head -n1)
  echo "$(basename "${rel%.svg}") ${w}x${h} ${ms} ms"
  # big pictures are shown shrunk so the sheet stays readable
  scale=$(awk -v w="$w" -v h="$h" -v z="$zoom" 'BEGIN { s = z; if (w * s > 420) s = 420 / w; if (h * s > 480) s = 480 / h; print s }')
  dw=$(awk -v a="$w" -v s="$scale" 'BEGIN { print a * s }')
  dh=$(awk -v a="$h" -v s="$scale" 'BEGIN { print a * s }')
  label="$(basename "${rel%.svg}") ${w}x${h}"
  cell_w=$(awk -v a="$dw" -v n="${#label}" 'BEGIN { c = a + 24; if (c < n * 7 + 16) c = n * 7 + 16; print int(c) }')
  if [ $((x + cell_w)) -gt $sheet_w ] && [ $x -gt $pad ]; then
    x=$pad; y=$((y + row_h + pad)); row_h=0
  fi
  items+="<image x=\"$x\" y=\"$((y + 16))\" width=\"$dw\" height=\"$dh\" href=\"${rel%.svg}.png\" preserveAspectRatio=\"none\"/>"
  items+="<text x=\"$x\" y=\"$((y + 11))\" font-family=\"monospace\" font-size=\"11\" fill=\"#F1E2C0\">$label</text>"
  cell_h=$(awk -v a="$dh" 'BEGIN { print int(a + 22) }')
  [ "$cell_h" -gt "$row_h" ] && row_h=$cell_h
  x=$((x + cell_w))
done
sheet_h=$((y + row_h + pad))

sheet="$out/contact-sheet.svg"
{
  echo "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"$sheet_w\" height=\"$sheet_h\">"
  # a panel-coloured ground, as most pictures sit on a panel
  echo "<rect width=\"$sheet_w\" height=\"$sheet_h\" fill=\"#3A2618\"/>"
  echo "$items"
  echo "</svg>"
} > "$sheet"
rsvg-convert -o "$out/contact-sheet.png" "$sheet"
echo "sheet: $out/contact-sheet.png"

# A mock-up of the pictures in use, laid out as the widgets place them: a panel with
# buttons and printed text, and the number pad. Texts here are only for the look.
i="interface"
[ -f "$out/$i/CalculatorBase.png" ] || exit 0
t() { # text x y size colour [anchor] [opacity]
  echo "<text x=\"$1\" y=\"$2\" font-family=\"monospace\" font-size=\"$3px\" fill=\"$4\" text-anchor=\"${5:-middle}\" fill-opacity=\"${6:-1}\">$7</text>"
}
key() { # picture x y label-x label-y label colour
  echo "<image x=\"$2\" y=\"$3\" href=\"$i/$1.png\"/>"
  t "$4" "$5" 12 "$7" middle 1 "$6"
}
{
  echo '<svg xmlns="http://www.w3.org/2000/svg" width="880" height="495">'
  echo "<svg width=\"880\" height=\"495\"><image x=\"-60\" y=\"-50\" href=\"$i/InterfaceBackground.png\"/></svg>"
  echo '<rect width="880" height="3" fill="#fff" fill-opacity="0.2"/><rect width="3" height="495" fill="#fff" fill-opacity="0.2"/>'
  echo '<rect y="492" width="880" height="3" fill="#000" fill-opacity="0.45"/><rect x="877" width="3" height="495" fill="#000" fill-opacity="0.45"/>'
  echo '<rect x="20" y="58" width="420" height="1" fill="#000" fill-opacity="0.4"/><rect x="20" y="59" width="420" height="1" fill="#fff" fill-opacity="0.2"/>'
  echo '<mask id="print" maskUnits="userSpaceOnUse" x="0" y="0" width="880" height="495">'
  t 230 40 18 "#fff" middle 1 "PRINTED THROUGH THE FOREGROUND"
  echo '</mask>'
  echo "<g mask=\"url(#print)\"><image x=\"-100\" y=\"-40\" href=\"$i/InterfaceForeground.png\"/></g>"
  t 30 85 12 "#fff" start 1 "White text on the panel: 1 250 €"
  key InterfaceButton2Up 30 100 133 116 "APPROVE" "#443311"
  key InterfaceButton2Down 250 100 353 116 "CANCEL" "#443311"
  key InterfaceButton6Up 30 140 103 156 "WIDE" "#443311"
  key InterfaceButton6Down 190 140 263 156 "WIDE" "#443311"
  key InterfaceSwitch2Down 350 140 361.5 157 "+" "#443311"
  key InterfaceSwitch2Up 380 140 391.5 157 "-" "#443311"
  key Button15x15Up 30 185 0 0 "" "#443311"
  key Button15x15Down 50 185 0 0 "" "#443311"
  key InterfaceButton1Up 80 178 0 0 "" "#443311"
  key InterfaceButton1Down 120 178 0 0 "" "#443311"
  key InterfaceSwitch1Up 160 183 0 0 "" "#443311"
  key InterfaceSwitch1Down 210 183 0 0 "" "#443311"
  echo "<image x=\"260\" y=\"185\" href=\"$i/InterfaceSwitch4Hole.png\"/><image x=\"280\" y=\"185\" href=\"$i/InterfaceSwitch4Slider.png\"/>"
  echo "<image x=\"320\" y=\"185\" href=\"$i/InterfaceSwitch4Hole.png\"/><image x=\"320\" y=\"185\" href=\"$i/InterfaceSwitch4Slider.png\"/>"
  # a bitmap digit row: base everywhere, an 8 with its point on the last cell
  echo '<rect x="28" y="228" width="139" height="26" rx="3" fill="#0E0704"/>'
  for d in 0 1 2 3 4 5 6 7 8; do echo "<image x=\"$((30 + 15 * d))\" y=\"230\" href=\"$i/IndicatorBase.png\"/>"; done
  for k in 1 2 3 4 5 6 7 8; do echo "<image x=\"150\" y=\"230\" href=\"$i/IndicatorSegment$k.png\"/>"; done
  # the number pad, placed as the pad places its pictures
  echo '<g transform="translate(440,247) scale(0.5)">'
  echo '<rect width="880" height="495" fill="#000" fill-opacity="0.75"/>'
  echo "<image x=\"265\" y=\"23\" href=\"$i/CalculatorBase.png\"/><image x=\"265\" y=\"23\" href=\"$i/CalculatorGlass.png\"/>"
  labels=(-1 1 2 3 +1 -10 4 5 6 +10 -100 7 8 9 +100 -1K DEL 0 AC +1K MIN OK MAX)
  for k in "${!labels[@]}"; do
    col=$((k % 5)); row=$((k / 5)); [ "$k" -eq 22 ] && col=4
    x=$((315 + 54 * col)); y=$((213 + 44 * row)); l="${labels[$k]}"
    if [ "$k" -eq 21 ]; then key InterfaceButton5Up $x $y $((x + 72)) $((y + 16)) "$l" "#F0ECE8"
    elif [[ "$l" =~ ^[0-9]$ ]]; then key InterfaceButton3Up $x $y $((x + 18)) $((y + 16)) "$l" "#282420"
    else key InterfaceButton4Up $x $y $((x + 18)) $((y + 16)) "$l" "#F0ECE8"; fi
  done
  echo "<image x=\"495\" y=\"183\" href=\"$i/InterfaceSwitch4Hole.png\"/><image x=\"515\" y=\"183\" href=\"$i/InterfaceSwitch4Slider.png\"/>"
  echo "<image x=\"315\" y=\"183\" href=\"$i/BulbBase.png\"/><image x=\"311\" y=\"179\" href=\"$i/BulbLightRedOn.png\"/>"
  t 440 165 12 "#fff" middle 0.5 "PROMPT LINE"
  t 334 195 13 "#fff" start 0.5 "ERROR"; t 465 195 13 "#fff" start 0.5 "OFF"; t 549 195 13 "#fff" start 0.5 "ON"
  echo '</g></svg>'
} > "$out/mockup.svg"
rsvg-convert -o "$out/mockup.png" "$out/mockup.svg"
echo "mock-up: $out/mockup.png"
