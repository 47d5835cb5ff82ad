// The row checks of the text imports of the regular wages and the annual bonus, one small file
// per case, and the long runs of an import behind the progress window with its cancel.
#include "ProcessFixture.h"

#include "Morvid.h"
#include "ScriptedAnswers.h"
#include "c_income_files.h"
#include "c_income_prize.h"
#include "c_income_progress.h"
#include "f_Encoding.h"
#include "f_MultitaskProgress.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QThread>
#include <QTimer>

using namespace processtest;

namespace {

// Runs text imports of wages and annual bonuses end to end against the fixture's database, then
// checks the stored rows or the refusal texts. Import writes the given lines to a file and hands
// it to the process with a fixed December 2011 header. One test loops over a case table that
// shares a single fixture, so it clears both tables before each case. The cancel test pairs a
// blocking hook inside the run with ProgressDriver, which watches the progress window and presses
// its button. The last test reads back an exported month.
class ImportChecks : public FileProcessTest {
protected:
    // The base set-up runs first because Taxpayer works on what it prepares. P001 must be
    // registered or its lines would be refused, while NOBODY must stay unregistered for the cases
    // that expect that refusal.
    void SetUp() override
    {
        FileProcessTest::SetUp();
        Taxpayer(QStringLiteral("P001"), QStringLiteral("G1"));
    }
    static TRec_Btxx Header(const QString& month = kMonth)
    {
        TRec_Btxx h;
        h.KJYWRBM = kAgent;
        h.FFYF = month;
        return h;
    }
    // Writes the file and imports it into the kind's month (period: the caller's period month).
    TIncomeImportResult Import(TIncomeProcess& p, const QString& lines, const QString& mapping,
                               QStringList& messages, QString period = QString())
    {
        const QString file = files.filePath(QStringLiteral("in.txt"));
        QFile f(file);
        // EXPECT rather than ASSERT, since the ASSERT macros return without a value and so compile
        // only in void functions.
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(ToGBK(lines));
        // Closing flushes the buffered text; ImportFile opens the same path by name and would
        // otherwise see an incomplete file.
        f.close();
        TRec_Btxx header = Header();
        QString message;
        return p.ImportFile(file, header, fmText, mapping, messages, message, period, true);
    }
    static void StoreWage(const QString& zzhm, double yfgz)
    {
        auto w = Make(QStringLiteral("0101"));
        TIncomeRow r = KindRow(QStringLiteral("0101"), kMonth, zzhm);
        r.SetValue(QStringLiteral("YFGZ"), yfgz);
        r.SetValue(QStringLiteral("FYKCBZ"), 3500);
        ASSERT_EQ(w->InsertRow(r), TRowResult::Done);
    }
};

// Each case: a one-line file of one kind, what the month held before, and either the stored
// figures or the reason the line was refused.
TEST_F(ImportChecks, RowChecksOfTheRegularWagesAndTheAnnualBonus)
{
    // An empty reason sends a case down the stored branch, where stored is split at spaces and
    // then at '=', so its values can contain neither character. With a reason given, stored is not
    // read.
    struct Case {
        const char* name;
        const char* item;
        const char* mapping;
        const char* line;
        double wage;             // a regular-wage row of the month with this YFGZ; < 0 none
        const char* otherBonus;  // a bonus of the year of the line's person under this pay month; "" none
        const char* period;      // the caller's period month; "" the month
        bool ocean;              // the agent is an ocean-shipping agent
        QString reason;          // part of the refusal; empty: the line is stored
        const char* stored;      // "COLUMN=value ..." of the stored row
    };
    // The expected YNSSDE values follow from the line and the deduction. The bonus case first uses
    // up the part of the deduction the wage leaves open: 12000 - (3500 - 2000) = 10500. The wage
    // cases give 8000 - 3500 = 4500, with the file's own deduction 8000 - 4800 = 3200, and with
    // the donation 8000 - 3500 - 1000 = 3500.
    const QList<Case> cases = {
        {"bonus taxed against the month's wage", "0103", "*证照类型|*证照号码|*全年一次性奖金额", "身份证\tP001\t12000",
         2000, "", "", false, "", "JJE=12000 YFGZ=2000 FYKCBZ=3500 YNSSDE=10500"},
        {"bonus without a wage row of the month", "0103", "*证照类型|*证照号码|*全年一次性奖金额",
         "身份证\tP001\t12000", -1, "", "", false, GetErrMsgByCode(6301100, QStringLiteral("2011年12月")), ""},
        {"second bonus of the year", "0103", "*证照类型|*证照号码|*全年一次性奖金额", "身份证\tP001\t12000", 2000,
         "201103", "", false, GetErrMsgByCode(6301099, QStringLiteral("2011年03月")), ""},
        {"a second bonus of a person not in the register: the register is asked first", "0103",
         "*证照类型|*证照号码|*全年一次性奖金额", "身份证\tNOBODY\t12000", 2000, "201103", "", false,
         QStringLiteral("当前业务需要雇员纳税人，身份证号码为：[NOBODY]的纳税人不存在！"), ""},
        {"a second bonus of the year is told before a missing wage", "0103", "*证照类型|*证照号码|*全年一次性奖金额",
         "身份证\tP001\t12000", -1, "201103", "", false, GetErrMsgByCode(6301099, QStringLiteral("2011年03月")), ""},
        {"bonus period outside its pay month", "0103", "*证照类型|*证照号码|*全年一次性奖金额",
         "身份证\tP001\t12000", 2000, "", "201111", false, GetErrMsgByCode(6301098, QStringLiteral("201112")), ""},
        {"the file's deduction gives way to the current one", "0101", "*证照类型|*证照号码|*应发工资|费用扣除标准",
         "身份证\tP001\t8000\t2000", -1, "", "", false, "", "FYKCBZ=3500 YNSSDE=4500"},
        {"an ocean-shipping agent keeps the file's deduction", "0101", "*证照类型|*证照号码|*应发工资|费用扣除标准",
         "身份证\tP001\t8000\t4800", -1, "", "", true, "", "FYKCBZ=4800 YNSSDE=3200"},
        {"the file's deductible donation stands", "0101",
         "*证照类型|*证照号码|*应发工资|实际捐赠额|准予扣除的捐赠额", "身份证\tP001\t8000\t2000\t1000", -1, "", "", false,
         "", "SJJZE=2000 ZYKCJZE=1000 YNSSDE=3500"},
        {"an ID number not in the register", "0101", "*证照类型|*证照号码|*应发工资", "身份证\tNOBODY\t8000", -1, "",
         "", false, QStringLiteral("当前业务需要中国籍的雇员纳税人，身份证号码为：[NOBODY]的纳税人不存在！"), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TADOQuery q;
        ASSERT_TRUE(ExecADOQuery(QStringLiteral("delete from ZCGZXJMXB"), q, false));
        ASSERT_TRUE(ExecADOQuery(QStringLiteral("delete from QNYCXSR"), q, false));
        // The wage always belongs to P001, even when the line names NOBODY. It goes in before
        // gbYyyshy is changed, so the flag affects only the import under test.
        if (c.wage >= 0) StoreWage(QStringLiteral("P001"), c.wage);
        if (*c.otherBonus) {
            auto b = Make(QStringLiteral("0103"), QString::fromLatin1(c.otherBonus));
            // The earlier bonus must belong to the person on the line, so the number is cut from
            // the line's second field. InsertRow accepts NOBODY here, which lets that case prove
            // that the import reports the register before the second bonus.
            const QString person = QString::fromUtf8(c.line).split('\t').value(1);
            TIncomeRow r = KindRow(QStringLiteral("0103"), QString::fromLatin1(c.otherBonus), person);
            r.SetValue(QStringLiteral("JJE"), 5000);
            ASSERT_EQ(b->InsertRow(r), TRowResult::Done);
        }
        const bool savedOcean = gbYyyshy;
        gbYyyshy = c.ocean;
        auto p = Make(QString::fromLatin1(c.item));
        QStringList messages;
        const TIncomeImportResult r = Import(*p, QString::fromUtf8(c.line), QString::fromUtf8(c.mapping),
                                             messages, QString::fromLatin1(c.period));
        // The flag is global, so it is put back before the first ASSERT below that could leave the
        // test and carry it into later ones.
        gbYyyshy = savedOcean;
        const QString all = messages.join('\n');
        const QString table = p->Table();
        // The month filter keeps an earlier bonus, such as the one under 201103, out of the
        // counts.
        const QString mine = QStringLiteral("zzhm='P001' and ffyf='201112'");
        if (!c.reason.isEmpty()) {
            EXPECT_EQ(r, TIncomeImportResult::NoValidRow) << all.toStdString();
            EXPECT_TRUE(all.contains(c.reason)) << all.toStdString();
            // listed under the line's heading: its number, the ID type's name and the number
            const QString person = QString::fromUtf8(c.line).split('\t').value(1);
            const QString heading = GetErrMsgByCode(IncomeKindByItem(QString::fromLatin1(c.item))->importLineMsg,
                                                    QStringList{QStringLiteral("1"), QStringLiteral("身份证"), person}.join(QChar(1)));
            EXPECT_TRUE(all.contains(heading)) << heading.toStdString() << "\n" << all.toStdString();
            // The one row allowed after a refusal is the wage the case stored itself, and only
            // when the kind under test uses that same table. A refused bonus must leave nothing
            // for the month.
            EXPECT_EQ(Count(table, mine), c.wage >= 0 && table == QLatin1String("ZCGZXJMXB") ? 1 : 0);
            continue;
        }
        ASSERT_EQ(r, TIncomeImportResult::AllImported) << all.toStdString();
        ASSERT_EQ(Count(table, mine), 1);
        for (const QString& a : QString::fromLatin1(c.stored).split(' ')) {
            const QStringList kv = a.split('=');
            EXPECT_NEAR(Number(table, kv[0], mine), kv[1].toDouble(), 0.005) << kv[0].toStdString();
        }
    }
}

// Drives the progress window of the runs: records the task texts it shows and, once `when` holds,
// confirms a cancel through its button.
class ProgressDriver {
public:
    // The timer fires only while its thread processes events, so the driver must be created on the
    // thread that runs the window, before the import starts. The lambda holds this, which is sound
    // because the connection ends with poll_, a member of the same object.
    explicit ProgressDriver(std::function<bool(const QString& text)> when) : when_(std::move(when))
    {
        QObject::connect(&poll_, &QTimer::timeout, [this] { look(); });
        poll_.start(5);
    }
    QStringList texts;
    bool clicked = false;

private:
    void look()
    {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w->objectName() != QStringLiteral("frm_MultiTaskProgress") || !w->isVisible()) continue;
            auto* label = w->findChild<QLabel*>(QStringLiteral("lblSub"));
            const QString text = label ? label->text() : QString();
            // Only a change from the last text is recorded, so repeated polls add nothing. A text
            // shown for less than the 5 ms between polls can be missed.
            if (!text.isEmpty() && (texts.isEmpty() || texts.last() != text)) texts << text;
            auto* cancel = w->findChild<QPushButton*>(QStringLiteral("btnCancel"));
            if (cancel && !clicked && when_ && when_(text)) {
                // Set before the click, because the timer can call look() again if handling the
                // click processes events, and a second click must not follow.
                clicked = true;
                cancel->click();   // 确定取消本次操作吗？ answered yes by the scripted default
            }
        }
    }
    std::function<bool(const QString&)> when_;
    QTimer poll_;
};

void WaitForCancel()
{
    // Gives up after about 1000 × 5 ms = 5 s, so a cancel that never comes cannot hang the test.
    // The loop sleeps without processing events, so the driver can click only if the hook runs on
    // a different thread from its timer.
    for (int i = 0; i < 1000 && !IncomeRunCancelled(); ++i) QThread::msleep(5);
}

// A cancel while the rows are checked or while they are saved leaves the month as it was; the
// window shows the import's texts as it goes; without a cancel every row is stored.
TEST_F(ImportChecks, ACancelledImportLeavesTheMonthAsItWas)
{
    QString lines;
    for (int i = 1; i <= 5; ++i) {
        Taxpayer(QStringLiteral("Q%1").arg(i), QStringLiteral("H%1").arg(i));
        lines += QStringLiteral("身份证\tQ%1\t%2\n").arg(i).arg(1000 * i);
    }
    // P001 is not in the imported lines, so this row with 777 shows whether a cancelled run
    // touched existing data. All three blocks below share it.
    StoreWage(QStringLiteral("P001"), 777);
    const QString mapping = QStringLiteral("*证照类型|*证照号码|*应发工资");
    auto unchanged = [&] {
        EXPECT_EQ(Count(QStringLiteral("ZCGZXJMXB")), 1);
        EXPECT_NEAR(Number(QStringLiteral("ZCGZXJMXB"), QStringLiteral("YFGZ"), QStringLiteral("zzhm='P001'")), 777,
                    0.005);
    };

    {
        SCOPED_TRACE("cancelled while the rows are checked");
        auto p = Make(QStringLiteral("0101"));
        // Holding the third of five rows keeps "3/5" on display long enough for the poll to see it
        // and cancel.
        p->BeforeCalcRow = [](TIncomeProcess&, TIncomeRow& row) {
            if (row.IdNumber() == QLatin1String("Q3")) WaitForCancel();
        };
        ProgressDriver driver([](const QString& text) { return text.contains(QStringLiteral("3/5")); });
        QStringList messages;
        EXPECT_EQ(Import(*p, lines, mapping, messages), TIncomeImportResult::UserStopped)
            << messages.join('\n').toStdString();
        EXPECT_TRUE(driver.clicked);
        EXPECT_TRUE(messages.contains(IncomeRunKeptText()));
        EXPECT_TRUE(driver.texts.contains(GetErrMsgByCode(6301044, QStringLiteral("3/5"))))
            << driver.texts.join('\n').toStdString();
        unchanged();
    }
    {
        SCOPED_TRACE("cancelled while the rows are saved");
        auto p = Make(QStringLiteral("0101"));
        int written = 0;
        // Rows one and two have already gone through SaveImportedRow when the third call waits, so
        // unchanged() proves that a cancel also takes back rows already written.
        p->ImportHooks.SaveRow = [&](TIncomeProcess& proc, const TIncomeRow& row, QString& m) {
            if (++written == 3) WaitForCancel();
            return SaveImportedRow(proc, row, m);
        };
        // The whole text is compared because the checking stage shows a "3/5" of its own; matching
        // that part alone could cancel before any row is saved.
        ProgressDriver driver([](const QString& text) { return text == GetErrMsgByCode(6301104, QStringLiteral("3/5")); });
        QStringList messages;
        const TIncomeImportResult r = Import(*p, lines, mapping, messages);
        EXPECT_EQ(r, TIncomeImportResult::UserStopped) << messages.join('\n').toStdString();
        EXPECT_TRUE(driver.clicked);
        // Fewer than three calls would mean the cancel arrived before the saving stage had reached
        // the held row.
        EXPECT_GE(written, 3);
        unchanged();
    }
    {
        SCOPED_TRACE("not cancelled");
        auto p = Make(QStringLiteral("0101"));
        ProgressDriver driver([](const QString&) { return false; });
        QStringList messages;
        ASSERT_EQ(Import(*p, lines, mapping, messages), TIncomeImportResult::AllImported)
            << messages.join('\n').toStdString();
        // Five imported rows plus the P001 row; the count also relies on both cancelled runs
        // having left nothing behind.
        EXPECT_EQ(Count(QStringLiteral("ZCGZXJMXB")), 6);
    }
}

// The whole-month export of the annual bonus: its 26 fields, the full bonus, the flag.
TEST_F(ImportChecks, TheBonusWholeMonthExportHasItsOwnLayout)
{
    auto b = Make(QStringLiteral("0103"));
    TIncomeRow bonus = KindRow(QStringLiteral("0103"), kMonth, QStringLiteral("P001"));
    bonus.SetValue(QStringLiteral("JJE"), 12000);
    // The bonus is inserted directly, with no wage row stored by this test, because the demand for
    // a wage in the same month is met in the import's checks.
    ASSERT_EQ(b->InsertRow(bonus), TRowResult::Done);
    const QString bonusFile = files.filePath(QStringLiteral("bonus.txt"));
    QString message;
    ASSERT_EQ(b->ExportAll(kMonth, bonusFile, Header(), fmText, message), TExportResult::Written)
        << message.toStdString();
    QFile bf(bonusFile);
    ASSERT_TRUE(bf.open(QIODevice::ReadOnly));
    // The file is GBK with CRLF line ends. Skipping empty parts drops the piece after a final line
    // end, leaving the caption and one row.
    const QStringList out = FromGBK(bf.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_EQ(out.size(), 2);
    const QStringList caption = out[0].split('\t'), row = out[1].split('\t');
    EXPECT_EQ(caption.size(), 26);
    // An ASSERT, since the fixed indexes below would run past the end of a shorter row. Splitting
    // at tabs keeps empty fields, so blank columns count towards the 26.
    ASSERT_EQ(row.size(), 26);
    EXPECT_EQ(caption.last(), QStringLiteral("已申报收入额"));
    EXPECT_EQ(row[22], QStringLiteral("0"));
    EXPECT_EQ(row[24], QStringLiteral("正常"));
    EXPECT_EQ(row[15], QStringLiteral("12000.00"));
}

}  // namespace
