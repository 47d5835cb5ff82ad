// The payment history: the months, the month's rows, what enables pay and print, the print, and
// the flow started again from it. Screenshots of every dialog when WEXO_SCREENSHOT_DIR is set.
#include "TaxPayFixture.h"

#include "ScriptedAnswers.h"
#include "Tessel.h"
#include "TesselTreeList.h"
#include "f_PenaltyNotice.h"
#include "f_TaxPay.h"
#include "f_TaxPayEntries.h"
#include "f_TaxPayForm.h"
#include "f_TaxPayHistory.h"
#include "f_TaxPayState.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QProcess>
#include <QRegularExpression>

namespace taxpaytest {
namespace {

// Each test puts its payment rows into the database first and then calls Open, because the dialog
// reads its months and rows while it is being shown. Rows changed later appear after BtnFindClick,
// or after the payment flow has run from the dialog.
class HistoryTest : public TaxPayTest {
protected:
    // Shows the dialog by calling FormShow directly, without a modal loop, so the test keeps
    // control. The host arguments go in before that. The params buffer ends with this function,
    // yet PayStartsTheFlowWithTheKeptArguments compares its text later, so the dialog must not
    // depend on the pointer.
    std::unique_ptr<Tfrm_TaxPayHistory> Open()
    {
        auto dlg = std::make_unique<Tfrm_TaxPayHistory>();
        char params[kParamTextCapacity] = "ModalFormMsg=1";
        dlg->KeepHostArguments(5, 0, params);
        dlg->FormShow();
        return dlg;
    }
    // Keeps the order of the combo box, so a comparison with the result checks the sorting as well
    // as the months.
    static QStringList Months(const Tfrm_TaxPayHistory& d)
    {
        QStringList out;
        for (int i = 0; i < d.CboSbyf->count(); ++i)
            out << d.CboSbyf->itemText(i);
        return out;
    }
};

// With no payment row in the database the accounting month is still offered, so the combo box is
// never empty here.
TEST_F(HistoryTest, NoRowsAtAll)
{
    auto dlg = Open();
    EXPECT_EQ(Months(*dlg), QStringList { QStringLiteral("2011年12月") });
    EXPECT_EQ(dlg->TLMain->Model()->RowCount(), 0);
    EXPECT_FALSE(dlg->BtnPrint->isEnabled());
    EXPECT_FALSE(dlg->BtnSkjn->isEnabled());
    EXPECT_EQ(dlg->lblAgent->text(), QStringLiteral("某公司"));
}

TEST_F(HistoryTest, MonthsRowsAndQuery)
{
    // The stored " 10" has a leading space on purpose: the list has to show it as 正税, while the
    // text lookup of the print does not accept it.
    PaymentRow(QStringLiteral("W1"), QStringLiteral("0101"), 1234.5, 1234.5, 3, QStringLiteral(" 10"));
    PaymentRow(QStringLiteral("W1"), QStringLiteral("9900"), 1.5, 1.5, 3, QStringLiteral("20"));
    PaymentRow(QStringLiteral("W2"), QStringLiteral("0101"), 300, 300, 0, QStringLiteral("10"), kAgent,
        QStringLiteral("201201"));
    PaymentRow(QStringLiteral("W3"), QStringLiteral("0101"), 50, 50, 0, QStringLiteral("10"), kAgent,
        QStringLiteral("201110"));
    // A row of another agent, B2. Its month 201105 must appear neither in the combo box nor in the
    // list.
    PaymentRow(QStringLiteral("W9"), QStringLiteral("0101"), 7, 7, 0, QStringLiteral("10"),
        QStringLiteral("B2"), QStringLiteral("201105"));
    auto dlg = Open();
    // The latest month is selected while the list shows the accounting month.
    EXPECT_EQ(Months(*dlg),
        (QStringList {
            QStringLiteral("2011年10月"), QStringLiteral("2011年12月"), QStringLiteral("2012年01月") }));
    EXPECT_EQ(dlg->CboSbyf->currentText(), QStringLiteral("2012年01月"));
    const TTreeListModel* m = dlg->TLMain->Model();
    ASSERT_EQ(m->RowCount(), 2);
    EXPECT_EQ(m->Text(0, 8), QStringLiteral("正税")) << "the stored value is trimmed for the list";
    EXPECT_EQ(m->Text(1, 8), QStringLiteral("滞纳金"));
    EXPECT_EQ(m->Text(0, 2), QStringLiteral("2011-12-01"));
    EXPECT_TRUE(dlg->BtnSkjn->isEnabled()) << "unpaid rows of other months are still to pay";
    EXPECT_TRUE(dlg->BtnPrint->isEnabled());

    EXPECT_EQ(m->Text(0, 1), QStringLiteral("正常工资薪金所得")) << "the item of the declaration has its name";
    EXPECT_EQ(m->Text(1, 1), QStringLiteral("滞纳金"));

    // Paid lines (state 3) show what they were paid with as paid, and owe nothing any more; the
    // unpaid line of January still does.
    EXPECT_EQ(m->Value(0, 5).toDouble(), 1234.5) << "accepted payment";
    EXPECT_EQ(m->Value(0, 7).toDouble(), 0) << "accepted payment";
    EXPECT_EQ(m->Value(1, 5).toDouble(), 1.5) << "accepted payment";
    EXPECT_EQ(m->Value(1, 7).toDouble(), 0) << "accepted payment";
    // Opening selected January but listed December; this click brings the two together. The same
    // model object is refilled, so m stays usable and goes from two rows to one.
    dlg->BtnFindClick();
    ASSERT_EQ(m->RowCount(), 1);
    EXPECT_EQ(m->Value(0, 4).toDouble(), 300);
    EXPECT_EQ(m->Value(0, 7).toDouble(), 300) << "not paid yet";

    // The print shows the codes as texts; a stored " 10" is not trimmed there.
    dlg->CboSbyf->setCurrentIndex(1);
    // Index 1 is 2011年12月, so December's two rows are listed again before the print.
    dlg->BtnFindClick();
    // The report definition is copied from the installation sources into the test's own folder
    // before the click. If the source cannot be opened, the lambda hands over empty content and
    // the copy itself reports nothing.
    wexotest::writeFile(dir.path(), QStringLiteral("report/rpt_TaxPayHistory.xml"), [] {
        QFile f(wexotest::installSourceDir() + QStringLiteral("report/rpt_TaxPayHistory.xml"));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }());
    EXPECT_EQ(GetSksxText(QStringLiteral(" 10")), QStringLiteral("其他"));
    EXPECT_EQ(GetHistoryZsxmText(QStringLiteral("07")), QStringLiteral("其他"));
    const QString pdf = dir.file(QStringLiteral("history.pdf"));
    // The file name is queued before the click, because the answer is taken while the click runs.
    ScriptedAnswers::push(pdf);
    dlg->BtnPrint->click();
    // QFileInfo gives size 0 for a file that does not exist, so this one check covers a missing
    // and an empty PDF.
    EXPECT_GT(QFileInfo(pdf).size(), 0) << Asked().join(u'|').toStdString();

    // A month without rows disables both.
    Exec(QStringLiteral("DELETE FROM JKMXXX WHERE SDYF = '201110'"));
    // The combo box was filled before the DELETE, so index 0 is still 2011年10月, now a month
    // without rows.
    dlg->CboSbyf->setCurrentIndex(0);
    dlg->BtnFindClick();
    EXPECT_EQ(m->RowCount(), 0);
    EXPECT_FALSE(dlg->BtnPrint->isEnabled());
    // W2 of January is still unpaid at this point, so it is the empty list that closes the pay
    // button, not a lack of debts.
    EXPECT_FALSE(dlg->BtnSkjn->isEnabled());
}

// A line whose payment the authority accepted prints as the list shows it: paid, nothing left.
TEST_F(HistoryTest, ThePrintShowsEachLineAsTheListDoes)
{
    // One paid and one unpaid line with different items: printed() finds a line by its item's
    // name, so two rows of the same item could not be told apart.
    PaymentRow(QStringLiteral("W1"), QStringLiteral("0101"), 500, 500, 3);
    PaymentRow(QStringLiteral("W2"), QStringLiteral("9901"), 80, 80, 0, QStringLiteral("30"));
    auto dlg = Open();
    const TTreeListModel* m = dlg->TLMain->Model();
    ASSERT_EQ(m->RowCount(), 2);
    wexotest::writeFile(dir.path(), QStringLiteral("report/rpt_TaxPayHistory.xml"), [] {
        QFile f(wexotest::installSourceDir() + QStringLiteral("report/rpt_TaxPayHistory.xml"));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }());
    const QString pdf = dir.file(QStringLiteral("history.pdf"));
    ScriptedAnswers::push(pdf);
    dlg->BtnPrint->click();
    ASSERT_GT(QFileInfo(pdf).size(), 0) << Asked().join(u'|').toStdString();
    QProcess p;
    p.start(QStringLiteral("pdftotext"), { QStringLiteral("-layout"), pdf, QStringLiteral("-") });
    // waitForFinished also returns false when the program could not be started, so a machine
    // without pdftotext fails the test here rather than comparing empty output.
    ASSERT_TRUE(p.waitForFinished(30000));
    const QStringList lines = QString::fromUtf8(p.readAllStandardOutput()).split(u'\n');
    // The amounts of each printed line, in the order of the columns: due, paid, current, left.
    const auto printed = [&](const QString& item) {
        for (const QString& line : lines) {
            if (!line.contains(item))
                continue;
            QStringList amounts;
            // Two decimals are required, so "1,234.50" is taken while a date such as 2011-12-01 or
            // a bare item code is passed over.
            static const QRegularExpression amount(QStringLiteral("-?[\\d,]+\\.\\d\\d"));
            for (auto it = amount.globalMatch(line); it.hasNext();)
                amounts << it.next().captured();
            return amounts.join(u' ');
        }
        // This text can never equal a row of amounts, so an item that was not printed fails the
        // comparison and is named in the failure.
        return QStringLiteral("no line of ") + item;
    };
    for (int row = 0; row < m->RowCount(); ++row) {
        const QString shown = QStringList { m->Text(row, 4), m->Text(row, 5), m->Text(row, 6), m->Text(row, 7) }
                                  .join(u' ');
        EXPECT_EQ(printed(m->Text(row, 1)), shown) << "line " << row;
    }
    // The loop only proves that list and print agree. These fixed figures catch both being wrong
    // together: 500 due, 500 paid, 500 in the current payment, nothing left.
    EXPECT_EQ(printed(QStringLiteral("正常工资薪金所得")), QStringLiteral("500.00 500.00 500.00 0.00"));
}

TEST_F(HistoryTest, PayStartsTheFlowWithTheKeptArguments)
{
    PaymentRow(QStringLiteral("W1"), QStringLiteral("0101"), 100, 100);
    auto dlg = Open();
    ASSERT_TRUE(dlg->BtnSkjn->isEnabled());
    QStringList shown;
    // Stands in for running the dialog: it records the name and returns 0, the value of
    // QDialog::Rejected. There is no penalty case in the database, so the flow goes straight to
    // frm_TaxPay without the notices.
    SetModalRunner([&](QDialog& d) {
        shown << d.objectName();
        return 0;
    });
    dlg->BtnSkjn->click();
    EXPECT_EQ(shown, QStringList { QStringLiteral("frm_TaxPay") });
    // The handle 5 and the text are those Open gave to KeepHostArguments; the button has to carry
    // them into the shared state of the flow.
    EXPECT_EQ(TaxPayState().AppHandle, 5);
    EXPECT_STREQ(TaxPayState().Params(), "ModalFormMsg=1");
}

// After the flow the list shows what it changed: the month's line paid, nothing left to pay.
TEST_F(HistoryTest, AfterTheFlowTheListShowsWhatThePaymentChanged)
{
    // State 2 still counts as unpaid: the full 100 is left and the pay button is open before the
    // flow runs.
    PaymentRow(QStringLiteral("W1"), QStringLiteral("0100"), 100, 100, 2);
    // An answer with an empty ZNJMX, so the compute succeeds without adding a late fee and W1
    // remains the one line to pay.
    server.setHandler(caDownLoadZNJ, [](const wexoauth::ReceivedRequest&) {
        wexoauth::Answer a;
        a.files << wexoauth::AuthorityFile { QStringLiteral("ZNJ.xml"),
            wexoauth::toGbk(QStringLiteral("<?xml version=\"1.0\" encoding=\"GBK\"?><DZSBB><ZNJXX><BTXX WJLX=\"34\"/>"
                                           "<ZNJMX/></ZNJXX></DZSBB>")) };
        return a;
    });
    server.setHandler(caUpLoadSKJN, [](const wexoauth::ReceivedRequest&) {
        wexoauth::Answer a;
        a.kind = wexoauth::AnswerKind::Code;
        a.code = 7001;
        return a;
    });
    auto dlg = Open();
    const TTreeListModel* m = dlg->TLMain->Model();
    ASSERT_EQ(m->RowCount(), 1);
    EXPECT_EQ(m->Text(0, 1), QStringLiteral("工资、薪金所得"));
    EXPECT_EQ(m->Value(0, 7).toDouble(), 100);
    ASSERT_TRUE(dlg->BtnSkjn->isEnabled());
    // Plays the clerk inside the nested dialog. The compute must come first, because it is what
    // opens the pay button. The cast is unchecked and relies on Tfrm_TaxPay being the one dialog
    // this flow runs.
    SetModalRunner([](QDialog& d) {
        auto& pay = static_cast<Tfrm_TaxPay&>(d);
        pay.BtnJs->click();
        EXPECT_TRUE(pay.BtnSkjn->isEnabled()) << pay.LastResultText.toStdString();
        pay.BtnSkjn->click();
        EXPECT_TRUE(pay.ExchangeSucceeded) << pay.LastResultText.toStdString();
        return 0;
    });
    dlg->BtnSkjn->click();
    ASSERT_EQ(m->RowCount(), 1);
    EXPECT_EQ(m->Value(0, 5).toDouble(), 100) << "paid, without 查询";
    EXPECT_EQ(m->Value(0, 7).toDouble(), 0);
    EXPECT_FALSE(dlg->BtnSkjn->isEnabled()) << "nothing is left to pay";
    EXPECT_TRUE(dlg->BtnPrint->isEnabled());
}

TEST_F(HistoryTest, ShowEntryRunsTheDialog)
{
    PaymentRow(QStringLiteral("W1"), QStringLiteral("0101"), 100, 100);
    // Starts at -1 so that a dialog that was never run differs from one that ran with an empty
    // list. The count is read inside the runner, while the dialog certainly exists.
    int rows = -1;
    SetModalRunner([&](QDialog& d) {
        rows = static_cast<Tfrm_TaxPayHistory&>(d).TLMain->Model()->RowCount();
        return 0;
    });
    EXPECT_EQ(ShowTaxPayHistory(1, 0, nullptr), 1);
    EXPECT_EQ(rows, 1);
}

// WEXO_SCREENSHOT_DIR names a folder (run under Xvfb for the real fonts).
TEST_F(HistoryTest, Screenshots)
{
    const QString out = qEnvironmentVariable("WEXO_SCREENSHOT_DIR");
    if (out.isEmpty())
        GTEST_SKIP() << "WEXO_SCREENSHOT_DIR not set";
    PaymentRow(QStringLiteral("W1"), QStringLiteral("0101"), 12345.67, 12345.67);
    PaymentRow(QStringLiteral("W2"), QStringLiteral("0101"), 200, 80, 2);
    PaymentRow(QStringLiteral("W3"), QStringLiteral("9901"), 50, 50, 0, QStringLiteral("30"));
    PenaltyCase(QStringLiteral("Z1"));
    // Names the case that both penalty dialogs below are to show, so it has to be set before their
    // FormShow.
    TaxPayState().CurrentOrder = QStringLiteral("Z1");
    // The events are processed between show and grab so that pending layout and painting are done.
    // The folder must already exist: save does not create it, returns false, and the expectation
    // fails.
    auto shot = [&](QDialog& d, const QString& name) {
        d.show();
        QApplication::processEvents();
        EXPECT_TRUE(d.grab().save(out + QStringLiteral("/") + name + QStringLiteral(".png")));
        d.hide();
    };
    {
        Tfrm_TaxPay d;
        d.FormShow();
        shot(d, QStringLiteral("taxpay"));
    }
    {
        Tfrm_Cfgz d;
        d.FormShow();
        shot(d, QStringLiteral("taxpay_cfgz"));
    }
    {
        Tfrm_Cfjd d;
        d.FormShow();
        shot(d, QStringLiteral("taxpay_cfjd"));
    }
    {
        auto d = Open();
        shot(*d, QStringLiteral("taxpay_history"));
    }
}

} // namespace
} // namespace taxpaytest
