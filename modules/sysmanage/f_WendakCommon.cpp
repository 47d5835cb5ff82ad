#include "f_WendakCommon.h"

#include "ScriptedAnswers.h"
#include "Tessel.h"
#include "TesselTreeList.h"

#include <QAction>
#include <QBoxLayout>
#include <QDialog>
#include <QFileDialog>
#include <QToolBar>
#include <QStringList>

bool gbConfigInfoOpen = false;

namespace {
TWendakDialogHook gHook;

// "desc|*.a|desc2|*.b" into the QFileDialog form.
QStringList qtFilters(const QString& filter)
{
    const QStringList f = filter.split(QLatin1Char('|'));
    QStringList out;
    for (int i = 0; i + 1 < f.size(); i += 2) {
        QString pats = f[i + 1];
        pats.replace(QLatin1Char(';'), QLatin1Char(' '));
        out << f[i] + QStringLiteral(" (") + pats + QLatin1Char(')');
    }
    return out;
}
}  // namespace

void SetWendakDialogHook(TWendakDialogHook hook)
{
    gHook = std::move(hook);
}

int RunWendakModal(QDialog& dlg)
{
    if (gHook) {
        gHook(dlg);
        return dlg.result();
    }
    return dlg.exec();
}

QString ChooseSaveFileIndexed(QWidget* parent, const QString& title, const QString& filter, const QString& folder,
                              const QString& proposed, int& filterIndex)
{
    filterIndex = 1;
    if (auto a = ScriptedAnswers::take(QStringLiteral("SaveFile"), filter)) {
        const QVariantList l = a->toList();
        if (l.size() >= 2) {
            filterIndex = l[1].toInt();
            return l[0].toString();
        }
        return a->toString();
    }
    const QStringList filters = qtFilters(filter);
    QFileDialog dlg(parent, title, folder);
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    dlg.setNameFilters(filters);
    dlg.setOption(QFileDialog::ReadOnly, false);
    dlg.selectFile(proposed);
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return QString();
    filterIndex = int(filters.indexOf(dlg.selectedNameFilter())) + 1;
    if (filterIndex < 1) filterIndex = 1;
    return dlg.selectedFiles().first();
}

QString ChooseOpenFileNamed(QWidget* parent, const QString& title, const QString& filter)
{
    if (auto a = ScriptedAnswers::take(QStringLiteral("OpenFile"), filter)) return a->toString();
    return QFileDialog::getOpenFileName(parent, title, QString(), qtFilters(filter).join(QStringLiteral(";;")));
}

TTreeListColumn MakeColumn(const char* name, const QString& caption, TColumnKind kind, int width, bool visible,
                           bool readOnly)
{
    TTreeListColumn c;
    c.Name = QLatin1String(name);
    c.Caption = caption;
    c.Kind = kind;
    c.Width = width;
    c.Visible = visible;
    c.ReadOnly = readOnly;
    return c;
}

QAction* AddToolAction(QToolBar* bar, const char* name, const QString& caption)
{
    QAction* a = bar->addAction(caption);
    a->setObjectName(QLatin1String(name));
    return a;
}

TModalSpeedButton* AddButtonBefore(QWidget* dialog, QLayout* buttons, QWidget* close, const char* name,
                                   const QString& caption)
{
    auto* b = new TModalSpeedButton(caption, dialog);
    b->setObjectName(QLatin1String(name));
    if (auto* bl = qobject_cast<QBoxLayout*>(buttons)) bl->insertWidget(bl->indexOf(close), b);
    return b;
}
