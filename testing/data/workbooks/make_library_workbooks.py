#!/usr/bin/python3
# Writes workbooks of the 50-employee month and its register as payroll and HR systems write
# them with libraries (Debian's python3-xlsxwriter, python3-xlwt, python3-openpyxl), once, from
# the text twins beside them (wage_month.txt, taxpayers.txt). The tests read only the files this
# leaves behind. Run from anywhere: /usr/bin/python3 make_library_workbooks.py
#
#   wage_uncalculated.xlsx       the month with 住房公积金 =MIN(amount,99999) and 基本工资 =E-L,
#                                written by xlsxwriter without results (it stores 0 for each and
#                                asks for the workbook to be calculated on opening)
#   wage_uncalculated.xls        the same written by xlwt (every formula's result "empty text")
#   wage_results.xlsx            the month by xlsxwriter with the formulas' results given, and a
#                                column 备注 whose look-up gives #N/A
#   wage_numeric_ids.xlsx        the month by openpyxl with the ID numbers of digits held as
#                                numbers formatted 0 (one ending in X stays a text)
#   taxpayers_numeric_ids.xlsx   the register by xlsxwriter, ID numbers of digits as numbers
#                                formatted 0, a column 备注 of #N/A
#   taxpayers_short_ids.xlsx     two people with 15-digit resident ID numbers held as numbers, one
#                                in the General form and one formatted 0.00, and 备注 of #N/A
#   nonwage_library.xlsx         two non-wage rows by xlsxwriter: 减免税额 by a formula without its
#                                result, 备注 of #N/A, the second ID number (15 digits) a number
#                                formatted 0.00
#   selfexam_library.xlsx        a self-examination taxpayer line by xlsxwriter: its ID number (15
#                                digits) a number formatted 0.00, 工号 a look-up giving #N/A
import os
from decimal import Decimal

import openpyxl
import xlsxwriter
import xlwt

HERE = os.path.dirname(os.path.abspath(__file__))


def twin(name):
    with open(os.path.join(HERE, name), "rb") as f:
        return [line.split("\t") for line in f.read().decode("gbk").split("\r\n") if line]


def path(name):
    return os.path.join(HERE, name)


AMOUNTS = range(4, 12)   # 应发工资 ... 津贴补贴, columns E to L
HOUSING, BASE, ALLOWANCE = 8, 10, 11


def cell(r, c):
    return "%s%d" % (chr(ord("A") + c), r + 1)


def number(text):
    return float(Decimal(text))


wage = twin("wage_month.txt")
register = twin("taxpayers.txt")


def wage_xlsx(name, results, remarks):
    book = xlsxwriter.Workbook(path(name))
    sheet = book.add_worksheet("工资")
    amount = book.add_format({"num_format": "#,##0.00"})
    head = wage[0] + (["备注"] if remarks else [])
    sheet.write_row(0, 0, head)
    for r, row in enumerate(wage[1:], start=1):
        for c, v in enumerate(row):
            if c not in AMOUNTS:
                sheet.write_string(r, c, v)
            elif c == HOUSING:
                sheet.write_formula(r, c, "=MIN(%s,99999)" % v, amount, number(v) if results else 0)
            elif c == BASE and not results:
                sheet.write_formula(r, c, "=%s-%s" % (cell(r, 4), cell(r, ALLOWANCE)), amount)
            else:
                sheet.write_number(r, c, number(v), amount)
        if remarks:
            sheet.write_formula(r, len(row), "=VLOOKUP(A%d,$O$1:$O$2,1,FALSE)" % (r + 1), None, "#N/A")
    book.close()


wage_xlsx("wage_uncalculated.xlsx", results=False, remarks=False)
wage_xlsx("wage_results.xlsx", results=True, remarks=True)

book = xlwt.Workbook(encoding="utf-8")
sheet = book.add_sheet("工资")
amount = xlwt.easyxf(num_format_str="#,##0.00")
for c, v in enumerate(wage[0]):
    sheet.write(0, c, v)
for r, row in enumerate(wage[1:], start=1):
    for c, v in enumerate(row):
        if c not in AMOUNTS:
            sheet.write(r, c, v)
        elif c == HOUSING:
            sheet.write(r, c, xlwt.Formula("MIN(%s,99999)" % v), amount)
        elif c == BASE:
            sheet.write(r, c, xlwt.Formula("%s-%s" % (cell(r, 4), cell(r, ALLOWANCE))), amount)
        else:
            sheet.write(r, c, number(v), amount)
book.save(path("wage_uncalculated.xls"))

book = openpyxl.Workbook()
sheet = book.active
sheet.title = "工资"
sheet.append(wage[0])
for row in wage[1:]:
    values = [number(v) if c in AMOUNTS else v for c, v in enumerate(row)]
    digits = row[3].isdigit()   # an ID number ending in X stays a text
    if digits:
        values[3] = int(row[3])
    sheet.append(values)
    if digits:
        sheet.cell(sheet.max_row, 4).number_format = "0"
book.save(path("wage_numeric_ids.xlsx"))


def register_xlsx(name, rows):
    book = xlsxwriter.Workbook(path(name))
    sheet = book.add_worksheet("纳税人")
    formats = {"0": book.add_format({"num_format": "0"}), "0.00": book.add_format({"num_format": "0.00"}),
               "General": None}
    sheet.write_row(0, 0, register[0] + ["备注"])
    for r, (row, shown) in enumerate(rows, start=1):
        for c, v in enumerate(row):
            if c == 3 and shown:
                sheet.write_number(r, c, int(v), formats[shown])
            else:
                sheet.write_string(r, c, v)
        sheet.write_formula(r, len(row), "=VLOOKUP(A%d,$O$1:$O$2,1,FALSE)" % (r + 1), None, "#N/A")
    book.close()


register_xlsx("taxpayers_numeric_ids.xlsx", [(row, "0" if row[3].isdigit() else None) for row in register[1:]])
short = [["901", "钱一", "身份证", "110101800101001", "中国", "男", "1980-01-01", "", "", "是", "是"],
         ["902", "孙二", "身份证", "110101850615002", "中国", "女", "1985-06-15", "", "", "是", "是"]]
register_xlsx("taxpayers_short_ids.xlsx", [(short[0], "General"), (short[1], "0.00")])

book = xlsxwriter.Workbook(path("nonwage_library.xlsx"))
sheet = book.add_worksheet()
hundredths = book.add_format({"num_format": "0.00"})
sheet.write_row(0, 0, ["证照类型", "证照号码", "所得项目", "起", "止", "收入额", "税费", "捐赠", "减免", "备注"])
for r, (zzhm, income) in enumerate([("110101198001010011", 2000), (110101800101001, 1000)], start=1):
    sheet.write_string(r, 0, "身份证")
    if isinstance(zzhm, int):
        sheet.write_number(r, 1, zzhm, hundredths)
    else:
        sheet.write_string(r, 1, zzhm)
    sheet.write_row(r, 2, ["其他所得", "20111201", "20111231"])
    sheet.write_row(r, 5, [income, 0, 0])
    sheet.write_formula(r, 8, "=F%d*0" % (r + 1))
    sheet.write_formula(r, 9, "=VLOOKUP(A%d,$O$1:$O$2,1,FALSE)" % (r + 1), None, "#N/A")
book.close()

book = xlsxwriter.Workbook(path("selfexam_library.xlsx"))
sheet = book.add_worksheet()
sheet.write_row(0, 0, ["工号", "姓名", "证照类型", "证照号码", "国家或地区", "是否股东", "是否雇员", "是否有住所",
                       "通信地址", "邮政编码", "户籍所在地", "性别", "出生年月"])
sheet.write_formula(1, 0, '=VLOOKUP("钱一",$O$1:$O$2,1,FALSE)', None, "#N/A")
sheet.write_row(1, 1, ["钱一", "身份证"])
sheet.write_number(1, 3, 110101800101001, book.add_format({"num_format": "0.00"}))
sheet.write_row(1, 4, ["中国", "否", "是", "是", "北京市", "100000", "北京", "男", "1980-01-01"])
book.close()
