#!/usr/bin/python3
"""Prints what xlrd reads from a workbook as one JSON document.

{"sheets": [{"name": ..., "rows": N, "cols": N,
             "cells": [{"r": 1, "c": 1, "t": "text"|"number"|"empty"|"bool"|"error",
                        "v": value, "bold": bool, "fill": [r, g, b] | null,
                        "wrap": bool, "hidden": bool,
                        "border": [left, right, top, bottom]}]}]}

Rows and columns are 1-based. Only cells that hold a value or carry a fill, a
border or bold type are listed.
"""
import json
import sys

import xlrd


def main(path):
    book = xlrd.open_workbook(path, formatting_info=True)
    out = {"sheets": []}
    for sheet in book.sheets():
        cells = []
        for r in range(sheet.nrows):
            for c in range(sheet.row_len(r)):
                cell = sheet.cell(r, c)
                xf = book.xf_list[cell.xf_index]
                font = book.font_list[xf.font_index]
                fill = None
                if xf.background.fill_pattern == 1:
                    rgb = book.colour_map.get(xf.background.pattern_colour_index)
                    if rgb is not None:
                        fill = list(rgb)
                b = xf.border
                border = [b.left_line_style, b.right_line_style, b.top_line_style,
                          b.bottom_line_style]
                kind = {xlrd.XL_CELL_EMPTY: "empty", xlrd.XL_CELL_BLANK: "empty",
                        xlrd.XL_CELL_TEXT: "text", xlrd.XL_CELL_NUMBER: "number",
                        xlrd.XL_CELL_DATE: "number", xlrd.XL_CELL_BOOLEAN: "bool",
                        xlrd.XL_CELL_ERROR: "error"}[cell.ctype]
                value = cell.value if kind != "empty" else None
                if kind == "empty" and fill is None and not font.bold and not any(border):
                    continue
                cells.append({"r": r + 1, "c": c + 1, "t": kind, "v": value,
                              "bold": bool(font.bold), "fill": fill,
                              "wrap": bool(xf.alignment.text_wrapped),
                              "hidden": bool(xf.protection.formula_hidden),
                              "border": border})
        out["sheets"].append({"name": sheet.name, "rows": sheet.nrows,
                              "cols": sheet.ncols, "cells": cells})
    json.dump(out, sys.stdout, ensure_ascii=False)


if __name__ == "__main__":
    main(sys.argv[1])
