/*
 * Builds and dresses the grids of the payment dialogs, and carries one exchange from the status
 * message to the result window. The cell delegate and other callers share one amount format
 * through AmountText. The delegate and the key filter made here are owned by the grid or combo
 * they serve, so callers free nothing. RunDialogExchange does not touch the grids; it reports
 * through variables its caller owns.
 */
#include "f_TaxPayList.h"

#include "Rembow.h"

#include "Morvid.h"
#include "Yarrel.h"
#include "f_MathUtils.h"

#include <QComboBox>
#include <QEvent>
#include <QKeyEvent>
#include <memory>

namespace {

class TBackspaceFilter : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Returning true ends the event here, so the combo never gets the key press; other keys go
        // on as usual.
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Backspace)
            return true;
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

QString AmountText(double value)
{
    return FormatFloat(QStringLiteral("#,##0.00;-#,##0.00"), value);
}

QString TAmountDelegate::displayText(const QVariant& value, const QLocale& locale) const
{
    // The value is parsed from its text, so a number stored as a string is formatted too: "1234.5"
    // shows as "1,234.50". An empty cell does not parse and stays blank instead of turning into
    // "0.00".
    bool ok = false;
    const double d = value.toString().toDouble(&ok);
    return ok ? AmountText(d) : QStyledItemDelegate::displayText(value, locale);
}

int AddListColumn(TTreeListGrid* grid, const QString& name, const QString& caption, int width,
    TColumnKind kind, bool visible)
{
    TTreeListColumn c;
    c.Name = name;
    c.Caption = caption;
    c.Width = width;
    c.Kind = kind;
    c.Visible = visible;
    return grid->Model()->AddColumn(c);
}

void ShowAsAmounts(TTreeListGrid* grid, const QList<int>& columns)
{
    // One delegate serves the listed columns. A Qt view does not own its delegates, so the grid is
    // made its parent to delete it.
    auto* delegate = new TAmountDelegate(grid);
    for (int c : columns)
        grid->setItemDelegateForColumn(c, delegate);
}

void SetupDialogList(TTreeListGrid* grid, bool sortable)
{
    grid->Model()->SetEditable(false);
    grid->SetSortingAllowed(sortable);
    grid->setRootIsDecorated(false);
    grid->setAlternatingRowColors(false);
    grid->setStyleSheet(QStringLiteral("QTreeView::item { border-right: 1px solid #d0d0d0; "
                                       "border-bottom: 1px solid #d0d0d0; }"));
    grid->SetHeaderColor(QColor(gclModuleToolBarColor));
    grid->ApplyColumns();
}

void DiscardBackspace(QComboBox* combo)
{
    combo->installEventFilter(new TBackspaceFilter(combo));
}

void RunDialogExchange(const TRunState& run, const QString& description,
    const std::function<bool(const TRunState&, QString&)>& exchange, bool& succeeded, QStringList& lines,
    QString* shownText)
{
    SplashStatus(QStringLiteral("正在与税务局端服务器进行通讯..."));
    SetNetStatus(run);
    CloseSplash();
    lines.clear();
    succeeded = false;
    f_ProgressUnit::TTaskList list(QStringLiteral("税务局信息获取"), false, true, false);
    // The lambda holds references to this call's arguments, and lines is read right after Excute,
    // so the task must be finished when Excute returns.
    auto task = std::make_unique<f_ProgressUnit::TTask>(description, [&] {
        QString message;
        bool ok = false;
        // A throw becomes an ordinary failure. Whatever message the exchange wrote before it is
        // still added as a line, even when empty.
        try {
            ok = exchange(run, message);
        } catch (...) {
            ok = false;
        }
        succeeded = ok;
        lines << message;
    });
    list.AddTask(task.get());
    list.Excute();
    const QString text = lines.join(QStringLiteral("\n"));
    if (shownText)
        *shownText = text;
    ShowResultInfo(text, QString(), false, false);
}

QString TaxKindText(const QString& zsxm, bool codeWhenOther)
{
    if (zsxm == QStringLiteral("06"))
        return QStringLiteral("个人所得税");
    return codeWhenOther ? zsxm : QString();
}

void ShowColumnTexts(TReportData& data, const QList<TReportColumnText>& shown)
{
    // Column names are resolved once, before the rows, and names the data lacks drop out. The
    // pointers refer into shown, which outlives them. A column listed twice is converted twice,
    // the second text getting the first one's result.
    QList<QPair<int, const TReportColumnText*>> columns;
    for (const TReportColumnText& c : shown) {
        const int i = data.FieldIndex(c.column);
        if (i >= 0)
            columns.append({ i, &c });
    }
    for (QStringList& row : data.Rows)
        for (const auto& c : columns)
            row[c.first] = c.second->text(row[c.first]);
}
