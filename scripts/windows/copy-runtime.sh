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

declare -A seen
queue=("$bin"/*.exe "$bin"/platforms/*.dll)
while ((${#queue[@]})); do
    file=${queue[0]}
    queue=("${queue[@]:1}")
    while read -r dll; do
        key=${dll,,}
        [[ -n "${seen[$key]:-}" ]] && continue
        seen[$key]=1
        for dir in "${search[@]}"; do
            if [[ -e "$dir/$dll" ]]; then
                cp -u "$dir/$dll" "$bin/"
                queue+=("$dir/$dll")
                break
            fi
        done # not found: a DLL of Windows itself
    done < <($triplet-objdump -p "$file" | sed -n 's/^\s*DLL Name: //p')
done
