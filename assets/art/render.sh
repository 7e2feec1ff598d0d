#!/bin/sh
# Renders the drawings in this folder to the PNGs the interface uses.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
out="$here/../images"
rsvg-convert -w 900 -h 1200 "$here/business-login-hero.svg" -o "$out/business-login-hero.png"
rsvg-convert -w 1440 -h 900 "$here/pin-login-background-v3.svg" -o "$out/pin-login-background-v3.png"
rsvg-convert -w 1200 -h 360 "$here/restaurant-banner.svg" -o "$out/restaurant-banner.png"
rsvg-convert -w 880 -h 240 "$here/velmor-pos-logo.svg" -o "$here/../public/brand/velmor-pos-logo.png"
cp "$here/velmor-pos-logo.svg" "$here/../public/brand/velmor-pos-logo.svg"

# The program's icon: a PNG for the Linux menu and one Windows icon group with
# six sizes (PNG-compressed entries, which Windows reads since Vista).
rsvg-convert -w 256 -h 256 "$here/velmor-pos-icon.svg" -o "$out/velmor-pos-icon.png"
sizes="16 24 32 48 64 256"
tmp=$(mktemp -d)
for s in $sizes; do rsvg-convert -w "$s" -h "$s" "$here/velmor-pos-icon.svg" -o "$tmp/$s.png"; done
python3 - "$tmp" "$here/../../host/src/app/velmor_pos.ico" $sizes <<'PY'
import struct, sys
folder, target, sizes = sys.argv[1], sys.argv[2], [int(s) for s in sys.argv[3:]]
images = [open(f"{folder}/{s}.png", "rb").read() for s in sizes]
out = struct.pack("<HHH", 0, 1, len(images))
offset = 6 + 16 * len(images)
for size, data in zip(sizes, images):
    edge = 0 if size >= 256 else size  # 0 means 256
    out += struct.pack("<BBBBHHII", edge, edge, 0, 0, 1, 32, len(data), offset)
    offset += len(data)
open(target, "wb").write(out + b"".join(images))
PY
rm -r "$tmp"
