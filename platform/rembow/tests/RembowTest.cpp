#include "Rembow.h"

#include "ScriptedAnswers.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QStandardPaths>

namespace {

QString pdfText(const QString& pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    if (!p.waitForFinished(30000)) return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

const char* kTemplate = R"(<?xml version="1.0" encoding="UTF-8"?>
<REPORT title="测试明细表" orientation="landscape">
  <HEADER text="扣缴义务人编码：{kjywrbm}  所属期：{year}年{month}月"/>
  <COLUMN field="xm" caption="姓名" width="10"/>
  <COLUMN field="yfgz" caption="应发工资" width="10" format="amount" sum="1"/>
  <COLUMN field="sl" caption="税率" width="6" format="rate"/>
</REPORT>
)";

class RembowTest : public ::testing::Test {
protected:
    void SetUp() override { ScriptedAnswers::enable(); }
    void TearDown() override { ScriptedAnswers::disable(); }
    wexotest::TempWorkDir work;
};

TEST_F(RembowTest, PdfHoldsTitleParametersRowsAndTotal)
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty()) GTEST_SKIP() << "pdftotext missing";
    const QString tmpl = wexotest::writeFile(work.path(), QStringLiteral("report/rpt_test.xml"), kTemplate);
    TReportData data;
    data.Fields = {QStringLiteral("XM"), QStringLiteral("YFGZ"), QStringLiteral("SL")};
    data.Rows << QStringList{QStringLiteral("张三"), QStringLiteral("12345.5"), QStringLiteral("0.1")}
              << QStringList{QStringLiteral("李四"), QStringLiteral("100"), QStringLiteral("3")};
    const QString pdf = work.file(QStringLiteral("out.pdf"));
    ScriptedAnswers::push(pdf);
    QString msg;
    ASSERT_TRUE(PrintReport(work.file(QStringLiteral("Taxreport.rav")), tmpl, QString(), true, false, 0, data,
                            {QStringLiteral("kjywrbm=A1"), QStringLiteral("year=2011"), QStringLiteral("month=12")}, msg))
        << msg.toStdString();
    const QString text = pdfText(pdf);
    EXPECT_TRUE(text.contains(QStringLiteral("测试明细表"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("A1")));
    EXPECT_TRUE(text.contains(QStringLiteral("2011年12月")));
    EXPECT_TRUE(text.contains(QStringLiteral("张三")));
    EXPECT_TRUE(text.contains(QStringLiteral("12,345.50")));
    EXPECT_TRUE(text.contains(QStringLiteral("10%")));
    EXPECT_TRUE(text.contains(QStringLiteral("12,445.50")));   // the total line
}

// The wide wage table of the installation, laid out across a landscape page: every amount,
// ID number and date stands whole on one line of the rendered text.
TEST_F(RembowTest, WideTableKeepsEveryNumberOnOneLine)
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty()) GTEST_SKIP() << "pdftotext missing";
    const QString tmpl = wexotest::installSourceDir() + QStringLiteral("/report/rpt_zcgzxj.xml");
    ASSERT_TRUE(QFile::exists(tmpl)) << tmpl.toStdString();
    TReportData data;
    data.Fields = {"gh", "xm", "zzlx", "zzhm", "yfgz", "ylbx", "ylobx", "sybx", "zfgjj", "qtmssd", "fykcbz",
                   "zykcjze", "ynssde", "sl", "sskcs", "ynse", "jmse", "sjynse"};
    const QStringList numbers = {"1863", "15155.55", "123456789.12", "960", "3500", "11655.55", "1105", "1808.89"};
    for (int i = 0; i < 3; ++i)
        data.Rows << QStringList{QStringLiteral("00%1").arg(i), QStringLiteral("欧阳娜娜"), QStringLiteral("身份证"),
                                 QStringLiteral("11010119800101001%1").arg(i), numbers[0], numbers[1], numbers[2],
                                 numbers[3], numbers[3], "0", numbers[4], "0", numbers[5], "0.25", numbers[6],
                                 numbers[7], "0", numbers[7]};
    const QString pdf = work.file(QStringLiteral("wide.pdf"));
    ScriptedAnswers::push(pdf);
    QString msg;
    ASSERT_TRUE(PrintReport(QString(), tmpl, QString(), true, false, 0, data,
                            {QStringLiteral("kjywrbm=A1"), QStringLiteral("year=2011"), QStringLiteral("month=12")}, msg))
        << msg.toStdString();
    const QString text = pdfText(pdf);
    for (const char* whole : {"1,863.00", "15,155.55", "123,456,789.12", "11,655.55", "1,808.89", "110101198001010010",
                              "25%", "5,426.67"})
        EXPECT_TRUE(text.contains(QString::fromLatin1(whole))) << whole << "\n" << text.toStdString();
}

TEST_F(RembowTest, MissingOrBrokenTemplateAndCancelFail)
{
    TReportData data;
    QString msg;
    ScriptedAnswers::push(work.file(QStringLiteral("a.pdf")));
    EXPECT_FALSE(PrintReport({}, work.file(QStringLiteral("none.xml")), {}, true, false, 0, data, {}, msg));
    EXPECT_TRUE(msg.contains(QStringLiteral("none.xml")));
    const QString broken = wexotest::writeFile(work.path(), QStringLiteral("b.xml"), "<REPORT><COLUMN");
    ScriptedAnswers::push(work.file(QStringLiteral("b.pdf")));
    EXPECT_FALSE(PrintReport({}, broken, {}, true, false, 0, data, {}, msg));
    EXPECT_FALSE(QFile::exists(work.file(QStringLiteral("b.pdf"))));
    const QString tmpl = wexotest::writeFile(work.path(), QStringLiteral("c.xml"), kTemplate);
    ScriptedAnswers::push(QString());
    EXPECT_FALSE(PrintReport({}, tmpl, {}, true, false, 0, data, {}, msg));
    EXPECT_FALSE(msg.isEmpty());
}

}  // namespace
