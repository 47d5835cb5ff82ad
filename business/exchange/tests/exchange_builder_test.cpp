// The declaration files against golden files made from the fixture declaration.
#include "DeclarationFixture.h"

#include "Obrisk.h"
#include "Palvere.h"

#include <QFile>
#include <QRegularExpression>

#include <pugixml.hpp>

namespace {

// The golden file's text; when it is missing the actual text is left beside the build for review.
void expectGolden(const QString& actual, const QString& golden)
{
    // An empty result is taken for a missing file, so a golden file without content ends in the
    // same branch as one that is not there.
    const QString expected = fixture(golden);
    if (expected.isEmpty()) {
        QFile out(QStringLiteral("/tmp/") + golden);
        if (out.open(QIODevice::WriteOnly))
            out.write(actual.toUtf8());
        // ADD_FAILURE does not end the test. The return below leaves this helper alone, and the
        // test body goes on with its further checks.
        ADD_FAILURE() << "no golden file " << golden.toStdString();
        return;
    }
    EXPECT_EQ(actual.toStdString(), expected.toStdString()) << golden.toStdString();
}

// Accepts the raw bytes when they begin with the exact GBK declaration and line break, can be
// parsed after conversion, and have DZSBB as the root element. The prefix is compared before
// decoding, so a UTF-8 declaration or a bare line feed is already a mismatch.
bool wellFormedGbk(const QByteArray& bytes)
{
    if (!bytes.startsWith("<?xml version=\"1.0\" encoding=\"GBK\"?>\r\n"))
        return false;
    // The converted text still carries the declaration that says GBK. Passing encoding_utf8 makes
    // pugixml read the bytes as what they now are instead of working the encoding out itself.
    const QByteArray utf8 = FromGBK(bytes).toUtf8();
    pugi::xml_document d;
    return d.load_buffer(utf8.constData(), size_t(utf8.size()), pugi::parse_default, pugi::encoding_utf8)
        && QLatin1String(d.document_element().name()) == QLatin1String("DZSBB");
}

} // namespace

// The tests share one path: seed tables, run build(), then look at ok, message, listed and raw.
// Every call to build() overwrites ok, message and listed, so the values of an earlier call must
// be checked before the next one; raw changes just when a file is read.
class BuilderTest : public DeclarationTest {
protected:
    // Runs one builder on a fresh exchange object; gives the listed file's normalised text.
    template <class F> QString build(F builder, bool expectFile = true)
    {
        TComBuisin com(6012, "W1", TRunState::Current());
        EXPECT_EQ(com.StartError, 0);
        QString msg;
        ok = builder(com, msg);
        message = msg;
        listed = com.RequestFiles;
        // With expectFile false the file is not opened even if one is listed, and the caller has
        // to check listed itself. With expectFile true, zero or several files also give an empty
        // text without a failure here; the caller's comparison of the text or of listed has to
        // show it.
        if (!expectFile || listed.size() != 1)
            return QString();
        raw = readTemp(listed[0]);
        EXPECT_TRUE(wellFormedGbk(raw)) << listed[0].toStdString();
        return normalisedDates(FromGBK(raw));
    }
    bool ok = false;
    QString message;
    QStringList listed;
    QByteArray raw;
};

TEST_F(BuilderTest, AgentFile)
{
    seedAgent();
    const QString text = build([](TComBuisin& c, QString& m) { return c.BuildSBWJ_Kjywrxxb_New(m); });
    EXPECT_TRUE(ok) << message.toStdString();
    ASSERT_EQ(listed.size(), 1);
    EXPECT_TRUE(listed[0].startsWith("SB_0601_A0001_"));
    expectGolden(text, "golden_agent.xml");

    // An empty agent table is not an error: the builder succeeds, lists no file and leaves the
    // message empty.
    exec("DELETE FROM kjywrxxb");
    build([](TComBuisin& c, QString& m) { return c.BuildSBWJ_Kjywrxxb_New(m); }, false);
    EXPECT_TRUE(ok);
    EXPECT_TRUE(listed.isEmpty());
    EXPECT_TRUE(message.isEmpty());
}

TEST_F(BuilderTest, TaxpayerFileWithShareholdersAndAForeigner)
{
    seedPeople();
    const QString text = build([](TComBuisin& c, QString& m) { return c.BuildSBWJ_Nsrxxb_New("W1", m); });
    EXPECT_TRUE(ok) << message.toStdString();
    expectGolden(text, "golden_taxpayers.xml");

    // The rows left after this still produce a file, and one person can stand under both GDTZZ and
    // PTNSR. Once the table is empty, the builder succeeds without listing a file.
    exec("DELETE FROM nsrjcxxzb WHERE sfgd = 0");
    const QString onlyShareholders
        = build([](TComBuisin& c, QString& m) { return c.BuildSBWJ_Nsrxxb_New("W1", m); });
    EXPECT_TRUE(onlyShareholders.contains("<GDTZZ>"));
    EXPECT_TRUE(onlyShareholders.contains("<PTNSR>")) << "the domiciled shareholder of code 156 is in both";
    exec("DELETE FROM nsrjcxxzb");
    build([](TComBuisin& c, QString& m) { return c.BuildSBWJ_Nsrxxb_New("W1", m); }, false);
    EXPECT_TRUE(ok);
    EXPECT_TRUE(listed.isEmpty());
}

TEST_F(BuilderTest, WithholdingReportWithSeveralItemsAndTheHousingFundCap)
{
    seedPeople();
    seedReport();
    // Supplies what the housing fund limit is worked out from; the next test leaves this call out
    // and the same builder refuses.
    seedZhcs();
    const QString text = build([](TComBuisin& c, QString& m) { return c.BuildSBWJ_Kjsdsbgb_New("W1", m); });
    EXPECT_TRUE(ok) << message.toStdString();
    expectGolden(text, "golden_report.xml");

    // Without report rows this builder still writes a file, with an empty RECORDS element, as long
    // as the sbzb row exists. Once that row is deleted too, it refuses and lists nothing.
    exec("DELETE FROM kjsdsbgb");
    exec("UPDATE sbzb SET sblx = NULL, sbcs = NULL");
    const QString empty = build([](TComBuisin& c, QString& m) { return c.BuildSBWJ_Kjsdsbgb_New("W1", m); });
    EXPECT_TRUE(ok);
    EXPECT_TRUE(empty.endsWith("<RECORDS></RECORDS></SB_KJGRSDSBGB></DZSBB>")) << empty.toStdString();
    // The builder has written the defaults 0 and 1 back to the table. In SQL a NULL operand makes
    // the whole concatenation NULL, so this text proves that both columns were filled.
    EXPECT_EQ(scalar("SELECT sblx || '/' || sbcs FROM sbzb").toString(), "0/1");

    exec("DELETE FROM sbzb");
    build([](TComBuisin& c, QString& m) { return c.BuildSBWJ_Kjsdsbgb_New("W1", m); }, false);
    EXPECT_FALSE(ok);
    EXPECT_EQ(message, QStringLiteral("系统尚未生成申报数据！"));
    EXPECT_TRUE(listed.isEmpty());
}

TEST_F(BuilderTest, HousingFundIsNeverCappedAtNothing)
{
    seedPeople();
    seedReport(); // no document 1016: the cap cannot be worked out
    build([](TComBuisin& c, QString& m) { return c.BuildSBWJ_Kjsdsbgb_New("W1", m); }, false);
    EXPECT_FALSE(ok);
    EXPECT_TRUE(message.contains(QStringLiteral("住房公积金扣除限额"))) << message.toStdString();
    EXPECT_TRUE(message.contains(QStringLiteral("张三")));
    EXPECT_TRUE(listed.isEmpty());

    // Without housing fund to cap the document is not needed.
    exec("UPDATE kjsdsbgb SET zfgjj = 0");
    const QString text = build([](TComBuisin& c, QString& m) { return c.BuildSBWJ_Kjsdsbgb_New("W1", m); });
    EXPECT_TRUE(ok) << message.toStdString();
    // The piece before the first marker is the frame of the file, so mid(1) drops it and five rows
    // leave five pieces. The size is asserted because the loop would pass over an empty list
    // without checking anything.
    const QStringList rows = text.split(QStringLiteral("<ROW ")).mid(1);
    ASSERT_EQ(rows.size(), 5) << text.toStdString();
    for (const QString& row : rows) {
        // The blank before ZFGJJ keeps the search from matching inside ZYKCZFGJJ, which ends in
        // the same letters. The next check includes the closing mark, which fixes ZYKCZFGJJ as the
        // last attribute of the row.
        EXPECT_TRUE(row.contains(QStringLiteral(" ZFGJJ=\"0\" "))) << row.toStdString();
        EXPECT_TRUE(row.contains(QStringLiteral(" ZYKCZFGJJ=\"0\"/>"))) << row.toStdString();
    }
}

TEST_F(BuilderTest, RowsOfOneMonthKeepTheStoredOrderOnEveryDatabaseType)
{
    // The desktop database orders by its row id; the other types have none and use the ID key.
    EXPECT_TRUE(KjsdsbgbRowsSQL(0).endsWith(QStringLiteral(" ORDER BY r.ffyf DESC, r.rowid")));
    EXPECT_TRUE(XsgzrsdbRowsSQL(0).endsWith(QStringLiteral(" ORDER BY ffyf DESC, rowid")));
    for (int type : { 1, 2, 3, 4 }) {
        EXPECT_TRUE(KjsdsbgbRowsSQL(type).endsWith(QStringLiteral(" ORDER BY r.ffyf DESC, r.id"))) << type;
        EXPECT_TRUE(XsgzrsdbRowsSQL(type).endsWith(QStringLiteral(" ORDER BY ffyf DESC, id"))) << type;
        EXPECT_FALSE(KjsdsbgbRowsSQL(type).contains(QStringLiteral("rowid"), Qt::CaseInsensitive)) << type;
        EXPECT_FALSE(XsgzrsdbRowsSQL(type).contains(QStringLiteral("rowid"), Qt::CaseInsensitive)) << type;
    }

    // ID is the row id of these tables, so on the desktop database both forms give the same rows.
    seedPeople();
    seedReport();
    seedShares();
    auto order = [&](const QString& sql, const char* column) {
        TADOQuery q;
        EXPECT_TRUE(ExecADOQuery(sql, q, true,
            TDBParams {
                { QStringLiteral("agent"), agent }, { QStringLiteral("wysbh"), QStringLiteral("W1") } }))
            << q.LastError().toStdString();
        QStringList out;
        for (q.First(); !q.Eof(); q.Next())
            out << q.FieldByName(QString::fromLatin1(column)).AsString();
        return out;
    };
    const QStringList report = order(KjsdsbgbRowsSQL(0), "nsrxm");
    EXPECT_EQ(report,
        (QStringList { QStringLiteral("张三"), QStringLiteral("李股东"), QStringLiteral("张三"),
            QStringLiteral("约翰"), QStringLiteral("张三") }));
    // The server form is run on the desktop database here, which works because id names the row id
    // there; no server is needed for the comparison.
    EXPECT_EQ(order(KjsdsbgbRowsSQL(2), "nsrxm"), report);
    const QStringList shares = order(XsgzrsdbRowsSQL(0), "xm");
    EXPECT_FALSE(shares.isEmpty());
    EXPECT_EQ(order(XsgzrsdbRowsSQL(2), "xm"), shares);
}

TEST_F(BuilderTest, RestrictedShareFile)
{
    seedShares();
    const QString text = build([](TComBuisin& c, QString& m) { return c.BuildSBWJ_Xsgzrsd("W1", m); });
    EXPECT_TRUE(ok) << message.toStdString();
    expectGolden(text, "golden_shares.xml");
    exec("DELETE FROM xsgzrsdb");
    const QString empty = build([](TComBuisin& c, QString& m) { return c.BuildSBWJ_Xsgzrsd("W1", m); });
    EXPECT_TRUE(empty.endsWith("<RECORDS></RECORDS></SB_XSGZRSDKJBGB></DZSBB>"));
}

TEST_F(BuilderTest, ForeignPersonnelWithEntryAndExitRecordsOfTwoAgents)
{
    seedPeople();
    const QString text = build([](TComBuisin& c, QString& m) { return c.BuildSBWJ_Wjryjbxx_New("W1", m); });
    EXPECT_TRUE(ok) << message.toStdString();
    expectGolden(text, "golden_foreigners.xml");
    EXPECT_EQ(text.count("<ROW ZWXM="), 2) << "each person once, whatever the number of versions";
    EXPECT_EQ(text.count("RJSJ="), 2) << "only this agent's entry and exit records";

    // No personnel rows also means success without a file, but unlike the agent file the builder
    // leaves a message, the text of 6312025.
    exec("DELETE FROM wjryjcxxb");
    build([](TComBuisin& c, QString& m) { return c.BuildSBWJ_Wjryjbxx_New("W1", m); }, false);
    EXPECT_TRUE(ok);
    EXPECT_TRUE(listed.isEmpty());
    EXPECT_EQ(message, GetLastErrMsg(6312025));
}

TEST_F(BuilderTest, ACharacterGbkCannotHoldStopsTheFileNamingThePerson)
{
    seedPeople();
    seedReport();
    seedShares();
    seedZhcs();
    seedAgent();
    // Lies outside the first 65,536 code points, so QString holds it as two units; GBK has no code
    // for it.
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");
    exec("UPDATE nsrjcxxzb SET zz = :p1 WHERE id = 2", { QStringLiteral("北京") + emoji });
    exec("UPDATE kjsdsbgb SET nsrxm = :p1 WHERE sdxm = '0401'", { QStringLiteral("约翰") + emoji });
    exec("UPDATE xsgzrsdb SET gpmc = :p1", { emoji });
    exec("UPDATE wjryjcxxb SET jwdzyw = :p1 WHERE zzhm = 'P456'", { emoji });
    exec("UPDATE kjywrxxb SET dz = :p1", { emoji });
    struct Case {
        std::function<bool(TComBuisin&, QString&)> run;
        QString who;
    } cases[] = {
        { [](TComBuisin& c, QString& m) { return c.BuildSBWJ_Nsrxxb_New("W1", m); },
            QStringLiteral("李股东") },
        { [](TComBuisin& c, QString& m) { return c.BuildSBWJ_Kjsdsbgb_New("W1", m); },
            QStringLiteral("P123") },
        { [](TComBuisin& c, QString& m) { return c.BuildSBWJ_Xsgzrsd("W1", m); }, QStringLiteral("李股东") },
        { [](TComBuisin& c, QString& m) { return c.BuildSBWJ_Wjryjbxx_New("W1", m); },
            QStringLiteral("玛丽") },
        { [](TComBuisin& c, QString& m) { return c.BuildSBWJ_Kjywrxxb_New(m); },
            QStringLiteral("扣缴义务人") },
    };
    for (const Case& c : cases) {
        build(c.run, false);
        EXPECT_FALSE(ok) << c.who.toStdString();
        EXPECT_TRUE(listed.isEmpty());
        EXPECT_TRUE(message.contains(c.who)) << message.toStdString();
        EXPECT_TRUE(message.contains("GBK")) << message.toStdString();
    }
}

TEST_F(BuilderTest, HeaderAttributesOfTheFrame)
{
    TComBuisin com(6012, "W1", TRunState::Current());
    com.BuildSBWJHead("1");
    QStringList names;
    // Entries have the form NAME=value. The text before the first equals sign is the name, so an
    // equals sign inside a value does not disturb the list.
    for (const QString& l : com.AttrList)
        names << l.section('=', 0, 0);
    EXPECT_EQ(names,
        (QStringList { "KJYWRBM", "KJYWRMC", "SWDJZH", "FFYF", "SBRQ", "WJLX", "FILEVERSION", "TBRQ" }));
    EXPECT_EQ(com.AttrList[1], QStringLiteral("KJYWRMC=测试&<公司>")) << "escaped once, when written";
    // A second call on the same object starts the list anew: thirteen names are expected, not the
    // eight of the first call followed by thirteen more.
    com.BuildSBWJHead("3", "W1", "1.5", "V1", "0", "2");
    names.clear();
    for (const QString& l : com.AttrList)
        names << l.section('=', 0, 0);
    EXPECT_EQ(names,
        (QStringList { "KJYWRBM", "KJYWRMC", "SWDJZH", "FFYF", "SBRQ", "WYSBH", "CZYTFSE", "WJLX",
            "FILEVERSION", "CLIENTVERSION", "SBLX", "SBCS", "TBRQ" }));
    pugi::xml_document d;
    pugi::xml_node e = d.append_child("BTXX");
    // The node keeps the plain value, since pugixml escapes an attribute when the document is
    // saved; escaping it beforehand would leave the characters escaped twice in the file.
    com.BuildXMLAttrNode(e);
    EXPECT_STREQ(e.attribute("KJYWRMC").value(), "测试&<公司>");
}

// Markup in any stored text (an ID number, a phone number, a stock code) is written escaped and the
// file stays well-formed.
TEST_F(BuilderTest, MarkupInStoredValuesIsEscaped)
{
    seedPeople();
    seedReport();
    seedShares();
    seedZhcs();
    // Contains the five characters XML has predefined entities for, in an order that would end the
    // attribute and open an element X if it were written as it is.
    const QString hostile = QStringLiteral("1\"/><X a=\"&'");
    const QString escaped = QStringLiteral("1&quot;/&gt;&lt;X a=&quot;&amp;&apos;");
    exec("UPDATE nsrjcxxzb SET dh = :p1", { hostile });
    exec("UPDATE kjsdsbgb SET zzlx = :p1 WHERE sdxm = '0101'", { hostile });
    exec("UPDATE xsgzrsdb SET gpdm = :p1", { hostile });
    struct Case {
        std::function<bool(TComBuisin&, QString&)> run;
        QString attribute;
    } cases[] = {
        { [](TComBuisin& c, QString& m) { return c.BuildSBWJ_Nsrxxb_New("W1", m); }, "DH" },
        { [](TComBuisin& c, QString& m) { return c.BuildSBWJ_Kjsdsbgb_New("W1", m); }, "ZZLX" },
        { [](TComBuisin& c, QString& m) { return c.BuildSBWJ_Xsgzrsd("W1", m); }, "GPDM" },
    };
    for (const Case& c : cases) {
        const QString text = build(c.run); // well-formed, or build() fails the test
        EXPECT_TRUE(ok) << message.toStdString();
        EXPECT_TRUE(text.contains(c.attribute + "=\"" + escaped + "\"")) << c.attribute.toStdString();
    }
}
