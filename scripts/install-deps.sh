#!/usr/bin/env bash
# Installs every Debian 12 package the project needs: build, tests, development
# server, windows and the screenshot tools. Safe to run again; needs root.
# This is the only list of the project's packages.
#
#   scripts/install-deps.sh            build, run and test
#   scripts/install-deps.sh --office   also LibreOffice (template sources, benchmarks)
set -euo pipefail

packages=(
    # build
    build-essential cmake pkg-config ninja-build clang-format git
    # client libraries
    qt6-base-dev qt6-base-dev-tools libgl-dev libxkbcommon-dev
    libcurl4-openssl-dev libsimdjson-dev nlohmann-json3-dev libpugixml-dev
    libssl-dev zlib1g-dev libfmt-dev libgsf-1-dev
    # development server
    libsqlite3-dev
    # tests
    libgtest-dev libgmock-dev python3 python3-xlrd
    # a TLS-terminating proxy in front of the development server, certificates
    nginx-light openssl
    clang libclang-rt-14-dev libfuzzer-14-dev
    # windows under a virtual display, screenshots
    xvfb xauth x11-utils x11-xkb-utils openbox imagemagick fonts-dejavu-core xdotool
    libqt6svg6 qt6-qpa-plugins
    # the Debian packages: made, checked and run as installed
    dpkg-dev file lintian desktop-file-utils appstream
    # the Windows build: MinGW-w64 with posix threads, zlib for it, Wine to run
    # what it makes, NSIS for the installer
    g++-mingw-w64-x86-64-posix mingw-w64-tools libz-mingw-w64-dev wine64 nsis
)

if [[ "${1:-}" == "--office" ]]; then
    packages+=(libreoffice-calc-nogui poppler-utils)
fi

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done

if ((${#missing[@]} == 0)); then
    exit 0
fi

if [[ $(id -u) -ne 0 ]]; then
    if command -v sudo >/dev/null; then
        exec sudo "$0" "$@"
    fi
    echo "install-deps: run as root to install: ${missing[*]}" >&2
    exit 1
fi

export DEBIAN_FRONTEND=noninteractive
apt-get update
apt-get install -y --no-install-recommends "${missing[@]}"
