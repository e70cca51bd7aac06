#!/usr/bin/env bash
# Installs the Debian packages the game needs to build, run and test.
# Idempotent: when everything is present it does nothing.
# `bootstrap.sh fuzz` also installs what `make fuzz` needs (clang and libFuzzer);
# `bootstrap.sh fonts` what tools/subset_cjk_font.py cuts the shipped Chinese face from.
set -euo pipefail

packages=(
  g++ make cmake pkg-config
  libsdl2-dev libsdl2-mixer-dev libx11-dev xvfb
  xdg-utils # xdg-open, through which the game opens its web pages
  libcairo2-dev libpango1.0-dev librsvg2-dev librsvg2-bin libfontconfig-dev
  zlib1g-dev nlohmann-json3-dev
  liblua5.4-dev
  libcurl4-openssl-dev libssl-dev python3 openssl
  libgtest-dev libgmock-dev libbenchmark-dev
)
if [ "${1:-}" = fuzz ]; then
  packages+=(clang-14 libclang-rt-14-dev)
fi
if [ "${1:-}" = fonts ]; then
  packages+=(fonts-noto-cjk python3-fonttools)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "bootstrap: installing ${missing[*]}"
if [ "$(id -u)" -eq 0 ]; then
  as_root=()
elif command -v sudo >/dev/null 2>&1; then
  as_root=(sudo)
else
  echo "bootstrap: need root or sudo to install: ${missing[*]}" >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
"${as_root[@]}" apt-get update -q
"${as_root[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
