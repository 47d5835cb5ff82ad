/*
 * Seeds a database before each test and gives the receipt tests helpers to write rows, read them
 * back and collect the dialogs that were shown. SetUp resets the shared globals and switches
 * dialogs to scripted answers before the first insert, and TearDown runs the base clean-up last. A
 * report row belongs to a declaration through its WYSBH, so the flags passed to Declaration govern
 * each ReportRow with the same key. The page tests compare against exact sums and states, so a
 * changed amount or flag here changes their expected values.
 */
#pragma once
// A working folder with a new desktop database (agent "A1") and a small set of declarations:
// accepted ones whose deduction went through (KKFK 1) or was not needed (KKFK 3), refused ones
// (KKFK 0 and 2), one still without feedback, and a row of another agent. Every dialog is
// answered by script.
#include "RulesFixture.h"
#include "ScriptedAnswers.h"
#include "c_bmzd_mgr.h"
#include "c_tax_print.h"

#include <QVariant>

namespace receipttest {

using rulestest::kAgent;

inline QString S(const char* s)
{
    return QString::fromUtf8(s);
}

// The taxpayers of the fixture.
const QString kP1 = QStringLiteral("110101198001010011");   // many months, a name with markup
const QString kP2 = QStringLiteral("110101198202020022");   // one month with KKFK 3 only
// The angle brackets and the ampersand have to reach the preview's plain text intact, where the
// page test looks for the whole name.
const QString kP1Name = QString::fromUtf8("张<三>&李");

class ReceiptTest : public rulestest::RulesTest {
protected:
    void SetUp() override
    {
        RulesTest::SetUp();
        FreeBMZDGlobals();
        gdtLocalDBType = 0;
        // Well above the two taxpayers, so the whole result fits on one page.
        giPageSize = 100;
        gsOperatorID = QStringLiteral("op");
        ScriptedAnswers::enable();
        Exec(S("INSERT INTO KJYWRXXB (KJYWRMC, KJYWRBM, NSRSBH, ZGSWJG, DZ, ZGSWJGMC, DJZCLX, SFSS, GXBZ) VALUES "
               "('某&公司', 'A1', '440300123', '24403', '深圳市<南山>区', '南山区税务局', '110', '0', 1)"));
        Exec(S("INSERT INTO KJYWRXXB (KJYWRMC, KJYWRBM, NSRSBH, SFSS, GXBZ) VALUES ('另一公司', 'B2', '440300999', "
               "'0', 1)"));
        // P1: an old removed version, the version in force and an older address.
        Taxpayer(kP1, S("旧名"), S("旧地址"), S("200901"), S("201012"), 0);
        Taxpayer(kP1, kP1Name, S("北京市htmlnsrzzhm路1号"), S("201101"), S("999999"), 0);
        // Covers the same months as the row before it; only SCBZ 1 tells them apart, so a lookup
        // by month alone could return this name.
        Taxpayer(kP1, S("已删除"), S("删除地址"), S("201101"), S("999999"), 1);
        Taxpayer(kP2, S("李四"), S("上海市"), S("200901"), S("999999"), 0);
        // Declarations of 2011: accepted (KKFK 1 or 3), refused (0, 2), not fed back.
        Declaration(S("D01"), S("201101"), 1, 3, 1);
        Declaration(S("D02"), S("201102"), 1, 3, 3);
        Declaration(S("D03"), S("201103"), 1, 3, 0);
        Declaration(S("D04"), S("201104"), 1, 3, 2);
        Declaration(S("D05"), S("201105"), 1, 1, 0);
        // With D01 and D02 this makes three accepted months; the page test counts four list
        // entries because the first one stands for no month chosen.
        Declaration(S("D06"), S("201106"), 1, 3, 3);
        // The tax is stored as given, not computed: 4500 at 0.10 would be 450, while the row holds
        // 345.
        ReportRow(S("D01"), kP1, kP1Name, S("0101"), S("201101"), 8000, 4500, 0.10, 345);
        ReportRow(S("D02"), kP1, kP1Name, S("0101"), S("201102"), 8000, 4500, 0.10, 345);
        // A second item in the same month: P1's accepted base is 4500 + 4500 + 4000 = 13000, and
        // P2's 2500 brings the footer to 15,500.
        ReportRow(S("D02"), kP1, kP1Name, S("0401"), S("201102"), 5000, 4000, 0.20, 800);
        ReportRow(S("D03"), kP1, kP1Name, S("0101"), S("201103"), 9000, 5500, 0.20, 545);
        ReportRow(S("D04"), kP1, kP1Name, S("0101"), S("201104"), 9000, 5500, 0.20, 545);
        ReportRow(S("D05"), kP1, kP1Name, S("0101"), S("201105"), 9000, 5500, 0.20, 545);
        ReportRow(S("D06"), kP2, S("李四"), S("0101"), S("201106"), 6000, 2500, 0.10, 145);
        // Another agent's accepted row in the same months.
        Exec(S("INSERT INTO SBZB (KJYWRBM, WYSBH, SBYF, SBBZ, SBFK, KKFK) VALUES ('B2', 'X01', '201101', 1, 3, 1)"));
        // Shares month 201101 with D01 and has a base of 1, so a query that forgot the agent would
        // show 15,501 in the footer.
        Exec(S("INSERT INTO KJSDSBGB (KJYWRBM, WYSBH, NSRXM, ZZLX, ZZHM, SDXM, FFYF, QSRQ, SRE, YNSSDE, SL, SJYNSE, BS) "
               "VALUES ('B2', 'X01', '王五', 10, '999', '0101', '201101', '2011-01-01', 1, 1, 0.03, 1, 0)"));
    }
    void TearDown() override
    {
        ScriptedAnswers::disable();
        gsOperatorID.clear();
        FreeBMZDGlobals();
        RulesTest::TearDown();
    }

    // ASSERT_TRUE needs a void function and leaves only this one, so after a failed statement the
    // caller still runs on, with the test marked as failed.
    static void Exec(const QString& sql, const TDBParams& p = {})
    {
        TADOQuery q;
        ASSERT_TRUE(ExecADOQuery(sql, q, false, p)) << DBLastError().toStdString() << " " << sql.toStdString();
    }
    // No rows gives an invalid QVariant, whose toInt() is 0, the same as a real zero.
    static QVariant Scalar(const QString& sql, const TDBParams& p = {})
    {
        TADOQuery q;
        EXPECT_TRUE(ExecADOQuery(sql, q, true, p)) << DBLastError().toStdString();
        if (q.IsEmpty()) return {};
        q.First();
        return q.Fields(0).Value();
    }
    static void Taxpayer(const QString& zzhm, const QString& xm, const QString& zz, const QString& sdyf,
                         const QString& bdyf, int scbz)
    {
        Exec(S("INSERT INTO NSRJCXXZB (GH, KJYWRBM, ZZLX, ZZHM, XM, ZZ, GJ, SFGY, SFYZS, NSRZT, SCBZ, CBBZ, SDYF, BDYF) "
               "VALUES ('1', 'A1', 10, :h, :xm, :zz, '156', 1, 1, 0, :sc, 0, :s, :b)"),
             {{S("h"), zzhm}, {S("xm"), xm}, {S("zz"), zz}, {S("sc"), scbz}, {S("s"), sdyf}, {S("b"), bdyf}});
    }
    static void Declaration(const QString& wysbh, const QString& month, int sbbz, int sbfk, int kkfk)
    {
        Exec(S("INSERT INTO SBZB (KJYWRBM, WYSBH, SBYF, SBBZ, SBFK, KKFK, SBLX) VALUES ('A1', :w, :m, :b, :f, :k, 0)"),
             {{S("w"), wysbh}, {S("m"), month}, {S("b"), sbbz}, {S("f"), sbfk}, {S("k"), kkfk}});
    }
    // The month must be six digits: 201101 becomes 2011-01-01, used for both QSRQ and ZZRQ. SFDY
    // is left out of the insert and so starts as null.
    static void ReportRow(const QString& wysbh, const QString& zzhm, const QString& xm, const QString& item,
                          const QString& month, double sre, double ynssde, double sl, double tax, int bs = 0)
    {
        Exec(S("INSERT INTO KJSDSBGB (KJYWRBM, WYSBH, NSRXM, ZZLX, ZZHM, SDXM, FFYF, QSRQ, ZZRQ, SRE, YNSSDE, SL, "
               "SJYNSE, BS) VALUES ('A1', :w, :xm, 10, :h, :i, :m, :q, :q, :sre, :y, :sl, :t, :bs)"),
             {{S("w"), wysbh},
              {S("xm"), xm},
              {S("h"), zzhm},
              {S("i"), item},
              {S("m"), month},
              {S("q"), month.left(4) + QLatin1Char('-') + month.mid(4) + S("-01")},
              {S("sre"), sre},
              {S("y"), ynssde},
              {S("sl"), sl},
              {S("t"), tax},
              {S("bs"), bs}});
    }
    // SFDY of P1's rows by declaration, "D01=1 D02=..." (null as "-").
    static QString Marks(const QString& zzhm = kP1)
    {
        TADOQuery q;
        EXPECT_TRUE(ExecADOQuery(S("select WYSBH, SDXM, SFDY from KJSDSBGB where KJYWRBM='A1' and ZZHM=:h order by "
                                   "WYSBH, SDXM"),
                                 q, true, TDBParams{{S("h"), zzhm}}));
        QStringList out;
        // Null and 0 both show as not printed on the page; here "-" means never marked and 0 means
        // voided after printing.
        for (q.First(); !q.Eof(); q.Next())
            out << q.AsString(S("WYSBH")) + QLatin1Char('/') + q.AsString(S("SDXM")) + QLatin1Char('=') +
                       (q.FieldByName(S("SFDY")).IsNull() ? S("-") : q.AsString(S("SFDY")));
        return out.join(QLatin1Char(' '));
    }
    // Clears the record as it reads, so each call returns only the dialogs since the previous one.
    QString Asked()
    {
        const QString a = ScriptedAnswers::asked().join(QLatin1Char('\n'));
        ScriptedAnswers::clear();
        return a;
    }
};

}  // namespace receipttest
