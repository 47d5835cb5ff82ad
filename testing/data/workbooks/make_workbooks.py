#!/usr/bin/python3
# Writes the workbook fixtures of the import tests and their text twins, once, with LibreOffice
# Calc: each workbook is written here as a flat OpenDocument sheet (.fods) with its formulas,
# number formats and dates, and saved by LibreOffice as .xls and .xlsx
# (soffice --headless --convert-to). The tests read only the files this leaves behind; they
# never need LibreOffice. Run from anywhere: python3 make_workbooks.py
#
#   wage_month.txt/.xls/.xlsx   50 employees' regular wages of 2011-12: amounts by formula
#                               (=ROUND(...)), shown #,##0.00, the ID type by a text formula,
#                               numbers stored as text
#   taxpayers.txt/.xls/.xlsx    the same 50 people's register: birth dates shown yyyy年m月d日,
#                               MM/DD/YY, YYYY/M/D and YYYY-MM-DD, numbers stored as text
#   annuity.txt/.xls/.xlsx      their enterprise annuity of 2011-12: the period dates in the four
#                               forms, the contribution by formula
#   wage_error.xls/.xlsx        three wage rows, one housing fund =1/0 (#DIV/0!)
#   formula_kinds.xls/.xlsx     one row of formula results of every kind (number, amount, text,
#                               logical, empty text, date, date and time, time, a long text),
#                               then a typed date, a number stored as text and a typed logical
import datetime
import os
import random
import shutil
import subprocess
import sys
import tempfile
from decimal import ROUND_HALF_UP, Decimal
from xml.sax.saxutils import escape, quoteattr

HERE = os.path.dirname(os.path.abspath(__file__))
rng = random.Random(201112)

# ----------------------------------------------------------------------------- the people

SURNAMES = "王李张刘陈杨黄赵吴周徐孙马朱胡郭何高林罗郑梁谢宋唐许韩冯邓曹彭曾肖田董袁潘于蒋蔡余杜叶程苏魏吕丁任沈"
GIVEN = "伟芳娜敏静丽强磊军洋勇艳杰娟涛明超秀霞平刚桂英华玉兰萍红鹏飞建国志文斌宇浩凯健俊"


def resident_id(region, birth, seq, male):
    body = "%s%s%02d%d" % (region, birth.strftime("%Y%m%d"), seq % 100, (seq % 5) * 2 + (1 if male else 0))
    weights = [7, 9, 10, 5, 8, 4, 2, 1, 6, 3, 7, 9, 10, 5, 8, 4, 2]
    total = sum(int(c) * w for c, w in zip(body, weights))
    return body + "10X98765432"[total % 11]


def cents(v):
    return Decimal(v).quantize(Decimal("0.01"), rounding=ROUND_HALF_UP)


people = []
for i in range(1, 51):
    birth = datetime.date(1960, 1, 1) + datetime.timedelta(days=rng.randrange(0, 13000))
    male = rng.random() < 0.55
    name = SURNAMES[(i * 7) % len(SURNAMES)] + GIVEN[(i * 11) % len(GIVEN)] + ("" if i % 3 else GIVEN[(i * 5) % len(GIVEN)])
    if i in (7, 19, 33):
        kind, number = "军官证", "J%07d" % (2011000 + i)
    elif i in (12, 41):
        kind, number = "士兵证", "S%07d" % (3011000 + i)
    else:
        kind, number = "身份证", resident_id("1101%02d" % (i % 8 + 1), birth, i, male)
    base = cents(Decimal(rng.randrange(3000, 25000, 50)) + Decimal(rng.randrange(0, 100)) / 100)
    allowance = cents(Decimal(rng.randrange(0, 3000, 10)))
    wage = base + allowance
    people.append({
        "gh": "%03d" % i, "name": name, "kind": kind, "number": number, "birth": birth,
        "sex": "男" if male else "女", "phone": ("0106%07d" % (2000000 + i * 137)) if i % 2 else ("138%08d" % (10000000 + i * 7919)),
        "address": "北京市东城区安定门外大街%d号" % (i * 3),
        "base": base, "allowance": allowance, "wage": wage,
        "pension": cents(wage * Decimal("0.08")), "medical": cents(wage * Decimal("0.02")),
        "unemployment": cents(wage * Decimal("0.005")), "housing": cents(wage * Decimal("0.12")),
        "exempt": Decimal(100 * (i % 3)) if i % 4 == 0 else Decimal(0),
        "annuity_base": cents(wage), "annuity": cents(wage * Decimal("0.04")),
    })

# ----------------------------------------------------------------------------- flat sheets

STYLES = """
  <number:number-style style:name="N_amount"><number:number number:decimal-places="2" number:min-decimal-places="2" number:min-integer-digits="1" number:grouping="true"/></number:number-style>
  <number:text-style style:name="N_text"><number:text-content/></number:text-style>
  <number:date-style style:name="N_cn"><number:year number:style="long"/><number:text>年</number:text><number:month/><number:text>月</number:text><number:day/><number:text>日</number:text></number:date-style>
  <number:date-style style:name="N_mdy"><number:month number:style="long"/><number:text>/</number:text><number:day number:style="long"/><number:text>/</number:text><number:year/></number:date-style>
  <number:date-style style:name="N_ymd"><number:year number:style="long"/><number:text>/</number:text><number:month/><number:text>/</number:text><number:day/></number:date-style>
  <number:date-style style:name="N_iso"><number:year number:style="long"/><number:text>-</number:text><number:month number:style="long"/><number:text>-</number:text><number:day number:style="long"/></number:date-style>
  <number:date-style style:name="N_stamp"><number:year number:style="long"/><number:text>-</number:text><number:month number:style="long"/><number:text>-</number:text><number:day number:style="long"/><number:text> </number:text><number:hours number:style="long"/><number:text>:</number:text><number:minutes number:style="long"/><number:text>:</number:text><number:seconds number:style="long"/></number:date-style>
  <number:time-style style:name="N_time"><number:hours number:style="long"/><number:text>:</number:text><number:minutes number:style="long"/></number:time-style>
  <number:boolean-style style:name="N_bool"><number:boolean/></number:boolean-style>
  <style:style style:name="bool" style:family="table-cell" style:parent-style-name="Default" style:data-style-name="N_bool"/>
  <style:style style:name="amount" style:family="table-cell" style:parent-style-name="Default" style:data-style-name="N_amount"/>
  <style:style style:name="text" style:family="table-cell" style:parent-style-name="Default" style:data-style-name="N_text"/>
  <style:style style:name="cn" style:family="table-cell" style:parent-style-name="Default" style:data-style-name="N_cn"/>
  <style:style style:name="mdy" style:family="table-cell" style:parent-style-name="Default" style:data-style-name="N_mdy"/>
  <style:style style:name="ymd" style:family="table-cell" style:parent-style-name="Default" style:data-style-name="N_ymd"/>
  <style:style style:name="iso" style:family="table-cell" style:parent-style-name="Default" style:data-style-name="N_iso"/>
  <style:style style:name="stamp" style:family="table-cell" style:parent-style-name="Default" style:data-style-name="N_stamp"/>
  <style:style style:name="time" style:family="table-cell" style:parent-style-name="Default" style:data-style-name="N_time"/>
"""

DATE_STYLES = ["cn", "mdy", "ymd", "iso"]


def text(v, style=None):
    s = ' table:style-name="%s"' % style if style else ""
    return '<table:table-cell office:value-type="string"%s><text:p>%s</text:p></table:table-cell>' % (s, escape(v))


def number(v, style=None):
    s = ' table:style-name="%s"' % style if style else ""
    return '<table:table-cell office:value-type="float" office:value="%s"%s/>' % (v, s)


def date(d, style):
    return '<table:table-cell office:value-type="date" office:date-value="%s" table:style-name="%s"/>' % (d.isoformat(), style)


def formula(f, style=None, kind="float"):
    # no stored result: LibreOffice computes every formula of a file it did not write itself
    s = ' table:style-name="%s"' % style if style else ""
    return '<table:table-cell table:formula=%s office:value-type="%s"%s/>' % (quoteattr("of:=" + f), kind, s)


def write_fods(path, sheet, rows):
    body = "\n".join("<table:table-row>%s</table:table-row>" % "".join(r) for r in rows)
    with open(path, "w", encoding="utf-8") as f:
        f.write("""<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0"
 xmlns:number="urn:oasis:names:tc:opendocument:xmlns:datastyle:1.0"
 xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0"
 xmlns:of="urn:oasis:names:tc:opendocument:xmlns:of:1.2"
 office:version="1.3" office:mimetype="application/vnd.oasis.opendocument.spreadsheet">
 <office:automatic-styles>%s </office:automatic-styles>
 <office:body><office:spreadsheet><table:table table:name=%s>
%s
 </table:table></office:spreadsheet></office:body>
</office:document>
""" % (STYLES, quoteattr(sheet), body))


def write_text(name, rows):
    # as a clerk's "text (tab delimited)" export: GBK, CRLF
    with open(os.path.join(HERE, name), "wb") as f:
        f.write("".join("\t".join(r) + "\r\n" for r in rows).encode("gbk"))


def plain(d):
    return format(d, "f")

# ----------------------------------------------------------------------------- the books

WAGE_HEAD = ["工号", "姓名", "证照类型", "证照号码", "应发工资", "基本养老保险金", "基本医疗保险金", "失业保险金",
             "住房公积金", "其他免税所得", "基本工资", "津贴补贴"]


def wage_rows(p, n, housing=None):
    kind = 'IF(LEN([.D%d])=18;"身份证";IF(LEFT([.D%d];1)="J";"军官证";"士兵证"))' % (n, n)
    exempt = text(plain(p["exempt"]) + ".00", "text") if p["exempt"] and int(p["gh"]) % 8 == 0 \
        else number(plain(p["exempt"]), "amount")
    return [text(p["gh"], "text"), text(p["name"]), formula(kind, kind="string"), text(p["number"], "text"),
            formula("ROUND([.K%d]+[.L%d];2)" % (n, n), "amount"),
            formula("ROUND([.E%d]*0.08;2)" % n, "amount"), formula("ROUND([.E%d]*0.02;2)" % n, "amount"),
            formula("ROUND([.E%d]*0.005;2)" % n, "amount"),
            formula(housing or "ROUND([.E%d]*0.12;2)" % n, "amount"), exempt,
            number(plain(p["base"]), "amount"), number(plain(p["allowance"]), "amount")]


def wage_text(p):
    return [p["gh"], p["name"], p["kind"], p["number"], plain(p["wage"]), plain(p["pension"]), plain(p["medical"]),
            plain(p["unemployment"]), plain(p["housing"]), plain(p["exempt"]), plain(p["base"]), plain(p["allowance"])]


TAXPAYER_HEAD = ["工号", "姓名", "证照类型", "证照号码", "国籍", "性别", "出生日期", "联系电话", "地址", "是否雇员",
                 "是否有住所"]


def taxpayer_rows(i, p):
    birth = text(p["birth"].isoformat(), "text") if i % 10 == 9 else date(p["birth"], DATE_STYLES[i % 4])
    return [text(p["gh"], "text"), text(p["name"]), text(p["kind"]), text(p["number"], "text"), text("中国"),
            text(p["sex"]), birth, text(p["phone"], "text"), text(p["address"]), text("是"), text("是")]


ANNUITY_HEAD = ["证照类型", "证照号码", "姓名", "所得起始日期", "所得终止日期", "企业缴费额", "减免税额", "缴费基数"]
START, END = datetime.date(2011, 12, 1), datetime.date(2011, 12, 31)


def annuity_rows(i, n, p):
    return [text(p["kind"]), text(p["number"], "text"), text(p["name"]), date(START, DATE_STYLES[i % 4]),
            date(END, DATE_STYLES[(i + 1) % 4]), formula("ROUND([.H%d]*0.04;2)" % n, "amount"), number("0", "amount"),
            number(plain(p["annuity_base"]), "amount")]


def main():
    if not shutil.which("soffice"):
        sys.exit("soffice not found (apt-get install libreoffice-calc-nogui)")
    work = tempfile.mkdtemp(prefix="wexo-books-")
    books = {}

    books["wage_month"] = ("工资", [[text(h) for h in WAGE_HEAD]] +
                           [wage_rows(p, n) for n, p in enumerate(people, start=2)])
    write_text("wage_month.txt", [WAGE_HEAD] + [wage_text(p) for p in people])

    books["wage_error"] = ("工资", [[text(h) for h in WAGE_HEAD]] +
                           [wage_rows(p, n, "1/0" if n == 3 else None) for n, p in enumerate(people[:3], start=2)])

    books["taxpayers"] = ("纳税人", [[text(h) for h in TAXPAYER_HEAD]] +
                          [taxpayer_rows(i, p) for i, p in enumerate(people)])
    write_text("taxpayers.txt", [TAXPAYER_HEAD] + [
        [p["gh"], p["name"], p["kind"], p["number"], "中国", p["sex"], p["birth"].isoformat(), p["phone"],
         p["address"], "是", "是"] for p in people])

    books["annuity"] = ("年金", [[text(h) for h in ANNUITY_HEAD]] +
                        [annuity_rows(i, n, p) for i, (n, p) in enumerate(enumerate(people, start=2))])
    write_text("annuity.txt", [ANNUITY_HEAD] + [
        [p["kind"], p["number"], p["name"], START.isoformat(), END.isoformat(), plain(p["annuity"]), "0",
         plain(p["annuity_base"])] for p in people])

    kinds = ["数值", "金额", "文字", "逻辑", "空文字", "日期", "日期时间", "时间", "长文字", "月日年", "文字数字", "逻辑值"]
    books["formula_kinds"] = ("公式", [[text(h) for h in kinds], [
        formula("ROUND(1234.5*3;2)"), formula("1234.5*10", "amount"), formula('CONCATENATE("张";"三")', kind="string"),
        formula("1<2", kind="boolean"), formula('IF(1>2;"x";"")', kind="string"), formula("DATE(2011;12;1)", "cn", "date"),
        formula("DATE(2011;12;1)+TIME(13;45;10)", "stamp", "date"), formula("TIME(8;30;0)", "time", "time"),
        formula('REPT("长";5000)', kind="string"), date(datetime.date(1990, 1, 31), "mdy"), text("007.50", "text"),
        '<table:table-cell office:value-type="boolean" office:boolean-value="true" table:style-name="bool"/>']])

    for name, (sheet, rows) in books.items():
        src = os.path.join(work, name + ".fods")
        write_fods(src, sheet, rows)
        for target, ext in (("xls:MS Excel 97", "xls"), ("xlsx:Calc MS Excel 2007 XML", "xlsx")):
            subprocess.run(["soffice", "--headless", "--convert-to", target, "--outdir", work, src], check=True,
                           stdout=subprocess.DEVNULL)
            shutil.copy(os.path.join(work, "%s.%s" % (name, ext)), os.path.join(HERE, "%s.%s" % (name, ext)))
    shutil.rmtree(work)


if __name__ == "__main__":
    main()
