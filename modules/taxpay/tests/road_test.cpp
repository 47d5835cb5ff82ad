// The whole road of a month against the simulated authority that answers from what was posted to
// it, as a clerk walks it: wages entered and built, declared and fed back (accepted, deducted), a
// correction declared, penalised for coming late and not deducted, the payment from the
// navigation bar's 税款缴纳 through the notices, and the feedback that reports the payment. After
// each turn the three screens that show amounts, 申报概况, 申报与反馈 and 缴款历史查询, are read
// as they show them.
#include "RoadAuthority.h"
#include "RoadSteps.h"

#include "KestrineHost.h"
#include "Morvid.h"
#include "Tessel.h"
#include "f_SysUnit.h"
#include "WinMsg.h"
#include "TesselTreeList.h"
#include "c_declare_presenter.h"
#include "f_DeclareAndFeedback.h"
#include "f_MainFrame.h"
#include "f_PenaltyNotice.h"
#include "f_TaxPayEntries.h"
#include "f_TaxPayForm.h"
#include "f_TaxPayHistory.h"
#include "f_TaxPayState.h"
#include "f_Zcxz.h"
#include "c_tax_print.h"

#include <QDialog>
#include <vector>
#include <QPointer>
#include <QLocale>
#include <QCoreApplication>
#include <dlfcn.h>
#include <map>

namespace {

const QString kMonth = wexotest::kRoadMonth;

class PaymentRoad : public wexotest::RoadTest {
protected:
    void SetUp() override
    {
        RoadTest::SetUp();
        declare.Run = TRunState::Current();
        KestrineHost::SetCurrentOperator(QStringLiteral("op"), QStringLiteral("操作员"));
        TaxPayState() = TTaxPayModuleState();
        // Each dialog of the payment flow is handed to the step given for it.
        SetModalRunner([this](QDialog& d) {
            shown << d.objectName();
            auto step = steps.find(d.objectName());
            return step == steps.end() ? int(QDialog::Rejected) : step->second(d);
        });
    }
    void TearDown() override
    {
        SetModalRunner(TModalRunner());
        TaxPayState() = TTaxPayModuleState();
        RoadTest::TearDown();
    }
    // 申 报 on the page, by network.
    void Declare()
    {
        QString message;
        ASSERT_TRUE(declare.LoadDeclareList(TRunState::Current(), 0, message)) << message.toStdString();
        declare.SendMethod = 0;
        declare.DeclareClicked();
        ASSERT_EQ(Scalar(QStringLiteral("SELECT sbbz || '/' || sbfk FROM sbzb WHERE wysbh = :p1"), { wysbh }).toString(),
            QStringLiteral("1/1"))
            << declare.ResultLines.join(u'|').toStdString();
    }
    // The month built and declared, then its declaration feedback and its deduction feedback
    // fetched.
    void BuildDeclareAndFetchBoth()
    {
        wexotest::buildDeclaration();
        Declare();
        if (HasFatalFailure())
            return;
        Fetch();
        Fetch();
    }
    // 获取反馈 on the page; what the result window showed.
    QString Fetch()
    {
        declare.FeedbackClicked();
        return declare.ResultLines.join(u'|');
    }
    // "sbbz/sbfk/kkfk/sblx" of the declaration.
    std::string State()
    {
        return Scalar(QStringLiteral("SELECT sbbz || '/' || sbfk || '/' || COALESCE(kkfk, '') || '/' || sblx FROM sbzb WHERE wysbh = :p1"),
            { wysbh })
            .toString()
            .toStdString();
    }
    static QString Money(double v)
    {
        return QString::number(v, 'f', 2);
    }

    // What the three screens show. 申报概况: the month's 应纳税额 and 实缴税额 in the list of
    // declared months. 申报与反馈: its 应纳税额, 实缴税额 and 未缴税额. 缴款历史查询: one line per
    // payment line of the month, 征收品目 | 实际应纳 | 实际已缴 | 当前缴款 | 未缴 | 税款属性,
    // sorted.
    std::string Overview()
    {
        // The page takes its current month on show; the road goes on in the month it was in.
        const QString sdyf = gsSDYF;
        const int cbbz = gsCBBZ, sblx = giSBLX;
        Quenda::Tfrm_MainFrame home;
        home.LoadPastMonths(rulestest::kAgent, kMonth);
        gsSDYF = sdyf;
        gsCBBZ = cbbz;
        giSBLX = sblx;
        const TTreeListModel* m = home.tlWY->Model();
        QStringList out;
        for (int r = 0; r < m->RowCount(); ++r)
            if (m->Text(r, 1) == QStringLiteral("2011年12月"))
                out << Money(m->Value(r, 5).toDouble()) + u'/' + Money(m->Value(r, 6).toDouble());
        return out.join(u';').toStdString();
    }
    std::string DeclarePage()
    {
        declare.ShowDeclareState(wysbh);
        return (Money(declare.Ynse) + u'/' + Money(declare.Sjse) + u'/' + Money(declare.Wjse)).toStdString();
    }
    std::string History()
    {
        Tfrm_TaxPayHistory dlg;
        dlg.KeepHostArguments(1, 0, nullptr);
        dlg.FormShow();
        return HistoryRows(dlg);
    }
    static std::string HistoryRows(const Tfrm_TaxPayHistory& dlg)
    {
        const TTreeListModel* m = dlg.TLMain->Model();
        QStringList out;
        for (int r = 0; r < m->RowCount(); ++r) {
            QStringList cells { m->Text(r, 1) };
            for (int c : { 4, 5, 6, 7 })
                cells << Money(m->Value(r, c).toDouble());
            cells << m->Text(r, 8);
            out << cells.join(u'|');
        }
        out.sort();
        return out.join(u';').toStdString();
    }

    wexoauth::RoadAuthority road { server };
    TDeclarePresenter declare{TRunState()};
    QString wysbh;
    QStringList shown;
    std::map<QString, std::function<int(QDialog&)>> steps;
};

TEST_F(PaymentRoad, DeclaredCorrectedPenalisedAndPaidAsTheScreensShowIt)
{
    QString error;
    ASSERT_TRUE(road.addScript(QStringLiteral("6022 declaration\n"
                                              "6022 deduction\n"
                                              "6022 declaration\n"
                                              "6022 penalty\n"
                                              "6022 deduction failed\n"),
        error))
        << error.toStdString();

    // The month: two employees' wages, built, declared, fed back.
    rulestest::InsertTaxpayer(QStringLiteral("110101198001010011"), QStringLiteral("001"));
    rulestest::InsertTaxpayer(QStringLiteral("110101198001010022"), QStringLiteral("002"));
    wexotest::enterWage(QStringLiteral("110101198001010011"), 9000);
    wexotest::enterWage(QStringLiteral("110101198001010022"), 5200);
    wexotest::buildDeclaration();
    wysbh = Scalar(QStringLiteral("SELECT wysbh FROM sbzb WHERE kjywrbm = 'A1'")).toString();
    ASSERT_FALSE(wysbh.isEmpty());
    const double declared = Scalar(QStringLiteral("SELECT SUM(sjynse) FROM kjsdsbgb WHERE wysbh = :p1"), { wysbh }).toDouble();
    ASSERT_GT(declared, 0);
    const std::string t1 = Money(declared).toStdString();
    Declare();
    if (HasFatalFailure())
        return;

    Fetch();
    EXPECT_EQ(State(), "1/3//0") << "accepted";
    EXPECT_EQ(Overview(), "0.00/0.00") << "no deduction fed back yet";
    EXPECT_EQ(DeclarePage(), t1 + "/0.00/" + t1) << "the declared tax, none of it collected yet";
    EXPECT_EQ(declare.NoteText, QStringLiteral("申报成功，请及时获取扣款反馈！"));
    EXPECT_EQ(History(), "");

    Fetch();
    EXPECT_EQ(State(), "1/3/1/0") << "deducted";
    EXPECT_EQ(Overview(), t1 + "/" + t1);
    EXPECT_EQ(DeclarePage(), t1 + "/" + t1 + "/0.00");
    EXPECT_EQ(declare.ResultText, QStringLiteral("申报成功已扣款"));
    EXPECT_EQ(History(), "工资、薪金所得|" + t1 + "|0.00|" + t1 + "|0.00|正税") << "deducted now, nothing left";

    // A correction: a third employee, taken on in the month and forgotten. Declared, accepted, penalised for coming late,
    // and what it adds is not deducted.
    QString message;
    ASSERT_TRUE(StartXZ(rulestest::kAgent, kMonth, message)) << message.toStdString();
    EXPECT_EQ(Overview(), t1 + "/" + t1) << "the month shows what it declared and paid while it is corrected";
    rulestest::InsertTaxpayer(QStringLiteral("110101198001010033"), QStringLiteral("003"));
    wexotest::enterWage(QStringLiteral("110101198001010033"), 8000);
    wexotest::buildDeclaration();
    const double corrected = Scalar(QStringLiteral("SELECT SUM(sjynse) FROM kjsdsbgb WHERE wysbh = :p1"), { wysbh }).toDouble();
    ASSERT_GT(corrected, declared);
    const std::string t2 = Money(corrected).toStdString();
    const std::string left = Money(corrected - declared).toStdString();
    Declare();
    if (HasFatalFailure())
        return;
    Fetch();
    EXPECT_EQ(State(), "1/3/0/1") << "the correction accepted";
    EXPECT_EQ(DeclarePage(), t2 + "/" + t1 + "/" + left) << "the corrected tax, what the first deduction collected";
    EXPECT_EQ(Overview(), t1 + "/" + t1) << "until the correction's deduction is fed back";
    Fetch();
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM SWXZCFGZS WHERE CLZT = 0")).toInt(), 1) << "the penalty notice";
    Fetch();
    EXPECT_EQ(State(), "1/3/2/1") << "not deducted";
    EXPECT_EQ(Overview(), t2 + "/" + t1);
    EXPECT_EQ(DeclarePage(), t2 + "/" + t1 + "/" + left);
    EXPECT_EQ(declare.ResultText, QStringLiteral("申报成功扣款未成功"));
    EXPECT_EQ(History(), "工资、薪金所得|" + t2 + "|" + t1 + "|0.00|" + left + "|正税");

    // 税款缴纳 of the navigation bar: the notice accepted, the decision confirmed, the late fee
    // computed, paid.
    QString notice, decision;
    QStringList paidRows;
    steps[QStringLiteral("frm_Cfgz")] = [&](QDialog& d) {
        auto& n = static_cast<Tfrm_Cfgz&>(d);
        notice = n.TLMain->Model()->Text(0, 2) + u'|' + n.edtFj->text();
        n.BtnAccept->click();
        EXPECT_TRUE(n.ExchangeSucceeded) << n.LastResultText.toStdString();
        return n.result();
    };
    steps[QStringLiteral("frm_Cfjd")] = [&](QDialog& d) {
        auto& j = static_cast<Tfrm_Cfjd&>(d);
        decision = j.TLMain->Model()->Text(0, 2) + u'|' + j.edtFj->text() + u'|' + j.edtFjcn->text();
        j.BtnOK->click();
        return j.result();
    };
    steps[QStringLiteral("frm_TaxPay")] = [&](QDialog& d) {
        auto& pay = static_cast<Tfrm_TaxPay&>(d);
        pay.BtnJs->click();
        EXPECT_TRUE(pay.ExchangeSucceeded) << pay.LastResultText.toStdString();
        const TTreeListModel* m = pay.TLMain->Model();
        for (int r = 0; r < m->RowCount(); ++r)
            paidRows << m->Text(r, tpcZspm) + u'|' + m->Text(r, tpcZnts) + u'|' + Money(m->Value(r, tpcBcjnje).toDouble());
        paidRows.sort();
        EXPECT_TRUE(pay.BtnSkjn->isEnabled());
        pay.BtnSkjn->click();
        EXPECT_TRUE(pay.ExchangeSucceeded) << pay.LastResultText.toStdString();
        return 0;
    };
    // 申报与反馈 stays open on its tab while the clerk pays.
    WriteIniValueString(gsSysConfigFile, QStringLiteral("SysConfig"), QStringLiteral("SendMethod"), QStringLiteral("0"));
    QWidget host;
    host.resize(1366, 700);
    const intptr_t hostHandle = RegisterWindow(&host, QStringLiteral("THostArea"), nullptr);
    std::vector<char> pageParams(kParamTextCapacity, '\0');
    ASSERT_EQ(ShowDeclareAndFeedback(0, hostHandle, pageParams.data()), 1);
    QPointer<Tfrm_DeclareAndFeedback> page = ::DeclarePage();
    ASSERT_TRUE(page);
    host.show();
    QCoreApplication::processEvents();
    const auto yuan = [](const std::string& amount) {
        return QStringLiteral("￥") + QLocale(QLocale::English).toString(QString::fromStdString(amount).toDouble(), 'f', 2);
    };
    EXPECT_EQ(page->edtsjse->text(), yuan(t1));
    // The entry the installed navigation bar binds to 税款缴纳, as the host finds it by name.
    ASSERT_TRUE(KestrineHost::LoadMenuConfig(wexotest::installSourceDir() + QStringLiteral("Menu.xml"), error))
        << error.toStdString();
    const TFuncEntry* entry = KestrineHost::FindFuncEntry(QStringLiteral("03063-06-01-00-00"));
    ASSERT_NE(entry, nullptr);
    ASSERT_EQ(entry->Library, QStringLiteral("nurrel"));
    using TEntry = int (*)(intptr_t, intptr_t, char*);
    const auto start = reinterpret_cast<TEntry>(dlsym(RTLD_DEFAULT, entry->Entry.toUtf8().constData()));
    ASSERT_NE(start, nullptr) << entry->Entry.toStdString();
    char params[kParamTextCapacity] = "";
    EXPECT_EQ(start(1, 0, params), 1);
    EXPECT_EQ(shown, (QStringList { QStringLiteral("frm_Cfgz"), QStringLiteral("frm_Cfjd"), QStringLiteral("frm_TaxPay") }));
    EXPECT_EQ(notice, QStringLiteral("正常工资薪金所得|200"));
    EXPECT_EQ(decision, QStringLiteral("正常工资薪金所得|200|贰佰圆"));
    ASSERT_EQ(paidRows.size(), 3) << paidRows.join(u';').toStdString();
    EXPECT_EQ(paidRows[0], QStringLiteral("工资、薪金所得|10|") + Money(corrected - declared)) << "the days on the tax line";
    EXPECT_EQ(paidRows[2], QStringLiteral("罚款|0|200.00")) << "a fine carries no late fee";
    ASSERT_TRUE(paidRows[1].startsWith(QStringLiteral("滞纳金|0|"))) << paidRows[1].toStdString();
    const double fee = paidRows[1].section(u'|', 2).toDouble();
    EXPECT_NEAR(fee, (corrected - declared) * 0.005, 0.006) << "0.05 % a day over 10 days";
    // Paid: the history shows it at once, before the authority reports it, and so does 申报与反馈,
    // which says that the confirmation comes with the next feedback.
    EXPECT_EQ(History(), "工资、薪金所得|" + t2 + "|" + t2 + "|0.00|0.00|正税;罚款|200.00|200.00|0.00|0.00|罚款");
    EXPECT_EQ(DeclarePage(), t2 + "/" + t2 + "/0.00");
    EXPECT_EQ(declare.NoteText, QStringLiteral("税款已缴纳，请点击“获取反馈”获取税务机关的缴款确认！"));
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(page->edtsjse->text(), yuan(t2)) << "the open page reads the month again after the payment";
    EXPECT_EQ(page->edtwjse->text(), QStringLiteral("￥0.00"));
    EXPECT_EQ(page->pnlNote->text(), QStringLiteral("税款已缴纳，请点击“获取反馈”获取税务机关的缴款确认！"));
    delete page.data();

    // The next feedback reports the payment: the tax, the fine and the late fee paid.
    const QString fed = Fetch();
    EXPECT_TRUE(fed.contains(QStringLiteral("税款已缴纳入库"))) << fed.toStdString();
    EXPECT_EQ(State(), "1/3/1/1");
    EXPECT_EQ(Overview(), t2 + "/" + t2);
    EXPECT_EQ(DeclarePage(), t2 + "/" + t2 + "/0.00");
    EXPECT_EQ(declare.ResultText, QStringLiteral("申报成功已扣款"));
    const std::string feeText = Money(fee).toStdString();
    EXPECT_EQ(History(),
        "工资、薪金所得|" + t2 + "|" + t2 + "|0.00|0.00|正税;滞纳金|" + feeText + "|" + feeText + "|0.00|0.00|滞纳金;罚款|200.00|200.00|0.00|0.00|罚款");
    EXPECT_EQ(road.pending(), 0);
}

// A correction leaves a receipt printed where it leaves the person's figures as they were: the
// receipts list shows the person unchanged as printed, the one whose wage it changed and the one
// it adds as not printed; a correction cancelled leaves every receipt as it was.
TEST_F(PaymentRoad, ACorrectionKeepsTheReceiptsWhoseFiguresItLeaves)
{
    QString error;
    ASSERT_TRUE(road.addScript(QStringLiteral("6022 declaration\n6022 deduction\n6022 declaration\n6022 deduction\n"), error))
        << error.toStdString();
    const QString one = QStringLiteral("110101198001010011"), two = QStringLiteral("110101198001010022"),
                  three = QStringLiteral("110101198001010033");
    rulestest::InsertTaxpayer(one, QStringLiteral("001"));
    rulestest::InsertTaxpayer(two, QStringLiteral("002"));
    wexotest::enterWage(one, 9000);
    wexotest::enterWage(two, 5200);
    wexotest::buildDeclaration();
    wysbh = Scalar(QStringLiteral("SELECT wysbh FROM sbzb WHERE kjywrbm = 'A1'")).toString();
    Declare();
    if (HasFatalFailure())
        return;
    Fetch();
    Fetch();
    ASSERT_EQ(State(), "1/3/1/0");
    // The receipts list: "ID number|state" per taxpayer.
    const auto receipts = [] {
        TTaxPrintProcess list(rulestest::kAgent, TRunState::Current().AccountantYM);
        list.Paged = false;
        QStringList out;
        if (list.QueryPrintList(TReceiptCondition(), kMonth, kMonth, QString()) != 0)
            return out;
        TADOQuery& q = list.ListQuery();
        for (q.First(); !q.Eof(); q.Next())
            out << q.AsString(QStringLiteral("ZZHM")) + u'|'
                       + ReceiptPrintState(q.FieldByName(QStringLiteral("HasYDY")).AsInteger(),
                           q.FieldByName(QStringLiteral("HasWDY")).AsInteger(),
                           q.FieldByName(QStringLiteral("HasCount")).AsInteger(),
                           q.FieldByName(QStringLiteral("DYCount")).AsInteger());
        out.sort();
        return out;
    };
    // both printed, as printing marks them
    Exec(QStringLiteral("UPDATE KJSDSBGB SET SFDY = 1 WHERE wysbh = :p1"), { wysbh });
    ASSERT_EQ(receipts(), (QStringList { one + QStringLiteral("|已打印"), two + QStringLiteral("|已打印") }));

    // Corrected: the second employee's wage changed, a third employee added; declared, deducted.
    QString message;
    ASSERT_TRUE(StartXZ(rulestest::kAgent, kMonth, message)) << message.toStdString();
    wexotest::changeWage(two, 6200);
    rulestest::InsertTaxpayer(three, QStringLiteral("003"));
    wexotest::enterWage(three, 8000);
    ASSERT_NO_FATAL_FAILURE(BuildDeclareAndFetchBoth());
    ASSERT_EQ(State(), "1/3/1/1");
    EXPECT_EQ(receipts(), (QStringList { one + QStringLiteral("|已打印"), two + QStringLiteral("|未打印"),
                              three + QStringLiteral("|未打印") }));

    // Another correction changes the first employee's wage and is cancelled: as before it.
    ASSERT_TRUE(StartXZ(rulestest::kAgent, kMonth, message)) << message.toStdString();
    wexotest::changeWage(one, 9500);
    wexotest::buildDeclaration();
    ASSERT_TRUE(CancelXZZC(rulestest::kAgent, kMonth, TRunState::Current().AccountantYM, 1, 0, message))
        << message.toStdString();
    EXPECT_EQ(receipts(), (QStringList { one + QStringLiteral("|已打印"), two + QStringLiteral("|未打印"),
                              three + QStringLiteral("|未打印") }));
}

} // namespace
