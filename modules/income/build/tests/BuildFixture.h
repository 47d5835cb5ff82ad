/*
 * Gives every test a temporary folder with a fresh desktop database and known run settings, plus
 * helpers that insert source rows and read results back as text. SetUp opens the database and
 * loads the formulas before it inserts the agent row, since every statement needs the open
 * connection. A test then adds its rows, creates a process from the current globals, reads its
 * state with Prepare and builds with BuildOnce. The settings are globals of the program, so SetUp
 * assigns them anew for each test and TearDown closes the database before the folder goes.
 */
#pragma once
// A working folder with a new desktop database and the default tax formulas, agent "A1" with
// its agent row, taxpayers and detail rows put in by plain statements, income month 201112
// built in January 2012.
#include "Dorneth.h"
#include "Palvere.h"
#include "TestSupport.h"
#include "Vashel.h"
#include "c_consterror.h"
#include "c_taxdata_build.h"
#include "f_DBUpgrade.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QStringList>
#include <ostream>

// Readable texts in failure messages.
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace buildtest {

const QString kAgent = QStringLiteral("A1");
const QString kMonth = QStringLiteral("201112");

// ASSERT_TRUE returns only from this function: after a failed statement the test is marked failed
// but carries on with its next line.
inline void Exec(const QString& sql, const TDBParams& p = {})
{
    TADOQuery q;
    ASSERT_TRUE(ExecADOQuery(sql, q, false, p)) << sql.toStdString() << ": " << DBLastError().toStdString();
}

inline QVariant Scalar(const QString& sql, const TDBParams& p = {})
{
    TADOQuery q;
    // A failed statement and an empty result both give an invalid QVariant, which Count turns into
    // 0.
    if (!ExecADOQuery(sql, q, true, p) || q.IsEmpty()) return QVariant();
    return q.Fields(0).Value();
}

inline int Count(const QString& table, const QString& where = QStringLiteral("1=1"))
{
    // Table and condition are pasted into the text because a table name cannot be a bound
    // parameter. The two-argument arg fills both places in one pass, so a percent sign in the
    // condition is left alone.
    return Scalar(QStringLiteral("SELECT count(*) FROM %1 WHERE %2").arg(table, where)).toInt();
}

// Rows of a select as "a|b|c" texts, in the select's order.
inline QStringList Rows(const QString& sql, const TDBParams& p = {})
{
    QStringList out;
    TADOQuery q;
    // A failure becomes a one-row list holding the database error, so a comparison prints the
    // cause and cannot pass as an empty result.
    if (!ExecADOQuery(sql, q, true, p)) return {QStringLiteral("<failed: %1>").arg(DBLastError())};
    for (q.First(); !q.Eof(); q.Next()) {
        QStringList cells;
        for (int i = 0; i < q.FieldCount(); ++i) cells << q.Fields(i).AsString();
        // join puts bars only between cells, so an empty last column shows as a trailing bar in
        // the expected texts.
        out << cells.join(QLatin1Char('|'));
    }
    return out;
}

inline void Taxpayer(const QString& zzhm, int sfgy = 1)
{
    // GXBZ starts at 1, so the row counts as changed; a test that needs an unchanged taxpayer sets
    // it to 0 afterwards.
    Exec(QStringLiteral("INSERT INTO NSRJCXXZB (KJYWRBM, ZZLX, ZZHM, XM, GJ, SFGY, SFYZS, NSRZT, DRBZ, SCBZ, CBBZ, GXBZ, "
                        "SDYF, BDYF, DQYF) VALUES ('A1', 10, :h, '张三', '156', :g, 1, 0, 1, 0, 0, 1, '200901', '999912', "
                        "'201201')"),
         {{QStringLiteral("h"), zzhm}, {QStringLiteral("g"), sfgy}});
}

// A regular-wage row of the month; returns nothing, the id is the table's.
inline void Wage(const QString& zzhm, double yfgz, double sl, double sjynse, int cbbz = 0,
                 const QString& zcyf = kMonth, const QVariant& wysbh = QVariant())
{
    // The four deductions 100, 20, 5 and 50 make the 175 in MSXMHJ. With yfgz 8000, ZYKCJZE is
    // 7825 and YNSSDE is 8000 - 3675 = 4325, where 3675 is 175 plus the 3500 of FYKCBZ. Rate and
    // tax are stored as the caller passes them. The month 201112 gives the dates 2011-12-01 and
    // 2011-12-28, a day every month has. The default wysbh is bound as NULL.
    Exec(QStringLiteral("INSERT INTO ZCGZXJMXB (KJYWRBM, XM, ZZLX, ZZHM, SDXM, QSRQ, ZZRQ, FFYF, YFGZ, YLBX, YLOBX, SYBX, "
                        "ZFGJJ, QTMSSD, MSXMHJ, BZSSD, FYKCBZ, ZYKCJZE, YNSSDE, SL, SSKCS, YNSE, JMSE, SJYNSE, CBBZ, "
                        "WYSBH, GXBZ, ZCYF) VALUES ('A1', '张三', 10, :h, '0101', :q, :z, :m, :y, 100, 20, 5, 50, 0, "
                        "175, 0, 3500, :zy, :yn, :sl, 0, :t, 0, :t, :c, :w, 1, :m)"),
         {{QStringLiteral("h"), zzhm},
          {QStringLiteral("q"), zcyf.left(4) + QLatin1Char('-') + zcyf.mid(4) + QStringLiteral("-01")},
          {QStringLiteral("z"), zcyf.left(4) + QLatin1Char('-') + zcyf.mid(4) + QStringLiteral("-28")},
          {QStringLiteral("m"), zcyf}, {QStringLiteral("y"), yfgz}, {QStringLiteral("zy"), yfgz - 175},
          {QStringLiteral("yn"), yfgz - 3675}, {QStringLiteral("sl"), sl}, {QStringLiteral("t"), sjynse},
          {QStringLiteral("c"), cbbz}, {QStringLiteral("w"), wysbh}});
}

inline void Bonus(const QString& zzhm, double jje, double sl, double sjynse, const QString& zcyf = kMonth)
{
    // The amount goes into both JJE and YNSSDE while YFGZ stays 0. WYSBH is not listed, so the row
    // has no number yet. The month can be changed, but the dates stay in December 2011.
    Exec(QStringLiteral("INSERT INTO QNYCXSR (KJYWRBM, XM, ZZLX, ZZHM, SDXM, FFYF, QSRQ, ZZRQ, YFGZ, YLBX, YLOBX, SYBX, "
                        "ZFGJJ, QTMSSD, MSXMHJ, BZSSD, FYKCBZ, JJE, YNSSDE, SL, SSKCS, YNSE, JMSE, CBBZ, SJYNSE, GXBZ, "
                        "ZCYF) VALUES ('A1', '张三', 10, :h, '0103', :m, '2011-12-01', '2011-12-31', 0, 0, 0, 0, 0, 0, "
                        "0, 0, 0, :j, :j, :sl, 0, :t, 0, 0, :t, 1, :m)"),
         {{QStringLiteral("h"), zzhm}, {QStringLiteral("m"), zcyf}, {QStringLiteral("j"), jje},
          {QStringLiteral("sl"), sl}, {QStringLiteral("t"), sjynse}});
}

inline void NonWage(const QString& zzhm, const QString& item, double sre, double sl, double sjynse)
{
    // YNSSDE is the income less 800 and may go negative: an income of 700 stores -100. The month
    // is fixed at 201112.
    Exec(QStringLiteral("INSERT INTO FGZXJB (KJYWRBM, XM, ZZLX, ZZHM, GZDW, SDXM, QSRQ, ZZRQ, FFYF, SRE, YXKCSF, FYKCBZ, "
                        "ZYKCJZE, YNSSDE, SL, SSKCS, YNSE, JMSE, CBBZ, SJYNSE, GXBZ, ZCYF) VALUES ('A1', '李四', 10, :h, "
                        "'某单位', :i, '2011-12-01', '2011-12-31', '201112', :s, 12, 800, 0, :yn, :sl, 0, :t, 0, 0, :t, "
                        "1, '201112')"),
         {{QStringLiteral("h"), zzhm}, {QStringLiteral("i"), item}, {QStringLiteral("s"), sre},
          {QStringLiteral("yn"), sre - 800}, {QStringLiteral("sl"), sl}, {QStringLiteral("t"), sjynse}});
}

// A declaration of the month: number, declared flag, feedback, type.
inline void Declaration(const QString& number, int sbbz, int sbfk = 0, int sblx = 0, const QString& month = kMonth)
{
    Exec(QStringLiteral("INSERT INTO SBZB (KJYWRBM, WYSBH, SBYF, SBBZ, SBFK, SBLX, SBCS) VALUES ('A1', :n, :m, :b, :f, :t, "
                        "1)"),
         {{QStringLiteral("n"), number}, {QStringLiteral("m"), month}, {QStringLiteral("b"), sbbz},
          {QStringLiteral("f"), sbfk}, {QStringLiteral("t"), sblx}});
}

inline void Category(const QString& number, int lbid, int gxbz)
{
    // With gxbz 1 the category counts as changed, which is what makes Prepare answer 2 for an
    // undeclared declaration that already exists.
    Exec(QStringLiteral("INSERT INTO SBCB (KJYWRBM, WYSBH, LBID, GXBZ) VALUES ('A1', :n, :l, :g)"),
         {{QStringLiteral("n"), number}, {QStringLiteral("l"), lbid}, {QStringLiteral("g"), gxbz}});
}

class BuildTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A failed ASSERT in SetUp makes the framework skip the test body, while TearDown still
        // runs.
        ASSERT_TRUE(dir.isValid());
        gsAppPath = dir.path();
        QString err;
        ASSERT_TRUE(CreateDesktopDatabase(dir.path(), err, wexotest::installSourceDir())) << err.toStdString();
        ASSERT_TRUE(Get_Xml_Jsgs_Pchar_Ready(GetConfigXML(QStringLiteral("1002"), QStringLiteral("999"))))
            << Vashel_LastError().toStdString();
        gsCurrentEnterpriseId = kAgent;
        gsOperatorID = QStringLiteral("op");
        // The income month lies one month before the current month set next, so the month to build
        // is already over.
        gsSDYF = gsAccountantYM = kMonth;
        gsDQYF = QStringLiteral("201201");
        gbSFBL = false;
        gsBLQSYF.clear();
        gsBLZZYF.clear();
        glsSDYF.clear();
        giSBLX = 0;
        gsCBBZ = 0;
        // The block size is far above the row counts of the tests; a test of block copying lowers
        // it after this.
        giBlock = 5000;
        gdtLocalDBType = 0;
        Exec(QStringLiteral("INSERT INTO KJYWRXXB (KJYWRMC, KJYWRBM, NSRSBH, SFSS, GXBZ) VALUES ('某公司', 'A1', "
                            "'440300123', '0', 0)"));
    }
    void TearDown() override
    {
        // TearDown runs before the member dir is destroyed, so the database files are closed by
        // the time their folder is removed.
        DBCloseDatabase();
        gbSFBL = false;
        giSBLX = 0;
        glsSDYF.clear();
    }

    // What a module's screens read from the working folder besides the database: the system
    // configuration file (no SQL log), the numbered messages and the report templates.
    void InstallAppFiles()
    {
        gsSysConfigFile = dir.file(QStringLiteral("RarAzuzoziz.Ini"));
        wexotest::writeFile(dir.path(), QStringLiteral("RarAzuzoziz.Ini"), "[SystemLog]\r\nSQLLog=0\r\n");
        // The folder must exist first, since QFile::copy creates no directories. The path is
        // joined without a separator and relies on dir.path() ending in one.
        QDir().mkpath(dir.path() + QStringLiteral("AppComs"));
        QFile::copy(wexotest::installSourceDir() + QStringLiteral("/AppComs/ErrMsgList.xml"),
                    dir.path() + QStringLiteral("AppComs/ErrMsgList.xml"));
        EnsureModuleMessages();
        QDir().mkpath(dir.path() + QStringLiteral("report"));
        // Without the Subdirectories flag the iterator stays in the top folder, so templates in
        // nested folders are not copied.
        QDirIterator it(wexotest::installSourceDir() + QStringLiteral("/report"), {QStringLiteral("*.xml")});
        while (it.hasNext()) {
            const QString f = it.next();
            QFile::copy(f, dir.path() + QStringLiteral("report/") + it.fileName());
        }
    }

    // A process with its state read; the state is returned.
    int Prepare(TTaxDataBuildProcess& p)
    {
        // The tests get 1 for a month that starts a new declaration, 2 for an existing one with a
        // changed category, 3 when nothing changed since the build, and 4 for a new one beside an
        // earlier declared one. EXPECT_TRUE does not leave the function, so a failed read still
        // returns a value, 0 if none was written.
        int state = 0;
        QString current, earlier;
        EXPECT_TRUE(p.GetDeclareState(kAgent, kMonth, state, current, earlier));
        return state;
    }
    TBuildResult BuildOnce(TTaxDataBuildProcess& p, QStringList* messages = nullptr)
    {
        // Call Prepare on the same process first, as it settles the number and the change flags
        // that Build works from. The progress text and position are dropped here; a test that
        // checks them calls Build itself.
        QStringList m;
        TProgressText text;
        TProgressPos pos{0};
        const TBuildResult r = p.Build(m, text, pos);
        if (messages) *messages = m;
        return r;
    }

    wexotest::TempWorkDir dir;
};

}  // namespace buildtest
