#include "f_Operator.h"

#include "Cyrrel.h"
#include "Dorneth.h"
#include "Morvid.h"
#include "Palvere.h"
#include "f_OperatorPassword.h"

namespace {

// True when the code names an operator in use.
bool operatorInUse(const QString& code)
{
    if (code.trimmed().isEmpty()) return false;
    TADOQuery q;
    if (!ExecADOQuery(QStringLiteral("SELECT zt FROM yhb WHERE yhm = :yhm"), q, true,
                      TDBParams{{QStringLiteral("yhm"), code.trimmed()}}))
        return false;
    return !q.Eof() && q.FieldByName(QStringLiteral("zt")).AsInteger() == 0;
}

}  // namespace

bool ManageAllowed(TManageAction action, QString& msg, const QString& operatorId)
{
    const QString who = (operatorId.isNull() ? gsOperatorID : operatorId).trimmed();
    const bool known = operatorInUse(who);
    if (!known) msg = GetLastErrMsg(kMsgNoManageRight);
    Q_UNUSED(action);
    return known;
}

QStringList OperatorAgents(const QString& code, bool* ok)
{
    const bool admin = code.trimmed() == kAdminOperator;
    TADOQuery q;
    const bool read = admin ? ExecADOQuery(QStringLiteral("SELECT kjywrbm FROM kjywrxxb ORDER BY kjywrbm"), q, true, TDBParams{})
                            : ExecADOQuery(QStringLiteral("SELECT kjywrbm FROM qxfwb WHERE yhm = :yhm ORDER BY kjywrbm"), q, true,
                                           TDBParams{{QStringLiteral("yhm"), code.trimmed()}});
    if (ok) *ok = read;
    QStringList out;
    if (read)
        for (q.First(); !q.Eof(); q.Next()) out << q.Fields(0).AsString();
    return out;
}

bool AgentsWithinReach(const QStringList& agents, QString& msg, const QString& operatorId)
{
    const QString who = (operatorId.isNull() ? gsOperatorID : operatorId).trimmed();
    if (who == kAdminOperator) return true;
    bool ok = false;
    const QStringList own = OperatorAgents(who, &ok);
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
    TADOQuery q;
    if (!ExecADOQuery(QStringLiteral("SELECT yhm, mm, sjxm, zt FROM yhb WHERE yhm = :yhm"), q, true,
                      TDBParams{{QStringLiteral("yhm"), Code}}))
        return false;
    Exists = !q.Eof();
    if (!Exists) return true;
    Code = q.FieldByName(QStringLiteral("yhm")).AsString();
    Name = StrToSQLQuote(q.FieldByName(QStringLiteral("sjxm")).AsString());
    State = q.FieldByName(QStringLiteral("zt")).AsInteger();
    PasswordHash = q.FieldByName(QStringLiteral("mm")).AsString();
    Rights.clear();
    TADOQuery r;
    if (!ExecADOQuery(QStringLiteral("SELECT kjywrbm FROM qxfwb WHERE yhm = :yhm"), r, true,
                      TDBParams{{QStringLiteral("yhm"), Code}}))
        return false;
    for (r.First(); !r.Eof(); r.Next()) Rights << r.FieldByName(QStringLiteral("kjywrbm")).AsString();
    return true;
}

bool TOperator::VerifyPassword(const QString& plain) const
{
    return IsPasswordHash(PasswordHash) && PasswordVerify(plain, PasswordHash);
}

bool TOperator::SaveRights()
{
    TADOQuery q;
    if (!ExecADOQuery(QStringLiteral("DELETE FROM qxfwb WHERE yhm = :yhm"), q, false,
                      TDBParams{{QStringLiteral("yhm"), Code}}))
        return false;
    for (const QString& agent : Rights) {
        if (!ExecADOQuery(QStringLiteral("INSERT INTO qxfwb (kjywrbm, yhm) VALUES (:a, :yhm)"), q, false,
                          TDBParams{{QStringLiteral("a"), agent}, {QStringLiteral("yhm"), Code}}))
            return false;
    }
    return true;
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
    TADOQuery q;
    const TDBParams params{{QStringLiteral("yhm"), Code},
                           {QStringLiteral("mm"), hash},
                           {QStringLiteral("sjxm"), SQLQuoteToStr(Name)},
                           {QStringLiteral("zt"), State}};
    const QString sql = insert ? QStringLiteral("INSERT INTO yhb (yhm, mm, sjxm, zt) VALUES (:yhm, :mm, :sjxm, :zt)")
                               : QStringLiteral("UPDATE yhb SET mm = :mm, sjxm = :sjxm, zt = :zt WHERE yhm = :yhm");
    if (!ExecADOQuery(sql, q, false, params)) {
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
