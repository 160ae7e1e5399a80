#!/usr/bin/env bash
# Builds the libraries the Windows client links, for 64-bit Windows with
# MinGW-w64, from Debian's own source packages: qtbase, OpenSSL, curl, fmt,
# pugixml, simdjson, nlohmann-json and GoogleTest (zlib is Debian's
# libz-mingw-w64-dev). They go into a cache folder outside the checkout, one
# folder per key:
#
#   ${TRIMELON_WINDOWS_LIBS:-/var/cache/trimelon/windows-libs}/<key>/
#       prefix/     the installed libraries (headers, .a, DLLs, CMake packages)
#       logs/       one log per library
#       done/       a mark per library built, so that a stopped run resumes
#       versions    what the key was made of
#
# The key is a hash of this script's recipe number, the source package versions
# (those of the Linux packages installed here, so the two builds use the same
# code) and the compiler's version. A run that finds its key complete only
# prints the prefix, in a second or two.
#
#   scripts/windows/build-libs.sh            build what is missing, print the prefix
#   scripts/windows/build-libs.sh --prefix   print the prefix only, build nothing (a
#                                            source not yet here is fetched to settle its version)
#
# Fetching sources needs root the first time: it adds deb-src entries made from
# the machine's own apt sources (no host is written here) and runs apt-get update.
set -euo pipefail

# Bump when the way any library is built changes (flags, features, toolchain).
RECIPE=1

script_dir=$(cd "$(dirname "$0")" && pwd)
source_root=$(cd "$script_dir/../.." && pwd)
toolchain=$source_root/cmake/mingw-w64-x86_64.cmake
cache_root=${TRIMELON_WINDOWS_LIBS:-/var/cache/trimelon/windows-libs}
jobs=${TRIMELON_JOBS:-8}
triplet=x86_64-w64-mingw32

# Source package and the installed Linux package that gives its version.
sources=(
    "qt6-base qt6-base-dev"
    "openssl libssl-dev"
    "curl libcurl4-openssl-dev"
    "fmtlib libfmt-dev"
    "pugixml libpugixml-dev"
    "simdjson libsimdjson-dev"
    "nlohmann-json3 nlohmann-json3-dev"
    "googletest libgtest-dev"
)

installed_version() { # binary package → version of its source package, installed here
    local v
    v=$(dpkg-query -W -f='${source:Version}' "$1" 2>/dev/null) || true
    if [[ -z "$v" ]]; then
        echo "build-libs: $1 is not installed; run scripts/install-deps.sh" >&2
        exit 1
    fi
    echo "$v"
}

# deb-src entries beside each deb822 file of the machine's apt sources, with the
# same URIs, suites and components; then apt-get update.
add_deb_src() {
    local made=0 f out
    for f in /etc/apt/sources.list.d/*.sources; do
        [[ -e "$f" && "$f" != *-deb-src.sources ]] || continue
        out=${f%.sources}-deb-src.sources
        [[ -e "$out" ]] && continue
        awk '
            /^[ \t]*$/ { if (stanza != "" && deb) print stanza "\n"; stanza = ""; deb = 0; next }
            /^#/ { next }
            /^Types:/ { if ($0 ~ /[ \t]deb([ \t]|$)/) deb = 1; stanza = stanza "Types: deb-src\n"; next }
            { stanza = stanza $0 "\n" }
            END { if (stanza != "" && deb) print stanza }
        ' "$f" >"$out"
        if [[ -s "$out" ]]; then made=1; else rm -f "$out"; fi
    done
    if ((made)); then
        echo "build-libs: added deb-src entries; apt-get update" >&2
        apt-get update -qq
    fi
}

# Unpacks a source package version into the shared sources folder; false when
# apt cannot fetch it.
fetch() { # source package, version
    local dir=$cache_root/sources/${1}_$2
    [[ -e "$dir/.unpacked" ]] && return 0
    mkdir -p "$cache_root/sources"
    rm -rf "$dir" "$dir.part"
    mkdir -p "$dir.part"
    if ! (cd "$dir.part" && apt-get source -qq "$1=$2" >fetch.log 2>&1); then
        echo "build-libs: apt cannot fetch $1 $2:" >&2
        grep -E '^E:' "$dir.part/fetch.log" >&2 || true
        rm -rf "$dir.part"
        return 1
    fi
    touch "$dir.part/.unpacked"
    mv "$dir.part" "$dir"
}

# The source version to build, fetched: the one the Linux build here uses when apt
# can still fetch it (the same code on both systems), else one already fetched
# here, else the newest apt can fetch (a security update replaces old versions on
# the mirrors, and a mirror may lag behind its own lists).
source_version() { # source package, binary package
    local installed available v
    installed=$(installed_version "$2")
    available=$(apt-cache showsrc --only-source "$1" 2>/dev/null | awk '/^Version:/ { print $2 }')
    if [[ -z "$available" ]]; then
        add_deb_src
        available=$(apt-cache showsrc --only-source "$1" 2>/dev/null | awk '/^Version:/ { print $2 }')
    fi
    available=$(printf '%s\n' $available | sort -u | sort -r -V)
    if printf '%s\n' $available | grep -qxF "$installed"; then
        available=$(printf '%s\n' "$installed" $available | awk '!seen[$0]++')
    fi
    for v in $available; do
        if [[ -e "$cache_root/sources/${1}_$v/.unpacked" ]]; then
            echo "$v"
            return
        fi
    done
    for v in $available; do
        if fetch "$1" "$v"; then
            echo "$v"
            return
        fi
    done
    echo "build-libs: apt offers no source of $1 it can fetch (deb-src entries missing?)" >&2
    exit 1
}

declare -A version
versions_text="recipe $RECIPE
compiler $("$triplet-g++-posix" -dumpfullversion) $(installed_version g++-mingw-w64-x86-64-posix)
libz-mingw-w64 $(installed_version libz-mingw-w64-dev)
"
for entry in "${sources[@]}"; do
    read -r src bin <<<"$entry"
    version[$src]=$(source_version "$src" "$bin")
    versions_text+="$src ${version[$src]}
"
done
key=r$RECIPE-$(printf '%s' "$versions_text" | sha256sum | cut -c1-16)
root=$cache_root/$key
prefix=$root/prefix

if [[ "${1:-}" == "--prefix" || -e "$root/complete" ]]; then
    echo "$prefix"
    exit 0
fi

mkdir -p "$root/logs" "$root/done"
printf '%s' "$versions_text" >"$root/versions"
# One build per key at a time; a second caller waits and then finds it done.
exec 9>"$root/lock"
flock 9

log() { echo "build-libs: $*" >&2; }

# The unpacked tree of a source package: the one folder beside its .dsc.
source_tree() {
    find "$cache_root/sources/${1}_${version[$1]}" -mindepth 1 -maxdepth 1 -type d | head -n1
}

# build NAME FUNCTION: runs FUNCTION <source folder> once per key, logged.
build() {
    local name=$1 fn=$2 src
    [[ -e "$root/done/$name" ]] && return 0
    src=$(source_tree "$name")
    log "building $name ${version[$name]} (log: $root/logs/$name.log)"
    local start=$SECONDS
    rm -rf "$root/build/$name"
    mkdir -p "$root/build/$name"
    if ! (cd "$root/build/$name" && "$fn" "$src") >"$root/logs/$name.log" 2>&1; then
        log "$name failed; the end of its log:"
        tail -n 40 "$root/logs/$name.log" >&2
        exit 1
    fi
    rm -rf "$root/build/$name"
    touch "$root/done/$name"
    log "$name done in $((SECONDS - start)) s"
}

export PKG_CONFIG_LIBDIR=$prefix/lib/pkgconfig
export PKG_CONFIG_PATH=
cmake_common=(
    -G Ninja
    -DCMAKE_TOOLCHAIN_FILE="$toolchain"
    -DTRIMELON_WINDOWS_PREFIX="$prefix"
    -DCMAKE_BUILD_TYPE=Release
    -DCMAKE_INSTALL_PREFIX="$prefix"
    -DBUILD_SHARED_LIBS=OFF
    -DZLIB_USE_STATIC_LIBS=ON
)
cmake_build() { # <source folder> <cmake options...>: configure, build and install
    local src=$1
    shift
    cmake -S "$src" -B . "${cmake_common[@]}" "$@"
    nice -n 10 cmake --build . --parallel "$jobs"
    cmake --install .
}

build_qtbase() {
    "$1/configure" -prefix "$prefix" \
        -xplatform win32-g++ -device-option CROSS_COMPILE=$triplet- \
        -qt-host-path /usr -release -shared -no-opengl -no-dbus \
        -nomake examples -nomake tests \
        -qt-zlib -qt-libpng -qt-libjpeg -qt-pcre -qt-harfbuzz -qt-freetype -qt-doubleconversion \
        -no-feature-sql -no-feature-network -no-feature-printsupport -no-feature-concurrent \
        -no-feature-tabletevent \
        -- -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DTRIMELON_WINDOWS_PREFIX="$prefix" \
        -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake
    nice -n 10 cmake --build . --parallel "$jobs"
    cmake --install .
}

# Static, so the client carries no OpenSSL DLLs; libcrypto also gives SHA-256.
build_openssl() {
    "$1/Configure" mingw64 --cross-compile-prefix=$triplet- \
        --prefix="$prefix" --libdir=lib no-shared no-tests no-engine no-module no-dso
    nice -n 10 make -j"$jobs" build_libs
    make install_dev
}

# Static, HTTP and HTTPS only, OpenSSL for TLS (with the Windows certificate
# store when no CA file is given), zlib for compressed answers.
build_curl() {
    cmake_build "$1" -DBUILD_CURL_EXE=OFF -DBUILD_TESTING=OFF -DENABLE_MANUAL=OFF \
        -DHTTP_ONLY=ON -DCURL_USE_OPENSSL=ON -DCURL_ZLIB=ON -DCURL_USE_LIBSSH2=OFF \
        -DCURL_USE_LIBPSL=OFF -DUSE_NGHTTP2=OFF -DUSE_LIBIDN2=OFF -DCURL_BROTLI=OFF \
        -DCURL_ZSTD=OFF -DENABLE_UNIX_SOCKETS=OFF -DCURL_CA_BUNDLE=none -DCURL_CA_PATH=none \
        -DOPENSSL_ROOT_DIR="$prefix" -DOPENSSL_USE_STATIC_LIBS=ON
}

build_fmtlib() { cmake_build "$1" -DFMT_DOC=OFF -DFMT_TEST=OFF; }
build_pugixml() { cmake_build "$1" -DPUGIXML_BUILD_TESTS=OFF; }
build_simdjson() { cmake_build "$1" -DSIMDJSON_DEVELOPER_MODE=OFF; }
build_nlohmann-json3() { cmake_build "$1" -DJSON_BuildTests=OFF -DJSON_Install=ON; }
build_googletest() { cmake_build "$1" -DBUILD_GMOCK=ON -DINSTALL_GTEST=ON; }

# Qt first: the longest by far, and it needs none of the others.
build qt6-base build_qtbase
build openssl build_openssl
build curl build_curl
build fmtlib build_fmtlib
build pugixml build_pugixml
build simdjson build_simdjson
build nlohmann-json3 build_nlohmann-json3
build googletest build_googletest
rm -rf "$root/build"
touch "$root/complete"
echo "$prefix"
