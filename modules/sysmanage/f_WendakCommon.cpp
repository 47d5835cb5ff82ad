/*
 * Gathers the small services which the module's pages and dialogs call instead of using Qt
 * directly. A modal run goes to the hook in gHook when one is set, and a file chooser first looks
 * for a scripted answer of its kind and filter; without either, the real dialog opens. The
 * remaining functions build tree columns, toolbar actions and buttons whose Latin-1 names serve
 * later lookups.
 */
#include "f_WendakCommon.h"

#include "ScriptedAnswers.h"
#include "Tessel.h"
#include "f_FileDialog.h"
#include "TesselTreeList.h"

#include <QAction>
#include <QBoxLayout>
#include <QDialog>
#include <QToolBar>
#include <QStringList>

bool gbConfigInfoOpen = false;

namespace {
TWendakDialogHook gHook;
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
    // Set before any return, so a plain text answer keeps filter 1. A scripted list ["a.xls", 2]
    // gives the name a.xls and index 2; a list with fewer than two items falls through to the text
    // reading below.
    filterIndex = 1;
    if (auto a = ScriptedAnswers::take(QStringLiteral("SaveFile"), filter)) {
        const QVariantList l = a->toList();
        if (l.size() >= 2) {
            filterIndex = l[1].toInt();
            return l[0].toString();
        }
        return a->toString();
    }
    return RunSaveFileDialog(parent, title, filter, folder, proposed, &filterIndex);
}

QString ChooseOpenFileNamed(QWidget* parent, const QString& title, const QString& filter)
{
    if (auto a = ScriptedAnswers::take(QStringLiteral("OpenFile"), filter)) return a->toString();
    return RunOpenFileDialog(parent, title, filter, QString());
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
    // indexOf gives -1 when close is not in the row, and QBoxLayout then appends the button at the
    // end. With a layout that is no QBoxLayout the button is created and returned but put in no
    // row.
    if (auto* bl = qobject_cast<QBoxLayout*>(buttons)) bl->insertWidget(bl->indexOf(close), b);
    return b;
}
