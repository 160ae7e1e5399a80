#!/usr/bin/env bash
# Regenerates the report templates data/templates/*.xls from their editable flat ODS
# sources (data/templates/*.fods) with LibreOffice headless. Needs LibreOffice Calc
# (scripts/install-deps.sh --office). The generated .xls files are committed, so the
# build never needs LibreOffice.
#
#   scripts/make-templates.sh            every template
#   scripts/make-templates.sh FILE.fods  only the named sources
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
dir="$root/data/templates"
soffice="$(command -v soffice || command -v libreoffice || true)"
if [[ -z "$soffice" ]]; then
    echo "make-templates: LibreOffice is missing; run scripts/install-deps.sh --office" >&2
    exit 1
fi

if (($# > 0)); then
    sources=("$@")
else
    sources=("$dir"/*.fods)
fi

# A private profile, so a running LibreOffice of the user does not take the job.
profile="$(mktemp -d)"
trap 'rm -rf "$profile"' EXIT

for src in "${sources[@]}"; do
    "$soffice" -env:UserInstallation="file://$profile" --headless --norestore \
        --convert-to 'xls:MS Excel 97' --outdir "$dir" "$src" >/dev/null 2>&1
    out="$dir/$(basename "${src%.fods}").xls"
    [[ -s "$out" ]] || { echo "make-templates: no output for $src" >&2; exit 1; }
    echo "$out"
done
