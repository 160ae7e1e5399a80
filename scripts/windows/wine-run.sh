#!/usr/bin/env bash
# Runs a Windows program of the build under Wine; the Windows build's CTest runs
# every test program through it (CMAKE_CROSSCOMPILING_EMULATOR).
#
#   scripts/windows/wine-run.sh [--prefix DIR] PROGRAM.exe [ARGUMENTS...]
#
# DIR is the Wine prefix, made on first use (default: $WINEPREFIX, else
# build-windows/wine in the checkout). Beside the program runs the host helper
# (tests/support/host_helper.py) through which the Windows tests start the Linux
# development server, $TRIMELON_LINUX_BIN_DIR/trimelon-devserver (default: the
# Linux build's build/bin), and run Linux programs; its port reaches the program in
# TRIMELON_HOST_HELPER. The program's exit code is this script's.
set -euo pipefail

source_root=$(cd "$(dirname "$0")/../.." && pwd)
prefix=${WINEPREFIX:-$source_root/build-windows/wine}
if [[ "${1:-}" == "--prefix" ]]; then
    prefix=$2
    shift 2
fi
mkdir -p "$prefix"
export WINEPREFIX=$(cd "$prefix" && pwd)
export WINEDEBUG=${WINEDEBUG:--all}
# No offers to install Mono or Gecko, which the tests do not need.
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
# Arguments and output in UTF-8 (Cyrillic user names, captions).
export LC_ALL=C.UTF-8
wine=${TRIMELON_WINE:-$(command -v wine64 || command -v wine || echo /usr/lib/wine/wine64)}
wineserver=$(command -v wineserver || echo /usr/lib/wine/wineserver)
export WINESERVER=$wineserver

# A new prefix is made once, while parallel programs wait for it. Then one server
# for the prefix and its services, kept a while between programs and detached
# from this run's output (CTest waits for every holder of a test's output to
# close it).
(
    flock 9
    if [[ ! -e "$WINEPREFIX/.made" ]]; then
        "$wine" wineboot -i </dev/null >/dev/null 2>&1 9>&-
        touch "$WINEPREFIX/.made"
    fi
) 9>"$WINEPREFIX.lock"
"$wineserver" -p30 </dev/null >/dev/null 2>&1 || true # a running one stays
# The session's services too (a no-op when they run).
"$wine" wineboot </dev/null >/dev/null 2>&1

linux_bin=${TRIMELON_LINUX_BIN_DIR:-$source_root/build/bin}
coproc helper { exec /usr/bin/python3 "$source_root/tests/support/host_helper.py" "$linux_bin/trimelon-devserver"; }
helper_pid=$helper_PID
trap 'kill "$helper_pid" 2>/dev/null || true' EXIT
read -r line <&"${helper[0]}"
export TRIMELON_HOST_HELPER=${line#port=}

status=0
"$wine" "$@" || status=$?
exit "$status"
