#!/usr/bin/env bash
# The Windows build, made here with MinGW-w64: the libraries when the cache lacks
# them (build-libs.sh), then the client trimelon.exe, pages_tour.exe and the
# Windows tests in build-windows/, each program with the DLLs it loads beside it,
# and the installer with the portable .zip (build-windows/trimelon-*-setup.exe, .zip).
# The Windows tests run under Wine against the Linux development server, which
# this also builds (in build/).
#
#   scripts/windows/build.sh          build
#   scripts/windows/build.sh --test   build, then run the Windows tests (ctest)
set -euo pipefail
cd "$(dirname "$0")/../.."
jobs=${TRIMELON_JOBS:-$(nproc)}

prefix=$(scripts/windows/build-libs.sh | tail -n1)

cmake -S . -B build-windows -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64-x86_64.cmake" \
    -DTRIMELON_WINDOWS_PREFIX="$prefix" -DCMAKE_PREFIX_PATH="$prefix" \
    -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake
nice -n 10 cmake --build build-windows --parallel "$jobs"
nice -n 10 cmake --build build-windows --target installer

# The Linux development server the Windows tests talk to.
if [[ ! -e build/build.ninja ]]; then
    cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
nice -n 10 cmake --build build --parallel "$jobs" --target trimelon-devserver

if [[ "${1:-}" == "--test" ]]; then
    # a test that hangs under Wine ends as failed instead of holding the run
    ctest --test-dir build-windows --output-on-failure --parallel "$jobs" --timeout 900
fi
