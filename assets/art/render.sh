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
