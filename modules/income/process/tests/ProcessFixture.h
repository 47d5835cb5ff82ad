#pragma once
// The shared fixture of the income process tests: the tax rules' working folder (a new desktop
// database, formulas, parameters of agent "A1", income month 201112) and small helpers to make
// process objects, store taxpayers and rows, declare a month and count what a table holds.
#include "RulesFixture.h"
#include "c_income_process.h"

#include "IncomeRecords.h"
#include "IncomeSQL.h"
#include "Palvere.h"
#include "ScriptedAnswers.h"
#include "f_Encoding.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

namespace processtest {

using rulestest::D;
using rulestest::kAgent;
using rulestest::kPerson;

const QString kMonth = QStringLiteral("201112");

class ProcessTest : public rulestest::RulesTest {
protected:
    void SetUp() override
    {
        rulestest::RulesTest::SetUp();
        savedBlock = giBlock;
        savedMark = gpSBBUpdate;
        mark.Clear();
        mark.WYSBH = QStringLiteral("OPEN0001");   // an open declaration that collects the change marks
        gpSBBUpdate = &mark;
    }
    void TearDown() override
    {
        gpSBBUpdate = savedMark;
        giBlock = savedBlock;
        rulestest::RulesTest::TearDown();
    }

    static const TIncomeKindDesc& KindOf(const QString& item) { return *IncomeKindByItem(item); }

    // The process object of a kind (its named class when one is registered), as a page makes it.
    static std::unique_ptr<TIncomeProcess> Make(const QString& item, const QString& month = kMonth)
    {
        return CreateIncomeProcess(KindOf(item), kAgent, month, month, TRunState::Current());
    }

    // Switches the run's mode for the globals and for a process already made (which otherwise
    // keeps the mode it was made in).
    static void SetMode(TIncomeProcess& p, int cbbz)
    {
        gsCBBZ = cbbz;
        p.RunFlag = cbbz;
    }

    // A registered employee of A1 (Chinese with domicile unless told otherwise).
    static void Taxpayer(const QString& zzhm, const QString& gh, const QString& gj = QStringLiteral("156"),
                         int sfyzs = 1)
    {
        rulestest::InsertTaxpayer(zzhm, gh, gj, sfyzs);
    }

    // A row of the kind for A1's person (or another ID) in the month, the key fields set.
    static TIncomeRow KindRow(const QString& item, const QString& month = kMonth, const QString& zzhm = kPerson)
    {
        TIncomeRow r = rulestest::KindRow(item, month, YMFirstDate(month), YMLastDate(month));
        r.SetValue(QStringLiteral("ZZHM"), zzhm);
        r.SetValue(QStringLiteral("CBBZ"), gsCBBZ);
        return r;
    }

    // A declared declaration (SBZB, sbbz 1) of A1 for the month, with one category row so that
    // every declared-month test of the database sees it.
    static void DeclareMonth(const QString& month, const QString& wysbh = QStringLiteral("SB0001"))
    {
        TADOQuery q;
        ASSERT_TRUE(ExecADOQuery(QStringLiteral("insert into SBZB (KJYWRBM, WYSBH, SBYF, SBBZ, SBFK, SBLX) "
                                                "values (:a, :w, :m, 1, 0, 0)"),
                                 q, false,
                                 TDBParams{{QStringLiteral("a"), kAgent}, {QStringLiteral("w"), wysbh},
                                           {QStringLiteral("m"), month}}))
            << DBLastError().toStdString();
        ASSERT_TRUE(ExecADOQuery(QStringLiteral("insert into SBCB (KJYWRBM, WYSBH, LBID, GXBZ) values (:a, :w, 4, 0)"),
                                 q, false, TDBParams{{QStringLiteral("a"), kAgent}, {QStringLiteral("w"), wysbh}}))
            << DBLastError().toStdString();
    }

    // Rows of a table matching a condition of plain text (test data only).
    static int Count(const QString& table, const QString& where = QStringLiteral("1=1"))
    {
        TADOQuery q;
        if (!ExecADOQuery(QStringLiteral("select count(*) as n from %1 where %2").arg(table, where), q, true))
            return -1;
        return q.FieldByName(QStringLiteral("n")).AsInteger();
    }

    // One number of the first row matching a condition.
    static double Number(const QString& table, const QString& column, const QString& where = QStringLiteral("1=1"))
    {
        TADOQuery q;
        if (!ExecADOQuery(QStringLiteral("select %1 as v from %2 where %3").arg(column, table, where), q, true) ||
            q.IsEmpty())
            return -1e9;
        return q.FieldByName(QStringLiteral("v")).AsFloat();
    }

    // Makes every insert into a table fail for one ID number (a faulty row amid good ones).
    static void FailInsertsOf(const QString& table, const QString& zzhm)
    {
        TADOQuery q;
        ASSERT_TRUE(ExecADOQuery(QStringLiteral("create trigger fail_%1 before insert on %1 when new.zzhm = '%2' "
                                                "begin select raise(abort, 'refused'); end")
                                     .arg(table, zzhm),
                                 q, false))
            << DBLastError().toStdString();
    }

    int savedBlock = 0;
    TSBBUpdate mark;
    TSBBUpdate* savedMark = nullptr;
};

// A process test with files: the operator's answers scripted (yes unless pushed otherwise), a
// temporary folder for the files, GBK text written into it and the header of an import file.
class FileProcessTest : public ProcessTest {
protected:
    void SetUp() override
    {
        ProcessTest::SetUp();
        ScriptedAnswers::enable(QVariant(true));
        ASSERT_TRUE(files.isValid());
    }
    void TearDown() override
    {
        ScriptedAnswers::disable();
        ProcessTest::TearDown();
    }

    QString Path(const QString& name) const { return files.filePath(name); }
    static void WriteText(const QString& file, const QString& text)
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(ToGBK(text));
    }
    // The lines joined by CR LF into a file of the folder; its path.
    QString WriteLines(const QString& name, const QStringList& lines)
    {
        const QString file = files.filePath(name);
        QFile f(file);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(ToGBK(lines.join(QStringLiteral("\r\n"))));
        return file;
    }
    // The header of A1's file of the file kind for the month.
    static TRec_Btxx FileHeader(const QString& wjlx, const QString& month = kMonth)
    {
        TRec_Btxx h;
        h.KJYWRBM = kAgent;
        h.KJYWRMC = QStringLiteral("测试单位");
        h.SWDJZH = QStringLiteral("110101000000001");
        h.FFYF = month;
        h.SBRQ = QStringLiteral("2012-01-05");
        h.WJLX = wjlx;
        h.FILEVERSION = QStringLiteral("1.00");
        return h;
    }

    QTemporaryDir files;
};

}  // namespace processtest
