#pragma once
// The rules of the home page without its widgets: the rows of its two declaration lists, read
// from the declarations, their self-check batches and the detail tables, and how the chosen
// current row sets the run state.
#include "quenda_export.h"
#include "Palvere.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace Quenda {

// The declaration types the lists show.
inline const QString kTypeNormal = QStringLiteral("正常");
inline const QString kTypeCorrection = QStringLiteral("修正");
inline const QString kTypeSelfCheck = QStringLiteral("自查");

// sblx of the month's latest declaration; 0 when none.
int LatestDeclarationType(const QString& agent, const QString& month);

// A row of the past list: a declared month, or the self-check batches of a month never declared.
struct TPastMonthRow {
    QString month;         // "YYYYMM"
    QString sent;          // the declaration's stored time; empty when none
    QString type;
    int sbbz = -1, sbfk = -1, kkfk = -1;
    double ynse = 0, sjse = 0;
};

// A row of the current list.
struct TCurrentMonthRow {
    QString month;         // "YYYYMM"
    QString type;
    double tax = 0;
};

// The current list and what sets the run state when it is loaded.
struct TCurrentMonths {
    enum class TChoice {
        FirstRow,        // the first row (when there is one) is chosen
        CalendarMonth,   // the one normal row of the calendar month sets the state, unfocused
        Declared         // no rows: the month is declared; the declaration type is the declared one
    };
    QList<TCurrentMonthRow> rows;
    TChoice choice = TChoice::FirstRow;
    int declaredType = 0;
};

// Whether corrections and self-checks may be started ("CanUseXzZc" of SysConfig.dat), and what
// to tell the operator when not.
struct TXzZcSwitch {
    bool on = true;
    QString message;
};

// The buttons a ticked past row offers, and why 启动自查 is not offered.
struct TPastRowButtons {
    bool correction = false;
    bool selfCheck = false;
    bool cancel = false;
    QString selfCheckHint;
};

class QUENDA_EXPORT TMainFramePresenter {
public:
    // The past list of the agent up to the month: its declarations, latest first, then the
    // months that have self-check batches but no declaration. A failed list statement ends the
    // list with the rows read so far.
    static QList<TPastMonthRow> PastMonths(const QString& agent, const QString& month);
    // The current list of the agent's accounting month.
    static TCurrentMonths CurrentMonths(const QString& agent, const QString& month);
    // The tax of the run's chosen current month (nine detail tables, the rows of the run's
    // declaration flag in its working month).
    static double MonthTax(const TRunState& run);
    // The run state a current row sets when the list chooses it: the income month, and the
    // declaration flag and type by its type. Both hand back the run they leave.
    static TRunState TakeCurrentRow(const QString& month, const QString& type);
    // The run state the operator's choice of a current row sets in `run`: as above, except that
    // a self-check row keeps the declaration type of the accounting month's latest declaration.
    static TRunState TakeChosenRow(const TRunState& run, const QString& month, const QString& type);

    // The readable feedback texts of a month (fkb, then its change copies).
    static QString MonthFeedbackText(const QString& agent, const QString& month);
    // When a correction, a self-check or a cancel may be started for a past month of the run's
    // agent in its accounting month. A failing statement refuses.
    static bool CanStartCorrection(const TRunState& run, const QString& month);
    // `why` (when given) receives the reason of a refusal.
    static bool CanStartSelfCheck(const TRunState& run, const QString& month, QString* why = nullptr);
    static bool CanCancel(const TRunState& run, const QString& month);
    static TXzZcSwitch XzZcSwitch();
    // The buttons of a ticked past row: a correction first; a self-check when no correction; a
    // cancel when neither.
    static TPastRowButtons PastRowButtons(const TRunState& run, const QString& month);

    // The months added to the past list with 增加未申报月份 and not yet taken into a self-check:
    // kept in the system configuration file (section "WSBYF", one key per agent, the months
    // separated by ","), so that they stay listed across reloads and restarts until a
    // self-check of the month is started (from then on its self-check batch lists it).
    static QStringList AddedMonths(const QString& agent);
    // Keeps a month added; false when the system configuration file cannot be written.
    static bool KeepAddedMonth(const QString& agent, const QString& month);
    static void DropAddedMonth(const QString& agent, const QString& month);

    // Whether the month list offers the balloon tip to the agent: at least 1500 regular-wage rows
    // over more than 11 income months. A failing statement says no.
    static bool BalloonTipWanted(const QString& agent);
};

}  // namespace Quenda
