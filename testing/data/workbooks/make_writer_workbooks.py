#!/usr/bin/python3
# Writes the month of wage_month.txt, the register of taxpayers.txt and the annuity of annuity.txt
# again, once, with the writers payroll and HR systems and other spreadsheet programs use, so that
# the import tests read what those writers leave behind. The tests read only the files this leaves
# here; they never need the writers. Needs, besides the twins beside it:
#   /usr/bin/python3 with openpyxl, xlsxwriter and xlwt (python3-openpyxl, python3-xlsxwriter,
#   python3-xlwt); Gnumeric's ssconvert (gnumeric); libxlsxwriter and gcc (libxlsxwriter-dev);
#   node with npm's xlsx in SHEETJS_MODULES (default /tmp/sheetjs/node_modules:
#   mkdir /tmp/sheetjs && cd /tmp/sheetjs && npm init -y && npm install xlsx).
# Run from anywhere: /usr/bin/python3 make_writer_workbooks.py
#
# Gnumeric (ssconvert, from a book of typed cells and formulas it computes on loading):
#   gnumeric_wage_month.xls/.xlsx       the month, amounts by =ROUND(...) with their results,
#                                       shown #,##0.00
#   gnumeric_taxpayers.xls/.xlsx        the register, birth dates shown four ways
#   gnumeric_wage_month_export.txt      the month as its tab-separated text (UTF-8): the grouped
#                                       amounts "11,520.73" in double quotes
#   gnumeric_taxpayers_export.txt       the register of taxpayers_spaced.txt (addresses with a
#                                       blank, some with a comma) as its text: those in quotes
#   gnumeric_taxpayers_utf16.txt        the register as UTF-16 text, a U+FEFF at every chunk the
#                                       program writes
#   gnumeric_taxpayers_utf16le.txt      the register as UTF-16LE text without a byte-order mark
#   gnumeric_wage_lookup_na.xls/.xlsx   the month, plain, and a remarks column (M) of look-ups,
#                                       most of them #N/A, with their results stored
# SheetJS (npm xlsx, make_sheetjs.js):
#   sheetjs_wage_month.xls/.xlsx        the month as BIFF8 and as .xlsx
#   sheetjs_wage_three.xls              the first three employees (wage_three.txt): a BIFF8 file
#                                       small enough to lie in the compound file's mini stream
#   sheetjs_annuity.xlsx                the annuity, period dates as date cells (t="d")
#   sheetjs_taxpayers.xlsx              the register, birth dates as date cells (t="d")
# openpyxl:
#   openpyxl_wage_month.xlsx            the month, plain
#   openpyxl_taxpayers_idnum.xlsx       the register, the ID numbers that are all digits stored as
#                                       numbers formatted 0 (18 digits: more than a double keeps)
#   openpyxl_wage_idnum.xlsx            the month, its ID numbers likewise
#   openpyxl_taxpayers_id15.xlsx        the register of taxpayers_id15.txt (15-digit resident IDs)
#                                       with those IDs stored as numbers formatted 0
# xlsxwriter (formulas written without results: a stored 0 and fullCalcOnLoad):
#   xlsxwriter_wage_housing_formula.xlsx  住房公积金 =MIN(x,99999)
#   xlsxwriter_wage_formulas.xlsx         that, and 应发工资 =ROUND(K+L,2)
#   xlsxwriter_wage_remarks.xlsx          every imported column plain, a remarks column (M) of
#                                         formulas, one of them =NA()
#   libxlsxwriter_wage_housing_formula.xlsx  the first of these by the C library
#                                         (make_libxlsxwriter.c)
# xlwt (every formula with an empty-text placeholder for its result):
#   xlwt_wage_housing_formula.xls       住房公积金 =MIN(x,99999)
#   xlwt_wage_remarks.xls               every imported column plain, a remarks column of formulas
# Written by hand (zipfile): the month with the housing fund in a number format beyond any
# reasonable count of places:
#   crafted_format_200_zeros.xlsx       200 "0"s
#   crafted_format_60_decimals.xlsx     0. and 60 "0"s
import datetime
import io
import json
import os
import shutil
import subprocess
import sys
import tempfile
import zipfile
from xml.sax.saxutils import escape

import openpyxl
import xlsxwriter
import xlwt

HERE = os.path.dirname(os.path.abspath(__file__))
SHEETJS = os.environ.get("SHEETJS_MODULES", "/tmp/sheetjs/node_modules")


def read_twin(name):
    with open(os.path.join(HERE, name), "rb") as f:
        return [line.split("\t") for line in f.read().decode("gbk").split("\r\n") if line]


def write_twin(name, rows):
    with open(os.path.join(HERE, name), "wb") as f:
        f.write("".join("\t".join(r) + "\r\n" for r in rows).encode("gbk"))


WAGE = read_twin("wage_month.txt")
TAXPAYERS = read_twin("taxpayers.txt")
ANNUITY = read_twin("annuity.txt")
WAGE_TEXT_COLUMNS = 4          # 工号 姓名 证照类型 证照号码; the amounts after them
HOUSING, WAGE_COL, BASE, ALLOWANCE = 8, 4, 10, 11
BIRTH, ADDRESS = 6, 8
PERIOD = (3, 4)


def wage_value(c, v):
    return v if c < WAGE_TEXT_COLUMNS else float(v)


def iso(v):
    return datetime.date.fromisoformat(v)


def col(c):
    return chr(ord("A") + c)


def digits_only(v):
    return v.isdigit()


def id15(v):
    # the resident ID of before 1999: no century in the birth date, no check character
    return v[:6] + v[8:17] if len(v) == 18 else v


def spaced(rows):
    # the register with addresses as a clerk types them: a blank after the district, some with a
    # comma before the unit
    out = [rows[0]]
    for i, r in enumerate(rows[1:]):
        r = list(r)
        r[ADDRESS] = r[ADDRESS].replace("东城区", "东城区 ") + (", 2单元" if i % 7 == 3 else "")
        out.append(r)
    return out


TAXPAYERS_SPACED = spaced(TAXPAYERS)
TAXPAYERS_ID15 = [TAXPAYERS[0]] + [[id15(v) if c == 3 else v for c, v in enumerate(r)] for r in TAXPAYERS[1:]]
WAGE_THREE = WAGE[:4]
REMARKS = "备注"

# ----------------------------------------------------------------------------- openpyxl

AMOUNT = "#,##0.00"
DATE_FORMATS = ['yyyy"年"m"月"d"日"', "mm/dd/yyyy", "yyyy/m/d", "yyyy-mm-dd"]


def openpyxl_wage(path, id_as_number=False, formulas=False, remarks=None, lookup=False):
    wb = openpyxl.Workbook()
    ws = wb.active
    ws.title = "工资"
    ws.append(WAGE[0] + ([REMARKS] if remarks or lookup else []))
    for n, r in enumerate(WAGE[1:], start=2):
        for c, v in enumerate(r):
            cell = ws.cell(row=n, column=c + 1, value=wage_value(c, v))
            if c >= WAGE_TEXT_COLUMNS:
                cell.number_format = AMOUNT
            elif c == 3 and id_as_number and digits_only(v):
                cell.value = int(v)
                cell.number_format = "0"
            elif c in (0, 3):
                cell.number_format = "@"
        if formulas:
            ws.cell(row=n, column=WAGE_COL + 1).value = "=ROUND(K%d+L%d,2)" % (n, n)
            for c, rate in ((5, "0.08"), (6, "0.02"), (7, "0.005"), (8, "0.12")):
                ws.cell(row=n, column=c + 1).value = "=ROUND(E%d*%s,2)" % (n, rate)
        if lookup:
            ws.cell(row=n, column=13).value = "=VLOOKUP(A%d,代码!$A$1:$B$3,2,FALSE)" % n
    if lookup:
        codes = wb.create_sheet("代码")
        for r in (("001", "总经理"), ("005", "出纳"), ("009", "司机")):
            codes.append(r)
    wb.save(path)


def openpyxl_taxpayers(path, rows, id_as_number=False, date_formats=DATE_FORMATS):
    wb = openpyxl.Workbook()
    ws = wb.active
    ws.title = "纳税人"
    ws.append(rows[0])
    for n, r in enumerate(rows[1:], start=2):
        for c, v in enumerate(r):
            cell = ws.cell(row=n, column=c + 1, value=v)
            if c == BIRTH:
                cell.value = iso(v)
                cell.number_format = date_formats[n % len(date_formats)]
            elif c == 3 and id_as_number and digits_only(v):
                cell.value = int(v)
                cell.number_format = "0"
            elif c in (0, 3, 7):
                cell.number_format = "@"
    wb.save(path)

# ----------------------------------------------------------------------------- xlsxwriter


def xlsxwriter_wage(path, housing_formula=False, wage_formula=False, remarks=False):
    wb = xlsxwriter.Workbook(path)
    ws = wb.add_worksheet("工资")
    amount = wb.add_format({"num_format": AMOUNT})
    head = WAGE[0] + ([REMARKS] if remarks else [])
    for c, v in enumerate(head):
        ws.write_string(0, c, v)
    for n, r in enumerate(WAGE[1:], start=1):
        for c, v in enumerate(r):
            if c < WAGE_TEXT_COLUMNS:
                ws.write_string(n, c, v)
            elif c == HOUSING and housing_formula:
                ws.write_formula(n, c, "=MIN(%s,99999)" % v, amount)
            elif c == WAGE_COL and wage_formula:
                ws.write_formula(n, c, "=ROUND(K%d+L%d,2)" % (n + 1, n + 1), amount)
            else:
                ws.write_number(n, c, float(v), amount)
        if remarks:
            ws.write_formula(n, 12, "=NA()" if n == 1 else '=B%d&"（"&A%d&"）"' % (n + 1, n + 1))
    wb.close()

# ----------------------------------------------------------------------------- xlwt


def xlwt_wage(path, housing_formula=False, remarks=False):
    wb = xlwt.Workbook(encoding="utf-8")
    ws = wb.add_sheet("工资")
    amount = xlwt.easyxf(num_format_str=AMOUNT)
    head = WAGE[0] + ([REMARKS] if remarks else [])
    for c, v in enumerate(head):
        ws.write(0, c, v)
    for n, r in enumerate(WAGE[1:], start=1):
        for c, v in enumerate(r):
            if c < WAGE_TEXT_COLUMNS:
                ws.write(n, c, v)
            elif c == HOUSING and housing_formula:
                ws.write(n, c, xlwt.Formula("MIN(%s,99999)" % v), amount)
            else:
                ws.write(n, c, float(v), amount)
        if remarks:
            ws.write(n, 12, xlwt.Formula('B%d&"-"&A%d' % (n + 1, n + 1)))
    wb.save(path)

# ----------------------------------------------------------------------------- by hand


def crafted_wage(path, code):
    strings = []

    def sst(v):
        if v not in strings:
            strings.append(v)
        return strings.index(v)

    rows = []
    for n, r in enumerate(WAGE, start=1):
        cells = []
        for c, v in enumerate(r):
            ref = "%s%d" % (col(c), n)
            if n == 1 or c < WAGE_TEXT_COLUMNS:
                cells.append('<c r="%s" t="s"><v>%d</v></c>' % (ref, sst(v)))
            else:
                cells.append('<c r="%s"%s><v>%s</v></c>' % (ref, ' s="1"' if c == HOUSING else "", v))
        rows.append('<row r="%d">%s</row>' % (n, "".join(cells)))
    ns = 'xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"'
    rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"
    files = {
        "[Content_Types].xml": '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
        '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
        '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
        '<Default Extension="xml" ContentType="application/xml"/>'
        '<Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/>'
        '<Override PartName="/xl/worksheets/sheet1.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/>'
        '<Override PartName="/xl/styles.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml"/>'
        '<Override PartName="/xl/sharedStrings.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml"/>'
        "</Types>",
        "_rels/.rels": '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
        '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
        '<Relationship Id="rId1" Type="%s/officeDocument" Target="xl/workbook.xml"/></Relationships>' % rel,
        "xl/workbook.xml": '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
        '<workbook %s xmlns:r="%s"><sheets><sheet name="工资" sheetId="1" r:id="rId1"/></sheets></workbook>' % (ns, rel),
        "xl/_rels/workbook.xml.rels": '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
        '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
        '<Relationship Id="rId1" Type="%s/worksheet" Target="worksheets/sheet1.xml"/>'
        '<Relationship Id="rId2" Type="%s/styles" Target="styles.xml"/>'
        '<Relationship Id="rId3" Type="%s/sharedStrings" Target="sharedStrings.xml"/></Relationships>' % (rel, rel, rel),
        "xl/styles.xml": '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
        '<styleSheet %s><numFmts count="1"><numFmt numFmtId="164" formatCode="%s"/></numFmts>'
        '<fonts count="1"><font><sz val="11"/><name val="Calibri"/></font></fonts>'
        '<fills count="1"><fill><patternFill patternType="none"/></fill></fills>'
        '<borders count="1"><border/></borders>'
        '<cellStyleXfs count="1"><xf numFmtId="0" fontId="0" fillId="0" borderId="0"/></cellStyleXfs>'
        '<cellXfs count="2"><xf numFmtId="0" fontId="0" fillId="0" borderId="0" xfId="0"/>'
        '<xf numFmtId="164" fontId="0" fillId="0" borderId="0" xfId="0" applyNumberFormat="1"/></cellXfs>'
        "</styleSheet>" % (ns, escape(code)),
        "xl/worksheets/sheet1.xml": '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
        "<worksheet %s><sheetData>%s</sheetData></worksheet>" % (ns, "".join(rows)),
    }
    files["xl/sharedStrings.xml"] = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
                                     '<sst %s count="%d" uniqueCount="%d">%s</sst>' %
                                     (ns, len(strings), len(strings),
                                      "".join("<si><t>%s</t></si>" % escape(s) for s in strings)))
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
        for name, data in files.items():
            z.writestr(name, data)

# ----------------------------------------------------------------------------- the others


def ssconvert(src, dst, *options):
    args = ["ssconvert"]
    for o in options:
        args += ["-O", o]
    subprocess.run(args + [src, dst], check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def gnumeric(work):
    src = os.path.join(work, "wage.xlsx")
    openpyxl_wage(src, formulas=True)
    ssconvert(src, os.path.join(HERE, "gnumeric_wage_month.xls"))
    ssconvert(src, os.path.join(HERE, "gnumeric_wage_month.xlsx"))
    text = "separator=\"\t\" format=preserve"
    ssconvert(src, os.path.join(HERE, "gnumeric_wage_month_export.txt"), text)

    src = os.path.join(work, "taxpayers.xlsx")
    openpyxl_taxpayers(src, TAXPAYERS)
    ssconvert(src, os.path.join(HERE, "gnumeric_taxpayers.xls"))
    ssconvert(src, os.path.join(HERE, "gnumeric_taxpayers.xlsx"))
    src = os.path.join(work, "taxpayers_iso.xlsx")
    openpyxl_taxpayers(src, TAXPAYERS, date_formats=["yyyy-mm-dd"])
    ssconvert(src, os.path.join(HERE, "gnumeric_taxpayers_utf16.txt"), text + " charset=UTF-16")
    ssconvert(src, os.path.join(HERE, "gnumeric_taxpayers_utf16le.txt"), text + " charset=UTF-16LE")
    src = os.path.join(work, "taxpayers_spaced.xlsx")
    openpyxl_taxpayers(src, TAXPAYERS_SPACED, date_formats=["yyyy-mm-dd"])
    ssconvert(src, os.path.join(HERE, "gnumeric_taxpayers_export.txt"), text)

    src = os.path.join(work, "lookup.xlsx")
    openpyxl_wage(src, lookup=True)
    ssconvert(src, os.path.join(HERE, "gnumeric_wage_lookup_na.xls"))
    ssconvert(src, os.path.join(HERE, "gnumeric_wage_lookup_na.xlsx"))


def sheetjs():
    books = {"wage": WAGE, "wage_three": WAGE_THREE, "annuity": ANNUITY, "taxpayers": TAXPAYERS}
    env = dict(os.environ, NODE_PATH=SHEETJS)
    subprocess.run(["node", os.path.join(HERE, "make_sheetjs.js"), HERE], input=json.dumps(books).encode(),
                   env=env, check=True)


def libxlsxwriter(work):
    exe = os.path.join(work, "make_libxlsxwriter")
    subprocess.run(["gcc", "-O1", "-o", exe, os.path.join(HERE, "make_libxlsxwriter.c"), "-lxlsxwriter"], check=True)
    month = "".join("\t".join(r) + "\n" for r in WAGE)
    subprocess.run([exe, os.path.join(HERE, "libxlsxwriter_wage_housing_formula.xlsx")], input=month.encode(),
                   check=True)


def main():
    for tool in ("ssconvert", "node", "gcc"):
        if not shutil.which(tool):
            sys.exit("%s not found" % tool)
    work = tempfile.mkdtemp(prefix="wexo-writers-")
    write_twin("wage_three.txt", WAGE_THREE)
    write_twin("taxpayers_spaced.txt", TAXPAYERS_SPACED)
    write_twin("taxpayers_id15.txt", TAXPAYERS_ID15)

    openpyxl_wage(os.path.join(HERE, "openpyxl_wage_month.xlsx"))
    openpyxl_wage(os.path.join(HERE, "openpyxl_wage_idnum.xlsx"), id_as_number=True)
    openpyxl_taxpayers(os.path.join(HERE, "openpyxl_taxpayers_idnum.xlsx"), TAXPAYERS, id_as_number=True)
    openpyxl_taxpayers(os.path.join(HERE, "openpyxl_taxpayers_id15.xlsx"), TAXPAYERS_ID15, id_as_number=True)

    xlsxwriter_wage(os.path.join(HERE, "xlsxwriter_wage_housing_formula.xlsx"), housing_formula=True)
    xlsxwriter_wage(os.path.join(HERE, "xlsxwriter_wage_formulas.xlsx"), housing_formula=True, wage_formula=True)
    xlsxwriter_wage(os.path.join(HERE, "xlsxwriter_wage_remarks.xlsx"), remarks=True)

    xlwt_wage(os.path.join(HERE, "xlwt_wage_housing_formula.xls"), housing_formula=True)
    xlwt_wage(os.path.join(HERE, "xlwt_wage_remarks.xls"), remarks=True)

    crafted_wage(os.path.join(HERE, "crafted_format_200_zeros.xlsx"), "0" * 200)
    crafted_wage(os.path.join(HERE, "crafted_format_60_decimals.xlsx"), "0." + "0" * 60)

    gnumeric(work)
    sheetjs()
    libxlsxwriter(work)
    shutil.rmtree(work)


if __name__ == "__main__":
    main()
