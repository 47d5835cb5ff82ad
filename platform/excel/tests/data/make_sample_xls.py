#!/usr/bin/python3
# Writes sample.xls, the small .xls fixture of the workbook tests (needs python3-xlwt).
import datetime
import xlwt

book = xlwt.Workbook(encoding="utf-8")
sheet = book.add_sheet("工资表")
date_style = xlwt.easyxf(num_format_str="yyyy-mm-dd")
money_style = xlwt.easyxf(num_format_str="0.00")
# the used range starts at B2
sheet.write(1, 1, "工号")
sheet.write(1, 2, "姓名")
sheet.write(1, 3, "收入额")
sheet.write(1, 4, "日期")
sheet.write(2, 1, "001")
sheet.write(2, 2, "张三")
sheet.write(2, 3, 12345.5, money_style)
sheet.write(2, 4, datetime.date(2008, 1, 5), date_style)
sheet.write(4, 1, "002")
sheet.write(4, 2, "李四")
sheet.write(4, 3, 100)
sheet.write(4, 4, 0.25)
book.add_sheet("第二页").write(0, 0, "not read")
book.save("sample.xls")
