#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing need, only those that are missing.
# Safe to run again; uses sudo when not root.
set -euo pipefail

packages=(
    cmake g++ make pkg-config ccache
    qt6-base-dev qt6-base-dev-tools libgl-dev
    qt6-tools-dev qt6-l10n-tools qt6-translations-l10n
    fonts-dejavu-core
    libhamlib-utils libhamlib-dev fonts-dseg
    xvfb xdotool xauth
    dbus-daemon at-spi2-core python3-pyatspi
    qt6-base-private-dev
    libcsv-dev
    clang-14 libclang-rt-14-dev llvm-14 clang-format
)
if [ "${KV284_EXTRA_PACKAGES:-}" ]; then
    # shellcheck disable=SC2206
    packages+=(${KV284_EXTRA_PACKAGES})
fi

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
    sudo_cmd=(sudo)
fi
echo "Installing: ${missing[*]}"
"${sudo_cmd[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
