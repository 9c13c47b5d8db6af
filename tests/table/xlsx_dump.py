"""Reads a workbook with openpyxl, a reader that is not our writer, and prints
what the tests check, one tab-separated record per line:

  sheet  <title>
  cell   <sheet> <coord> <kind n|s> <value> <font name> <font size> <bold 0|1>
         <fill pattern> <fill rgb> <border left,right,top,bottom> <h align> <v align>
  merge  <sheet> <range>
  width  <sheet> <column letter> <width>
  height <sheet> <row> <height>
  chart  <sheet> <anchor> <values> <y title> <x title> <legend 0|1>
         <smooth 0|1> <marker> <marker fill> <marker line> <line colour> <line width emu>
  chartstyle <chart part> <style>   (openpyxl drops the style, so it is read from the part)
  styled <sheet> <coord>            (a cell the file itself gives a style; openpyxl copies
                                     styles into the hidden cells of a merged range)
"""
import re
import sys
import zipfile

import openpyxl
from openpyxl.cell.cell import MergedCell
from openpyxl.utils import get_column_letter


def esc(v):
    s = "" if v is None else str(v)
    return s.replace("\\", "\\\\").replace("\t", "\\t").replace("\n", "\\n")


def title_text(title):
    if title is None or title.tx is None or title.tx.rich is None:
        return ""
    out = []
    for p in title.tx.rich.p:
        for r in p.r or []:
            out.append(r.t)
    return "".join(out)


def solid(sppr):
    try:
        return sppr.solidFill.srgbClr or ""
    except AttributeError:
        return ""


def main(path):
    wb = openpyxl.load_workbook(path)
    lines = []
    for ws in wb.worksheets:
        name = ws.title
        lines.append(["sheet", name])
        for (r, c), cell in sorted(ws._cells.items()):
            # The reader fills the hidden cells of a merged range itself.
            if isinstance(cell, MergedCell) or (cell.value is None and not cell.has_style):
                continue
            kind = "n" if isinstance(cell.value, (int, float)) else "s" if cell.value is not None else ""
            b = cell.border
            border = ",".join(str(x.style) if x is not None else "None" for x in (b.left, b.right, b.top, b.bottom))
            lines.append(["cell", name, cell.coordinate, kind, cell.value, cell.font.name, cell.font.sz,
                          int(bool(cell.font.b)), cell.fill.fill_type, cell.fill.fgColor.rgb, border,
                          cell.alignment.horizontal, cell.alignment.vertical])
        for rng in ws.merged_cells.ranges:
            lines.append(["merge", name, rng.coord])
        for letter, dim in sorted(ws.column_dimensions.items()):
            if dim.customWidth:
                first, last = dim.min or 0, dim.max or 0
                for c in range(first, last + 1):
                    lines.append(["width", name, get_column_letter(c), dim.width])
        for row, dim in sorted(ws.row_dimensions.items()):
            if dim.ht is not None:
                lines.append(["height", name, row, dim.ht])
        for ch in ws._charts:
            a = ch.anchor._from
            anchor = get_column_letter(a.col + 1) + str(a.row + 1)
            for s in ch.series:
                ln = s.spPr.ln if s.spPr is not None else None
                line_colour = solid(ln) if ln is not None else ""
                width = ln.w if ln is not None else ""
                marker = s.marker
                lines.append(["chart", name, anchor, s.val.numRef.f, title_text(ch.y_axis.title),
                              title_text(ch.x_axis.title), int(ch.legend is not None), int(bool(s.smooth)),
                              marker.symbol if marker else "", solid(marker.spPr) if marker else "",
                              solid(marker.spPr.ln) if marker and marker.spPr.ln is not None else "",
                              line_colour, width])
    with zipfile.ZipFile(path) as z:
        for part in sorted(n for n in z.namelist() if n.startswith("xl/charts/chart")):
            m = re.search(rb'<c:style val="(\d+)"/>', z.read(part))
            lines.append(["chartstyle", part, m.group(1).decode() if m else ""])
        for i, ws in enumerate(wb.worksheets):
            xml = z.read("xl/worksheets/sheet%d.xml" % (i + 1))
            for coord in re.findall(rb'<c r="([A-Z]+[0-9]+)" s="[0-9]+"', xml):
                lines.append(["styled", ws.title, coord.decode()])
    for fields in lines:
        print("\t".join(esc(f) for f in fields))


if __name__ == "__main__":
    main(sys.argv[1])
