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
# The installed program runs as a user's does: on the display, with the platform
# plugin it carries (./test sets the offscreen one for the Linux window tests).
unset QT_QPA_PLATFORM
wine=$(command -v wine64 || echo /usr/lib/wine/wine64)
wineserver=$(command -v wineserver || echo /usr/lib/wine/wineserver)
for tool in "$wine" Xvfb openbox xdotool setxkbmap import; do
    command -v "$tool" >/dev/null || { echo "screenshots: $tool is missing (scripts/install-deps.sh)" >&2; exit 1; }
done
setup=$(ls "$windows_build"/trimelon-*-setup.exe 2>/dev/null | head -1)
[[ -n $setup && -x $devserver ]] ||
    { echo "screenshots: build first (cmake --build ${1:-build-windows} --target installer; ./run)" >&2; exit 1; }

work=$(mktemp -d)
pids=()
export WINEPREFIX=$work/prefix HOME=$work/home USER=${USER:-user} WINEDEBUG=-all WINEDLLOVERRIDES="mscoree=;mshtml="
cleanup() {
    "$wineserver" -k 2>/dev/null || true
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
mkdir -p "$HOME"

source "$root/scripts/desktop-session.sh"
start_display
openbox >"$work/openbox.log" 2>&1 &
pids+=($!)
start_devserver "$devserver" --seed demo --orgs 12 --cases 1500

"$wine" wineboot.exe -i >"$work/wineboot.log" 2>&1
# Windows has Tahoma, Wine without its own fonts has not; DejaVu Sans stands in for
# it and for "Myriad Pro", as fontconfig makes it do on Linux.
for face in Tahoma "Myriad Pro"; do
    "$wine" reg add 'HKCU\Software\Wine\Fonts\Replacements' /v "$face" /d "DejaVu Sans" /f >/dev/null 2>&1
done
"$wine" "$setup" /S
"$wineserver" -w
program=$WINEPREFIX/drive_c/Program\ Files/Тримелон

# The installed client keeps config.xml in %APPDATA%\Тримелон.
appdata=$("$wine" winepath.exe -u 'C:\users\'"$USER"'\AppData\Roaming' 2>/dev/null | sed 's/\r$//')
mkdir -p "$appdata/Тримелон"
write_config "$appdata/Тримелон/config.xml" "$port"
(cd "$program" && exec "$wine" trimelon.exe >"$work/client.log" 2>&1) &
pids+=($!)

# The login window: the focus starts in the login field.
wait_for_window "^Авторизация\. " >/dev/null || { echo "screenshots: no login window" >&2; cat "$work/client.log" >&2; exit 1; }
sleep 2
# Wine reads the keys through the X keyboard's layout: a Russian one for the login,
# an English one for the password.
setxkbmap -layout ru
sleep 1
xdotool type --delay 150 "дзо"
xdotool key Tab
setxkbmap -layout us
sleep 1
xdotool type --delay 150 "dzo1"
sleep 0.5
import -window root "$root/docs/windows-login-window.png"
xdotool key Return

wait_for_window "Тримелон v" >/dev/null || { echo "screenshots: no main window" >&2; cat "$work/client.log" >&2; exit 1; }
sleep 2
import -window root "$root/docs/windows-main-window.png"
echo "screenshots: docs/windows-login-window.png docs/windows-main-window.png"
