#!/usr/bin/env bash
# The Windows installer as a user meets it, under Wine and Xvfb: builds the setup
# and the portable .zip (the "installer" target of the Windows build), then in two
# fresh Wine prefixes, one whose Windows user has a Latin name and one with a
# Cyrillic name ("Иван"):
#   1. the setup installs silently (/S) into Program Files: the program, every DLL
#      its files import (each one resolved in the program folder or Windows' own),
#      the Qt plugins, the templates, the uninstaller, the Start-menu entry and the
#      desktop shortcut, the uninstall entry; the same files as the .zip;
#   2. the installed client starts from the shortcut's folder and makes config.xml
#      in %APPDATA%\Тримелон; with the server's port in it, a login as "ДЗО" and
#      appendix 1 write a workbook on the user's desktop, which xlrd reads; nothing
#      is written beside the program;
#   3. the language choice is in the registry (HKCU\Software\i18n);
#   4. a second start while the first runs is refused by the named mutex, and so is
#      the setup;
#   5. the uninstaller (/S) removes the program, its entries and shortcuts, and
#      leaves config.xml and the workbook.
# The client runs against the Linux development server on 127.0.0.1, by default
# that of the Linux build ($TRIMELON_LINUX_BIN_DIR, else build/bin).
#
#   tests/package/windows_installer_test.sh WINDOWS_BUILD_FOLDER [DEVSERVER]
set -euo pipefail
# The templates' and folders' names are Cyrillic: makensis, the zip writer and Wine
# read them through the locale. C.UTF-8 is part of every Debian system.
export LC_ALL=C.UTF-8
build=$(cd "${1:?Windows build folder}" && pwd)
source_root=$(cd "$(dirname "$0")/../.." && pwd)
devserver=${2:-${TRIMELON_LINUX_BIN_DIR:-$source_root/build/bin}/trimelon-devserver}
wine=$(command -v wine64 || echo /usr/lib/wine/wine64)
wineserver=$(command -v wineserver || echo /usr/lib/wine/wineserver)
objdump=$(command -v x86_64-w64-mingw32-objdump || true)
for tool in "$wine" "$wineserver" "$objdump" makensis Xvfb xdotool; do
    command -v "$tool" >/dev/null || { echo "windows_installer_test: ${tool:-objdump} is missing (scripts/install-deps.sh)" >&2; exit 1; }
done
[[ -x $devserver ]] || { echo "windows_installer_test: no development server at $devserver" >&2; exit 1; }

work=$(mktemp -d /tmp/trimelon-wininstaller.XXXXXX)
pids=()
prefixes=()
cleanup() {
    for prefix in "${prefixes[@]}"; do WINEPREFIX=$prefix "$wineserver" -k 2>/dev/null || true; done
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
export WINEDEBUG=-all
# The installed program runs as a user's does: on the display, with the platform
# plugin it carries (./test sets the offscreen one for the Linux window tests).
unset QT_QPA_PLATFORM
# No offer to install Wine's .NET and HTML engines into a fresh prefix.
export WINEDLLOVERRIDES="mscoree=;mshtml="

echo "== installer"
cmake --build "$build" --target installer >"$work/build.log" 2>&1 || { cat "$work/build.log" >&2; fail "the installer target"; }
setup=$(ls "$build"/trimelon-*-setup.exe)
portable=$(ls "$build"/trimelon-*-portable.zip)
[[ $(basename "$setup") == *setup*.exe ]] || fail "the setup's name: $setup"
# The .zip's files below its one folder, as find names them.
zip_files=$(/usr/bin/python3 -c 'import sys, zipfile
for name in zipfile.ZipFile(sys.argv[1]).namelist():
    if not name.endswith("/"):
        print("./" + name.split("/", 1)[1])' "$portable" | sort)

source "$source_root/scripts/desktop-session.sh"
start_display
start_devserver "$devserver" --seed demo --orgs 5 --cases 300 || fail "the development server"

# new_prefix NAME USER: a fresh Wine prefix whose Windows user is USER, with a home
# of its own. Wine links the user's folders to the Unix home; as on Windows, they
# become folders of their own.
new_prefix() {
    export WINEPREFIX=$work/$1 HOME=$work/$1-home USER=$2 LOGNAME=$2
    prefixes+=("$WINEPREFIX")
    mkdir -p "$HOME"
    "$wine" wineboot.exe -i >"$work/$1-wineboot.log" 2>&1 || { cat "$work/$1-wineboot.log" >&2; fail "wineboot"; }
    "$wineserver" -w
    profile=$WINEPREFIX/drive_c/users/$USER
    [[ -d $profile ]] || fail "no user folder $profile"
    for link in "$profile"/*; do
        [[ -L $link ]] && rm "$link" && mkdir "$link"
    done
    desktop=$profile/Desktop
    appdata=$profile/AppData/Roaming
    program=$WINEPREFIX/drive_c/Program\ Files/Тримелон
}

# Windows' own DLLs: those in the prefix's system folder.
system_dlls() { find "$WINEPREFIX/drive_c/windows/system32" -maxdepth 1 -iname '*.dll' -printf '%f\n' | tr 'A-Z' 'a-z' | sort -u; }

# Every DLL that a program file imports is in the program folder or Windows' own, an
# API set (api-ms-win-*, ext-ms-win-*) among them: the loader resolves those.
check_imports() {
    local known missing="" file name
    known=$( (system_dlls; find "$program" -maxdepth 1 -iname '*.dll' -printf '%f\n' | tr 'A-Z' 'a-z') | sort -u)
    while IFS= read -r -d '' file; do
        while read -r name; do
            [[ ${name,,} == api-ms-win-* || ${name,,} == ext-ms-win-* ]] && continue
            grep -qxF "${name,,}" <<<"$known" || missing+=" $name (${file#"$program"/})"
        done < <("$objdump" -p "$file" | sed -n 's/^\s*DLL Name: //p')
    done < <(find "$program" -iname '*.exe' ! -iname 'uninstall.exe' -print0 -o -iname '*.dll' -print0)
    [[ -z $missing ]] || fail "DLLs found nowhere:$missing"
}

# run_client DRIVE: the installed client from its own folder, as the shortcut starts
# it; its output in $work/client.out and .err, carriage returns taken out.
run_client() {
    local code=0
    (cd "$program" && TRIMELON_DRIVE="$1" timeout 180 "$wine" trimelon.exe) >"$work/client.out" 2>"$work/client.err" || code=$?
    sed -i 's/\r$//' "$work/client.out" "$work/client.err"
    return $code
}
# The texts of a shortcut that has an icon of its own (the link flag HasIconLocation):
# its UTF-16 strings, the icon's file among them. Nothing for one without.
lnk_icon_texts() {
    /usr/bin/python3 -c '
import re, sys
data = open(sys.argv[1], "rb").read()
if int.from_bytes(data[20:24], "little") & 0x40:
    for text in re.findall(rb"(?:[^\0][\0]|[\x00-\xff][\x04]){6,}", data):
        print(text.decode("utf-16-le"))' "$1"
}
listing() { find "$1" -printf '%p %s %T@\n' | sort; }

# The installed program in the current prefix, used and uninstalled.
install_use_uninstall() {
    echo "== silent install ($USER)"
    "$wine" "$setup" /S >"$work/setup.log" 2>&1 || { cat "$work/setup.log" >&2; fail "the setup ended with an error"; }
    "$wineserver" -w
    [[ -f $program/trimelon.exe ]] || fail "no trimelon.exe in $program"
    installed=$(cd "$program" && find . -type f ! -name uninstall.exe | sort)
    [[ $installed == "$zip_files" ]] || fail "the installed files differ from the .zip: $(diff <(echo "$installed") <(echo "$zip_files"))"
    for file in platforms/qwindows.dll styles/qwindowsvistastyle.dll "data/приложение №1.xls" uninstall.exe; do
        [[ -f $program/$file ]] || fail "$file was not installed"
    done
    check_imports
    local resources
    resources=$("${objdump%objdump}windres" -i "$program/trimelon.exe" -O rc)
    grep -q '"IDI_ICON1" 14' <<<"$resources" || fail "trimelon.exe has no icon"
    grep -q 'VALUE "ProductVersion", "1.95"' <<<"$resources" || fail "trimelon.exe has no version 1.95"
    grep -qF 'VALUE "ProductName", L"\x0422\x0440\x0438\x043c\x0435\x043b\x043e\x043d"' <<<"$resources" ||
        fail "trimelon.exe's product is not Тримелон"
    local menu=$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start\ Menu/Programs/Тримелон.lnk
    local shortcut=$WINEPREFIX/drive_c/users/Public/Desktop/Тримелон.lnk
    [[ -f $menu ]] || fail "no Start-menu entry"
    [[ -f $shortcut ]] || fail "no desktop shortcut"
    lnk_icon_texts "$shortcut" | grep -q 'Тримелон\\trimelon.exe' || fail "the desktop shortcut does not show the program's icon"
    local key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Тримелон'
    "$wine" reg query "$key" /v DisplayVersion 2>/dev/null | grep -q '1\.95' || fail "no uninstall entry $key"

    echo "== first start"
    local before
    before=$(listing "$program")
    run_client "" || { cat "$work/client.err" >&2; fail "the installed client did not start"; }
    local config=$appdata/Тримелон/config.xml
    [[ -f $config ]] || { cat "$work/client.err" >&2; fail "no config.xml in %APPDATA%\\Тримелон"; }
    grep -q '<port>8078</port>' "$config" || fail "config.xml does not hold the default port: $(cat "$config")"
    sed -i "s|<port>8078</port>|<port>$port</port>|" "$config"

    echo "== login and appendix 1"
    run_client "login ДЗО DZO1; report Оперативная информация (приложение №1)" ||
        { cat "$work/client.err" >&2; fail "the client ended with an error"; }
    local opened
    opened=$(sed -n 's/^opened //p' "$work/client.out")
    [[ -n $opened ]] || { cat "$work/client.err" >&2; fail "no workbook was made"; }
    workbook=$("$wine" winepath.exe -u "$opened" 2>/dev/null | sed 's/\r$//')
    workbook=$WINEPREFIX/drive_c/${workbook#*/dosdevices/c:/}
    [[ $workbook == "$desktop/"*"приложение №1 "*.xls ]] || fail "the workbook went to «$opened», not to the desktop"
    echo "workbook: $opened"
    /usr/bin/python3 -c 'import sys, xlrd; sheet = xlrd.open_workbook(sys.argv[1]).sheet_by_index(0); assert sheet.nrows > 0' \
        "$workbook" || fail "xlrd cannot read «$opened»"
    [[ "$(listing "$program")" == "$before" ]] || fail "something was written beside the installed program"

    echo "== registry"
    "$wine" reg query 'HKCU\Software\i18n' >"$work/reg.out" 2>&1 || fail "no key HKCU\\Software\\i18n"
    grep -Eiq 'trimelon(\.exe)?\s+REG_SZ\s+ru' "$work/reg.out" || fail "no language value: $(cat "$work/reg.out")"

    echo "== a second start"
    (cd "$program" && exec "$wine" trimelon.exe) >"$work/first.out" 2>&1 &
    local first=$!
    wait_for_window "^Авторизация" >/dev/null || fail "the first instance showed no login window"
    run_client "login ДЗО DZO1; report Оперативная информация (приложение №1)" ||
        fail "the refused start ended with an error"
    grep -q "Программа уже запущена" "$work/client.err" || fail "a second start was not refused: $(cat "$work/client.err")"
    ! grep -q '^opened ' "$work/client.out" || fail "the second instance made a workbook"
    # Nor does the setup install over the running program.
    local code=0
    "$wine" "$setup" /S >"$work/setup.log" 2>&1 || code=$?
    [[ $code == 2 ]] || fail "the setup went on while the client ran (exit code $code)"
    "$wineserver" -k
    wait "$first" 2>/dev/null || true

    echo "== silent uninstall"
    "$wine" "$program/uninstall.exe" /S >"$work/uninstall.log" 2>&1 || fail "the uninstaller ended with an error"
    "$wineserver" -w
    [[ ! -e $program ]] || fail "the uninstaller left $(find "$program")"
    [[ ! -e $menu && ! -e $shortcut ]] || fail "the uninstaller left the shortcuts"
    ! "$wine" reg query "$key" >/dev/null 2>&1 || fail "the uninstaller left $key"
    [[ -f $config && -f $workbook ]] || fail "the uninstaller took the user's config.xml or workbook"
}

new_prefix prefix-latin tester
install_use_uninstall
new_prefix prefix-cyrillic Иван
install_use_uninstall

echo "== per-user install"
"$wine" "$setup" /S /CurrentUser >"$work/setup.log" 2>&1 || { cat "$work/setup.log" >&2; fail "the per-user setup ended with an error"; }
"$wineserver" -w
program=$profile/AppData/Local/Programs/Тримелон
[[ -f $program/trimelon.exe ]] || fail "no trimelon.exe in $program"
[[ -f $appdata/Microsoft/Windows/Start\ Menu/Programs/Тримелон.lnk && -f $desktop/Тримелон.lnk ]] ||
    fail "no per-user Start-menu entry or desktop shortcut"
"$wine" "$program/uninstall.exe" /S >"$work/uninstall.log" 2>&1 || fail "the per-user uninstaller ended with an error"
"$wineserver" -w
[[ ! -e $program && ! -e $desktop/Тримелон.lnk ]] || fail "the per-user uninstaller left the program or its shortcut"

echo "== install into a folder of the user's choice"
# /D takes no quotes, and Wine quotes an argument with a space: a folder without one.
"$wine" "$setup" /S '/D=C:\Программы\Тримелон' >"$work/setup.log" 2>&1 || { cat "$work/setup.log" >&2; fail "the setup with /D ended with an error"; }
"$wineserver" -w
program=$WINEPREFIX/drive_c/Программы/Тримелон
[[ -f $program/trimelon.exe ]] || fail "/D did not install into $program"
"$wine" "$program/uninstall.exe" /S >"$work/uninstall.log" 2>&1 || fail "the uninstaller ended with an error"
"$wineserver" -w
[[ ! -e $program ]] || fail "the uninstaller left $program"

echo "windows_installer_test: ok"
