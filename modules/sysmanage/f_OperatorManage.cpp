/*
 * Runs the page that lists operators and starts adding, modifying and cancelling them. At most one
 * page is remembered in gPage, and it is created on demand. Toolbar buttons, context menu and
 * double click lead to the same click methods, which take the operator from selectedCode, leave
 * the work to the dialogs or to TOperator, and reload the list after a success. LoadOperators is
 * the one place that fills the list, and it sets the buttons to match.
 */
#include "f_OperatorManage.h"

#include "c_wendak_rules.h"

#include "Dorneth.h"
#include "ModuleGlue.h"
#include "Morvid.h"
#include "Palvere.h"
#include "Tessel.h"
#include "TesselTreeList.h"
#include "Yarrel.h"
#include "f_Operator.h"
#include "f_OperatorInfo.h"
#include "f_WendakCommon.h"

#include <QAction>
#include <QCloseEvent>
#include <QColor>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QToolBar>

namespace {
// Becomes null by itself when the page is destroyed, so it never points to a deleted page.
QPointer<Tfrm_OperatorMgr> gPage;
}

Tfrm_OperatorMgr* OperatorMgrPage(bool create)
{
    // Without `create` the result is null when no page is open, so such callers have to check it.
    if (!gPage && create) gPage = new Tfrm_OperatorMgr();
    return gPage.data();
}

void GetOperatorMgrHandle(intptr_t& handle)
{
    handle = OperatorMgrPage(true)->Handle();
}

Tfrm_OperatorMgr::Tfrm_OperatorMgr(QWidget* parent) : Tfrm_Custom(parent)
{
    setObjectName(QStringLiteral("frm_OperatorMgr"));
    // Closing destroys the page, and the next request for it builds a new one with a freshly read
    // list.
    setAttribute(Qt::WA_DeleteOnClose);
    QToolBar* bar = ModuleToolbar();
    tbtnAddOperator = AddToolAction(bar, "tbtnAddOperator", QStringLiteral("新增"));
    tbtnEditOperator = AddToolAction(bar, "tbtnEditOperator", QStringLiteral("修改"));
    tbtnCancelOperator = AddToolAction(bar, "tbtnCancelOperator", QStringLiteral("注销"));
    tbtnQuery = AddToolAction(bar, "tbtnQuery", QStringLiteral("查找"));
    tbtnQuery->setCheckable(true);
    tbtnClose = AddToolAction(bar, "tbtnClose", QStringLiteral("关闭(&X)"));
    connect(tbtnAddOperator, &QAction::triggered, this, [this] { tbtnAddOperatorClick(); });
    connect(tbtnEditOperator, &QAction::triggered, this, [this] { tbtnEditOperatorClick(); });
    connect(tbtnCancelOperator, &QAction::triggered, this, [this] { tbtnCancelOperatorClick(); });
    connect(tbtnQuery, &QAction::triggered, this, [this] { tbtnQueryClick(); });
    connect(tbtnClose, &QAction::triggered, this, [this] { CloseModuleForm(this); });

    pnlFind = new QFrame(this);
    pnlFind->setObjectName(QStringLiteral("pnlFind"));
    auto* fl = new QHBoxLayout(pnlFind);
    edtUserID = new TTozzelEdit(pnlFind);
    edtUserID->setObjectName(QStringLiteral("edtUserID"));
    edtUserName = new TTozzelEdit(pnlFind);
    edtUserName->setObjectName(QStringLiteral("edtUserName"));
    sBtnFind = new TModalSpeedButton(QStringLiteral("查 找"), pnlFind);
    sBtnFind->setObjectName(QStringLiteral("sBtnFind"));
    sBtnClear = new TModalSpeedButton(QStringLiteral("清 除"), pnlFind);
    sBtnClear->setObjectName(QStringLiteral("sBtnClear"));
    fl->addWidget(new QLabel(QStringLiteral("操作员编码："), pnlFind));
    fl->addWidget(edtUserID);
    fl->addWidget(new QLabel(QStringLiteral("操作员名称："), pnlFind));
    fl->addWidget(edtUserName);
    fl->addWidget(sBtnFind);
    fl->addWidget(sBtnClear);
    fl->addStretch(1);
    PageLayout()->addWidget(pnlFind);
    connect(sBtnFind, &QPushButton::clicked, this, [this] { sBtnFindClick(); });
    connect(sBtnClear, &QPushButton::clicked, this, [this] { sBtnClearClick(); });

    cxTLOperator = new TTreeListGrid(this);
    cxTLOperator->setObjectName(QStringLiteral("cxTLOperator"));
    cxTLOperator->setRootIsDecorated(false);
    cxTLOperator->Model()->SetColumns({MakeColumn("cxTLOperatorColumn1", QStringLiteral("操作员编码"), TColumnKind::Text, 200),
                                       MakeColumn("cxTLOperatorColumn2", QStringLiteral("操作员名称"), TColumnKind::Text, 300)});
    cxTLOperator->ApplyColumns();
    cxTLOperator->SetHeaderColor(QColor(gclModuleToolBarColor));
    PageLayout()->addWidget(cxTLOperator, 1);
    connect(cxTLOperator, &TTreeListGrid::rowDoubleClicked, this, [this](int) {
        // The click method would answer a missing operator with a message; a double click without
        // a focused row is simply ignored.
        if (cxTLOperator->FocusedRow() >= 0) tbtnEditOperatorClick();
    });

    pmuOperator = new QMenu(this);
    pmuOperator->setObjectName(QStringLiteral("pmuOperator"));
    pmiNew = pmuOperator->addAction(QStringLiteral("新增(&N)"));
    pmiNew->setObjectName(QStringLiteral("pmiNew"));
    pmiModify = pmuOperator->addAction(QStringLiteral("修改(&M)"));
    pmiModify->setObjectName(QStringLiteral("pmiModify"));
    pmiDelete = pmuOperator->addAction(QStringLiteral("注销(&C)"));
    pmiDelete->setObjectName(QStringLiteral("pmiDelete"));
    connect(pmiNew, &QAction::triggered, this, [this] { tbtnAddOperatorClick(); });
    connect(pmiModify, &QAction::triggered, this, [this] { tbtnEditOperatorClick(); });
    connect(pmiDelete, &QAction::triggered, this, [this] { tbtnCancelOperatorClick(); });
    cxTLOperator->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(cxTLOperator, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        const QModelIndex idx = cxTLOperator->indexAt(pos);
        // The row under the pointer gets the focus before the menu opens. Over an empty area it
        // becomes -1, which disables modifying and cancelling and leaves only adding.
        cxTLOperator->SetFocusedRow(idx.isValid() ? idx.row() : -1);
        pmiModify->setEnabled(cxTLOperator->FocusedRow() >= 0);
        pmiDelete->setEnabled(pmiModify->isEnabled());
        // The position is relative to the viewport, not to the whole grid, so the viewport has to
        // convert it.
        pmuOperator->popup(cxTLOperator->viewport()->mapToGlobal(pos));
    });

    SetXPCtrls(this);
    pnlFind->setVisible(false);
    // Comes last because loading fills the grid and sets the toolbar buttons, which must exist by
    // then. On a failure the page stays open after the message.
    if (!LoadOperators()) InfoMsgBox(GetLastErrMsg(6100044));
}

Tfrm_OperatorMgr::~Tfrm_OperatorMgr() = default;

bool Tfrm_OperatorMgr::LoadOperators(const QString& codeLike, const QString& nameLike, bool search)
{
    TTreeListModel* m = cxTLOperator->Model();
    // The old rows go before the read, so after a failure the list does not show outdated
    // operators.
    m->Clear();
    QList<TCodeName> operators;
    const bool ok = ListOperators(codeLike, nameLike, search, operators);
    m->BeginUpdate();
    // The code goes into column 0, where selectedCode reads it back.
    for (const TCodeName& o : operators) m->AppendRow({o.Code, o.Name});
    m->EndUpdate();
    UpdateButtons();
    return ok;
}

void Tfrm_OperatorMgr::UpdateButtons()
{
    // Looks at the number of rows, not at the selection, so a button can be enabled with nothing
    // selected; the click methods therefore check for an empty code.
    const bool any = cxTLOperator->Model()->RowCount() > 0;
    tbtnEditOperator->setEnabled(any);
    tbtnCancelOperator->setEnabled(any);
}

QString Tfrm_OperatorMgr::selectedCode() const
{
    // A selected row goes before the focused one, and of several selected rows the first counts.
    // With neither, the result is a null string.
    QList<int> rows = cxTLOperator->SelectedRows();
    if (rows.isEmpty() && cxTLOperator->FocusedRow() >= 0) rows << cxTLOperator->FocusedRow();
    if (rows.isEmpty()) return QString();
    return cxTLOperator->Model()->Text(rows.first(), 0);
}

void Tfrm_OperatorMgr::tbtnAddOperatorClick()
{
    // Reloads without conditions, so the full list replaces a search result and the new operator
    // is not left out by it.
    if (ShowOperatorAdd()) LoadOperators();
}

void Tfrm_OperatorMgr::tbtnEditOperatorClick()
{
    const QString code = selectedCode();
    if (code.isEmpty()) {
        InfoMsgBox(GetLastErrMsg(6100075));
        return;
    }
    // The list is read again only after a stored change; a cancelled dialog leaves rows and
    // selection alone.
    if (ShowOperatorModify(code) && !LoadOperators()) ErrorMsgBox(GetLastErrMsg(6100044));
}

void Tfrm_OperatorMgr::tbtnCancelOperatorClick()
{
    const QString code = selectedCode();
    if (code.isEmpty()) {
        InfoMsgBox(GetLastErrMsg(6100076));
        return;
    }
    if (SameOperator(code, gsOperatorID)) {
        InfoMsgBox(GetLastErrMsg(6100077));
        return;
    }
    QString msg;
    // CancelOperator makes the same checks, but here they come before the question, so that nobody
    // confirms an action that is then refused.
    if (!ManageAllowed(TManageAction::CancelOperator, msg) || !OperatorWithinReach(code, msg)) {
        InfoMsgBox(msg);
        return;
    }
    if (!ConfirmMsgBoxA(GetLastErrMsg(6100073))) return;
    // Loaded only after the confirmation, so the row is as it stands now and not as the list
    // showed it.
    TOperator op(code);
    if (op.CancelOperator(msg)) {
        InfoMsgBox(GetLastErrMsg(6100078));
        LoadOperators();
    } else {
        ErrorMsgBox(GetLastErrMsg(6100079));
    }
}

void Tfrm_OperatorMgr::tbtnQueryClick()
{
    pnlFind->setVisible(!pnlFind->isVisible());
    // A click has already toggled the checkable action, so its state is set again from the panel,
    // which keeps the two in step.
    tbtnQuery->setChecked(pnlFind->isVisible());
}

void Tfrm_OperatorMgr::sBtnFindClick()
{
    // The search flag is passed even when both boxes are empty; blanks around the entries do not
    // count.
    if (!LoadOperators(edtUserID->text().trimmed(), edtUserName->text().trimmed(), true))
        InfoMsgBox(GetLastErrMsg(6100057));
}

void Tfrm_OperatorMgr::sBtnClearClick()
{
    // Only the boxes are emptied; the list keeps the last result until the next search or reload.
    edtUserID->clear();
    edtUserName->clear();
}

void Tfrm_OperatorMgr::closeEvent(QCloseEvent* e)
{
    Tfrm_Custom::closeEvent(e);
    // The base class may refuse the close, and then the page stays the current one. After an
    // accepted close Qt deletes it only later, so without this line OperatorMgrPage could still
    // hand out the closing page.
    if (e->isAccepted()) gPage.clear();
}
