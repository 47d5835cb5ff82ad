#pragma once
// What the lists of the payment dialogs share: columns added by name, amounts shown as
// "#,##0.00;-#,##0.00", the header colour of the host's tool bar, pick lists that ignore
// backspace, and the exchange run of the dialogs (status window, one task on the task-list
// runner, the result window).
#include "Palvere.h"
#include "TesselTreeList.h"

#include <QString>
#include <QStringList>
#include <QStyledItemDelegate>
#include <functional>

class QComboBox;
struct TReportData;

// A column of a print shown through a text of its own (code to name, date to its text form).
struct TReportColumnText {
    QString column;
    std::function<QString(const QString&)> text;
};
// The stored texts of a print's rows made the texts it shows: the named columns (where the rows
// have them) through their texts, row by row in the order given.
void ShowColumnTexts(TReportData& data, const QList<TReportColumnText>& shown);

// Shows a number as "#,##0.00;-#,##0.00" (other texts as they are).
class TAmountDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QString displayText(const QVariant& value, const QLocale& locale) const override;
};

QString AmountText(double value); // "#,##0.00;-#,##0.00"

// Adds a column; amount columns are numbers shown through TAmountDelegate.
int AddListColumn(TTreeListGrid* grid, const QString& name, const QString& caption, int width,
    TColumnKind kind = TColumnKind::Text, bool visible = true);
void ShowAsAmounts(TTreeListGrid* grid, const QList<int>& columns);
// A read-only, grid-lined list with the tool-bar colour on its header.
void SetupDialogList(TTreeListGrid* grid, bool sortable);

// Backspace typed into the pick list is discarded.
void DiscardBackspace(QComboBox* combo);

// One exchange run of a dialog: the status window while the network state is refreshed, one
// task `description` on a task list titled "税务局信息获取" (closes when done, no cancel) that
// calls `exchange`, then the result window with the message lines. `succeeded` is false before
// the run and false when the exchange throws; the message lines get the exchange's message.
// The task runs on the runner's worker thread and writes only `succeeded` and `lines`. The state
// is tested and the exchange runs in `run`, the run of the dialog's click.
void RunDialogExchange(const TRunState& run, const QString& description,
    const std::function<bool(const TRunState&, QString&)>& exchange, bool& succeeded, QStringList& lines,
    QString* shownText = nullptr);

// The text "个人所得税" of the tax kind "06", else the empty text (the lists) or the code itself.
QString TaxKindText(const QString& zsxm, bool codeWhenOther);
