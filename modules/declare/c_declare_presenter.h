#pragma once
// The rules of the declaration page, without widgets: the list of the declaration tables about to
// be sent, the state of the current declaration, the network declaration and the feedback
// download, the feedback hold. The page shows what the presenter holds and refreshes on
// `changed`. Network work runs as a one-task progress run; the task only talks to the authority
// and reads the database, and its results are applied here after the run, on the interface
// thread.
#include "harlox_export.h"
#include "Palvere.h"
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>

// One month of one declaration: number, type code ("0" normal, "1" correction, "2" self-check),
// status text, month "YYYYMM".
struct TDeclareInfo {
    QString WYSBH;
    QString SBLX;
    QString Status;
    QString Month;
};
using TArryDeclareInfo = QList<TDeclareInfo>;

// Columns of the list (the indexes the page and the presenter share).
enum TDeclareColumn {
    colSDYF = 0, colReportName, colZfsre, colYnse, colNsrs, colDeclareType, colWysbh, colDeclareStatus, colFFYF,
    colSBLX, colCount
};

// The table names of the list.
namespace declaretables {
const QString Agent = QStringLiteral("扣缴义务人基础信息表");
const QString Taxpayers = QStringLiteral("纳税人基础信息表");
const QString Foreigners = QStringLiteral("外籍人员基础信息表");
const QString Report = QStringLiteral("扣缴个人所得税报告表");
const QString Shares = QStringLiteral("限售股转让收入明细表");
}  // namespace declaretables

// Pieces tests bind in place of the module's own. MediumDeclare and ImportFeedbackPackage replace
// the media declaration and the media feedback-package import when set. Preview replaces
// the tax-data module's OpenPrevSBB when set (tests record the call there).
struct TDeclareHooks {
    // agent, month, category, declaration number, caption, heading, CBBZ filter, by working month
    std::function<void(const QString&, const QString&, const QString&, const QString&, const QString&,
                       const QString&, const QString&, bool)>
        Preview;
    std::function<void()> MediumDeclare;
    // package file, result lines, month of the feedback -> success
    std::function<bool(const QString&, QStringList&, QString&)> ImportFeedbackPackage;
};
HARLOX_EXPORT TDeclareHooks& DeclareHooks();

class HARLOX_EXPORT TDeclarePresenter : public QObject {
    Q_OBJECT
public:
    explicit TDeclarePresenter(const TRunState& run, QObject* parent = nullptr);

    // The agent and months the page works in: given at construction and by each load, and read
    // by the buttons' actions, which work on the list loaded in it.
    TRunState Run;

    // ---- what the page shows
    QList<QVariantList> Rows;        // colCount values each
    int SendMethod = 1;              // 0 network, 1 media
    QString CurrentDeclaration;
    QString ResultText;              // edtDeclareResult
    QString NoteText = QStringLiteral("待申报！");
    double Ynse = 0, Sjse = 0, Wjse = 0;
    bool ButtonsEnabled = true;
    QString FeedbackCaption = QStringLiteral("获取反馈");
    bool TimerOn = false;

    // ---- run state
    QStringList DeclarationList;
    QStringList ResultLines;
    QString TaskDeclaration;
    int FeedbackHold = 0;
    // The tick source of the feedback hold (milliseconds, wrapping at 32 bits).
    std::function<quint32()> TickCount;

    // ---- operations
    bool LoadDeclareList(const TRunState& run, int sendMethod, QString& message);
    void ShowDeclareState(const QString& wysbh);
    // A month without open declarations shows its latest declaration's state (none: nothing to
    // declare yet); one still waiting for its feedback says so.
    void ShowMonthState();
    void ShowSentHint(const QString& wysbh);
    // The list and the state read again, the focused declaration kept when it is still listed.
    // When the page cannot work now the list stays empty and the note says why. A reload asked
    // for while an action runs is made when the action ends.
    bool Reload(const TRunState& run);
    void RequestReload(const TRunState& run);
    bool CheckDeclareAccepted(const QString& wysbh);
    static QString DeclareTypeText(const QString& typeCode);
    bool BuildDeclareInfos(const QList<TDeclareInfo>& open, TArryDeclareInfo& infos, QString& message);

    // Buttons. The page clears the working folder's temp folder first (ClearTempFolder).
    void DeclareClicked();
    void FeedbackClicked();
    void NetDeclare();
    void DownloadFeedback();
    bool LoadPendingFeedback(QString& message, QStringList& list);
    static bool HistoryFeedbackAllowed();
    // Media: the package is chosen here, before the import task starts.
    void ImportMediumFeedback();

    // Feedback hold: one timer tick, or the restart when the page is shown with the network way.
    void HoldTick(bool onShow = false);
    static int HoldRemaining(quint32 now, quint32 start, int hold);
    static int ReadFeedbackInterval();

    // The preview of a list row (double click).
    void PreviewRow(int row);

    static bool ExecFuncByCode(const QString& funcCode, QString& params);
    static void ClearTempFolder();

    // The cell texts of a row (the page's list shows them).
    QString Cell(int row, int col) const { return Rows.value(row).value(col).toString(); }

Q_SIGNALS:
    void changed();

private:
    bool running_ = false;
    bool reloadPending_ = false;
    TRunState pendingRun_;
    // The end of a button's action: the reload it asks for, or one asked for meanwhile.
    void endAction(bool reload);
    void clearRows();
    void addRow(const TDeclareInfo& info, const QString& name, const QVariant& sre, const QVariant& tax,
                const QVariant& count);
    void runOneTask(const QString& title, const QString& taskName, const std::function<void()>& work);
};

// ---- Reads of the medium export and the multi-month feedback ----------------------------------

// A summary row of a declaration (kjsbhzb).
struct TSummaryRow {
    QString HZXMBM;
    int NSRS = 0;
    double JSJE = 0;
    double SK = 0;
};
// The declaration's summary rows of flag `bs` up to the run's accounting month, by item; false
// with 6312007 in `message`.
bool LoadSummaryRows(const TRunState& run, const QString& wysbh, int bs, QList<TSummaryRow>& rows, QString& message);
// sblx of the agent's declaration; 0 when it has none or it could not be read.
int DeclarationTypeOf(const QString& agent, const QString& wysbh);
// Whether the declaration has self-check report rows.
bool HasSelfCheckReportRows(const QString& agent, const QString& wysbh);
// The agent's sent declarations up to `month` whose deduction feedback is still to fetch; false
// when they could not be read.
bool DeclarationsToFetch(const QString& agent, const QString& month, QStringList& numbers);
// Whether the agent has a sent declaration up to `month` (false also when it could not be read).
bool HasDeclarationUpTo(const QString& agent, const QString& month);
