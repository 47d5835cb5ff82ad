/*
 * Checks how the numeric parameters of document 1016 are picked for a month, from period rows, a
 * list default or a plain element, and what replaces an unreadable value. Tests store a document,
 * construct the parameter object for one month, then compare its fields, which belong to that
 * month, with getters that accept any month. The business parameter of document 1017 and the
 * lifetime of the shared instances are covered as well.
 */
#include "calvet_fixture.h"

#include "f_BusinFunc.h"

#include <QDir>

#include <memory>

using Parameters = CalvetDb;

namespace {

// The body is inserted as markup, so it must be well-formed; tests that need a broken document
// write out the whole text.
QString zhcs(const QString& body)
{
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><ZHCS><HEAD><LxID>1016</LxID></HEAD>%1</ZHCS>").arg(body);
}

}  // namespace

TEST_F(Parameters, PeriodValuesAtTheBoundsOfTheirRows)
{
    // The plain element says 1600 and the list default 2000, so the result shows which was used:
    // with rows in the list its default wins, and without rows the plain element does.
    putDocument(QStringLiteral("1016"),
                zhcs(QStringLiteral("<YZSFYKCS>1600</YZSFYKCS>"
                                    "<YZSFYKCS_LIST DEFAULT=\"2000\">"
                                    "<ROW QSRQ=\"20110901\" ZZRQ=\"20111231\" VALUE=\"3500\"/>"
                                    "<ROW QSRQ=\"201201\" ZZRQ=\"201203\" VALUE=\"0\"/>"
                                    "</YZSFYKCS_LIST>"
                                    "<WZSFYKCS_LIST DEFAULT=\"4800\"/><WZSFYKCS>4000</WZSFYKCS>"
                                    "<YYCYFYFJJCS>1300</YYCYFYFJJCS>"
                                    "<DDZGPJGZ_LIST DEFAULT=\"3000\"><ROW QSRQ=\"20100101\" ZZRQ=\"20101231\" VALUE=\"x\"/>"
                                    "</DDZGPJGZ_LIST>")));
    // One month before the first row begins, so the creation value comes from the default.
    gsSDYF = QStringLiteral("201108");
    const TBMZDZHCS p(TRunState::Current().Agent, TRunState::Current().SDYF);
    EXPECT_DOUBLE_EQ(p.YZSFYKCS, 2000);      // default: no row covers 201108
    EXPECT_DOUBLE_EQ(p.WZSFYKCS, 4000);      // a list without ROW takes the plain element
    EXPECT_DOUBLE_EQ(p.YYCYFYFJJCS, 1300);   // no list: the plain element
    EXPECT_DOUBLE_EQ(p.DDZGPJGZ, 3000);      // the bad VALUE is outside 201108
    // Both ends of a row belong to it: 20110901 to 20111231 covers 201109 through 201112. The row
    // for 201201 to 201203 has the value 0, so the getter falls back to the 2000 found at
    // construction.
    const struct { const char* month; double yzs; } cases[] = {
        {"201108", 2000}, {"201109", 3500}, {"201112", 3500},
        {"201201", 2000},   // a row VALUE of 0 gives the creation value
        {"201203", 2000}, {"201204", 2000},
    };
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(p.GetYZSFYKCS(QString::fromLatin1(c.month)), c.yzs) << c.month;
    // The value came from the plain element, and a month far from the creation month gets the same
    // one.
    EXPECT_DOUBLE_EQ(p.GetWZSFYKCS(QStringLiteral("201301")), 4000);
    EXPECT_DOUBLE_EQ(p.GetDDZGPJGZ(QStringLiteral("201005")), 3000);   // VALUE no number: creation value

    // the period look-up itself reports the failures
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string("<ZHCS><A_LIST DEFAULT='5'/><B_LIST><ROW QSRQ='2011' ZZRQ='2012' VALUE='?'/></B_LIST></ZHCS>"));
    // Starts as true, so the false seen after the first call was set by that call.
    bool ok = true;
    EXPECT_DOUBLE_EQ(TBMZDZHCS::GetFloatNodeSDYF(doc.document_element(), QStringLiteral("A_LIST"), "201101", &ok), 0);
    EXPECT_FALSE(ok);   // no ROW and no plain element A
    TBMZDZHCS::GetFloatNodeSDYF(doc.document_element(), QStringLiteral("B_LIST"), "201101", &ok);
    EXPECT_FALSE(ok);
}

// Periods written as dates with separators: the getters read a row's months as the creation
// values do, from the digits of its dates, so that the month before a new row keeps the old value.
TEST_F(Parameters, DatedPeriodsWithSeparatorsReadAsTheirDigits)
{
    // Cutting "2011-09-01" to six characters would give "2011-0"; the month 201109 appears only
    // once the separators are left out.
    putDocument(QStringLiteral("1016"),
                zhcs(QStringLiteral("<YZSFYKCS_LIST DEFAULT=\"1600\">"
                                    "<ROW QSRQ=\"2008-03-01\" ZZRQ=\"2011-08-31\" VALUE=\"2000\"/>"
                                    "<ROW QSRQ=\"2011-09-01\" ZZRQ=\"9999-12-31\" VALUE=\"3500\"/>"
                                    "</YZSFYKCS_LIST>")));
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string(zhcs(QStringLiteral("<YZSFYKCS_LIST DEFAULT=\"1600\">"
                                                    "<ROW QSRQ=\"2008-03-01\" ZZRQ=\"2011-08-31\" VALUE=\"2000\"/>"
                                                    "<ROW QSRQ=\"2011-09-01\" ZZRQ=\"9999-12-31\" VALUE=\"3500\"/>"
                                                    "</YZSFYKCS_LIST>"))
                                    .toUtf8()
                                    .constData()));
    // The months lie on either side of each change: 200802 is before the first row and takes the
    // default 1600, 201108 is the last month of 2000 and 201109 the first of 3500. The end date
    // 9999-12-31 leaves the last row open.
    const struct { const char* month; double yzs; } cases[] = {
        {"200802", 1600}, {"200803", 2000}, {"201107", 2000}, {"201108", 2000}, {"201109", 3500}, {"209912", 3500},
    };
    for (const auto& c : cases) {
        const QString month = QString::fromLatin1(c.month);
        // The global and the constructor argument get the same month, so the field, the getter and
        // the direct look-up must all agree.
        gsSDYF = month;
        const TBMZDZHCS p(TRunState::Current().Agent, month);
        EXPECT_DOUBLE_EQ(p.YZSFYKCS, c.yzs) << c.month;
        EXPECT_DOUBLE_EQ(p.GetYZSFYKCS(month), c.yzs) << c.month;
        EXPECT_DOUBLE_EQ(GetFloatNode_New(doc.document_element(), QStringLiteral("YZSFYKCS_LIST"), month, 0), c.yzs)
            << c.month;
    }
}

TEST_F(Parameters, OneUnreadableValueLeavesTheOthers)
{
    // no DDZGPJGZ at all (neither list nor plain element): the deduction standards still load
    putDocument(QStringLiteral("1016"), zhcs(QStringLiteral("<BZSSD>12.5</BZSSD><XSFZGED>abc</XSFZGED>"
                                                            "<YZSFYKCS_LIST DEFAULT=\"3500\"/><YZSFYKCS>3500</YZSFYKCS>"
                                                            "<WZSFYKCS>4800</WZSFYKCS><YYCYFYFJJCS>1300</YYCYFYFJJCS>")));
    const TBMZDZHCS p(TRunState::Current().Agent, TRunState::Current().SDYF);
    EXPECT_DOUBLE_EQ(p.BZSSD, 12.5);
    EXPECT_DOUBLE_EQ(p.DDZGPJGZ, 0);
    // Text that is no number gives 0, just as the missing DDZGPJGZ does, and the fields around it
    // keep their values.
    EXPECT_DOUBLE_EQ(p.XSFZGED, 0);
    EXPECT_DOUBLE_EQ(p.YZSFYKCS, 3500);
    EXPECT_DOUBLE_EQ(p.WZSFYKCS, 4800);
    EXPECT_DOUBLE_EQ(p.YYCYFYFJJCS, 1300);
}

TEST_F(Parameters, MissingOrBrokenDocumentsGiveZeroAndBusinessParameter)
{
    const TBMZDZHCS none(TRunState::Current().Agent, TRunState::Current().SDYF);
    // With no document there is no creation value to fall back on, so the fields and the getters
    // give 0.
    EXPECT_FALSE(none.HasDocument());
    EXPECT_DOUBLE_EQ(none.YZSFYKCS, 0);
    EXPECT_DOUBLE_EQ(none.GetYZSFYKCS(QStringLiteral("201109")), 0);
    // Three states are told apart: no document gives an empty string, a document without the
    // element gives "1", and an element gives its own text, here "0".
    EXPECT_TRUE(TBMZDYWCS(TRunState::Current().Agent).XZCFSBJG.isEmpty());

    putDocument(QStringLiteral("1016"), QStringLiteral("<ZHCS><YZSFYKCS>3500"));
    EXPECT_DOUBLE_EQ(TBMZDZHCS(TRunState::Current().Agent, TRunState::Current().SDYF).GetYZSFYKCS(QStringLiteral("201109")), 0);

    putDocument(QStringLiteral("1017"), QStringLiteral("<YWCS><HEAD/></YWCS>"));
    EXPECT_EQ(TBMZDYWCS(TRunState::Current().Agent).XZCFSBJG, QStringLiteral("1"));
    // Needs the later stamp to win over the version stored just above.
    putDocument(QStringLiteral("1017"), QStringLiteral("<YWCS><XZCFSBJG>0</XZCFSBJG></YWCS>").toUtf8(),
                QStringLiteral("A001"), QStringLiteral("2012-01-01 00:00:00"));
    EXPECT_EQ(TBMZDYWCS(TRunState::Current().Agent).XZCFSBJG, QStringLiteral("0"));
}

TEST_F(Parameters, GlobalsAreReplacedAndFreedWithoutLosingAHoldersInstance)
{
    // Held by a unique_ptr so that the first holder can be destroyed in the middle of the test.
    auto first = std::make_unique<TBMZDCtrl>(TRunState::Current().Agent);
    EXPECT_EQ(BMZDSWJG, first->SWJG);
    EXPECT_EQ(BMZDBGBS->Count(), 7);
    // A weak pointer watches the instance without keeping it alive.
    std::weak_ptr<TBMZDSWJG> firstSwjg = first->SWJG;
    TBMZDCtrl second(TRunState::Current().Agent);   // replaces the globals; the first holder keeps its instances
    EXPECT_EQ(BMZDSWJG, second.SWJG);
    EXPECT_NE(first->SWJG, second.SWJG);
    EXPECT_EQ(first->BGBS->GetMC(QStringLiteral("1")), QStringLiteral("补报"));
    first.reset();
    // The globals let go of this instance when the second object replaced it, so the first holder
    // had the last reference.
    EXPECT_TRUE(firstSwjg.expired());   // released once nobody holds it

    // Held by the global alone, so freeing the globals must destroy it, while the SWJG instance
    // lives on through the second object.
    BMZDZZLX = std::make_shared<TBMZDZZLX>();
    std::weak_ptr<TBMZDZZLX> zz = BMZDZZLX;
    std::weak_ptr<TBMZDSWJG> sw = BMZDSWJG;
    FreeBMZDGlobals();
    EXPECT_TRUE(zz.expired());
    EXPECT_FALSE(sw.expired());   // `second` still holds it
    // The global pointers themselves are null afterwards, whether or not another holder keeps the
    // instance.
    EXPECT_FALSE(BMZDSWJG);
    EXPECT_FALSE(BMZDZZLX);
}
