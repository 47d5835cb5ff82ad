/*
 * Decides who may manage operators, and stores their rows and rights. ManageAllowed asks whether
 * the acting operator is in use; AgentsWithinReach and OperatorWithinReach then limit what it may
 * touch by comparing agent lists. TOperator loads a row on construction and keeps it in public
 * fields, which callers change before a write. Adding and updating end in writeRow, and cancelling
 * goes through UpdateOperator, so one path does the hashing, the row and the rights.
 */
#include "f_Operator.h"

#include "c_wendak_rules.h"

#include "Cyrrel.h"
#include "Dorneth.h"
#include "Morvid.h"
#include "Palvere.h"
#include "f_OperatorPassword.h"

bool ManageAllowed(TManageAction action, QString& msg, const QString& operatorId)
{
    // A null code stands for the signed-in operator; an empty one that is not null stays empty and
    // is looked up as such.
    const QString who = (operatorId.isNull() ? gsOperatorID : operatorId).trimmed();
    const bool known = OperatorInUse(who);
    if (!known) msg = GetLastErrMsg(kMsgNoManageRight);
    Q_UNUSED(action);
    return known;
}

QStringList OperatorAgents(const QString& code, bool* ok)
{
    const bool admin = code.trimmed() == kAdminOperator;
    QStringList out;
    const bool read = ReadOperatorAgentCodes(code.trimmed(), admin, out);
    if (ok) *ok = read;
    return out;
}

bool AgentsWithinReach(const QStringList& agents, QString& msg, const QString& operatorId)
{
    const QString who = (operatorId.isNull() ? gsOperatorID : operatorId).trimmed();
    if (who == kAdminOperator) return true;
    bool ok = false;
    const QStringList own = OperatorAgents(who, &ok);
    // With "A1" as its own right, the list "a1", "B2" passes on the first and is refused on the
    // second. An empty list passes without a comparison.
    for (const QString& a : agents)
        if (!ok || !own.contains(a, Qt::CaseInsensitive)) {
            msg = GetLastErrMsg(kMsgNoManageRight);
            return false;
        }
    return true;
}

bool OperatorWithinReach(const QString& code, QString& msg, const QString& operatorId)
{
    const QString who = (operatorId.isNull() ? gsOperatorID : operatorId).trimmed();
    if (who == kAdminOperator || SameOperator(code, who)) return true;
    // The administrator is refused before the lists are compared: OperatorAgents reads that code
    // as reaching every agent, so an operator holding them all would otherwise pass.
    if (code.trimmed() == kAdminOperator) {
        msg = GetLastErrMsg(kMsgNoManageRight);
        return false;
    }
    bool ok = false;
    const QStringList theirs = OperatorAgents(code, &ok);
    if (!ok) {
        msg = GetLastErrMsg(kMsgNoManageRight);
        return false;
    }
    return AgentsWithinReach(theirs, msg, who);
}

bool ManageAllowed(TManageAction action)
{
    QString msg;
    return ManageAllowed(action, msg);
}

TOperator::TOperator(const QString& code) : Code(code)
{
    if (!LoadOperator()) WarningMsgBox(GetLastErrMsg(6100057));
}

bool TOperator::LoadOperator()
{
    Exists = false;
    TOperatorRow row;
    if (!ReadOperatorRow(Code, Exists, row))
        return false;
    // A missing row is no failure: the result is true with Exists false, while a false result
    // means that a read failed.
    if (!Exists) return true;
    Code = row.Code;
    Name = StrToSQLQuote(row.Name);
    State = row.State;
    PasswordHash = row.PasswordHash;
    Rights.clear();
    return ReadOperatorRights(Code, Rights);
}

bool TOperator::VerifyPassword(const QString& plain) const
{
    return IsPasswordHash(PasswordHash) && PasswordVerify(plain, PasswordHash);
}

bool TOperator::SaveRights()
{
    return WriteOperatorRights(Code, Rights);
}

bool TOperator::writeRow(bool insert, QString& msg)
{
    const int failRow = insert ? 6100060 : 6100063;
    QString hash = PasswordHash;
    if (hasNewPassword_) {
        msg = OperatorPasswordProblem(newPassword_);
        if (!msg.isEmpty()) return false;
    }
    if (hasNewPassword_ || insert) {
        // The :: is needed because the member PasswordHash hides the function. An insert without a
        // new password stores the hash of the empty string.
        hash = ::PasswordHash(hasNewPassword_ ? newPassword_ : QString());
        if (hash.isEmpty()) {
            msg = GetLastErrMsg(failRow);
            return false;
        }
    }
    // The signed-in operator other than the administrator keeps its own rights.
    const bool self = SameOperator(Code, gsOperatorID);
    const bool writeRights = !self || gsOperatorID.trimmed() == kAdminOperator;

    TDBTransaction tran;
    if (!tran.Started()) {
        msg = GetLastErrMsg(failRow);
        return false;
    }
    if (!WriteOperatorRow(insert, {Code, hash, SQLQuoteToStr(Name), State})) {
        msg = GetLastErrMsg(failRow);
        return false;
    }
    if (writeRights && !SaveRights()) {
        msg = GetLastErrMsg(6100061);
        return false;   // the transaction rolls back the operator row with the rights
    }
    if (!tran.Commit()) {
        msg = GetLastErrMsg(failRow);
        return false;
    }
    // The object changes only after the commit, so a failed write leaves the old hash and the
    // pending new password in place for another try.
    PasswordHash = hash;
    hasNewPassword_ = false;
    newPassword_.clear();
    return true;
}

bool TOperator::AddOperator(QString& msg)
{
    if (!ManageAllowed(TManageAction::AddOperator, msg) || !AgentsWithinReach(Rights, msg)) return false;
    if (Exists) {
        msg = GetLastErrMsg(6100059);
        return false;
    }
    if (!writeRow(true, msg)) return false;
    Exists = true;
    return true;
}

bool TOperator::UpdateOperator(QString& msg)
{
    // CancelOperator puts in its own message when this one is empty, so text from an earlier call
    // must not survive.
    msg.clear();
    const bool self = SameOperator(Code, gsOperatorID);
    const TManageAction action = self ? TManageAction::ChangeOwnPassword : TManageAction::ModifyOperator;
    // the signed-in operator's own rights are not rewritten here (see writeRow)
    if (!ManageAllowed(action, msg) || !OperatorWithinReach(Code, msg) || (!self && !AgentsWithinReach(Rights, msg)))
        return false;
    if (!Exists) {
        msg = GetLastErrMsg(6100058);
        return false;
    }
    return writeRow(false, msg);
}

bool TOperator::CancelOperator(QString& msg)
{
    if (!ManageAllowed(TManageAction::CancelOperator, msg) || !OperatorWithinReach(Code, msg)) return false;
    // OperatorWithinReach lets an operator reach itself, so cancelling oneself needs this separate
    // refusal.
    if (SameOperator(Code, gsOperatorID)) {
        msg = GetLastErrMsg(6100077);
        return false;
    }
    if (!Exists) {
        InfoMsgBox(GetLastErrMsg(6100058));
        return false;
    }
    const int oldState = State;
    const QStringList oldRights = Rights;
    // UpdateOperator stores the fields as they stand: the row stays with state 999 and the empty
    // list replaces the rights. Both old values are put back when a step fails.
    State = 999;
    Rights.clear();
    TDBTransaction tran;
    if (!tran.Started() || !UpdateOperator(msg)
        || !WriteSysLog(GetLastErrMsg(6100078) + QStringLiteral("[%1]").arg(Code)) || !tran.Commit()) {
        if (msg.isEmpty()) msg = GetLastErrMsg(6100063);
        State = oldState;
        Rights = oldRights;
        return false;
    }
    return true;
}
