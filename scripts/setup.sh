#!/usr/bin/env bash
# Installs what building and testing ZAVRELO POS needs on Debian 12.
# Safe to run again: it installs only what is missing.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
  build-essential cmake pkg-config git clang-format
  libgtest-dev libgmock-dev libbenchmark-dev
  libfmt-dev libsqlite3-dev nlohmann-json3-dev libssl-dev
  libqrcodegencpp-dev libbrotli-dev brotli
  libgtk-3-dev libwebkit2gtk-4.1-dev
  libcpp-httplib-dev
  libxml2-utils
  chromium xvfb xdotool x11-utils imagemagick dbus-daemon
  librsvg2-bin zbar-tools  # the QR code test draws the picture and decodes it
  # the fuzz targets' tree: clang with libFuzzer and the sanitizers' runtimes,
  # libc++, and llvm-symbolizer for the stacks of what they find
  clang-16 llvm-16 libclang-rt-16-dev libc++-16-dev libc++abi-16-dev
)

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
if ! command -v node >/dev/null 2>&1; then missing+=(nodejs npm); fi

if [ "${#missing[@]}" -gt 0 ]; then
  echo "installing: ${missing[*]}"
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The web interface's build tools come from the committed lockfile.
if [ -f app/ui/package-lock.json ]; then
  stamp=app/ui/node_modules/.lock-stamp
  if [ ! -f "$stamp" ] || ! cmp -s app/ui/package-lock.json "$stamp"; then
    (cd app/ui && npm ci --no-audit --no-fund)
    cp app/ui/package-lock.json "$stamp"
  fi
fi
