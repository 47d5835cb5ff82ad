#!/usr/bin/python3
# Writes import.xls, the .xls fixture of the import wizard tests (needs python3-xlwt).
import xlwt

book = xlwt.Workbook(encoding="utf-8")
sheet = book.add_sheet("工资")
money = xlwt.easyxf(num_format_str="0.00")
for col, text in enumerate(["证照类型", "证照号码", "姓名", "应发工资"]):
    sheet.write(0, col, text)
rows = [
    ("身份证", "110101199001011234", "张三", 5000.5),
    ("身份证", "110101199001015678", "李四", 1234.57),
    ("未知证件", "X1", "王五", 100),
]
for r, (t, n, name, wage) in enumerate(rows, start=1):
    sheet.write(r, 0, t)
    sheet.write(r, 1, n)
    sheet.write(r, 2, name)
    sheet.write(r, 3, wage, money)
book.save("import.xls")
