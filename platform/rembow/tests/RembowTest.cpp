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
