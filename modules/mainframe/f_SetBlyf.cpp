/*
 * Lets an agent into back-entry and, when no range is recorded yet, asks for the months and sets
 * the period up. EnterBackEntry branches on the agent's state: a recorded range is just put in
 * force, a new one comes from the dialog and goes to RunBackEntrySetup. That puts the range and
 * gsFirstSBYF in force, then runs begin, taxpayers, foreigners and finish in this order on one
 * TSetupRun. TSetupRun carries the transaction, the message and the done mark from step to step,
 * and done decides whether the earlier months come back.
 */
#include "f_SetBlyf.h"

#include "Dorneth.h"
#include "Palvere.h"
#include "Tessel.h"
#include "f_BusinFunc.h"
#include "f_MultitaskProgress.h"
#include "f_QuendaDialogs.h"
#include "f_QuendaStart.h"
#include "f_DateUtils.h"

#include <QDate>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>

#include <memory>

namespace Quenda {

// ---- The set-up -------------------------------------------------------------------------------

namespace {

// What the set-up's steps share; every step runs on the one thread that holds the transaction.
struct TSetupRun {
    explicit TSetupRun(const TRunState& run) : agent(run.Agent), info(run) {}
    QString agent, start, end;
    QString message;
    bool done = false;
    std::unique_ptr<TDBTransaction> tran;
    TInitNsrInfo info;

    bool begin()
    {
        // Made here and not in the constructor, so that the transaction starts on the thread that
        // runs the steps.
        tran = std::make_unique<TDBTransaction>();
        if (!tran->Started())
            return fail(QStringLiteral("开始补录设置的数据库事务失败！") + DBLastError());
        // DBLastError() is evaluated before fail() resets the transaction, so the text is not the
        // rollback's.
        if (!SaveBackEntryMonths(agent, start, end))
            return fail(QStringLiteral("保存补录起止月份失败！") + DBLastError());
        return true;
    }
    bool taxpayers(const std::function<void(int)>& position)
    {
        bool none = false;
        QString msg;
        if (!info.CopyTaxpayers(msg, position, none))
            return fail(msg);
        return true;
    }
    bool foreigners(const std::function<void(int)>& position)
    {
        QString msg;
        if (!info.CopyForeigners(msg, position))
            return fail(msg);
        return true;
    }
    bool finish()
    {
        if (!tran->Commit())
            return fail(QStringLiteral("保存补录设置失败！") + DBLastError());
        tran.reset();
        // Set only once the commit went through: Restore in RunBackEntrySetup keeps the new months
        // on this sign.
        done = true;
        return true;
    }
    bool fail(const QString& text)
    {
        message = text;
        tran.reset();   // rolls back
        return false;
    }
    // A step with its failures (and anything thrown) ending the transaction on this thread.
    template <class F>
    bool guarded(F&& f)
    {
        // An exception becomes an ordinary failed step, so it is rolled back here and does not
        // pass into the progress runner.
        try {
            return f();
        } catch (...) {
            return fail(QStringLiteral("补录设置时发生异常！"));
        }
    }
};

}  // namespace

bool RunBackEntrySetup(const TRunState& run, const QString& start, const QString& end, QString& message)
{
    // the copies work with the run's back-entry months; a failed set-up leaves them as they were
    const QString oldFirst = gsFirstSBYF;
    // r works with the run that SetBackEntryRange returns. The parameter run must still hold the
    // earlier months after this call, because Restore is filled from it below.
    TSetupRun r(SetBackEntryRange(start, end));
    r.start = start;
    r.end = end;
    gsFirstSBYF = GetFirstDeclareMonth(r.agent);
    // Declared after r, so it is destroyed first and can still read r.done. It covers every return
    // below, including the one for a missing first month.
    struct Restore {
        const TSetupRun& r;
        QString s, e, f;
        ~Restore()
        {
            if (!r.done) {
                SetBackEntryRange(s, e);
                gsFirstSBYF = f;
            }
        }
    } restore{r, run.BLQSYF, run.BLZZYF, oldFirst};
    if (gsFirstSBYF.isEmpty()) {
        message = QStringLiteral("Kelvo首次申报的月份不存在，请先申报！");
        return false;
    }
    // Only the taxpayer table decides this: 80 taxpayers with 500 foreigners still run directly,
    // without progress.
    if (!r.info.CountExceeds(QStringLiteral("nsrjcxxzb"), 100)) {
        r.guarded([&] { return r.begin() && r.taxpayers({}) && r.foreigners({}) && r.finish(); });
        message = r.message;
        return r.done;
    }
    using namespace f_MultitaskProgress;
    // The commit belongs to the last task. Above 100 foreigners a second task copies them and
    // finishes; otherwise the first task does both.
    const bool foreignTask = r.info.CountExceeds(QStringLiteral("wjryjcxxb"), 100);
    TTaskList list;
    TTask taxpayers(QStringLiteral("初始化纳税人基础信息总表"), &r, [&](void*, TProgressText&, TProgressPos& pos) {
        return r.guarded([&] {
            auto at = [&pos](int v) { pos = v; };
            if (!r.begin() || !r.taxpayers(at))
                return false;
            return foreignTask || (r.foreigners({}) && r.finish());
        });
    });
    TTask foreigners(QStringLiteral("初始化外籍人员基础信息表"), &r, [&](void*, TProgressText&, TProgressPos& pos) {
        return r.guarded([&] { return r.foreigners([&pos](int v) { pos = v; }) && r.finish(); });
    });
    list.AddTask(&taxpayers);
    if (foreignTask)
        list.AddTask(&foreigners);
    // The outcome is read from r, not from the runner: a run that ends before finish() leaves done
    // false and the months are put back.
    DoMultiTaskProgress(&list, QStringLiteral("初始化纳税人信息"), QStringLiteral("正在初始化"));
    message = r.message;
    return r.done;
}

bool EnterBackEntry(const TRunState& run, QString& message)
{
    const QString& agent = run.Agent;
    message.clear();
    switch (GetBackEntryState(agent)) {
    case 1: {
        QString start, end;
        if (!ReadBackEntryMonths(agent, start, end))
            return false;
        SetBackEntryRange(start, end);
        gsFirstSBYF = GetFirstDeclareMonth(agent);
        return true;
    }
    case 2: {
        QString start, end;
        {
            // The inner block destroys the dialog before the set-up opens its transaction, so the
            // months are copied out first.
            Tfrm_SetBlyf dlg(agent);
            RunQuendaDialog(dlg);
            if (dlg.Cancelled())
                return false;
            start = dlg.StartMonth();
            end = dlg.EndMonth();
        }
        return RunBackEntrySetup(run, start, end, message);
    }
    case 3:
        message = QStringLiteral("您已完成历史代扣代缴申报数据采集工作，无须再使用补录数据功能！");
        return false;
    default:
        message = QStringLiteral("Kelvo首次申报的月份不存在，请先申报！");
        return false;
    }
}

// ---- Dialog -----------------------------------------------------------------------------------

Tfrm_SetBlyf::Tfrm_SetBlyf(const QString& agent, QWidget* parent) : Tfrm_CustomDlg(parent), agent_(agent)
{
    setObjectName(QStringLiteral("Tfrm_SetBlyf"));
    SetTitles(QStringLiteral("设置补录起止月份"), QStringLiteral("设置补录起止月份"));
    auto* form = new QFormLayout;
    form->setContentsMargins(30, 16, 30, 8);
    form->setVerticalSpacing(12);
    dtpStart = new TTesselDTPicker(this);
    dtpStart->setObjectName(QStringLiteral("dtpStart"));
    dtpStart->SetFormat(QStringLiteral("yyyy年MM月"));
    dtpStart->setMinimumWidth(150);
    edtEnd = new QLineEdit(this);
    edtEnd->setObjectName(QStringLiteral("edtEnd"));
    edtEnd->setEnabled(false);
    edtEnd->setMinimumWidth(150);
    form->addRow(QStringLiteral("补录起始月份："), dtpStart);
    form->addRow(QStringLiteral("补录终止月份："), edtEnd);
    ClientLayout()->addLayout(form);

    // 确定 is the base's button, 取消 beside it
    QObject::disconnect(sBtnClose, nullptr, this, nullptr);
    // With the earlier connections to this dialog removed, a click runs only sBtnCloseClick, which
    // may refuse and keep the dialog open.
    sBtnClose->setText(QStringLiteral("确定"));
    connect(sBtnClose, &QPushButton::clicked, this, [this] { sBtnCloseClick(); });
    sBtnCance = new TModalSpeedButton(QStringLiteral("取消"), this);
    sBtnCance->setObjectName(QStringLiteral("sBtnCance"));
    sBtnCance->setFixedSize(67, 22);
    sBtnCance->setAutoDefault(false);
    connect(sBtnCance, &QPushButton::clicked, this, [this] { sBtnCanceClick(); });
    ButtonLayout()->addWidget(sBtnCance);
    setMinimumWidth(340);
    FormCreate();
    adjustSize();
    setFixedHeight(sizeHint().height());
}

void Tfrm_SetBlyf::resetStart()
{
    // January of the end month's year: 202312 gives 2023-01-01. An empty end_ gives no valid date,
    // and today is taken.
    QDate d = QDate::fromString(end_.left(4) + QStringLiteral("-01-01"), QStringLiteral("yyyy-MM-dd"));
    if (!d.isValid())
        d = QDate::currentDate();
    dtpStart->setDate(d);
}

void Tfrm_SetBlyf::FormCreate()
{
    // Cancelled until confirmed, so closing the window in another way counts as a cancel.
    cancelled_ = true;
    gsFirstSBYF = GetFirstDeclareMonth(agent_);
    if (!gsFirstSBYF.isEmpty()) {
        end_ = PreviousMonth(gsFirstSBYF);
        edtEnd->setText(YMToChnText(end_));
    }
    resetStart();
}

bool Tfrm_SetBlyf::HasSelfCheck(const QString& start, const QString& end)
{
    bool ok = false;
    const bool found = HasSelfCheckInRange(agent_, start, end, ok);
    if (!ok) {
        ErrorMsgBox(QStringLiteral("判断补录月份是否存在自查失败，原因：查询数据库失败！"));
        return false;
    }
    return found;
}

void Tfrm_SetBlyf::sBtnCloseClick()
{
    if (!ConfirmMsgBoxA(QStringLiteral("确定保存补录起止月份吗？")))
        return;
    const QString start = dtpStart->date().toString(QStringLiteral("yyyyMM"));
    const QString text = edtEnd->text();
    // Takes four year digits, skips one character and takes two month digits: "2023年12月" gives
    // "202312".
    const QString end = text.left(4) + text.mid(5, 2);
    // Both are YYYYMM, so text order is month order. An empty end field gives an empty end, which
    // every start exceeds, so nothing can be confirmed without a first declared month.
    if (start > end) {
        InfoMsgBox(QStringLiteral("补录起始月份不能超过补录终止月份！"));
        resetStart();
        return;
    }
    if (HasSelfCheck(start, end)) {
        InfoMsgBox(QStringLiteral("补录的起止月份中存在自查，不能补录。"));
        return;
    }
    start_ = start;
    end_ = end;
    cancelled_ = false;
    accept();
}

void Tfrm_SetBlyf::sBtnCanceClick()
{
    cancelled_ = true;
    reject();
}

}  // namespace Quenda
