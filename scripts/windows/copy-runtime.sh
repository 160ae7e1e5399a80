#!/usr/bin/env bash
# Copies into BIN what its Windows programs load that Windows does not provide:
# the DLLs of the libraries built by build-libs.sh (Qt's), the MinGW runtime, and
# Qt's platform plugins into BIN/platforms (windows; offscreen for the tests),
# following imports to the end.
#
#   scripts/windows/copy-runtime.sh BIN PREFIX
set -euo pipefail
bin=$1
prefix=$2
triplet=x86_64-w64-mingw32
search=("$prefix/bin" /usr/lib/gcc/$triplet/12-posix /usr/$triplet/lib)

mkdir -p "$bin/platforms"
cp -u "$prefix/plugins/platforms/qwindows.dll" "$prefix/plugins/platforms/qoffscreen.dll" "$bin/platforms/"

python3 "$(dirname "$0")/stage-program.py" --objdump $triplet-objdump --runtime "$bin" \
    "${search[@]/#/--search=}"
