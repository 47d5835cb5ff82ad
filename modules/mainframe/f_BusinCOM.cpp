/*
 * Runs the exchange with the server as a list of tasks that RunStartupComm builds from the
 * switches of SysConfig.dat. Each task event calls HttpCom with its own action code and appends
 * the answer to results_, which RunStartupComm joins into one text after Excute. The pending
 * declaration numbers are read into numbers_ before any feedback is fetched, and nextFeedback_
 * walks through them. The task list holds plain pointers while owned_ keeps the same tasks for
 * deletion, so the two are cleared together.
 */
#include "f_BusinCOM.h"

#include "Dorneth.h"
#include "IncomeSQL.h"
#include "Kestrine.h"
#include "Palvere.h"
#include "f_BusinFunc.h"
#include "f_DataVO.h"
#include "f_HttpInvoker.h"
#include "f_ProgressUnit.h"
#include "f_ResultDisplay.h"
#include "f_Status.h"

#include <QCoreApplication>
#include <QThread>

namespace {

QString sysConfigSwitch(const QString& key, const QString& def)
{
    QString v;
    ReadIniValueStr_Encrypt(gsAppPath + QStringLiteral("SysConfig.dat"), gsAppPath + QStringLiteral("Temp/SysConfig.dat"),
                            QStringLiteral("SysConfig"), key, def, v);
    return v.trimmed();
}

bool feedbackAtStartup()
{
    return GetUserConfigParam(QStringLiteral("RunParameter"), QStringLiteral("GetFKAtStartup"), QStringLiteral("0")) ==
           QLatin1String("1");
}

}  // namespace

void RefreshCompanyStatusBar()
{
    auto apply = [] {
        TDataVO* company = GetCompanyInfoVO();
        const QString sbh = company ? company->getStringParameter(QStringLiteral("QYSBH")) : QString();
        const QString mc = company ? company->getStringParameter(QStringLiteral("QYMC")) : QString();
        SetFrameStatusBar(1, GetSysConfigParam(QStringLiteral("StatusBar"), QStringLiteral("CompanyStatusPromt")) +
                                 QStringLiteral("[") + sbh + QStringLiteral("]") + mc);
    };
    // From a worker the update is queued on the application's thread, so the company is read when
    // that thread gets to it, not at the call. Without an application object it runs at once.
    QCoreApplication* app = QCoreApplication::instance();
    if (app && QThread::currentThread() != app->thread())
        QMetaObject::invokeMethod(app, apply, Qt::QueuedConnection);
    else
        apply();
}

TBCOM::TBCOM(const TRunState& run, bool newAgent)
    : tasks_(std::make_unique<f_ProgressUnit::TTaskList>(QStringLiteral("数据通讯"), false, true, false)),
      run_(run),
      newAgent_(newAgent)
{
}

TBCOM::~TBCOM()
{
    // The list lets go of its pointers before the tasks behind them are deleted.
    tasks_->TaskItems.clear();
    qDeleteAll(owned_);
}

void TBCOM::addTask(const QString& name, void (TBCOM::*event)())
{
    auto* t = new f_ProgressUnit::TTask(name, [this, event] { (this->*event)(); });
    owned_.append(t);
    tasks_->AddTask(t);
}

void TBCOM::refreshStatusBar()
{
    RefreshCompanyStatusBar();
}

void TBCOM::RunStartupComm()
{
    SplashStatus(QStringLiteral("正在与税务局端服务器进行通讯..."));
    SetNetStatus(run_);
    CloseSplash();
    if (!gbNetConnected)
        return;
    tasks_->TaskItems.clear();
    qDeleteAll(owned_);
    owned_.clear();
    if (!newAgent_) {
        if (sysConfigSwitch(QStringLiteral("USETYDL"), QStringLiteral("0")) == QLatin1String("1")) {
            addTask(QStringLiteral("统一登录信息"), &TBCOM::DownloadUnifiedLogin);
        } else {
            addTask(QStringLiteral("下载更新列表信息"), &TBCOM::DownloadUpdateList);
            addTask(QStringLiteral("下载扣缴义务人信息"), &TBCOM::DownloadAgentInfo);
            if (feedbackAtStartup())
                AddFeedbackTasks();
        }
    }
    tasks_->Excute();
    const QString text = results_.join(QStringLiteral("\r\n"));
    if (!text.trimmed().isEmpty())
        ShowResultInfo(text, QStringLiteral("数据通讯结果信息"), false, false);
}

void TBCOM::AddFeedbackTasks()
{
    numbers_.clear();
    nextFeedback_ = 0;
    // On a failed query no feedback task is added, but the error text is already in results_ and
    // is shown with the other answers.
    if (!CollectPendingDeclarations())
        return;
    // One task per number: with three numbers, three tasks run the same event and take indexes 0,
    // 1 and 2 through nextFeedback_.
    for (int i = 0; i < numbers_.size(); ++i)
        addTask(QStringLiteral("获取反馈信息"), &TBCOM::DownloadFeedback);
}

bool TBCOM::CollectPendingDeclarations()
{
    numbers_.clear();
    QString sql = QStringLiteral("SELECT wysbh FROM sbzb WHERE kjywrbm = :a AND sbbz = 1 AND kkfk IN (0, 2, 4) "
                                 "AND wysbh NOT LIKE '%000000000'");
    TDBParams p{{QStringLiteral("a"), run_.Agent}};
    // The month limit needs an explicit "0", as a missing switch reads as "1". Condition and
    // parameter are added together so that the placeholder has its value.
    if (sysConfigSwitch(QStringLiteral("CanGetHistoryFeedback"), QStringLiteral("1")) == QLatin1String("0")) {
        sql += QStringLiteral(" AND sbyf = :m");
        p.append({QStringLiteral("m"), run_.AccountantYM});
    }
    TADOQuery q;
    if (!ExecIncomeSQL(sql, q, true, p)) {
        results_ << GetLastErrMsg(1005020, QString(), 1);
        return false;
    }
    for (q.First(); !q.Eof(); q.Next())
        numbers_ << q.Fields(0).AsString();
    return true;
}

void TBCOM::DownloadFeedback()
{
    if (nextFeedback_ >= numbers_.size())
        return;
    QString answer;
    HttpCom(6022, answer, numbers_.at(nextFeedback_), QString(), run_);
    results_ << answer;
    // Moves on whether or not HttpCom succeeded, so a failed number is not asked for again by the
    // next task.
    ++nextFeedback_;
}

void TBCOM::DownloadUpdateList()
{
    QString answer;
    HttpCom(6021, answer, QString(), QString(), run_);
    results_ << answer;
}

void TBCOM::DownloadAgentInfo()
{
    QString answer;
    const bool ok = HttpCom(6002, answer, QString(), QString(), run_);
    results_ << answer;
    if (ok)
        refreshStatusBar();
}

void TBCOM::DownloadUnifiedLogin()
{
    // The numbers go along when the query worked and feedback is switched on; otherwise extra
    // stays empty and the exchange still runs.
    if (!CollectPendingDeclarations() || !feedbackAtStartup())
        numbers_.clear();
    QString extra;
    for (const QString& n : numbers_)
        extra += n + QStringLiteral("\r\n");
    QString answer;
    const bool ok = HttpCom(6030, answer, QString(), extra, run_);
    results_ << answer;
    if (ok)
        refreshStatusBar();
}
