#!/usr/bin/env bash
# Builds the workbook reader's fuzz target with clang (libFuzzer, AddressSanitizer,
# UBSan) and runs it for a bounded time, seeded with the report templates, the test
# workbooks and their bare workbook streams.
#
#   scripts/fuzz-xls.sh [SECONDS]     default 120 seconds
#
# Findings land in build-fuzz/findings/; the script exits non-zero when the fuzzer
# stopped on one.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
seconds="${1:-120}"
out="$root/build-fuzz"
mkdir -p "$out/corpus" "$out/findings"

clang++ -std=c++20 -O1 -g -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
    -I"$root" "$root"/xls/*.cpp "$root/records/ascii_text.cpp" "$root/fuzz/xls_reader_fuzz.cpp" \
    $(pkg-config --cflags --libs libgsf-1) -o "$out/xls_reader_fuzz"

# Seeds: whole files, and their workbook streams alone (they reach the record parser).
for f in "$root"/data/templates/*.xls "$root"/tests/xls/data/*.xls; do
    cp "$f" "$out/corpus/$(basename "$f" | md5sum | cut -c1-16).xls"
done
/usr/bin/python3 - "$out/corpus" "$root"/data/templates/*.xls "$root"/tests/xls/data/*.xls <<'PY'
import hashlib, os, sys
from xlrd import compdoc
target = sys.argv[1]
for path in sys.argv[2:]:
    data = open(path, "rb").read()
    stream = compdoc.CompDoc(data, logfile=open(os.devnull, "w")).get_named_stream("Workbook")
    name = hashlib.md5(stream).hexdigest()[:16] + ".biff"
    open(os.path.join(target, name), "wb").write(stream)
PY

# libgsf 1.14.50 leaks a few directory entries on some damaged compound documents;
# that leak is libgsf's own, not the layer's (the layer allocates nothing through GLib).
printf 'leak:libgsf-1.so\nleak:libglib-2.0.so\n' > "$out/lsan.supp"
export LSAN_OPTIONS="suppressions=$out/lsan.supp"

cd "$out/findings"
"$out/xls_reader_fuzz" "$out/corpus" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -malloc_limit_mb=1024 -max_len=262144 -print_final_stats=1
