// The self-examination import in the run modes it meets besides the self-check itself: the end
// month of a new person (later versions, back-entry), the revival of a removed person in normal,
// correction and back-entry runs, and the wage-kind imports with their declared amounts, results
// and operation-log lines.
#include "SelfExamFixture.h"

#include "ExcelBook.h"
#include "TestSupport.h"
#include "IncomeHelpers.h"
#include "TesselTreeList.h"
#include "c_income_process.h"
#include "c_selfexam_declared.h"
#include "f_SelfExamReport.h"
#include "f_SysUnit.h"

#include <tuple>

namespace {

class SelfExamModes : public SelfExam {
protected:
    void SetUp() override
    {
        SelfExam::SetUp();
        savedOperator = gsOperatorID;
        ParseNsrxxImportRule(kRule, mapping);
    }
    void TearDown() override
    {
        gbSFBL = false;
        gsBLZZYF.clear();
        gsDQYF.clear();
        gsOperatorID = savedOperator;
        SelfExam::TearDown();
    }
    // A file line read and completed as the import does, and passed through the checks.
    TNsrxxInfo Rec(TNsrxxImportProcess& run, const QString& gh, const QString& xm, const QString& zzhm)
    {
        TNsrxxInfo r = NewLineRecord();
        run.ReadLine(Line(gh, xm, zzhm), mapping, r);
        run.CompleteRecord(r);
        QString text;
        EXPECT_TRUE(run.CheckNsrxxRow(r, text)) << text.toStdString();
        return r;
    }
    // The person's versions as "SDYF-BDYF/SCBZ/CBBZ/DQYF/XM", in start order.
    QStringList Rows(const QString& zzhm, const QString& table = QStringLiteral("NSRJCXXZB"))
    {
        TADOQuery q;
        const QString name = table == QLatin1String("NSRJCXXZB") ? QStringLiteral("xm") : QStringLiteral("xmzw");
        EXPECT_TRUE(ExecADOQuery(QStringLiteral("select sdyf, bdyf, scbz, cbbz, dqyf, %1 as xm from %2 where zzhm = :h "
                                                "order by sdyf, bdyf")
                                     .arg(name, table),
                                 q, true, TDBParams{{QStringLiteral("h"), zzhm}}));
        QStringList out;
        for (q.First(); !q.Eof(); q.Next())
            out << QStringLiteral("%1-%2/%3/%4/%5/%6")
                       .arg(q.AsString(QStringLiteral("sdyf")), q.AsString(QStringLiteral("bdyf")),
                            q.AsString(QStringLiteral("scbz")), q.AsString(QStringLiteral("cbbz")),
                            q.AsString(QStringLiteral("dqyf")), q.AsString(QStringLiteral("xm")));
        return out;
    }
    void Exec(const QString& sql, const TDBParams& p = {})
    {
        TADOQuery q;
        ASSERT_TRUE(ExecADOQuery(sql, q, false, p)) << sql.toStdString() << " " << DBLastError().toStdString();
    }
    // A correction run of current month 201108 revives kRemoved (removed since 201103) with the
    // name given, and the version of the month it made is removed again.
    void CorrectionRevivalRemovedAgain(TNsrxxImportProcess& run, const QString& xm)
    {
        gsCBBZ = 0;
        giSBLX = 1;
        gsDQYF = QStringLiteral("201108");
        run.Run = TRunState::Current();
        Person(kRemoved, QStringLiteral("G2"), 1, QStringLiteral("201103"), QStringLiteral("999999"));
        TNsrxxInfo rec = Rec(run, QStringLiteral("G2"), xm, kRemoved);
        ASSERT_TRUE(run.ReviveTaxpayer(QStringLiteral("10"), kRemoved, rec));
        Exec(QStringLiteral("update NSRJCXXZB set scbz = 1 where sdyf = '201106' and bdyf = '999999'"));
    }
    QList<TImpCofig> mapping;
    QString savedOperator;
};

// ---- End month of a new person ------------------------------------------------------------------

// A new person's end month, and the current month mark a correction run gives the row.
// A taxpayer line of a workbook written by a library (xlsxwriter): 工号 by a look-up giving #N/A
// refuses the file, the cell named, while the rule imports it; not imported, it stops nothing;
// the ID number held as a number formatted 0.00 is stored as its digits.
TEST_F(SelfExamModes, WorkbookOfALibraryRefusesOnlyWhatItImports)
{
    const QString file = wexotest::workbookFixture(QStringLiteral("selfexam_library.xlsx"));
    TProgressText text;
    TProgressPos pos{0};
    {
        TNsrxxImportProcess run(codes, 0, TRunState::Current());
        QStringList messages;
        EXPECT_FALSE(run.ImportNsrxxFromExcel(file, kRule, messages, text, pos));
        EXPECT_TRUE(messages.join(QLatin1Char('\n')).contains(
            U("Excel文件[selfexam_library.xlsx]第2行第1列（A2）的公式结果为错误值#N/A，无法读取。")))
            << messages.join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(Rows(QStringLiteral("110101800101001")), QStringList());
    }
    QString rule = kRule;
    rule.replace(U("1|工号|"), U("1|不导入|"));
    TNsrxxImportProcess run(codes, 0, TRunState::Current());
    QStringList messages;
    EXPECT_TRUE(run.ImportNsrxxFromExcel(file, rule, messages, text, pos)) << messages.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(run.Imported, 1) << messages.join('\n').toStdString();
    EXPECT_EQ(Rows(QStringLiteral("110101800101001")).size(), 1);
}

TEST_F(SelfExamModes, NewPersonEndsBeforeTheirNextVersionAndAtTheBackEntryEnd)
{
    gsCBBZ = 0;
    gsDQYF = QStringLiteral("201108");
    struct Case {
        bool backEntry;
        int sblx;
        const char* later;   // start of a later version ("" none)
        const char* version;   // "BDYF/SCBZ/CBBZ/DQYF" of the new row
    };
    for (const Case& c : {Case{false, 0, "", "999999/0/0/"}, Case{false, 0, "201108", "201107/0/0/"},
                          Case{false, 0, "201201", "201112/0/0/"}, Case{true, 0, "", "201109/0/0/"},
                          Case{true, 0, "201111", "201109/0/0/"}, Case{true, 0, "201108", "201107/0/0/"},
                          Case{false, 1, "", "999999/0/0/201108"}}) {
        SCOPED_TRACE(std::string(c.later) + (c.backEntry ? " back-entry" : "") + (c.sblx ? " correction" : ""));
        Exec(QStringLiteral("delete from NSRJCXXZB"));
        gbSFBL = c.backEntry;
        gsBLZZYF = c.backEntry ? QStringLiteral("201109") : QString();
        giSBLX = c.sblx;
        if (*c.later) Person(kNew, QStringLiteral("G1"), 0, QLatin1String(c.later), QStringLiteral("999999"));
        TNsrxxImportProcess run(codes, 0, TRunState::Current());
        ASSERT_TRUE(run.InsertNsrjcxx(Rec(run, QStringLiteral("G1"), U("新人"), kNew)));
        const QStringList rows = Rows(kNew).filter(QStringLiteral("201106-"));
        ASSERT_EQ(rows.size(), 1) << Rows(kNew).join(' ').toStdString();
        EXPECT_EQ(rows[0], QStringLiteral("201106-") + QLatin1String(c.version) + U("/新人"));
    }
}

// A run answers the later versions from its own index of the stored persons.
TEST_F(SelfExamModes, BackEntryRunEndsNewPersonsByTheirLaterVersions)
{
    gsCBBZ = 0;
    giSBLX = 0;
    gbSFBL = true;
    gsBLZZYF = QStringLiteral("201109");
    Person(kNew, QStringLiteral("G1"), 0, QStringLiteral("201108"), QStringLiteral("999999"));
    Person(kRemoved, QStringLiteral("G2"), 0, QStringLiteral("201201"), QStringLiteral("999999"));
    const QString file = Write(QStringLiteral("be.txt"), {Line(QStringLiteral("G1"), U("新人"), kNew),
                                                          Line(QStringLiteral("G2"), U("后来"), kRemoved),
                                                          Line(QStringLiteral("G3"), U("无后"), kInForce)});
    TNsrxxImportProcess run(codes, 0, TRunState::Current());
    QStringList messages;
    Import(run, file, messages);
    EXPECT_EQ(run.Imported, 3) << messages.join('\n').toStdString();
    EXPECT_EQ(Rows(kNew).first(), U("201106-201107/0/0//新人"));
    EXPECT_EQ(Rows(kRemoved).first(), U("201106-201109/0/0//后来"));
    EXPECT_EQ(Rows(kInForce), QStringList{U("201106-201109/0/0//无后")});
}

// ---- Revival in the modes other than the self-check ---------------------------------------------

TEST_F(SelfExamModes, RevivalInNormalCorrectionAndBackEntryRuns)
{
    struct Case {
        const char* name;
        bool backEntry;
        int cbbz, sblx;
        const char* start;   // of the stored removed version V (to 999999), DQYF 201104
        QStringList after;
    };
    const QList<Case> cases{
        {"normal, V from three months before", false, 0, 0, "201103",
         {U("201103-201105/1/0//旧名"), U("201106-999999/0/0//复活")}},
        {"normal, V from the month: updated in place", false, 0, 0, "201106", {U("201106-999999/0/0//复活")}},
        {"correction: a snapshot with the stored DQYF", false, 0, 1, "201103",
         {U("201103-201105/1/0/201104/旧名"), U("201106-000000/1/0/201104/旧名"), U("201106-999999/0/0/201108/复活")}},
        {"correction, V from the month", false, 0, 1, "201106",
         {U("201106-000000/1/0/201104/旧名"), U("201106-999999/0/0/201108/复活")}},
        {"back-entry goes the normal way in a self-check month", true, 2, 2, "201103",
         {U("201103-201105/1/0//旧名"), U("201106-999999/0/0//复活")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Exec(QStringLiteral("delete from NSRJCXXZB"));
        gbSFBL = c.backEntry;
        gsBLZZYF = c.backEntry ? QStringLiteral("201112") : QString();
        gsCBBZ = c.cbbz;
        giSBLX = c.sblx;
        gsDQYF = QStringLiteral("201108");
        Person(kRemoved, QStringLiteral("G2"), 1, QLatin1String(c.start), QStringLiteral("999999"));
        Exec(QStringLiteral("update NSRJCXXZB set dqyf = '201104'"));
        TNsrxxImportProcess run(codes, 0, TRunState::Current());
        TNsrxxInfo rec = Rec(run, QStringLiteral("G2"), U("复活"), kRemoved);
        QString why;
        ASSERT_TRUE(run.ReviveTaxpayer(QStringLiteral("10"), kRemoved, rec, &why)) << why.toStdString();
        EXPECT_EQ(Rows(kRemoved), c.after);
        EXPECT_EQ(DBTranLevel(), 0);
    }
}

// A self-check of a month that a correction revived before keeps a snapshot of its own, the one
// with its current month that its cancel puts back, next to the correction's.
TEST_F(SelfExamModes, SelfCheckAfterACorrectionKeepsItsOwnSnapshot)
{
    TNsrxxImportProcess run(codes, 0, TRunState::Current());
    ASSERT_NO_FATAL_FAILURE(CorrectionRevivalRemovedAgain(run, U("修正")));
    gsCBBZ = 2;
    run.Run.CBBZ = 2;
    gsDQYF = QStringLiteral("201112");
    TNsrxxInfo rec = Rec(run, QStringLiteral("G2"), U("自查"), kRemoved);
    ASSERT_TRUE(run.ReviveTaxpayer(QStringLiteral("10"), kRemoved, rec));
    const QStringList rows = Rows(kRemoved);
    EXPECT_EQ(rows.filter(QStringLiteral("201106-000000/")).size(), 2) << rows.join(' ').toStdString();
    EXPECT_EQ(rows.filter(QStringLiteral("201106-000000/1/0/201112/")).size(), 1) << rows.join(' ').toStdString();
    EXPECT_EQ(rows.filter(U("201106-201106/0/2/201112/自查")).size(), 1) << rows.join(' ').toStdString();
}

// A second correction revival of the month finds the snapshot of the first and keeps it alone.
TEST_F(SelfExamModes, SecondCorrectionRevivalAddsNoSnapshot)
{
    TNsrxxImportProcess run(codes, 0, TRunState::Current());
    // Removed again in the month, and revived again: its version of the month is updated in place.
    ASSERT_NO_FATAL_FAILURE(CorrectionRevivalRemovedAgain(run, U("复活")));
    TNsrxxInfo rec = Rec(run, QStringLiteral("G2"), U("再次"), kRemoved);
    ASSERT_TRUE(run.ReviveTaxpayer(QStringLiteral("10"), kRemoved, rec));
    EXPECT_EQ(Rows(kRemoved), (QStringList{U("201103-201105/1/0//旧名"), U("201106-000000/1/0//旧名"),
                                            U("201106-999999/0/0/201108/再次")}));
}

// A person stored as a foreigner and imported as a resident: in a normal run from the person's
// own start month the foreigners' version of the month and every entry and exit row go.
TEST_F(SelfExamModes, NormalRevivalOfAFormerForeignerDropsTheirForeignRows)
{
    gsCBBZ = 0;
    giSBLX = 0;
    Person(kRemoved, QStringLiteral("G2"), 1, QStringLiteral("201106"), QStringLiteral("999999"));
    Exec(QStringLiteral("update NSRJCXXZB set gj = '840', sfyzs = 0"));
    for (auto [s, e] : {std::pair{"201101", "201105"}, std::pair{"201106", "999999"}})
        Exec(QStringLiteral("insert into WJRYJCXXB (KJYWRBM, ZZLX, ZZHM, XMZW, GJ, SCBZ, CBBZ, SDYF, BDYF) values "
                            "('A1', 10, :h, 'x', '840', 1, 0, :s, :e)"),
             TDBParams{{QStringLiteral("h"), kRemoved}, {QStringLiteral("s"), QLatin1String(s)},
                       {QStringLiteral("e"), QLatin1String(e)}});
    for (const char* d : {"2011-01-05", "2011-03-05"})
        Exec(QStringLiteral("insert into WJRYRCXXB (KJYWRBM, ZZLX, ZZHM, RJSJ, LJSJ) values ('A1', 10, :h, :d, :d)"),
             TDBParams{{QStringLiteral("h"), kRemoved}, {QStringLiteral("d"), QLatin1String(d)}});
    TNsrxxImportProcess run(codes, 0, TRunState::Current());
    TNsrxxInfo rec = Rec(run, QStringLiteral("G2"), U("复活"), kRemoved);
    ASSERT_TRUE(run.ReviveTaxpayer(QStringLiteral("10"), kRemoved, rec));
    EXPECT_EQ(Rows(kRemoved), QStringList{U("201106-999999/0/0//复活")});
    TADOQuery q;
    ASSERT_TRUE(ExecADOQuery(QStringLiteral("select gj, sfyzs from NSRJCXXZB"), q, true));
    EXPECT_EQ(q.AsString(QStringLiteral("gj")) + q.AsString(QStringLiteral("sfyzs")), QStringLiteral("1561"));
    EXPECT_EQ(Rows(kRemoved, QStringLiteral("WJRYJCXXB")), QStringList{QStringLiteral("201101-201105/1/0//x")});
    ASSERT_TRUE(ExecADOQuery(QStringLiteral("select count(*) as n from WJRYRCXXB"), q, true));
    EXPECT_EQ(q.FieldByName(QStringLiteral("n")).AsInteger(), 0);
}

// A run of an unknown declaration kind outside back-entry and self-check refuses the revival and
// goes on with the next line.
TEST_F(SelfExamModes, UnknownRunKindRefusesTheRevival)
{
    gsCBBZ = 0;
    giSBLX = 3;
    Person(kRemoved, QStringLiteral("G2"), 1, QStringLiteral("201103"), QStringLiteral("999999"));
    const QString file = Write(QStringLiteral("kind.txt"), {Line(QStringLiteral("G2"), U("复活"), kRemoved),
                                                            Line(QStringLiteral("G1"), U("新人"), kNew)});
    TNsrxxImportProcess run(codes, 0, TRunState::Current());
    QStringList messages;
    const QString all = Import(run, file, messages);
    EXPECT_TRUE(all.contains(U("姓名：复活  证照类型：身份证  证照号码：") + kRemoved + U("\n\n") + GetLastErrMsg(6200216)))
        << all.toStdString();
    EXPECT_EQ(run.Imported, 1) << all.toStdString();
    EXPECT_EQ(Rows(kRemoved), QStringList{U("201103-999999/1/0//旧名")});
    EXPECT_EQ(Rows(kNew), QStringList{U("201106-999999/0/0//新人")});
    EXPECT_EQ(DBTranLevel(), 0);
}

// A resident card stored in its other length (15 or 18 characters) is found by the run and
// revived under the number it is stored with.
TEST_F(SelfExamModes, RunRevivesByTheOtherFormOfACardNumber)
{
    gsCBBZ = 0;
    giSBLX = 0;
    const QString n15 = QStringLiteral("110101800506001");
    const QString n18 = WidenIdNumber(n15);
    ASSERT_EQ(n18.size(), 18);
    for (auto [stored, line] : {std::pair{n18, n15}, std::pair{n15, n18}}) {
        SCOPED_TRACE(line.toStdString());
        Exec(QStringLiteral("delete from NSRJCXXZB"));
        Person(stored, QStringLiteral("G2"), 1, QStringLiteral("201103"), QStringLiteral("999999"));
        // The work number is the person's own under either form; another person's it is not.
        const QString file = Write(QStringLiteral("other.txt"), {Line(QStringLiteral("G2"), U("复活"), line)});
        TNsrxxImportProcess run(codes, 0, TRunState::Current());
        EXPECT_FALSE(run.IsWorkNumberTaken(QStringLiteral("10"), line, QStringLiteral("G2"), QStringLiteral("NSRJCXXZB")));
        EXPECT_TRUE(run.IsWorkNumberTaken(QStringLiteral("10"), kNew, QStringLiteral("G2"), QStringLiteral("NSRJCXXZB")));
        QStringList messages;
        TProgressText text;
        TProgressPos pos{0};
        ASSERT_TRUE(run.ImportNsrxxFromText(file, kRule, messages, text, pos));
        EXPECT_EQ(run.Imported, 1) << messages.join('\n').toStdString();
        EXPECT_EQ(Rows(stored), (QStringList{U("201103-201105/1/0//旧名"), U("201106-999999/0/0//复活")}));
        EXPECT_TRUE(Rows(line).isEmpty());
    }
}

// A normal revival whose new version cannot be written leaves the closed version as it was.
TEST_F(SelfExamModes, FailedNormalRevivalUndoesTheClosing)
{
    gsCBBZ = 0;
    giSBLX = 0;
    Person(kRemoved, QStringLiteral("G2"), 1, QStringLiteral("201103"), QStringLiteral("999999"));
    Exec(QStringLiteral("create trigger fail_new before insert on NSRJCXXZB when new.sdyf = '201106' begin "
                        "select raise(abort, 'refused'); end"));
    const QString file = Write(QStringLiteral("fail.txt"), {Line(QStringLiteral("G2"), U("复活"), kRemoved)});
    TNsrxxImportProcess run(codes, 0, TRunState::Current());
    QStringList messages;
    const QString all = Import(run, file, messages);
    EXPECT_TRUE(all.contains(GetLastErrMsg(6200020) + QStringLiteral("\r\n") + GetLastErrMsg(6200216)))
        << all.toStdString();
    EXPECT_EQ(run.Imported, 0);
    EXPECT_FALSE(run.Wrote);
    EXPECT_EQ(Rows(kRemoved), QStringList{U("201103-999999/1/0//旧名")});
    EXPECT_EQ(DBTranLevel(), 0);
}

// ---- Wage kinds: the originally declared amounts --------------------------------------------------

// The ten kinds with the table and the income column their declared rows give YSBSRE from.
struct TDeclaredKind {
    const char* item;
    const char* table;
    const char* income;
};
const TDeclaredKind kDeclaredKinds[] = {
    {"0101", "ZCGZXJMXB", "YFGZ"},   {"0102", "WJRYXJMXB", "GZXJZE"}, {"0103", "QNYCXSR", "JJE"},
    {"0104", "WZSGRSYJJB", "JJE"},   {"0106", "TSHYGZXJB", "YFGZZE"}, {"0107", "NTBCB", "BCE"},
    {"0108", "JCHTBCB", "BCE"},      {"0109", "GPQQXQSRMXB", "XQSR"}, {"0110", "QYNJB", "QYJFE"},
    {"0111", "TQTXBTB", "YCXBTSRE"},
};

class SelfExamWages : public SelfExamModes {
protected:
    // A declaration of the month 201106; sbbz 1 when declared.
    void Declaration(const char* wysbh, const char* sbsj, int sbbz)
    {
        Exec(QStringLiteral("insert into SBZB (KJYWRBM, WYSBH, SBYF, SBSJ, SBBZ) values (:a, :w, '201106', :t, :b)"),
             TDBParams{{QStringLiteral("a"), kAgent}, {QStringLiteral("w"), QLatin1String(wysbh)},
                       {QStringLiteral("t"), QLatin1String(sbsj)}, {QStringLiteral("b"), sbbz}});
    }
    // A detail row of a kind's table for the person.
    void Detail(const TDeclaredKind& k, const QString& zzhm, const char* ffyf, const char* qsrq, const char* zzrq,
                int cbbz, const char* wysbh, double income, double tax)
    {
        // Each declaration its own declaration month.
        const QString zcyf = QStringLiteral("20110") + QString::number(6 + QByteArray(wysbh).right(1).toInt());
        Exec(QStringLiteral("insert into %1 (KJYWRBM, GH, XM, ZZLX, ZZHM, FFYF, QSRQ, ZZRQ, ZCYF, CBBZ, WYSBH, GXBZ, "
                            "%2, SJYNSE, YSBSRE, CBYNSE) values (:a, 'G1', :xm, 10, :h, :f, :q, :z, :y, :c, :w, 0, "
                            ":i, :t, 0, 0)")
                 .arg(QLatin1String(k.table), QLatin1String(k.income)),
             TDBParams{{QStringLiteral("a"), kAgent}, {QStringLiteral("xm"), U("张三")}, {QStringLiteral("h"), zzhm},
                       {QStringLiteral("f"), QLatin1String(ffyf)}, {QStringLiteral("q"), QLatin1String(qsrq)},
                       {QStringLiteral("z"), QLatin1String(zzrq)}, {QStringLiteral("c"), cbbz},
                       {QStringLiteral("w"), QLatin1String(wysbh)}, {QStringLiteral("i"), income},
                       {QStringLiteral("t"), tax}, {QStringLiteral("y"), zcyf}});
    }
    // The operation log's texts, oldest first.
    QStringList Log()
    {
        TADOQuery q;
        EXPECT_TRUE(ExecADOQuery(QStringLiteral("select cznr from RZB order by rzid"), q, true));
        QStringList out;
        for (q.First(); !q.Eof(); q.Next()) out << q.AsString(QStringLiteral("cznr"));
        return out;
    }
    // The kinds of the prompts shown since the last clear ("MsgBox", "IncomePromt", ...).
    static QStringList Prompts()
    {
        QStringList kinds;
        for (const QString& a : ScriptedAnswers::asked()) kinds << a.section(QLatin1Char(':'), 0, 0);
        return kinds;
    }
    static const TSelfExamKind& KindOfTable(const char* table)
    {
        for (const TSelfExamKind& k : SelfExamKinds())
            if (k.Table == QLatin1String(table)) return k;
        ADD_FAILURE() << table;
        return SelfExamKinds().first();
    }
};

// Of the person's rows only the normal row of the income month gsSDYF (the annuity: of the row's
// exact period) that belongs to a declared declaration counts; the row's own pay month does not.
TEST_F(SelfExamWages, DeclaredRowOfEveryKind)
{
    Declaration("W1", "2011-07-10 10:00:00", 1);
    Declaration("W2", "2011-08-10 10:00:00", 1);
    Declaration("W3", "2011-09-10 10:00:00", 0);
    const QString nobody = QStringLiteral("110101198001010029");
    for (const TDeclaredKind& k : kDeclaredKinds) {
        SCOPED_TRACE(k.item);
        const TIncomeKindDesc* desc = IncomeKindByItem(QLatin1String(k.item));
        ASSERT_NE(desc, nullptr);
        const bool annuity = desc->kindNo == kindQYNJ;
        Detail(k, kNew, "201106", "2011-06-01", "2011-06-30", 0, "W1", 5000, 10);
        // Declared later, but another month (the annuity: another period of the month).
        if (annuity) Detail(k, kNew, "201106", "2011-01-01", "2011-06-30", 0, "W2", 7000, 70);
        else Detail(k, kNew, "201105", "2011-05-01", "2011-05-31", 0, "W2", 7000, 70);
        Detail(k, kNew, "201106", "2011-06-01", "2011-06-30", 0, "W3", 9000, 99);   // not declared
        Detail(k, kNew, "201106", "2011-06-01", "2011-06-30", 2, "W2", 8000, 80);   // a self-check row
        std::unique_ptr<TIncomeProcess> process = CreateIncomeProcess(*desc, kAgent, gsSDYF, gsAccountantYM, TRunState::Current());
        for (const QString& zzhm : {kNew, nobody}) {
            TIncomeRow row(*desc);
            row.SetValue(QStringLiteral("KJYWRBM"), kAgent);
            row.SetValue(QStringLiteral("ZZLX"), 10);
            row.SetValue(QStringLiteral("ZZHM"), zzhm);
            row.SetValue(QStringLiteral("FFYF"), QStringLiteral("201105"));
            row.SetValue(QStringLiteral("QSRQ"), rulestest::D(2011, 6, 1));
            row.SetValue(QStringLiteral("ZZRQ"), rulestest::D(2011, 6, 30));
            row.SetValue(QStringLiteral("YSBSRE"), 1.0);
            row.SetValue(QStringLiteral("CBYNSE"), 2.0);
            ReadDeclaredRow(*process, row);
            const bool found = zzhm == kNew;
            EXPECT_NEAR(row.Value(QStringLiteral("YSBSRE")).toDouble(), found ? 5000 : 1, 0.005) << zzhm.toStdString();
            EXPECT_NEAR(row.Value(QStringLiteral("CBYNSE")).toDouble(), found ? 10 : 2, 0.005) << zzhm.toStdString();
        }
    }
}

// A workbook of regular wages: the row stores its income net of what was declared, and the kind
// writes no operation-log line on success.
TEST_F(SelfExamWages, WorkbookImportTakesTheDeclaredAmounts)
{
    gsOperatorID = QStringLiteral("op1");
    Person(kNew, QStringLiteral("G1"), 0, QStringLiteral("201101"), QStringLiteral("999999"));
    Declaration("W1", "2011-07-10 10:00:00", 1);
    Declaration("W3", "2011-09-10 10:00:00", 0);
    Detail(kDeclaredKinds[0], kNew, "201106", "2011-06-01", "2011-06-30", 0, "W1", 5000, 10);
    Detail(kDeclaredKinds[0], kNew, "201106", "2011-06-01", "2011-06-30", 0, "W3", 9000, 99);
    ASSERT_TRUE(WriteIniValueString(gsSysConfigFile, QStringLiteral("DRXXGZ"), QStringLiteral("ZCGZXJEXCEL"),
                                    U("1|*证照类型|*证照号码|*应发工资")));
    const QString book = dir.path() + QStringLiteral("/wage.xlsx");
    {
        TXlsxWriter w(book);
        w.writeRow(0, {U("证照类型"), U("证照号码"), U("应发工资")}, true);
        w.writeText(1, 0, U("身份证"));
        w.writeText(1, 1, kNew);
        w.writeNumber(1, 2, 8000, QStringLiteral("0.00"));
        QString err;
        ASSERT_TRUE(w.close(err)) << err.toStdString();
    }
    TBaseReport view(KindOfTable("ZCGZXJMXB"), codes, *biz);
    ScriptedAnswers::push(true);   // the import's question
    view.ImportKindFile(TRunState::Current(), gsSDYF, gsAccountantYM, book);
    TADOQuery q;
    ASSERT_TRUE(ExecADOQuery(QStringLiteral("select yfgz, ysbsre, cbynse from ZCGZXJMXB where cbbz = 2"), q, true));
    ASSERT_EQ(q.RecordCount(), 1) << ScriptedAnswers::asked().join('\n').toStdString();
    EXPECT_NEAR(q.FieldByName(QStringLiteral("ysbsre")).AsFloat(), 5000, 0.005);
    EXPECT_NEAR(q.FieldByName(QStringLiteral("cbynse")).AsFloat(), 10, 0.005);
    EXPECT_NEAR(q.FieldByName(QStringLiteral("yfgz")).AsFloat(), 3000, 0.005);
    EXPECT_EQ(Prompts(), (QStringList{QStringLiteral("MsgBox"), QStringLiteral("MsgBox")}))
        << ScriptedAnswers::asked().join('\n').toStdString();
    EXPECT_TRUE(Log().isEmpty()) << Log().join('\n').toStdString();
}

// The import's results 0 to 4 on a kind with a success log: what the page shows and logs.
TEST_F(SelfExamWages, ImportResultsAndTheirLogLines)
{
    gsOperatorID = QStringLiteral("op1");
    Person(kNew, QStringLiteral("G1"), 0, QStringLiteral("201101"), QStringLiteral("999999"));
    ASSERT_TRUE(WriteIniValueString(gsSysConfigFile, QStringLiteral("DRXXGZ"), QStringLiteral("QNYCXJJ"),
                                    U("0|*证照类型|*证照号码|*全年一次性奖金额")));
    const QString valid = U("身份证\t") + kNew + U("\t12000");
    const QString unknown = U("身份证\t110101198001010029\t12000");
    const QString ok = U("全年一次性奖金收入，外部数据导入2011年12月信息成功！");
    const QString failed = U("全年一次性奖金收入，外部数据导入2011年12月信息失败！");
    struct Case {
        const char* name;
        QStringList lines;
        QVariantList answers;   // the import's question, then the list of refused rows
        QString accountMonth;
        int stored;
        QStringList prompts;
        QStringList log;
    };
    const QString box = QStringLiteral("MsgBox"), list = QStringLiteral("IncomePromt");
    const QList<Case> cases{
        {"0 all stored", {valid}, {true}, QStringLiteral("201112"), 1, {box, box}, {ok}},
        {"0 without an accounting month: the income month", {valid}, {true}, QString(), 1, {box, box},
         {U("全年一次性奖金收入，外部数据导入2011年06月信息成功！")}},
        {"2 some refused, the operator goes on", {valid, unknown}, {true, true}, QStringLiteral("201112"), 1,
         {box, list, box}, {ok}},
        {"3 the operator stops after refused rows", {valid, unknown}, {true, false}, QStringLiteral("201112"), 0,
         {box, list, box}, {}},
        {"4 no row accepted: the import's own list only", {unknown}, {true}, QStringLiteral("201112"), 0,
         {box, list}, {failed}},
        {"1 the question declined: the page's list", {valid}, {false}, QStringLiteral("201112"), 0, {box, list},
         {failed}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Exec(QStringLiteral("delete from QNYCXSR"));
        Exec(QStringLiteral("delete from RZB"));
        ScriptedAnswers::clear();
        for (const QVariant& a : c.answers) ScriptedAnswers::push(a);
        const QString file = wexotest::writeFile(dir.path(), QStringLiteral("bonus.txt"), ToGBK(c.lines.join(QLatin1Char('\n'))));
        TBaseReport view(KindOfTable("QNYCXSR"), codes, *biz);
        view.ImportKindFile(TRunState::Current(), gsSDYF, c.accountMonth, file);
        TADOQuery q;
        ASSERT_TRUE(ExecADOQuery(QStringLiteral("select count(*) as n from QNYCXSR where cbbz = 2"), q, true));
        EXPECT_EQ(q.FieldByName(QStringLiteral("n")).AsInteger(), c.stored);
        EXPECT_EQ(Prompts().join(QLatin1Char(' ')).toStdString(), c.prompts.join(QLatin1Char(' ')).toStdString()) << ScriptedAnswers::asked().join('\n').toStdString();
        EXPECT_EQ(Log().join('\n').toStdString(), c.log.join('\n').toStdString());
        // Every list shown carries the page's title of the kind.
        for (const QString& a : ScriptedAnswers::asked())
            if (a.startsWith(list)) EXPECT_EQ(a.section(QLatin1Char('\n'), 0, 0), list + U(": 全年一次性奖金收入"));
        // The question names the self-check month the rows go into.
        ASSERT_FALSE(ScriptedAnswers::asked().isEmpty());
        EXPECT_TRUE(ScriptedAnswers::asked().first().contains(U("2011年06月"))) << ScriptedAnswers::asked().first().toStdString();
    }
}


// The annuity takes the declared row of its own period, and its log line carries the kind's title.
TEST_F(SelfExamWages, AnnuityImportMatchesTheExactPeriod)
{
    gsOperatorID = QStringLiteral("op1");
    Person(kNew, QStringLiteral("G1"), 0, QStringLiteral("201101"), QStringLiteral("999999"));
    Declaration("W1", "2011-07-10 10:00:00", 1);
    Declaration("W2", "2011-08-10 10:00:00", 1);
    const TDeclaredKind& annuity = kDeclaredKinds[8];
    Detail(annuity, kNew, "201106", "2011-06-01", "2011-06-30", 0, "W2", 7000, 70);
    Detail(annuity, kNew, "201106", "2011-01-01", "2011-06-30", 0, "W1", 5000, 50);
    Detail(kDeclaredKinds[0], kNew, "201106", "2011-06-01", "2011-06-30", 0, "W1", 8000, 100);   // the month's wage
    ASSERT_TRUE(WriteIniValueString(gsSysConfigFile, QStringLiteral("DRXXGZ"), QStringLiteral("QYNJ"),
                                    U("0|*证照类型|*证照号码|*企业缴费额|*减免税额|*所得起始日期|*所得终止日期")));
    const QString file = wexotest::writeFile(dir.path(), QStringLiteral("annuity.txt"),
                                             ToGBK(U("身份证\t") + kNew + U("\t6000\t0\t20110101\t20110630")));
    TBaseReport view(KindOfTable("QYNJB"), codes, *biz);
    ScriptedAnswers::push(true);
    view.ImportKindFile(TRunState::Current(), gsSDYF, gsAccountantYM, file);
    TADOQuery q;
    ASSERT_TRUE(ExecADOQuery(QStringLiteral("select qyjfe, ysbsre, cbynse from QYNJB where cbbz = 2"), q, true));
    ASSERT_EQ(q.RecordCount(), 1) << ScriptedAnswers::asked().join('\n').toStdString();
    EXPECT_NEAR(q.FieldByName(QStringLiteral("ysbsre")).AsFloat(), 5000, 0.005);
    EXPECT_NEAR(q.FieldByName(QStringLiteral("cbynse")).AsFloat(), 50, 0.005);
    EXPECT_EQ(Log().join('\n').toStdString(), U("企业年金收入，外部数据导入2011年12月信息成功！").toStdString());
}

// Each kind imported in a self-check month earlier than the accounting month: the row is stored
// for the self-check month with the declared amounts of its person.
TEST_F(SelfExamWages, EveryKindImportsIntoTheSelfCheckMonth)
{
    Person(kNew, QStringLiteral("G1"), 0, QStringLiteral("201101"), QStringLiteral("999999"));
    const QString foreigner = QStringLiteral("F001");
    Person(foreigner, QStringLiteral("G2"), 0, QStringLiteral("201101"), QStringLiteral("999999"));
    Exec(QStringLiteral("update NSRJCXXZB set gj = '840', sfyzs = 0 where zzhm = 'F001'"));
    Declaration("W1", "2011-07-10 10:00:00", 1);
    const QString formula = biz->Formulas->GetBMToJC(QStringLiteral("0"));
    ASSERT_FALSE(formula.isEmpty());
    struct Case {
        int kind;            // index in kDeclaredKinds
        const char* rule;    // rule key
        const char* items;   // the columns after the ID type and number
        QString cells;
        bool foreign;
    };
    const Case cases[] = {
        {0, "ZCGZXJ", "*应发工资", "8000"},
        {1, "WJRYXJ", "*适用公式|境内天数|境内收入境内雇主支付人民币", formula + QStringLiteral("\t20\t30000"), true},
        {3, "WZSGRSYJJ", "境内工作天数|*奖金额", "20\t30000", true},
        {2, "QNYCXJJ", "*全年一次性奖金额", "12000"},
        {4, "TSHYGZXJ", "*年应发工资总额", "120000"},
        {5, "NTBC", "*内退一次性补偿额|*分摊月份数", "60000\t12"},
        {6, "JCHTBC", "*补偿额|免征额|*实际工作年限", "100000\t50000\t5"},
        {7, "GPQQXQ", "*行权收入|*规定月份数", "120000\t12"},
        {8, "QYNJ", "*企业缴费额|*减免税额|*所得起始日期|*所得终止日期", "6000\t0\t20110601\t20110630"},
        {9, "TQTXYCXBT", "*一次性补贴额|*分摊月份数", "360000\t36"},
    };
    for (const Case& c : cases) {
        const TDeclaredKind& k = kDeclaredKinds[c.kind];
        Detail(k, c.foreign ? foreigner : kNew, "201106", "2011-06-01", "2011-06-30", 0, "W1", 5000, 10);
    }
    for (const Case& c : cases) {
        const TDeclaredKind& k = kDeclaredKinds[c.kind];
        SCOPED_TRACE(k.item);
        ASSERT_TRUE(WriteIniValueString(gsSysConfigFile, QStringLiteral("DRXXGZ"), QLatin1String(c.rule),
                                        U("0|*证照类型|*证照号码|") + U(c.items)));
        const QString file = wexotest::writeFile(dir.path(), QStringLiteral("kind.txt"),
                                                 ToGBK(U("身份证\t") + (c.foreign ? foreigner : kNew) + QLatin1Char('\t') + c.cells));
        ScriptedAnswers::clear();
        ScriptedAnswers::push(true);
        TBaseReport view(KindOfTable(k.table), codes, *biz);
        view.ImportKindFile(TRunState::Current(), gsSDYF, QStringLiteral("201112"), file);
        TADOQuery q;
        ASSERT_TRUE(ExecADOQuery(QStringLiteral("select ffyf, ysbsre, cbynse from %1 where cbbz = 2").arg(QLatin1String(k.table)),
                                 q, true));
        ASSERT_EQ(q.RecordCount(), 1) << ScriptedAnswers::asked().join('\n').toStdString();
        EXPECT_EQ(q.AsString(QStringLiteral("ffyf")), QStringLiteral("201106"));
        EXPECT_NEAR(q.FieldByName(QStringLiteral("ysbsre")).AsFloat(), 5000, 0.005);
        EXPECT_NEAR(q.FieldByName(QStringLiteral("cbynse")).AsFloat(), 10, 0.005);
    }
}

}  // namespace

namespace {

// The early-retirement view's income column shows the stored income plus what was declared, under
// the column name its layouts keep ("ycxbtsr", not its field's).
TEST_F(SelfExamWages, EarlyRetirementViewAddsTheDeclaredIncomeUnderItsOwnColumnName)
{
    Person(kNew, QStringLiteral("G1"), 0, QStringLiteral("201101"), QStringLiteral("999999"));
    const TDeclaredKind& k = kDeclaredKinds[9];
    Detail(k, kNew, "201106", "2011-06-01", "2011-06-30", 2, "", 3000, 0);
    Exec(QStringLiteral("update TQTXBTB set ysbsre = 5000"));
    TBaseReport view(KindOfTable(k.table), codes, *biz);
    TTreeListGrid grid;
    view.ApplyColumns(&grid);
    ASSERT_TRUE(RefreshSelfExamData(&view, TRunState::Current()));
    ASSERT_EQ(grid.Model()->RowCount(), 1);
    int col = -1;
    for (int c = 0; c < grid.Model()->ColumnCount(); ++c)
        if (grid.Model()->Column(c).Name.startsWith(QStringLiteral("TLColumnYCXBTSR"))) col = c;
    ASSERT_GE(col, 0);
    EXPECT_FALSE(grid.Model()->Column(col).Name.startsWith(QStringLiteral("TLColumnYCXBTSRE")));
    EXPECT_NEAR(grid.Model()->Value(0, col).toDouble(), 8000, 0.005);
}

}  // namespace
