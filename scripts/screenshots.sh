#!/usr/bin/env bash
# Takes the README's screenshots on a virtual display: starts Xvfb with openbox,
# the development server with demo data on a free loopback port and the client;
# logs in as "ДЗО" with the keyboard, makes appendix 1 and exports the case list
# by clicking their buttons, and saves the login window and the main window into
# docs/.
#
#   scripts/screenshots.sh [build folder]     (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=${1:-build}
bin=$root/$build/bin
for tool in Xvfb openbox xdotool import; do
    command -v "$tool" >/dev/null || { echo "screenshots: $tool is missing (scripts/install-deps.sh)" >&2; exit 1; }
done
[[ -x $bin/trimelon && -x $bin/trimelon-devserver ]] || { echo "screenshots: build first ($bin)" >&2; exit 1; }

work=$(mktemp -d)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

source "$root/scripts/desktop-session.sh"
start_display
openbox >"$work/openbox.log" 2>&1 &
pids+=($!)
start_devserver "$bin/trimelon-devserver" --seed demo --orgs 12 --cases 1500

mkdir -p "$work/client"
write_config "$work/client/config.xml" "$port"
(cd "$work/client" && XDG_RUNTIME_DIR=$work QT_QPA_PLATFORM=xcb TRIMELON_BOX_LOG=$work/boxes.txt \
    exec "$bin/trimelon" >"$work/client.log" 2>&1) &
pids+=($!)

# The login window: the focus starts in the login field.
wait_for_window "^Авторизация\. " >/dev/null || { echo "screenshots: no login window" >&2; cat "$work/client.log" >&2; exit 1; }
sleep 1
xdotool type --delay 80 "дзо"
xdotool key Tab
xdotool type --delay 80 "dzo1"
sleep 0.5
import -window root "$root/docs/login-window.png"
xdotool key Return

# The main window covers the screen; its title bar is 65 pixels high, the period
# frame 60, and the first report panel starts 20 pixels below it.
wait_for_window "Тримелон v" >/dev/null || { echo "screenshots: no main window" >&2; cat "$work/client.log" >&2; exit 1; }
sleep 1.5
import -window root "$root/docs/main-window.png"
touch "$work/before-report"
sleep 1
xdotool mousemove 300 180 click 1
made=""
for _ in $(seq 300); do
    made=$(find "$bin/export" -name 'приложение №1 *.xls' -newer "$work/before-report" 2>/dev/null | head -1)
    [[ -n $made ]] && break
    sleep 0.1
done
[[ -n $made ]] || { echo "screenshots: appendix 1 was not saved" >&2; exit 1; }
echo "appendix 1: $made"

# The export page's tab sits right of "Статистика" at the window's foot; its
# first button writes the case list.
touch "$work/before-export"
sleep 1
xdotool mousemove 200 971 click 1
sleep 0.5
xdotool mousemove 300 180 click 1
made=""
for _ in $(seq 300); do
    made=$(find "$bin/export" -name '*.xls' ! -name 'приложение*' -newer "$work/before-export" 2>/dev/null | head -1)
    [[ -n $made ]] && break
    sleep 0.1
done
[[ -n $made ]] || { echo "screenshots: the case list was not exported" >&2; exit 1; }
echo "case list: $made"

[[ -f $work/boxes.txt ]] && { echo "message boxes:"; cat "$work/boxes.txt"; }

# "Закрыть" ends the client after its fade.
xdotool mousemove 1512 32 click 1
sleep 1
echo "screenshots: docs/login-window.png docs/main-window.png"
