#!/usr/bin/python3
# Writes the text-export fixtures of the import tests, once, with the spreadsheet programs
# themselves: the committed workbooks (make_workbooks.py) opened and saved as tab-separated text
# by Gnumeric (ssconvert) and by LibreOffice Calc (soffice --headless --convert-to), as a clerk
# saves a sheet "as text". The tests read only the files this leaves behind; they never need
# either program. Run from anywhere: python3 make_text_exports.py
#
# What the programs write (seen in Gnumeric 1.12.55 and LibreOffice 7.4):
#   Gnumeric, quoting-mode=auto: a field holding a blank, a comma or a quote in double quotes
#     (a doubled quote inside), so the amounts shown #,##0.00 (format=preserve) are "11,520.73";
#     asked for charset=UTF-16 it writes a byte-order mark before every block of some 1,600
#     bytes, so that a U+FEFF stands inside a number, a country, a name or before a quote; asked
#     for charset=UTF-16LE it writes no byte-order mark at all.
#   LibreOffice, "Text - txt - csv (StarCalc)" 9,34,<charset>,1: every text cell in double
#     quotes, numbers as shown ("11,520.73" without quotes, the separator being a tab); charset
#     65535 is UTF-16 with one byte-order mark, 76 UTF-8.
#
#   wage_month_gnumeric_utf16.txt     the 50-employee month (wage_month.xlsx), Gnumeric, UTF-16,
#                                     the amounts as shown: marks inside 2,054.51, before
#                                     "17,450.06" and inside two names
#   wage_month_libreoffice_utf16.txt  the same, LibreOffice, UTF-16, every text quoted
#   taxpayers_quoted.xlsx/.txt        six people whose names, addresses and telephone numbers
#                                     hold blanks, commas and quotes: the workbook (LibreOffice)
#                                     and its text twin (GBK, unquoted, written here)
#   taxpayers_quoted_gnumeric_utf16le.txt  that workbook, Gnumeric, UTF-16LE (no mark)
#   taxpayers_quoted_libreoffice.txt  that workbook, LibreOffice, UTF-8, every text quoted
#
# (make_writer_workbooks.py writes Gnumeric's UTF-8 and UTF-16 exports of the month's register.)
import os
import shutil
import subprocess
import sys
import tempfile

import make_workbooks as mw

HERE = mw.HERE
TAB = '"\t"'

QUOTED = [
    ["101", "John Smith", "外籍人编码", "US0001", "美国", "男", "1970-05-01", "+1 212 555 0100",
     "Beijing Chaoyang 1", "是", "否"],
    ["102", "Smith, Anna", "外籍人编码", "US0002", "美国", "女", "1975-08-12", "010 6500 1234",
     'Room "8A", Tower 2', "是", "否"],
    ["103", '"Bud" Miller', "外籍人编码", "GB0003", "英国", "男", "1968-11-30", "13800000003",
     "Jianguo Road 5, Chaoyang", "是", "否"],
    ["104", "王 小明", "身份证", "110101198001010010", "中国", "男", "1980-01-01", "010-6500 5678",
     "北京市 朝阳区 建国路1号", "是", "是"],
    ["105", "李四", "身份证", "110101198506150027", "中国", "女", "1985-06-15", "13900000005",
     "5\" pipe street, 2", "是", "是"],
    ["106", "Jean-Luc O'Neil", "外籍人编码", "FR0006", "法国", "男", "1972-02-29", "13800000006",
     "Sanlitun, \"Block\" 3", "否", "否"],
]


def gnumeric(src, out, options):
    subprocess.run(["ssconvert", "-O", options, src, out], check=True, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL)


def libreoffice(src, out, charset, work):
    target = "txt:Text - txt - csv (StarCalc):9,34,%d,1" % charset
    subprocess.run(["soffice", "--headless", "--convert-to", target, "--outdir", work, src], check=True,
                   stdout=subprocess.DEVNULL)
    shutil.copy(os.path.join(work, os.path.splitext(os.path.basename(src))[0] + ".txt"), out)


def main():
    for tool in ("ssconvert", "soffice"):
        if not shutil.which(tool):
            sys.exit("%s not found (apt-get install gnumeric libreoffice-calc-nogui)" % tool)
    work = tempfile.mkdtemp(prefix="wexo-text-")
    here = lambda name: os.path.join(HERE, name)
    # the amounts as the sheet shows them (#,##0.00)
    auto = "separator=%s quoting-mode=auto" % TAB
    gnumeric(here("wage_month.xlsx"), here("wage_month_gnumeric_utf16.txt"), auto + " format=preserve charset=UTF-16")
    libreoffice(here("wage_month.xlsx"), here("wage_month_libreoffice_utf16.txt"), 65535, work)

    # the quoted register: written as a flat sheet, saved by LibreOffice as .xlsx, exported
    rows = [[mw.text(h) for h in mw.TAXPAYER_HEAD]] + [[mw.text(v, "text") for v in r] for r in QUOTED]
    src = os.path.join(work, "taxpayers_quoted.fods")
    mw.write_fods(src, "纳税人", rows)
    subprocess.run(["soffice", "--headless", "--convert-to", "xlsx:Calc MS Excel 2007 XML", "--outdir", work, src],
                   check=True, stdout=subprocess.DEVNULL)
    shutil.copy(os.path.join(work, "taxpayers_quoted.xlsx"), here("taxpayers_quoted.xlsx"))
    mw.write_text("taxpayers_quoted.txt", [mw.TAXPAYER_HEAD] + QUOTED)
    gnumeric(here("taxpayers_quoted.xlsx"), here("taxpayers_quoted_gnumeric_utf16le.txt"), auto + " charset=UTF-16LE")
    libreoffice(here("taxpayers_quoted.xlsx"), here("taxpayers_quoted_libreoffice.txt"), 76, work)
    shutil.rmtree(work)


if __name__ == "__main__":
    main()
