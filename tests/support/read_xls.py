#!/usr/bin/python3
"""Reads an Excel worksheet file with xlrd, independently of the program, and
prints its first sheet as JSON: the number of rows and columns and every cell
as [row, column, type, text, xf]. Numbers are written as Python writes them,
integers without a fraction."""
import codecs
import json
import sys

import xlrd


# The file's text is code page 936 as Windows has it: GBK, and 0x80 for "€",
# a byte that Python's gbk (and cp936) codec refuses. "cp936-euro" reads both.
def euro(error):
    if isinstance(error, UnicodeDecodeError) and error.object[error.start] == 0x80:
        return "\u20ac", error.start + 1
    raise error


codecs.register_error("euro", euro)
GBK = codecs.lookup("gbk")
codecs.register(lambda name: codecs.CodecInfo(
    GBK.encode, lambda data, errors="strict": GBK.decode(data, "euro"), name="cp936-euro")
    if name == "cp936_euro" else None)

KINDS = {
    xlrd.XL_CELL_EMPTY: "empty",
    xlrd.XL_CELL_TEXT: "text",
    xlrd.XL_CELL_NUMBER: "number",
    xlrd.XL_CELL_BLANK: "blank",
}


def text_of(cell):
    if cell.ctype == xlrd.XL_CELL_NUMBER:
        value = cell.value
        return str(int(value)) if value.is_integer() else repr(value)
    return str(cell.value)


def main(path):
    book = xlrd.open_workbook(path, encoding_override="cp936-euro", formatting_info=True)
    sheet = book.sheet_by_index(0)
    cells = []
    for row in range(sheet.nrows):
        for column in range(sheet.ncols):
            cell = sheet.cell(row, column)
            cells.append([row, column, KINDS.get(cell.ctype, str(cell.ctype)), text_of(cell),
                          cell.xf_index])
    json.dump({"rows": sheet.nrows, "columns": sheet.ncols, "cells": cells}, sys.stdout,
              ensure_ascii=False)


if __name__ == "__main__":
    main(sys.argv[1])
