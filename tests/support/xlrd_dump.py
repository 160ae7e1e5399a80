"""Dumps an .xls workbook as JSON through xlrd, an independent reader, for the tests.

Usage: python3 xlrd_dump.py FILE. Prints {"sheets": [{"name", "nrows", "ncols",
"cells": {"ROW,COL": {...}}}]} with 1-based ROW and COL. Each cell: "t" (xlrd's ctype),
"v" (value), "bold", "fill" ("RRGGBB" or null), "borders" ([left, right, top, bottom]
line styles), "wrap", "hidden", "fmt" (number format text). Exit code 2 and the error
on stderr when xlrd cannot read the file.
"""
import json
import sys

import xlrd


def main():
    try:
        book = xlrd.open_workbook(sys.argv[1], formatting_info=True)
    except Exception as error:  # the test reports xlrd's complaint verbatim
        print(f"{type(error).__name__}: {error}", file=sys.stderr)
        sys.exit(2)
    sheets = []
    for sheet in book.sheets():
        cells = {}
        for r in range(sheet.nrows):
            for c in range(sheet.ncols):
                cell = sheet.cell(r, c)
                xf = book.xf_list[sheet.cell_xf_index(r, c)]
                font = book.font_list[xf.font_index]
                fill = None
                if xf.background.fill_pattern == 1:
                    rgb = book.colour_map.get(xf.background.pattern_colour_index)
                    if rgb:
                        fill = "%02X%02X%02X" % rgb
                b = xf.border
                fmt = book.format_map[xf.format_key].format_str if xf.format_key in book.format_map else ""
                value = cell.value
                cells[f"{r + 1},{c + 1}"] = {
                    "t": cell.ctype, "v": value, "bold": int(font.bold), "weight": font.weight,
                    "fill": fill,
                    "borders": [b.left_line_style, b.right_line_style, b.top_line_style, b.bottom_line_style],
                    "wrap": int(xf.alignment.text_wrapped), "hidden": int(xf.protection.formula_hidden),
                    "fmt": fmt,
                }
        sheets.append({"name": sheet.name, "nrows": sheet.nrows, "ncols": sheet.ncols,
                       "merged": [list(m) for m in sheet.merged_cells],
                       "colwidths": {str(k): v.width for k, v in sheet.colinfo_map.items() if k < 40},
                       "rowheights": {str(k + 1): v.height for k, v in sheet.rowinfo_map.items() if k < 200},
                       "notes": {f"{r + 1},{c + 1}": n.text for (r, c), n in sheet.cell_note_map.items()},
                       "cells": cells})
    json.dump({"sheets": sheets, "xf_count": len(book.xf_list), "font_count": len(book.font_list)},
              sys.stdout, ensure_ascii=False)


main()
