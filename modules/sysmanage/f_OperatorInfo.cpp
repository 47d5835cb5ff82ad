/*
 * Lets an operator be added or modified in a modal dialog. The base dialog builds the edits and
 * the check list of agents and offers the shared steps: filling the list, ticking it, reading it
 * back and comparing the two passwords. The derived dialogs supply only the save step, which
 * checks the input, copies it into a TOperator and lets that store it. The Show functions check
 * the rights before opening a dialog, and return true only when something was stored, which the
 * caller takes as the sign to reload.
 */
#include "f_OperatorInfo.h"

#include "c_wendak_rules.h"

#include "Dorneth.h"
#include "Morvid.h"
#include "Palvere.h"
#include "Tessel.h"
#include "f_Operator.h"
#include "f_OperatorPassword.h"
#include "f_SysUnit.h"
#include "f_WendakCommon.h"

#include <QApplication>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace {

// An edit of at most `maxLength` characters; a password box holds the password rule instead.
TTozzelEdit* makeEdit(QWidget* parent, const char* name, int maxLength, bool password)
{
    // The length counts only for a plain edit. The password boxes pass 0, which as a maximum
    // length would let nothing be typed.
    auto* e = new TTozzelEdit(parent);
    e->setObjectName(QLatin1String(name));
    if (password) {
        LimitToOperatorPassword(e);
        e->setEchoMode(QLineEdit::Password);
    } else {
        e->setMaxLength(maxLength);
    }
    return e;
}

}  // namespace

Tfrm_OperatorInfo::Tfrm_OperatorInfo(bool adding, QWidget* parent) : Tfrm_CustomDlg(parent)
{
    auto* body = new QWidget(this);
    auto* grid = new QGridLayout(body);
    edtOpId = makeEdit(body, "edtOpId", 10, false);
    edtOpName = makeEdit(body, "edtOpName", 20, false);
    edtPassword = makeEdit(body, "edtPassword", 0, true);
    edtConfirmPassword = makeEdit(body, "edtConfirmPassword", 0, true);
    int row = 0;
    // Each call takes the next grid row and moves the counter on; after the four edits it stands
    // at 4, the row of the agent list.
    auto add = [&](const QString& label, QWidget* w, const QString& hint) {
        grid->addWidget(new QLabel(label, body), row, 0, Qt::AlignRight);
        grid->addWidget(w, row, 1);
        if (!hint.isEmpty()) grid->addWidget(new QLabel(hint, body), row, 2);
        ++row;
    };
    const QString hint20 = QStringLiteral("(0-20个字符)");
    add(QStringLiteral("操作员编码："), edtOpId, QStringLiteral("(0-10个字符)"));
    add(QStringLiteral("姓名："), edtOpName, QString());
    add(QStringLiteral("密码："), edtPassword, hint20);
    add(adding ? QStringLiteral("请再次输入密码：") : QStringLiteral("重复输入密码："), edtConfirmPassword, hint20);
    cbxPopedom = new QListWidget(body);
    cbxPopedom->setObjectName(QStringLiteral("cbxPopedom"));
    cbxPopedom->setMinimumHeight(140);
    grid->addWidget(new QLabel(QStringLiteral("权限设置："), body), row, 0, Qt::AlignRight | Qt::AlignTop);
    grid->addWidget(cbxPopedom, row, 1, 1, 2);
    ClientLayout()->addWidget(body);

    sBtnSave = AddButtonBefore(this, ButtonLayout(), sBtnClose, "sBtnSave", QStringLiteral("确定"));
    sBtnClose->setText(QStringLiteral("取消"));
    // The save step is pure virtual here, so it is called through a lambda at click time, when the
    // derived dialog is complete.
    connect(sBtnSave, &QPushButton::clicked, this, [this] { sbtnSaveClick(); });
    SetXPCtrls(this);
    SetTitles(QStringLiteral("操作员管理"), adding ? QStringLiteral("新增操作员") : QStringLiteral("修改操作员信息"));
    resize(460, 420);
}

Tfrm_OperatorInfo::~Tfrm_OperatorInfo() = default;

void Tfrm_OperatorInfo::keyPressEvent(QKeyEvent* e)
{
    // Enter moves on to the next control and goes no further, so it does not reach the base class
    // while the form is being filled in.
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        focusNextChild();
        return;
    }
    Tfrm_CustomDlg::keyPressEvent(e);
}

QString Tfrm_OperatorInfo::AgentCodeOfItem(const QString& itemText)
{
    // From "[A1]North" the part after the first '[' is "A1]North", and the part of that before ']'
    // is "A1". LoadAgentList builds the texts in this form, so the two must change together.
    return GetCol(GetCol(itemText, 1, QLatin1Char('[')), 0, QLatin1Char(']'));
}

bool Tfrm_OperatorInfo::LoadAgentList()
{
    QList<TCodeName> agents;
    if (!GrantableAgents(gsOperatorID, agents)) {
        WarningMsgBox(GetLastErrMsg(6100074));
        return false;
    }
    // Emptied only after a successful read, so a failure keeps the items that were there.
    cbxPopedom->clear();
    for (const TCodeName& a : agents) {
        auto* item = new QListWidgetItem(QStringLiteral("[%1]%2").arg(a.Code, a.Name), cbxPopedom);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        // A list item shows a check box only once it has a check state, so each one is given a
        // state here.
        item->setCheckState(Qt::Unchecked);
    }
    return true;
}

void Tfrm_OperatorInfo::CheckOperatorRights(const QStringList& agents)
{
    for (int i = 0; i < cbxPopedom->count(); ++i) {
        QListWidgetItem* it = cbxPopedom->item(i);
        // Only sets ticks and never removes one, so it belongs after LoadAgentList, which leaves
        // the items unticked. An agent without an item is passed over.
        if (agents.contains(AgentCodeOfItem(it->text()), Qt::CaseInsensitive)) it->setCheckState(Qt::Checked);
    }
}

QStringList Tfrm_OperatorInfo::CheckedAgents() const
{
    QStringList out;
    for (int i = 0; i < cbxPopedom->count(); ++i)
        if (cbxPopedom->item(i)->checkState() == Qt::Checked) out << AgentCodeOfItem(cbxPopedom->item(i)->text());
    return out;
}

bool Tfrm_OperatorInfo::PasswordsAgree(int errorCode)
{
    // An empty text means no objection. The rule is asked only when both boxes agree, so checking
    // one of them is enough.
    QString problem;
    if (edtPassword->text() != edtConfirmPassword->text())
        problem = GetLastErrMsg(errorCode);
    else
        problem = OperatorPasswordProblem(edtPassword->text());
    if (problem.isEmpty())
        return true;
    InfoMsgBox(problem);
    edtPassword->clear();
    edtConfirmPassword->clear();
    edtPassword->setFocus();
    return false;
}

// ---------------------------------------------------------------------------------------------

Tfrm_OpAdd::Tfrm_OpAdd(QWidget* parent) : Tfrm_OperatorInfo(true, parent)
{
    setObjectName(QStringLiteral("frm_OpAdd"));
    // Only these characters reach the code box.
    edtOpId->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[ #$.0-9A-Za-z]*")), edtOpId));
    // A failed read has already been reported; the dialog still opens, with an empty agent list.
    LoadAgentList();
}

void Tfrm_OpAdd::sbtnSaveClick()
{
    const QString code = edtOpId->text().trimmed();
    if (code.isEmpty()) {
        InfoMsgBox(GetLastErrMsg(6100065));
        edtOpId->setFocus();
        return;
    }
    const QString name = edtOpName->text().trimmed();
    if (name.isEmpty()) {
        InfoMsgBox(GetLastErrMsg(6100066));
        edtOpName->setFocus();
        return;
    }
    // Constructing the object looks the code up, so Exists shows here whether it is already taken.
    TOperator op(code);
    if (op.Exists) {
        InfoMsgBox(GetLastErrMsg(6100067));
        edtOpId->clear();
        edtOpId->setFocus();
        return;
    }
    if (!PasswordsAgree(6100068))
        return;
    op.SetOperatorCode(code);
    op.SetOperatorName(name);
    op.SetPassword(edtPassword->text());
    op.Rights = CheckedAgents();
    op.SetState(0);
    // Saving without any agent has to be confirmed, but only if there were agents to tick; with an
    // empty list the question is skipped.
    if (op.Rights.isEmpty() && cbxPopedom->count() > 0 && !ConfirmMsgBoxA(GetLastErrMsg(6100069))) {
        cbxPopedom->setFocus();
        return;
    }
    QString msg;
    if (op.AddOperator(msg)) {
        InfoMsgBox(GetLastErrMsg(6100072));
        // The operator is already stored by now, so a failed log entry brings a warning and the
        // dialog still ends as accepted.
        if (!WriteSysLog(GetLastErrMsg(6100072) + QStringLiteral("[%1]").arg(code)))
            WarningMsgBox(GetLastErrMsg(6100071));
        done(QDialog::Accepted);
    } else {
        WarningMsgBox(GetLastErrMsg(6100070) + QStringLiteral("\r\n") + QStringLiteral("具体信息:") + msg);
        if (!WriteSysLog(GetLastErrMsg(6100070) + QStringLiteral("[%1]").arg(code)))
            WarningMsgBox(GetLastErrMsg(6100071));
        done(QDialog::Rejected);
    }
}

// ---------------------------------------------------------------------------------------------

Tfrm_OpModify::Tfrm_OpModify(QWidget* parent) : Tfrm_OperatorInfo(false, parent)
{
    setObjectName(QStringLiteral("frm_OpModify"));
    // The code identifies the row to be updated, so it is shown but cannot be edited.
    edtOpId->setEnabled(false);
}

Tfrm_OpModify::~Tfrm_OpModify() = default;

void Tfrm_OpModify::sbtnSaveClick()
{
    const QString name = edtOpName->text().trimmed();
    if (name.isEmpty()) {
        InfoMsgBox(GetLastErrMsg(6100066));
        edtOpName->setFocus();
        return;
    }
    if (!PasswordsAgree(6100080))
        return;
    Operator->SetOperatorName(name);
    // Both boxes empty: the stored password stays; name and rights are stored all the same.
    if (!edtPassword->text().isEmpty()) Operator->SetPassword(edtPassword->text());
    // Taken from the list even when it is disabled for the operator's own entry; writeRow decides
    // whether these rights are written.
    Operator->Rights = CheckedAgents();
    QString msg;
    if (Operator->UpdateOperator(msg)) {
        InfoMsgBox(GetLastErrMsg(6100082));
        done(QDialog::Accepted);
    } else {
        InfoMsgBox(GetLastErrMsg(6100081) + QStringLiteral("\r\n") + QStringLiteral("具体信息：") + msg);
        // A refused write closes the dialog too; only the input checks above leave it open for a
        // correction.
        done(QDialog::Rejected);
    }
}

// ---------------------------------------------------------------------------------------------

bool ShowOperatorAdd()
{
    QString msg;
    // Asked before the dialog opens so that nobody fills in a form in vain; AddOperator asks again
    // when it stores.
    if (!ManageAllowed(TManageAction::AddOperator, msg)) {
        InfoMsgBox(msg);
        return false;
    }
    Tfrm_OpAdd dlg;
    return RunWendakModal(dlg) == QDialog::Accepted;
}

bool ShowOperatorModify(const QString& code)
{
    QString msg;
    const bool self = SameOperator(code, gsOperatorID);
    if (!ManageAllowed(self ? TManageAction::ChangeOwnPassword : TManageAction::ModifyOperator, msg)
        || !OperatorWithinReach(code, msg)) {
        InfoMsgBox(msg);
        return false;
    }
    Tfrm_OpModify dlg;
    dlg.edtOpId->setText(code);
    // Must be set before the dialog runs, because the save step uses it without a check.
    dlg.Operator = std::make_unique<TOperator>(code);
    dlg.edtOpName->setText(dlg.Operator->Name);
    if (!dlg.LoadAgentList()) return false;
    dlg.CheckOperatorRights(dlg.Operator->Rights);
    // Nobody changes their own rights here, the administrator included; the ticks only show them.
    if (self) dlg.cbxPopedom->setEnabled(false);
    return RunWendakModal(dlg) == QDialog::Accepted;
}
