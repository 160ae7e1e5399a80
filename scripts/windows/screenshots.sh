#!/usr/bin/env bash
# Takes the README's Windows screenshots under Wine on a virtual display: installs
# the setup silently into a fresh Wine prefix, starts Xvfb with openbox, the Linux
# development server with demo data on a free loopback port and the installed
# client; logs in as "ДЗО" with the keyboard and saves the login window and the
# main window into docs/.
#
#   scripts/windows/screenshots.sh [Windows build folder] [Linux build folder]
#                                  (default: build-windows build)
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$PWD
windows_build=$root/${1:-build-windows}
devserver=$root/${2:-build}/bin/trimelon-devserver
export LC_ALL=C.UTF-8
wine=$(command -v wine64 || echo /usr/lib/wine/wine64)
wineserver=$(command -v wineserver || echo /usr/lib/wine/wineserver)
for tool in "$wine" Xvfb openbox xdotool import; do
    command -v "$tool" >/dev/null || { echo "screenshots: $tool is missing (scripts/install-deps.sh)" >&2; exit 1; }
done
setup=$(ls "$windows_build"/trimelon-*-setup.exe 2>/dev/null | head -1)
[[ -n $setup && -x $devserver ]] ||
    { echo "screenshots: build first (cmake --build ${1:-build-windows} --target installer; ./run)" >&2; exit 1; }

work=$(mktemp -d)
pids=()
export WINEPREFIX=$work/prefix HOME=$work/home WINEDEBUG=-all WINEDLLOVERRIDES="mscoree=;mshtml="
cleanup() {
    "$wineserver" -k 2>/dev/null || true
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
mkdir -p "$HOME"

display=90
while [[ -e /tmp/.X11-unix/X$display || -e /tmp/.X$display-lock ]]; do display=$((display + 1)); done
export DISPLAY=:$display
Xvfb "$DISPLAY" -screen 0 1600x1000x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
pids+=($!)
for _ in $(seq 50); do xdotool getmouselocation >/dev/null 2>&1 && break; sleep 0.1; done
openbox >"$work/openbox.log" 2>&1 &
pids+=($!)

"$wine" wineboot.exe -i >"$work/wineboot.log" 2>&1
"$wine" "$setup" /S
"$wineserver" -w
program=$WINEPREFIX/drive_c/Program\ Files/Тримелон

"$devserver" --port 0 --db :memory: --seed demo --orgs 12 --cases 1500 >"$work/server.out" 2>"$work/server.err" &
pids+=($!)
for _ in $(seq 300); do grep -q '^port=' "$work/server.out" 2>/dev/null && break; sleep 0.1; done
port=$(sed -n 's/^port=//p' "$work/server.out" | head -1)
[[ -n $port ]] || { echo "screenshots: the development server did not start" >&2; cat "$work/server.err" >&2; exit 1; }

# The installed client keeps config.xml in %APPDATA%\Тримелон.
appdata=$("$wine" winepath.exe -u 'C:\users\'"$USER"'\AppData\Roaming' 2>/dev/null | sed 's/\r$//')
mkdir -p "$appdata/Тримелон"
printf '<?xml version="1.0" encoding="utf-8"?>\r\n<config>\r\n\t<connection>\r\n\t\t<ip>127.0.0.1</ip>\r\n\t\t<port>%s</port>\r\n\t\t<mo_id>0</mo_id>\r\n\t</connection>\r\n</config>\r\n' "$port" >"$appdata/Тримелон/config.xml"
(cd "$program" && exec "$wine" trimelon.exe >"$work/client.log" 2>&1) &
pids+=($!)

# The login window: the focus starts in the login field.
window=""
for _ in $(seq 300); do
    window=$(xdotool search --onlyvisible --name "^Авторизация\. " 2>/dev/null | head -1) && [[ -n $window ]] && break
    sleep 0.1
done
[[ -n $window ]] || { echo "screenshots: no login window" >&2; cat "$work/client.log" >&2; exit 1; }
sleep 2
xdotool type --delay 80 "дзо"
xdotool key Tab
xdotool type --delay 80 "dzo1"
sleep 0.5
import -window root "$root/docs/windows-login-window.png"
xdotool key Return

main=""
for _ in $(seq 300); do
    main=$(xdotool search --onlyvisible --name "Тримелон v" 2>/dev/null | head -1) && [[ -n $main ]] && break
    sleep 0.1
done
[[ -n $main ]] || { echo "screenshots: no main window" >&2; cat "$work/client.log" >&2; exit 1; }
sleep 2
import -window root "$root/docs/windows-main-window.png"
echo "screenshots: docs/windows-login-window.png docs/windows-main-window.png"
