#!/usr/bin/env bash
# The pages tour built for Windows, under Wine on a virtual display, against the
# Linux development server with demo data on a free loopback port: every step
# must be ok. A test of the Windows build (ctest -R pages_tour_wine).
#
#   scripts/windows/pages-tour-check.sh WINEPREFIX PAGES_TOUR.EXE
set -euo pipefail
prefix=$1
tour=$2
source_root=$(cd "$(dirname "$0")/../.." && pwd)
devserver=${TRIMELON_LINUX_BIN_DIR:-$source_root/build/bin}/trimelon-devserver
scratch=$(mktemp -d /tmp/trimelon-tour-XXXXXX)
# The Windows platform plugin on the virtual display, whatever the Linux tests use.
unset QT_QPA_PLATFORM

coproc server { exec "$devserver" --port 0 --db :memory: --seed demo --orgs 5 --cases 200 2>"$scratch/server.log"; }
server_pid=$server_PID
trap 'kill "$server_pid" 2>/dev/null || true; rm -rf "$scratch"' EXIT
read -r line <&"${server[0]}" || true
port=${line#port=}
if [[ "$line" != port=* ]]; then
    echo "the development server did not start: $(cat "$scratch/server.log")" >&2
    exit 1
fi

status=0
xvfb-run -a -s "-screen 0 1600x1000x24" \
    "$source_root/scripts/windows/wine-run.sh" --prefix "$prefix" "$tour" --check \
    --server "127.0.0.1:$port" --user ДЗО --password DZO1 --shots "Z:$scratch/shots" \
    >"$scratch/tour.out" 2>&1 || status=$?
cat "$scratch/tour.out"
steps=$(grep -c '^ok ' "$scratch/tour.out" || true)
if ((status != 0)) || grep -q '^FAIL' "$scratch/tour.out" || ((steps < 12)); then
    echo "pages tour under Wine: exit $status, $steps steps ok" >&2
    exit 1
fi
echo "pages tour under Wine: all $steps steps ok"
