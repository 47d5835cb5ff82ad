/*
 * Provides the common frame of a list page: actions, tool bar, options menu, colours and error
 * handling. A triggered action goes through Guarded to the virtual ExecuteAction, where a derived
 * page does its work, and an exception ends there in the log and a message. A reload message takes
 * the same guard on its way to OnReload. The page registers itself as the current one on
 * construction and withdraws when it closes or is destroyed.
 */
#include "f_income_data.h"

#include "Fendry.h"
#include "Morvid.h"
#include "Palvere.h"
#include "TesselTreeList.h"
#include "Yarrel.h"
#include "c_consterror.h"

#include <QAction>
#include <QCloseEvent>
#include <QFrame>
#include <QMenu>
#include <QPointer>
#include <QToolBar>
#include <QToolButton>

namespace {
// Holds the page constructed last. QPointer turns null by itself when the object is destroyed.
QPointer<Tfrm_income_data> g_page;
}

QStringList Tfrm_income_data::EditRepositoryNames()
{
    return {QStringLiteral("cxTextEdit"), QStringLiteral("cxTextEditReadOnly"), QStringLiteral("cxCurrency"),
            QStringLiteral("cxCurrencyReadOnly"), QStringLiteral("cxSLReadOnly"), QStringLiteral("cxComBoxzzlx"),
            QStringLiteral("cxInteger")};
}

TTreeListColumn Tfrm_income_data::EditRepositoryItem(const QString& name)
{
    // Starts as an editable text column of 40 characters, so an unknown name, or cxTextEdit
    // itself, falls through every branch and returns just that.
    TTreeListColumn c;
    c.Kind = TColumnKind::Text;
    c.ReadOnly = false;
    c.MaxLength = 40;
    const QString n = name.toLower();
    if (n == QLatin1String("cxtexteditreadonly")) {
        c.ReadOnly = true;
    } else if (n == QLatin1String("cxcurrency") || n == QLatin1String("cxcurrencyreadonly")) {
        c.Kind = TColumnKind::Number;
        c.Decimals = 2;
        c.MaxLength = 0;
        // One branch serves both names: cxCurrencyReadOnly ends in the suffix and is locked,
        // cxCurrency does not and stays editable. The test needs the lower-case n.
        c.ReadOnly = n.endsWith(QLatin1String("readonly"));
    } else if (n == QLatin1String("cxslreadonly")) {
        c.Kind = TColumnKind::Number;
        c.Decimals = 4;
        c.MaxLength = 0;
        c.ReadOnly = true;
    } else if (n == QLatin1String("cxcomboxzzlx")) {
        c.Kind = TColumnKind::Combo;
        c.MaxLength = 0;
    } else if (n == QLatin1String("cxinteger")) {
        c.Kind = TColumnKind::Integer;
        c.MaxLength = 0;
    }
    return c;
}

Tfrm_income_data::Tfrm_income_data(QWidget* parent) : Tfrm_Custom(parent)
{
    setObjectName(QStringLiteral("frm_income_data"));
    // The actions have to exist before the table of buttons below copies their pointers.
    ActSave = makeAction("ActSave", QStringLiteral("保存(&S)"), TPageAction::Save);
    ActAdd = makeAction("ActAdd", QStringLiteral("增加(&A)"), TPageAction::Add);
    ActDelete = makeAction("ActDelete", QStringLiteral("删除(&D)"), TPageAction::Delete);
    ActEdit = makeAction("ActEdit", QStringLiteral("修改(&M)"), TPageAction::Edit);
    ActSearch = makeAction("ActSearch", QStringLiteral("查找(&F)"), TPageAction::Search);
    ActCustomCol = makeAction("ActCustomCol", QStringLiteral("自定义显示列"), TPageAction::CustomCol);
    ActEditCol = makeAction("ActEditCol", QStringLiteral("编辑整列"), TPageAction::EditCol);
    ActImport = makeAction("ActImport", QStringLiteral("数据导入"), TPageAction::Import);
    ActExport = makeAction("ActExport", QStringLiteral("数据导出"), TPageAction::Export);
    ActClose = makeAction("ActClose", QStringLiteral("返回(&R)"), TPageAction::Close);
    ActDataInOut = makeAction("ActDataInOut", QStringLiteral("导入导出"), TPageAction::DataInOut);
    ActPrint = makeAction("ActPrint", QStringLiteral("打印"), TPageAction::Print);

    QToolBar* tb = ModuleToolbar();
    const struct { QAction* a; const char* caption; } buttons[] = {
        {ActSave, "保存"}, {ActAdd, "增加"}, {ActDelete, "删除"}, {ActEdit, "修改"},
        {ActSearch, "查找"}, {ActImport, "导入"}, {ActExport, "导出"}, {ActPrint, "打印"},
    };
    for (const auto& b : buttons) {
        // A tool button shows the icon text, so the bar gets a short caption while the action's
        // own text keeps its shortcut letter.
        b.a->setIconText(QString::fromUtf8(b.caption));
        tb->addAction(b.a);
    }
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    PopupMenu1->addAction(ActCustomCol);
    PopupMenu1->addAction(ActEditCol);
    BtnOption = new QToolButton(this);
    BtnOption->setObjectName(QStringLiteral("BtnOption"));
    BtnOption->setText(QStringLiteral("高级设置"));
    BtnOption->setPopupMode(QToolButton::InstantPopup);
    BtnOption->setMenu(PopupMenu1);
    tb->addWidget(BtnOption);
    ActClose->setIconText(QStringLiteral("关闭(&X)"));
    tb->addAction(ActClose);
    // Runs after the last addAction, so that the option button and the close button get the
    // minimum width too.
    for (QAction* a : tb->actions())
        if (QWidget* w = tb->widgetForAction(a)) w->setMinimumWidth(83);

    // A page opened later replaces an earlier one here, hence the comparisons with this before the
    // pointer is cleared.
    g_page = this;
    // During construction a virtual call would not reach a derived override; the qualified name
    // makes that plain.
    Tfrm_income_data::SetXPControls();
}

Tfrm_income_data::~Tfrm_income_data()
{
    // If page B was opened after page A, destroying A must leave B registered.
    if (g_page == this) g_page = nullptr;
}

Tfrm_income_data* Tfrm_income_data::CurrentPage() { return g_page; }

QAction* Tfrm_income_data::makeAction(const char* name, const QString& caption, TPageAction action)
{
    auto* a = new QAction(caption, this);
    a->setObjectName(QString::fromLatin1(name));
    // The guard sits around the virtual call, so derived pages need no try block of their own for
    // their actions.
    connect(a, &QAction::triggered, this, [this, action] { Guarded([this, action] { ExecuteAction(action); }); });
    return a;
}

void Tfrm_income_data::ExecuteAction(TPageAction action)
{
    // An override that takes Close without calling the base has to close the page itself.
    if (action == TPageAction::Close) close();
}

void Tfrm_income_data::EnableActions(bool editable, bool hasRows)
{
    // ActSearch and ActClose are not touched and keep their state. A read-only page with rows gets
    // export, import/export and print, but no add, delete or edit.
    ActSave->setEnabled(false);
    ActAdd->setEnabled(editable);
    ActImport->setEnabled(editable);
    ActDelete->setEnabled(editable && hasRows);
    ActEdit->setEnabled(editable && hasRows);
    ActEditCol->setEnabled(editable && hasRows);
    ActCustomCol->setEnabled(true);
    ActExport->setEnabled(hasRows);
    ActDataInOut->setEnabled(hasRows);
    ActPrint->setEnabled(hasRows);
}

void Tfrm_income_data::SetXPControls()
{
    Tfrm_Custom::SetXPControls();
    // The search covers nested children but only those that exist now. Grids that a derived
    // constructor adds come after the base constructor's call, so they need a later one.
    for (TTreeListGrid* g : findChildren<TTreeListGrid*>())
        if (IsHostColor(gclModuleToolBarColor)) g->SetHeaderColor(HostColor(gclModuleToolBarColor));
    // A frame without the Tag property reads as 0 and is skipped; only -1 asks for the module
    // colour.
    for (QFrame* p : findChildren<QFrame*>())
        if (p->property("Tag").toInt() == -1) SetWidgetBackColor(p, gclModuleBackColor);
}

void Tfrm_income_data::HandlePageMessage(TWinMessage& msg)
{
    if (msg.msg == WEXO_MSG_RELOADLIST) {
        // Set before the hook runs, so the message counts as handled even if OnReload is unset or
        // fails.
        msg.handled = true;
        if (OnReload) Guarded(OnReload);
    }
}

void Tfrm_income_data::closeEvent(QCloseEvent* e)
{
    // The base goes first because it may refuse the close; the page then stays current. A closed
    // page may live on as an object, so the destructor alone would clear the pointer too late.
    Tfrm_Custom::closeEvent(e);
    if (e->isAccepted() && g_page == this) g_page = nullptr;
}

void Tfrm_income_data::BtnOptionClick()
{
    // The point (0, height) is the button's lower left corner, so the menu opens right below it.
    PopupMenu1->popup(BtnOption->mapToGlobal(QPoint(0, BtnOption->height())));
}

QString Tfrm_income_data::ChooseImportFile(const QString& filter)
{
    return ChooseOpenFile(this, filter, gsAppPath);
}

QString Tfrm_income_data::ChooseExportFile(const QString& filter)
{
    return ChooseSaveFile(this, filter, gsAppPath);
}

bool Tfrm_income_data::Guarded(const std::function<void()>& fn)
{
    try {
        fn();
        return true;
    } catch (const std::exception& e) {
        // metaObject() is virtual, so the log names the derived page's class and not this base.
        Error("Error", QStringLiteral("%1: %2").arg(QString::fromLatin1(metaObject()->className()), QString::fromUtf8(e.what())));
        ReportException(e);
    } catch (...) {
        Error("Error", QStringLiteral("%1: unknown exception").arg(QString::fromLatin1(metaObject()->className())));
        ErrorMsgBox(QStringLiteral("操作未能完成：发生了未知错误。"));
    }
    return false;
}

void Tfrm_income_data::ReportException(const std::exception& e)
{
    const QString text = QString::fromUtf8(e.what());
    // Range errors are recognised by their text alone, in any letter case: "Value out of bounds"
    // leads to message 6300026, while other texts are shown as they are.
    if (text.toLower().contains(QLatin1String("value out of bounds")) || text.toLower().contains(QLatin1String("out of range")))
        InfoMsgBox(GetErrMsgByCode(6300026));
    else
        ErrorMsgBox(QStringLiteral("操作未能完成：") + text);
}
