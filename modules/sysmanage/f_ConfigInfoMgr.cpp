/*
 * Shows the configuration types an agent holds and renews them by download or from a package file.
 * The constructor fixes the agent and fills the list; the OK button takes one snapshot of the run
 * and hands it to DownloadConfigInfo or ImportConfigFile, by the radio button chosen. Both gather
 * their messages in ResultList, have RefreshConfigList fill in the new times once data has
 * arrived, and show the texts together at the end. AgentRecord is the working record that carries
 * the agent's data to the host's records. gbConfigInfoOpen is raised once the list has loaded and
 * lowered again when the dialog ends.
 */
#include "f_ConfigInfoMgr.h"

#include "Calvet.h"
#include "Dorneth.h"
#include "Kestrine.h"
#include "Morvid.h"
#include "Palvere.h"
#include "Skarn.h"
#include "Tessel.h"
#include "TesselTreeList.h"
#include "Vashel.h"
#include "Yarrel.h"
#include "c_wendak_rules.h"
#include "f_ConfigImport.h"
#include "f_DataVO.h"
#include "f_DateUtils.h"
#include "f_HttpInvoker.h"
#include "f_SysUnit.h"
#include "f_WendakCommon.h"

#include <QCloseEvent>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QVBoxLayout>

// The agent is taken once, here. A later change of the current run does not move the dialog to
// another agent, and ImportConfigFile puts this agent into its own run.
Tfrm_ConfigInfoMgr::Tfrm_ConfigInfoMgr(QWidget* parent) : Tfrm_CustomDlg(parent), Agent(TRunState::Current().Agent)
{
    setObjectName(QStringLiteral("frm_ConfigInfoMgr"));
    auto* body = new QWidget(this);
    auto* vl = new QVBoxLayout(body);
    auto* src = new QHBoxLayout;
    auto* label1 = new QLabel(QStringLiteral("信息来源："), body);
    label1->setObjectName(QStringLiteral("Label1"));
    rbnDownload = new TTesselRadioButton(QStringLiteral("网络下载"), body);
    rbnDownload->setObjectName(QStringLiteral("rbnDownload"));
    rbnMediumImp = new TTesselRadioButton(QStringLiteral("介质导入"), body);
    rbnMediumImp->setObjectName(QStringLiteral("rbnMediumImp"));
    src->addWidget(label1);
    src->addWidget(rbnDownload);
    src->addWidget(rbnMediumImp);
    src->addStretch(1);
    vl->addLayout(src);
    pnlFile = new QFrame(body);
    pnlFile->setObjectName(QStringLiteral("pnlFile"));
    auto* fl = new QHBoxLayout(pnlFile);
    fl->setContentsMargins(0, 0, 0, 0);
    edtPZBFileName = new TTozzelEdit(pnlFile);
    edtPZBFileName->setObjectName(QStringLiteral("edtPZBFileName"));
    sBtnSelectPzbFile = new TModalSpeedButton(QStringLiteral("选择.."), pnlFile);
    sBtnSelectPzbFile->setObjectName(QStringLiteral("sBtnSelectPzbFile"));
    fl->addWidget(new QLabel(QStringLiteral("导入文件名称："), pnlFile));
    fl->addWidget(edtPZBFileName, 1);
    fl->addWidget(sBtnSelectPzbFile);
    vl->addWidget(pnlFile);
    cxTLDownloadItems = new TTreeListGrid(body);
    cxTLDownloadItems->setObjectName(QStringLiteral("cxTLDownloadItems"));
    cxTLDownloadItems->setRootIsDecorated(false);
    cxTLDownloadItems->SetSortingAllowed(false);
    // Rows are appended with four texts in this order: id, name, old time, new time.
    // LoadConfigList fills the old time, RefreshConfigList the new one, so the two can be compared
    // after an import or download.
    cxTLDownloadItems->Model()->SetColumns(
        {MakeColumn("cxTLColumnLXID", QStringLiteral("编码"), TColumnKind::Text, 60, false),
         MakeColumn("cxTLColumnLXSM", QStringLiteral("项目名称"), TColumnKind::Text, 220),
         MakeColumn("cxTLColumnYGXSJ", QStringLiteral("原更新时间"), TColumnKind::Text, 150),
         MakeColumn("cxTLColumnZXGXSJ", QStringLiteral("最新更新时间"), TColumnKind::Text, 150)});
    cxTLDownloadItems->ApplyColumns();
    cxTLDownloadItems->SetHeaderColor(QColor(gclModuleToolBarColor));
    vl->addWidget(cxTLDownloadItems, 1);
    ClientLayout()->addWidget(body);
    sBtnOK = AddButtonBefore(this, ButtonLayout(), sBtnClose, "sBtnOK", QStringLiteral("下载"));
    sBtnClose->setText(QStringLiteral("关闭"));
    SetXPCtrls(this);
    SetTitles(QStringLiteral("税务局信息获取"), QStringLiteral("税务局信息获取"));
    pnlTop->hide();
    rbnDownload->setChecked(true);
    // setChecked does not emit clicked, so the first state of the controls needs this direct call.
    UpdateSourceControls();
    connect(rbnDownload, &QRadioButton::clicked, this, [this] { UpdateSourceControls(); });
    connect(rbnMediumImp, &QRadioButton::clicked, this, [this] { UpdateSourceControls(); });
    connect(sBtnOK, &QPushButton::clicked, this, [this] { sBtnOKClick(); });
    connect(sBtnSelectPzbFile, &QPushButton::clicked, this, [this] { sBtnSelectPzbFileClick(); });
    connect(sBtnClose, &QPushButton::clicked, this, [] { gbConfigInfoOpen = false; });
    // The flag goes up only when the whole list could be read; after a failure the dialog exists
    // but does not count as open.
    if (LoadConfigList()) gbConfigInfoOpen = true;
    resize(640, 460);
}

Tfrm_ConfigInfoMgr::~Tfrm_ConfigInfoMgr()
{
    // Lowers the flag also when the dialog is destroyed without passing through a button, Escape
    // or closeEvent.
    gbConfigInfoOpen = false;
}

void Tfrm_ConfigInfoMgr::closeEvent(QCloseEvent* e)
{
    gbConfigInfoOpen = false;
    AgentRecord.reset();
    Tfrm_CustomDlg::closeEvent(e);
}

void Tfrm_ConfigInfoMgr::keyPressEvent(QKeyEvent* e)
{
    // Escape ends the dialog with Accepted, the result the OK button gives, where QDialog by
    // itself would reject.
    if (e->key() == Qt::Key_Escape) {
        gbConfigInfoOpen = false;
        done(QDialog::Accepted);
        return;
    }
    Tfrm_CustomDlg::keyPressEvent(e);
}

void Tfrm_ConfigInfoMgr::UpdateSourceControls()
{
    // rbnDownload alone decides, here and in sBtnOKClick, which keeps the caption of the button
    // and its action together.
    const bool download = rbnDownload->isChecked();
    pnlFile->setVisible(!download);
    sBtnOK->setText(download ? QStringLiteral("下载") : QStringLiteral("导入"));
}

void Tfrm_ConfigInfoMgr::PrepareAgentRecord()
{
    // InitPEnInfo runs on a new record and on one kept from before, so the filling starts from an
    // initialised record in both cases.
    if (!AgentRecord) AgentRecord = std::make_unique<TEnInfo>();
    InitPEnInfo(AgentRecord.get());
}

bool Tfrm_ConfigInfoMgr::LoadConfigList()
{
    TTreeListModel* m = cxTLDownloadItems->Model();
    m->Clear();
    // The agent row is appended first even when nothing of type 1000 is stored, and
    // RefreshConfigList counts on it at row 0. The type is left out of the ids below so that it
    // does not appear twice.
    const int agentRow = m->AppendRow({QStringLiteral("1000"), QStringLiteral("扣缴义务人信息"), QString(), QString()});
    bool hasAgent = false;
    TConfigListRow agent;
    if (!NewestConfigRow(Agent, QStringLiteral("1000"), hasAgent, agent)) {
        ErrorMsgBox(GetLastErrMsg(6100008));
        return false;
    }
    if (hasAgent) m->SetValue(agentRow, colOld, agent.Time);
    QStringList ids;
    if (!ConfigTypeIds(Agent, ids, QStringLiteral("1000"))) {
        WarningMsgBox(GetLastErrMsg(6100008));
        return false;
    }
    for (const QString& id : ids) {
        if (id.compare(QStringLiteral("TY01"), Qt::CaseInsensitive) == 0 ||
            id.compare(QStringLiteral("TY02"), Qt::CaseInsensitive) == 0)
            continue;
        // The ids and their newest rows come from separate reads, so an id may turn out to have no
        // row; it is then left out without an error.
        bool found = false;
        TConfigListRow row;
        if (!NewestConfigRow(Agent, id, found, row)) {
            WarningMsgBox(GetLastErrMsg(6100009));
            return false;
        }
        if (found) m->AppendRow({row.Id, row.Name, row.Time, QString()});
    }
    return true;
}

bool Tfrm_ConfigInfoMgr::RefreshConfigList(QString& msg)
{
    TTreeListModel* m = cxTLDownloadItems->Model();
    QStringList ids;
    if (!ConfigTypeIds(Agent, ids)) {
        msg = QStringLiteral("数据库查询操作出错！");
        return false;
    }
    // New types are worked out before any row changes. With 1000 and 1002 shown and 1000, 1002 and
    // 1003 stored, fresh holds 1003, which is appended below with an empty old time and its stored
    // time as the new one.
    QStringList known, fresh;
    for (int r = 0; r < m->RowCount(); ++r) known << m->Text(r, colId);
    for (const QString& id : ids)
        if (!known.contains(id)) fresh << id;
    for (int r = 0; r < m->RowCount(); ++r) {
        bool found = false;
        TConfigListRow row;
        if (!NewestConfigRow(Agent, m->Text(r, colId), found, row)) {
            msg = GetLastErrMsg(6100011);
            return false;
        }
        if (found) {
            // Row 0 keeps its caption when the stored agent row has no name; other rows take the
            // stored name as it is.
            m->SetValue(r, colName, row.Name.isEmpty() && r == 0 ? m->Text(r, colName) : row.Name);
            m->SetValue(r, colNew, row.Time);
        }
    }
    for (const QString& id : fresh) {
        bool found = false;
        TConfigListRow row;
        if (!NewestConfigRow(Agent, id, found, row)) {
            msg = GetLastErrMsg(6100011);
            return false;
        }
        if (found) m->AppendRow({row.Id, row.Name, QString(), row.Time});
    }
    // A failure here returns false although the list already shows the new times; the caller
    // reports the message and the rows stay.
    if (!GetXML_JJLX(Agent, msg)) return false;
    const QString formulas = GetConfigXML(QStringLiteral("1002"), Agent);
    // An empty text for 1002 is not handed on and does not count as a failure.
    if (!formulas.isEmpty()) Get_Xml_Jsgs_Pchar_Ready(formulas);
    return true;
}

void Tfrm_ConfigInfoMgr::DownloadConfigInfo(const TRunState& run)
{
    SplashStatus(QStringLiteral("正在与税务局端服务器进行通讯..."));
    SetNetStatus(run);
    CloseSplash();
    ResultList.clear();

    // The tasks run on the runner's worker: they only exchange and keep their texts; the list,
    // the tax engine and the host's records are brought up to date here after the run.
    QString configMsg, agentMsg;
    // The tasks write into these locals by reference, so the locals must live until Excute has
    // returned, while run is copied into each task. Each task has its own text and flag, so the
    // two never write to the same variable.
    bool configOk = false, agentOk = false;
    f_ProgressUnit::TTaskList list(QStringLiteral("税务局信息获取"), false, true, false);
    f_ProgressUnit::TTask t1(QStringLiteral("下载系统配置信息"), [&, run] { configOk = HttpCom(6021, configMsg, QString(), QString(), run); });
    f_ProgressUnit::TTask t2(QStringLiteral("下载扣缴义务人信息"), [&, run] { agentOk = HttpCom(6002, agentMsg, QString(), QString(), run); });
    list.AddTask(&t1);
    list.AddTask(&t2);
    list.Excute();

    // The text of an exchange is shown whether or not it succeeded. Each flag governs its own
    // follow-up, so a failed configuration download does not hold back the agent data.
    ResultList << configMsg;
    if (configOk) {
        QString msg;
        if (!RefreshConfigList(msg)) ResultList << msg;
    }
    ResultList << agentMsg;
    if (agentOk) {
        // The record serves this block alone: it is prepared, filled by BuildKjywrxx, written to
        // the host's records and dropped, so nothing of it is left for a later import.
        PrepareAgentRecord();
        BuildKjywrxx(Agent, AgentRecord.get());
        QString msg;
        // The || stops at the first failure, so msg tells of that one and BuildQyjcxxVO does not
        // run after a failed BuildQydsxxVO. The status bar changes only when both succeeded.
        if (!BuildQydsxxVO(run, *AgentRecord, msg) || !BuildQyjcxxVO(Agent, *AgentRecord, msg)) {
            ResultList << msg;
        } else {
            TDataVO* company = GetCompanyInfoVO();
            const QString promt = GetSysConfigParam(QStringLiteral("StatusBar"), QStringLiteral("CompanyStatusPromt"), QString());
            // With number 123 and name ABC the bar shows the configured prompt followed by
            // "[123]ABC"; without a company object it stays as it is.
            if (company)
                SetFrameStatusBar(1, promt + QStringLiteral("[") + company->getStringParameter(QStringLiteral("QYSBH")) +
                                         QStringLiteral("]") + company->getStringParameter(QStringLiteral("QYMC")));
        }
        AgentRecord.reset();
    }
    ShowResultInfo(ResultList.join(QStringLiteral("\r\n")), QString(), false, false);
}

void Tfrm_ConfigInfoMgr::ImportConfigFile(const TRunState& clicked)
{
    ResultList.clear();
    const QString file = edtPZBFileName->text().trimmed();
    if (file.isEmpty()) {
        InfoMsgBox(QStringLiteral("您没有选择导入文件！"));
        return;
    }
    const QString name = QFileInfo(file).fileName();
    const QString separator(48, QLatin1Char('-'));
    TRunState run = clicked;   // the run the import works in, for the dialog's agent
    // The copy keeps the rest of the clicked run, such as its accounting month; just the agent is
    // replaced.
    run.Agent = Agent;
    // Both buttons are off while the import works, so it cannot be started twice or closed from
    // under itself. They are switched on after the try block, which also covers a thrown
    // exception.
    sBtnOK->setEnabled(false);
    sBtnClose->setEnabled(false);
    SplashStatus(QStringLiteral("正在导入文件信息..."));
    bool marked = false;
    QString working = file;
    try {
        int kind = 0;
        marked = IsCrypt(name, kind);
        bool stop = false;
        if (marked) {
            // The decrypted copy lies beside the source under a name of its own: a.zip becomes
            // "tmp", 17 digits of time down to the millisecond, then "a.zip". For an unmarked file
            // working stays the chosen file.
            working = QFileInfo(file).absolutePath() + QStringLiteral("/tmp") +
                      QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddhhmmsszzz")) + name;
            if (kind >= 1 && kind <= 4 && !CommonDecryptFile(file, working, SkarnFileKey(), 0)) {
                ResultList << name + QStringLiteral("文件信息导入出错！") + QStringLiteral("\r\n") + GetLastErrMsg(6100112);
                ResultList << separator;
                stop = true;
            }
        }
        if (!stop) {
            QString msg;
            // The chosen file serves the messages and the working copy is what gets unpacked. The
            // refresh goes in as a function because it must run after the commit but before the
            // agent record is written back.
            if (!ImportConfigPackage(run, file, working, msg, AgentRecord, [this](QString& m) { return RefreshConfigList(m); })) {
                ResultList << name + QStringLiteral("文件信息导入出错！") + QStringLiteral("\r\n") + msg;
            } else {
                ResultList << name + QStringLiteral("文件信息导入成功！");
                // The import is committed by now, so a failure of these two follow-ups adds a line
                // to the result but does not take back the success.
                if (!InitYyyshy(Agent)) ResultList << name + QStringLiteral("初始化远洋货物运输行业信息失败！");
                QString msg2;
                if (!GetXML_ZHCS(run, msg2)) ResultList << name + msg2 + QStringLiteral("\r\n") + msg;
            }
            ResultList << separator;
        }
        // The test of marked protects the user's own file: for an unmarked package working is the
        // chosen file itself and must not be removed.
        if (marked && QFileInfo::exists(working)) QFile::remove(working);
    } catch (...) {
    }
    CloseSplash();
    sBtnOK->setEnabled(true);
    sBtnClose->setEnabled(true);
    ShowResultInfo(ResultList.join(QStringLiteral("\r\n")), QString(), false, false);
}

void Tfrm_ConfigInfoMgr::sBtnOKClick()
{
    // Taken once per click, so the exchanges and the write-back belong to the same run even if the
    // current one changes meanwhile.
    const TRunState run = TRunState::Current();   // the run the chosen way works in
    if (rbnDownload->isChecked()) DownloadConfigInfo(run);
    else ImportConfigFile(run);
    gbConfigInfoOpen = false;
    // Accepted means that the chosen way has ended, not that it succeeded; failures were already
    // shown to the user as messages.
    done(QDialog::Accepted);
}

void Tfrm_ConfigInfoMgr::sBtnSelectPzbFileClick()
{
    const QString chosen = ChooseOpenFileNamed(this, QStringLiteral("选择配置表信息导入文件"), QStringLiteral("ZIP文件|*.zip"));
    if (chosen.isEmpty()) return;
    if (!QFileInfo::exists(chosen)) {
        InfoMsgBox(GetLastErrMsg(6100010));
        return;
    }
    edtPZBFileName->setText(chosen.endsWith(QStringLiteral(".zip"), Qt::CaseSensitive) ? chosen : chosen + QStringLiteral(".zip"));
}
