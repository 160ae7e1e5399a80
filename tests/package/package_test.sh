#!/usr/bin/env bash
# The Debian packages as a user gets them: builds them with CPack, checks them with
# lintian, desktop-file-validate and appstreamcli, unpacks both into a scratch root
# and runs the installed client there, its folder read-only and HOME and the XDG
# folders in a scratch home, against the installed development server:
#   1. a first start makes config.xml from the defaults in the configuration folder;
#   2. with the server's port in it, a login as "ДЗО" and appendix 1 write the
#      workbook into <documents>/Тримелон;
#   3. a copy of the program with its templates beside it, in a read-only folder,
#      takes the same per-user folders and its own templates.
# Nothing may be written beside the executable. As root, the client runs as
# "nobody", for whom a read-only folder is one.
#
#   tests/package/package_test.sh BUILD_FOLDER
set -euo pipefail
# The templates' names are Cyrillic: CPack's archive writer and lintian read file
# names through the locale, and a machine or CI run in the bare C locale has none
# that holds them. C.UTF-8 is part of every Debian system.
export LC_ALL=C.UTF-8
build=$(cd "${1:?build folder}" && pwd)
for tool in cpack dpkg-deb lintian desktop-file-validate appstreamcli; do
    command -v "$tool" >/dev/null || { echo "package_test: $tool is missing (scripts/install-deps.sh)" >&2; exit 1; }
done

work=$(mktemp -d /tmp/trimelon-package.XXXXXX)
server_pid=""
cleanup() {
    [[ -n $server_pid ]] && kill "$server_pid" 2>/dev/null && wait "$server_pid" 2>/dev/null
    chmod -R u+w "$work" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
chmod 755 "$work"
fail() { echo "FAIL: $*" >&2; exit 1; }

echo "== cpack"
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/packages" >"$work/cpack.log" 2>&1 ||
    { cat "$work/cpack.log" >&2; fail "cpack"; }
client_deb=$(ls "$work"/packages/trimelon_*.deb)
server_deb=$(ls "$work"/packages/trimelon-devserver_*.deb)
dpkg-deb -f "$client_deb" Depends | grep -q 'libqt6widgets6' || fail "the client's Depends lack the Qt libraries"

echo "== lintian"
lintian_ok=true
lintian --tag-display-limit 0 --fail-on error "$client_deb" "$server_deb" >"$work/lintian.log" 2>&1 || lintian_ok=false
grep -v '^running with root' "$work/lintian.log" || true
$lintian_ok || fail "lintian found errors"

root=$work/root
dpkg -x "$client_deb" "$root"
dpkg -x "$server_deb" "$root"
client=$root/usr/bin/trimelon
app=org.trimelon.trimelon

echo "== installed files"
desktop-file-validate "$root/usr/share/applications/$app.desktop" || fail "desktop-file-validate"
appstreamcli validate --no-net "$root/usr/share/metainfo/$app.metainfo.xml" || fail "appstreamcli validate"
for size in 16 22 24 32 48 64 128 256; do
    icon=$root/usr/share/icons/hicolor/${size}x${size}/apps/$app.png
    [[ $(od -An -tu4 --endian=big -j16 -N8 "$icon" | xargs) == "$size $size" ]] || fail "icon $icon is not ${size}x${size}"
done
ls "$root"/usr/share/trimelon/data/*.xls >/dev/null || fail "no templates installed"

"$root/usr/bin/trimelon-devserver" --port 0 --db :memory: --seed demo --orgs 5 --cases 300 \
    >"$work/server.out" 2>"$work/server.err" &
server_pid=$!
for _ in $(seq 300); do grep -q '^port=' "$work/server.out" 2>/dev/null && break; sleep 0.1; done
port=$(sed -n 's/^port=//p' "$work/server.out" | head -1)
[[ -n $port ]] || { cat "$work/server.err" >&2; fail "the installed development server did not start"; }

# The scratch home; the client writes only there.
home=$work/home
mkdir -p "$home/.config" "$home/run"
printf 'XDG_DOCUMENTS_DIR="$HOME/Документы"\n' >"$home/.config/user-dirs.dirs"
chmod 700 "$home/run"
as_user=()
if [[ $(id -u) -eq 0 ]]; then
    chown -R nobody:nogroup "$home"
    as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
fi

# run_client PROGRAM DRIVE: the client from the home folder, driven without a person.
run_client() {
    (cd "$home" && env -i PATH=/usr/bin:/bin HOME="$home" XDG_CONFIG_HOME="$home/.config" \
        XDG_DATA_HOME="$home/.local/share" XDG_RUNTIME_DIR="$home/run" QT_QPA_PLATFORM=offscreen \
        TRIMELON_DRIVE="$2" timeout 120 "${as_user[@]}" "$1") >"$work/client.out" 2>"$work/client.err" ||
        { cat "$work/client.err" >&2; fail "$1 ended with an error"; }
}
# Every file under the folder with its size and time.
listing() { find "$1" -printf '%p %s %T@\n' | sort; }

chmod -R a-w "$root"
before=$(listing "$root")

echo "== first start"
run_client "$client" ""
config=$home/.config/trimelon/config.xml
[[ -f $config ]] || fail "no config.xml in the configuration folder"
grep -q '<ip>127.0.0.1</ip>' "$config" && grep -q '<port>8078</port>' "$config" ||
    fail "config.xml does not hold the default server: $(cat "$config")"

echo "== login and appendix 1"
sed "s|<port>8078</port>|<port>$port</port>|" "$config" >"$work/config.xml"
cat "$work/config.xml" >"$config"
report="report Оперативная информация (приложение №1)"
run_client "$client" "login ДЗО DZO1; $report"
documents=$home/Документы/Тримелон
opened=$(sed -n 's/^opened //p' "$work/client.out")
[[ $opened == "$documents/приложение №1 "*.xls ]] || { cat "$work/client.err" >&2; fail "the workbook went to «$opened»"; }
[[ $(od -An -tx1 -N4 "$opened" | tr -d ' ') == d0cf11e0 ]] || fail "«$opened» is no .xls workbook"
grep -q "<port>$port</port>" "$config" || fail "config.xml lost the server's port: $(cat "$config")"
[[ "$(listing "$root")" == "$before" ]] || fail "something was written beside the installed program"

echo "== a read-only copy with its templates beside it"
chmod -R u+w "$root"
stick=$work/stick
mkdir -p "$stick/data"
cp "$client" "$stick/"
cp "$root"/usr/share/trimelon/data/*.xls "$stick/data/"
rm -rf "$root/usr/share/trimelon" "$documents"
chmod -R a-w "$stick"
before=$(listing "$stick")
run_client "$stick/trimelon" "login ДЗО DZO1; $report"
opened=$(sed -n 's/^opened //p' "$work/client.out")
[[ $opened == "$documents/приложение №1 "*.xls ]] || { cat "$work/client.err" >&2; fail "the copy's workbook went to «$opened»"; }
[[ "$(listing "$stick")" == "$before" ]] || fail "something was written beside the read-only copy"

echo "package_test: ok"
