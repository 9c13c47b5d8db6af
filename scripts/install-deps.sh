#!/usr/bin/env bash
# Installs the Debian packages Marvane needs:
#   scripts/install-deps.sh          what building and running the program need
#   scripts/install-deps.sh --test   that, and what the test suite, the
#                                    benchmarks and the fuzz target need
# Idempotent: when everything is already there it only runs dpkg-query.
set -euo pipefail

usage() { echo "usage: $0 [--test]" >&2; exit 2; }
with_tests=0
for arg in "$@"; do
  case "$arg" in
    --test) with_tests=1 ;;
    *) usage ;;
  esac
done

packages=(
  cmake g++ make pkg-config
  tcl-dev tk-dev libtk-img libx11-dev
  libcairo2-dev libpango1.0-dev
  libxlsxwriter-dev libxdo-dev
  fonts-crosextra-carlito fonts-dejavu-core fonts-symbola fontconfig
)
test_packages=(
  xvfb xauth x11-utils openbox libxtst-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  python3-openpyxl
  libclang-rt-14-dev clang-14 llvm-14
)
if [ "$with_tests" -eq 1 ]; then
  packages+=("${test_packages[@]}")
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing: ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
$SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
