#!/usr/bin/env bash
# Regenerates the pictures in imgs/ (needs the build dependencies and Xvfb).
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT
g++ -std=c++20 -O1 -I"$root" -I/usr/include/tcl8.6 \
  "$root"/tools/make_imgs/make_imgs.cpp "$root"/tk/*.cpp \
  $(pkg-config --cflags --libs cairo) -ltk8.6 -ltcl8.6 -o "$out/make_imgs"
mkdir -p "$root/imgs"
xvfb-run -a "$out/make_imgs" "$root/imgs"
ls -l "$root/imgs"
