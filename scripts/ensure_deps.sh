#!/usr/bin/env bash
# Installs the Debian packages the build needs, when any is missing.
set -euo pipefail

packages=(build-essential cmake ninja-build ccache lld zlib1g-dev libbz2-dev libicu-dev
          qt6-base-dev fonts-dejavu-core libgtest-dev libgmock-dev libbenchmark-dev libsqlite3-dev)
# Qt Network with its TLS plugins, and the OpenSSL library its OpenSSL
# plugin loads at run time for HTTPS; the offscreen platform of the tests.
packages+=(libqt6network6 libssl3 qt6-qpa-plugins)
# The freedesktop icon theme behind the program's images (its PNG icons need
# no image plugin).
packages+=(adwaita-icon-theme)

missing=()
for p in "${packages[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
  sudo=()
elif command -v sudo >/dev/null 2>&1; then
  sudo=(sudo)
else
  echo "Missing packages (${missing[*]}) and neither root nor sudo to install them." >&2
  exit 1
fi
echo "Installing: ${missing[*]}"
"${sudo[@]}" apt-get update
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y "${missing[@]}"
