#!/usr/bin/python3
# Writes the small workbooks of the reader tests as libraries write them (Debian's
# python3-xlsxwriter, python3-xlwt, python3-openpyxl), once; the tests read only the files this
# leaves behind. The SheetJS ones come from make_sheetjs_samples.js. Run from anywhere.
#
#   xlsxwriter_formulas.xlsx  formulas written without results (xlsxwriter stores 0 for each and
#                             asks for the workbook to be calculated when it is opened), one with
#                             its result given, one with the error result #N/A given
#   xlwt_formulas.xls         formulas as xlwt writes every one: the result "empty text", never
#                             calculated
#   openpyxl_numbers.xlsx     ID numbers held as numbers: 18 digits formatted 0, 15 digits in the
#                             General form and formatted 0.00; a formula without a result
#   formats_overflow.xlsx     a number formatted with 200 digit places, one with 60 decimals
import os

import openpyxl
import xlsxwriter
import xlwt

HERE = os.path.dirname(os.path.abspath(__file__))


def path(name):
    return os.path.join(HERE, name)


book = xlsxwriter.Workbook(path("xlsxwriter_formulas.xlsx"))
sheet = book.add_worksheet("工资")
sheet.write_row(0, 0, ["金额", "公式", "文本公式", "给定结果", "错误结果"])
sheet.write_number(1, 0, 1500.5)
sheet.write_formula(1, 1, "=MIN(A2,99999)")
sheet.write_formula(1, 2, '="x"&"y"')
sheet.write_formula(1, 3, "=A2*2", None, 3001)
sheet.write_formula(1, 4, "=NA()", None, "#N/A")
book.close()

book = xlwt.Workbook(encoding="utf-8")
sheet = book.add_sheet("工资")
for c, title in enumerate(["金额", "公式", "文本公式"]):
    sheet.write(0, c, title)
sheet.write(1, 0, 1500.5)
sheet.write(1, 1, xlwt.Formula("MIN(A2,99999)"))
sheet.write(1, 2, xlwt.Formula('"x"&"y"'))
book.save(path("xlwt_formulas.xls"))

book = openpyxl.Workbook()
sheet = book.active
sheet.title = "纳税人"
sheet.append(["十八位", "十五位", "十五位0.00", "公式"])
sheet.append([350203197812219393, 110101800101001, 110101800101001, "=A2"])
sheet["A2"].number_format = "0"
sheet["C2"].number_format = "0.00"
book.save(path("openpyxl_numbers.xlsx"))

book = xlsxwriter.Workbook(path("formats_overflow.xlsx"))
sheet = book.add_worksheet()
sheet.write_number(0, 0, 1234.5, book.add_format({"num_format": "0" * 200}))
sheet.write_number(0, 1, 0.5, book.add_format({"num_format": "0." + "0" * 60}))
book.close()
