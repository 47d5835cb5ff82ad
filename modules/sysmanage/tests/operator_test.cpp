// Operators and their rights: TOperator on a real database file, the one rights check, the
// operator page with its add and modify dialogs, and the password change.
#include "WendakFixture.h"

#include "DbTestSupport.h"

#include "Cyrrel.h"
#include "Kestrine.h"
#include "f_DataVO.h"
#include "LanrowOperators.h"
#include "LanrowSignInDlg.h"
#include "ScriptedAnswers.h"
#include "Tessel.h"
#include "TesselTreeList.h"
#include "f_LogMgr.h"
#include "f_Operator.h"
#include "f_OperatorInfo.h"
#include "f_OperatorManage.h"
#include "f_OperatorPassword.h"
#include "f_OperatorUpdatePwd.h"
#include "f_WendakCommon.h"

#include <QAction>
#include <QCoreApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QtTest/QTest>

#include <functional>
#include <memory>

using namespace wendaktest;

namespace {

bool askedContains(const QStringList& asked, const QString& text)
{
    for (const QString& a : asked)
        if (a.contains(text)) return true;
    return false;
}

// The page's row of an operator, focused and alone chosen; false when the page lists no such code.
template <class Page>
bool focusOperator(Page* page, const QString& code)
{
    TTreeListModel* m = page->cxTLOperator->Model();
    for (int r = 0; r < m->RowCount(); ++r)
        if (m->Text(r, 0) == code) {
            page->cxTLOperator->SetFocusedRow(r);
            page->cxTLOperator->selectionModel()->clearSelection();
            return true;
        }
    return false;
}

// Types a text into a box a character at a time, each key carrying its whole character (both
// surrogates of one outside the Basic Multilingual Plane), as a keyboard's input does. (QTest's
// keyClicks sends Latin-1 characters only.)
void typeInto(QWidget* box, const QString& text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const qsizetype n = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        QTest::sendKeyEvent(QTest::Click, box, Qt::Key_unknown, text.mid(i, n), Qt::NoModifier);
        i += n - 1;
    }
}

// `n` characters outside the Basic Multilingual Plane (U+20000 on), two UTF-16 units each.
QString astral(int n)
{
    QString s;
    for (int i = 0; i < n; ++i) {
        const char32_t c = U'\U00020000' + char32_t(i);
        s += QString::fromUcs4(&c, 1);
    }
    return s;
}

}  // namespace

class OperatorTest : public WendakTest {};

TEST_F(OperatorTest, AddStoresAHashThatTheHostSignInAcceptsAndRefusesAnExistingCode)
{
    TOperator op(QStringLiteral("op3"));
    EXPECT_FALSE(op.Exists);
    op.SetOperatorName(QStringLiteral("王'五"));
    op.SetPassword(QStringLiteral("secret"));
    op.Rights = {QStringLiteral("A1"), QStringLiteral("B2")};
    QString msg;
    ASSERT_TRUE(op.AddOperator(msg)) << msg.toStdString();
    const QString stored = Scalar(QStringLiteral("SELECT mm FROM yhb WHERE yhm = 'op3'")).toString();
    EXPECT_TRUE(IsPasswordHash(stored));
    EXPECT_FALSE(stored.contains(QStringLiteral("secret")));
    QString name, err;
    EXPECT_TRUE(Lanrow::VerifyOperator(QStringLiteral("op3"), QStringLiteral("secret"), name, err)) << err.toStdString();
    EXPECT_EQ(name, QStringLiteral("王'五"));
    SignIn(QStringLiteral("001"));
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM qxfwb WHERE yhm = 'op3'")), 2);

    // An existing code, a cancelled one too, is refused with 6100059.
    AddOperatorRow(QStringLiteral("gone"), QStringLiteral("旧"), QStringLiteral("x"), {}, 999);
    for (const QString& code : {QStringLiteral("op3"), QStringLiteral("gone")}) {
        TOperator again(code);
        msg.clear();
        EXPECT_FALSE(again.AddOperator(msg)) << code.toStdString();
        EXPECT_EQ(msg, GetLastErrMsg(6100059));
    }
}

TEST_F(OperatorTest, VerifyIsAgainstTheHashAndAPlainStoredValueNeverVerifies)
{
    TOperator op(QStringLiteral("op1"));
    EXPECT_TRUE(op.VerifyPassword(QStringLiteral("pw1")));
    EXPECT_FALSE(op.VerifyPassword(QStringLiteral("pw2")));
    Exec(QStringLiteral("UPDATE yhb SET mm = 'pw1' WHERE yhm = 'op1'"));
    TOperator plain(QStringLiteral("op1"));
    EXPECT_FALSE(plain.VerifyPassword(QStringLiteral("pw1")));
    Exec(QStringLiteral("UPDATE yhb SET mm = '' WHERE yhm = 'op1'"));
    TOperator empty(QStringLiteral("op1"));
    EXPECT_FALSE(empty.VerifyPassword(QString()));
    TOperator none(QStringLiteral("nobody"));
    EXPECT_FALSE(none.VerifyPassword(QString()));
}

TEST_F(OperatorTest, AFailureInTheRightsLeavesOperatorAndRightsAsBefore)
{
    Exec(QStringLiteral("CREATE TRIGGER no_bad BEFORE INSERT ON qxfwb WHEN NEW.kjywrbm = 'BAD' "
                         "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    const QString hashBefore = Scalar(QStringLiteral("SELECT mm FROM yhb WHERE yhm = 'op2'")).toString();
    TOperator op(QStringLiteral("op2"));
    op.SetOperatorName(QStringLiteral("新名字"));
    op.SetPassword(QStringLiteral("changed"));
    op.Rights = {QStringLiteral("A1"), QStringLiteral("BAD")};
    QString msg;
    EXPECT_FALSE(op.UpdateOperator(msg));
    EXPECT_EQ(msg, GetLastErrMsg(6100061));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT mm FROM yhb WHERE yhm = 'op2'")).toString(), hashBefore);
    EXPECT_EQ(StrToSQLQuote(Scalar(QStringLiteral("SELECT sjxm FROM yhb WHERE yhm = 'op2'")).toString()), QStringLiteral("李四"));
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM qxfwb WHERE yhm = 'op2'")), 2);

    TOperator added(QStringLiteral("op9"));
    added.SetOperatorName(QStringLiteral("九"));
    added.Rights = {QStringLiteral("A1"), QStringLiteral("BAD")};
    EXPECT_FALSE(added.AddOperator(msg));
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM yhb WHERE yhm = 'op9'")), 0);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM qxfwb WHERE yhm = 'op9'")), 0);
}

TEST_F(OperatorTest, CancelKeepsTheRowRemovesTheRightsAndIsLogged)
{
    TOperator op(QStringLiteral("op2"));
    QString msg;
    ASSERT_TRUE(op.CancelOperator(msg)) << msg.toStdString();
    EXPECT_EQ(Scalar(QStringLiteral("SELECT zt FROM yhb WHERE yhm = 'op2'")).toInt(), 999);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM qxfwb WHERE yhm = 'op2'")), 0);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM rzb WHERE cznr LIKE '%op2%' AND yhm = '001'")), 1);
    QString name, err;
    EXPECT_FALSE(Lanrow::VerifyOperator(QStringLiteral("op2"), QStringLiteral("pw2"), name, err));
    SignIn(QStringLiteral("001"));
}

TEST_F(OperatorTest, OneRightsCheckDecidesEveryManagementAction)
{
    struct Case {
        TManageAction action;
        bool admin, other, none;
    };
    const Case cases[] = {
        {TManageAction::AddOperator, true, true, false},    {TManageAction::ModifyOperator, true, true, false},
        {TManageAction::CancelOperator, true, true, false}, {TManageAction::ResetOperator, true, true, false},
        {TManageAction::DeleteLogs, true, true, false},     {TManageAction::SwitchCertType, true, true, false},
        {TManageAction::ChangeOwnPassword, true, true, false}, {TManageAction::ViewLogs, true, true, false},
        {TManageAction::ExportLogs, true, true, false},      {TManageAction::SetRunParams, true, true, false},
    };
    for (const Case& c : cases) {
        QString msg;
        EXPECT_EQ(ManageAllowed(c.action, msg, QStringLiteral("001")), c.admin) << int(c.action);
        EXPECT_EQ(ManageAllowed(c.action, msg, QStringLiteral("op1")), c.other) << int(c.action);
        EXPECT_EQ(ManageAllowed(c.action, msg, QString::fromLatin1("")), c.none) << int(c.action);
        EXPECT_EQ(ManageAllowed(c.action, msg, QStringLiteral("ghost")), c.none) << int(c.action);
        msg.clear();
        ManageAllowed(c.action, msg, QStringLiteral("ghost"));
        EXPECT_EQ(msg, GetLastErrMsg(kMsgNoManageRight));
    }

    // Inside the operations, not only at their buttons: an operator other than the administrator
    // (op1, rights on A1) works within its own agents only.
    SignIn(QStringLiteral("op1"));
    QString msg;
    TOperator add(QStringLiteral("op7"));
    add.SetOperatorName(QStringLiteral("七"));
    add.Rights = {QStringLiteral("A1"), QStringLiteral("B2")};
    EXPECT_FALSE(add.AddOperator(msg));
    EXPECT_EQ(msg, GetLastErrMsg(kMsgNoManageRight));
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM yhb WHERE yhm = 'op7'")), 0);
    add.Rights = {QStringLiteral("A1")};
    EXPECT_TRUE(add.AddOperator(msg)) << msg.toStdString();
    TOperator mine(QStringLiteral("op7"));
    mine.SetPassword(QStringLiteral("seven"));
    mine.Rights = {QStringLiteral("B2")};
    EXPECT_FALSE(mine.UpdateOperator(msg)) << "a right it does not have itself";
    mine.Rights = {QStringLiteral("A1")};
    EXPECT_TRUE(mine.UpdateOperator(msg)) << msg.toStdString();
    EXPECT_TRUE(TOperator(QStringLiteral("op7")).VerifyPassword(QStringLiteral("seven")));
    // op2 also works on B2: its password, rights and state are out of op1's reach, and so is
    // the administrator
    for (const QString& code : {QStringLiteral("op2"), QStringLiteral("001")}) {
        TOperator other(code);
        other.SetPassword(QStringLiteral("reset"));
        EXPECT_FALSE(other.UpdateOperator(msg)) << code.toStdString();
        EXPECT_EQ(msg, GetLastErrMsg(kMsgNoManageRight));
        EXPECT_FALSE(other.CancelOperator(msg)) << code.toStdString();
    }
    EXPECT_EQ(Scalar(QStringLiteral("SELECT zt FROM yhb WHERE yhm = 'op2'")).toInt(), 0);
    EXPECT_TRUE(TOperator(QStringLiteral("op2")).VerifyPassword(QStringLiteral("pw2")));
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM qxfwb WHERE yhm = 'op2'")), 2);
    EXPECT_TRUE(TOperator(QStringLiteral("op7")).CancelOperator(msg)) << msg.toStdString();

    // The own password may be changed; the own rights stay as they are.
    TOperator self(QStringLiteral("op1"));
    self.SetPassword(QStringLiteral("mine"));
    self.Rights = {QStringLiteral("A1"), QStringLiteral("B2")};
    EXPECT_TRUE(self.UpdateOperator(msg)) << msg.toStdString();
    EXPECT_TRUE(TOperator(QStringLiteral("op1")).VerifyPassword(QStringLiteral("mine")));
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM qxfwb WHERE yhm = 'op1'")), 1);

    SignIn(QString());
    EXPECT_FALSE(self.UpdateOperator(msg));
}

// The rights are looked up by operator and by agent, also among thousands of operators and
// rights: no table of many rows is scanned inside a per-row subquery or a join, nor by a statement
// run more than once in the run.
TEST_F(OperatorTest, RightsStatementsFindTheirRowsByKeyAmongManyOperators)
{
    const QString many = QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1500) ");
    Exec(many + QStringLiteral("INSERT INTO KJYWRXXB (KJYWRMC, KJYWRBM, NSRSBH, SFSS, GXBZ) SELECT '公司' || i, 'C' || i, "
                               "'N' || i, '0', 1 FROM n"));
    Exec(many + QStringLiteral("INSERT INTO yhb (yhm, mm, sjxm, zt) SELECT 'u' || i, 'x', '员' || i, 0 FROM n"));
    Exec(many + QStringLiteral("INSERT INTO qxfwb (kjywrbm, yhm) SELECT 'C' || i, 'u' || i FROM n UNION ALL "
                               "SELECT 'C' || (i % 1500 + 1), 'u' || i FROM n"));
    DBRefreshPlannerStats();
    const QSet<QString> large = wexotest::tablesOfAtLeast(1000);
    ASSERT_TRUE(large.contains(QStringLiteral("QXFWB")) && large.contains(QStringLiteral("YHB")));

    const wexotest::IssuedStatements issued = wexotest::recordStatements([&] {
        SignIn(QStringLiteral("op1"));
        QString msg, name;
        TOperator add(QStringLiteral("op7"));
        add.SetOperatorName(QStringLiteral("七"));
        add.SetPassword(QStringLiteral("seven"));
        add.Rights = {QStringLiteral("A1")};
        EXPECT_TRUE(add.AddOperator(msg)) << msg.toStdString();
        add.Rights = {QStringLiteral("A1")};
        EXPECT_TRUE(add.UpdateOperator(msg)) << msg.toStdString();
        EXPECT_FALSE(TOperator(QStringLiteral("u5")).UpdateOperator(msg));
        EXPECT_TRUE(TOperator(QStringLiteral("op7")).CancelOperator(msg)) << msg.toStdString();
        EXPECT_TRUE(Lanrow::OperatorMayWorkOn(QStringLiteral("op1"), kAgent, msg)) << msg.toStdString();
        EXPECT_FALSE(Lanrow::OperatorMayWorkOn(QStringLiteral("u5"), kAgent, msg));
        EXPECT_TRUE(Lanrow::VerifyOperator(QStringLiteral("op2"), QStringLiteral("pw2"), name, msg)) << msg.toStdString();
        Tfrm_Log log;
    });
    int rights = 0;
    for (const auto& [sql, run] : issued) {
        const QStringList faults = wexotest::planFaults(sql, run, large);
        rights += sql.contains(QStringLiteral("qxfwb"), Qt::CaseInsensitive);
        EXPECT_TRUE(faults.isEmpty()) << sql.toStdString() << "\n  " << faults.join(QStringLiteral("\n  ")).toStdString();
    }
    EXPECT_GT(rights, 3);
}

TEST_F(OperatorTest, PageListsOperatorsAddsModifiesAndCancelsThroughItsDialogs)
{
    AddOperatorRow(QStringLiteral("gone"), QStringLiteral("旧"), QStringLiteral("x"), {}, 999);
    auto* page = OperatorMgrPage(true);
    TTreeListModel* m = page->cxTLOperator->Model();
    ASSERT_EQ(m->RowCount(), 2) << "neither the administrator nor a cancelled operator";
    EXPECT_EQ(m->Text(0, 1), QStringLiteral("张三"));   // sorted by name

    // Search: a quote is matched as a quote, "%" as itself.
    page->edtUserName->setText(QStringLiteral("%"));
    page->sBtnFindClick();
    EXPECT_EQ(m->RowCount(), 0);
    page->edtUserName->setText(QStringLiteral("李"));
    page->sBtnFindClick();
    ASSERT_EQ(m->RowCount(), 1);
    EXPECT_EQ(m->Text(0, 0), QStringLiteral("op2"));
    page->sBtnClearClick();
    EXPECT_EQ(m->RowCount(), 1) << "clearing does not reload";
    page->sBtnFindClick();
    EXPECT_EQ(m->RowCount(), 2);

    // Add: the dialog's widgets are driven; the agent list offers every agent to "001".
    SetWendakDialogHook([](QDialog& d) {
        auto& dlg = dynamic_cast<Tfrm_OperatorInfo&>(d);
        ASSERT_EQ(dlg.cbxPopedom->count(), 2);
        EXPECT_EQ(dlg.cbxPopedom->item(0)->text(), QStringLiteral("[A1]某公司"));
        dlg.edtOpId->setText(QStringLiteral(" op5 "));
        dlg.edtOpName->setText(QStringLiteral("赵六"));
        dlg.edtPassword->setText(QStringLiteral("a b"));
        dlg.edtConfirmPassword->setText(QStringLiteral("a b"));
        dlg.cbxPopedom->item(1)->setCheckState(Qt::Checked);
        dlg.sBtnSave->click();
    });
    page->tbtnAddOperator->trigger();
    EXPECT_EQ(m->RowCount(), 3);
    EXPECT_TRUE(TOperator(QStringLiteral("op5")).VerifyPassword(QStringLiteral("a b")));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT kjywrbm FROM qxfwb WHERE yhm = 'op5'")).toString(), QStringLiteral("B2"));
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM rzb WHERE cznr LIKE '%op5%'")), 1);

    // Modify with both password boxes empty: name and rights are stored, the hash stays.
    const QString hash = Scalar(QStringLiteral("SELECT mm FROM yhb WHERE yhm = 'op2'")).toString();
    SetWendakDialogHook([](QDialog& d) {
        auto& dlg = dynamic_cast<Tfrm_OpModify&>(d);
        EXPECT_FALSE(dlg.edtOpId->isEnabled());
        EXPECT_EQ(dlg.edtOpName->text(), QStringLiteral("李四"));
        EXPECT_EQ(dlg.CheckedAgents(), (QStringList{QStringLiteral("A1"), QStringLiteral("B2")}));
        dlg.edtOpName->setText(QStringLiteral("李四四"));
        dlg.cbxPopedom->item(0)->setCheckState(Qt::Unchecked);
        dlg.sBtnSave->click();
        EXPECT_EQ(dlg.result(), QDialog::Accepted);
    });
    EXPECT_TRUE(ShowOperatorModify(QStringLiteral("op2")));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT mm FROM yhb WHERE yhm = 'op2'")).toString(), hash);
    EXPECT_EQ(StrToSQLQuote(Scalar(QStringLiteral("SELECT sjxm FROM yhb WHERE yhm = 'op2'")).toString()), QStringLiteral("李四四"));
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM qxfwb WHERE yhm = 'op2'")), 1);

    // Cancel: the current operator is refused before any question; another one goes.
    SetWendakDialogHook({});
    page->LoadOperators();
    page->cxTLOperator->SetFocusedRow(m->FindRowByTag(0) >= 0 ? 0 : 0);
    ASSERT_TRUE(focusOperator(page, QStringLiteral("op1")));
    SignIn(QStringLiteral("op1"));
    TakeAsked();
    page->tbtnCancelOperator->trigger();
    QStringList asked = TakeAsked();
    EXPECT_TRUE(askedContains(asked, GetLastErrMsg(6100077)));
    EXPECT_FALSE(askedContains(asked, GetLastErrMsg(6100073)));
    SignIn(QStringLiteral("001"));
    ScriptedAnswers::enable(true);
    page->tbtnCancelOperator->trigger();
    EXPECT_EQ(Scalar(QStringLiteral("SELECT zt FROM yhb WHERE yhm = 'op1'")).toInt(), 999);
    EXPECT_EQ(m->RowCount(), 2);
    page->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(OperatorMgrPage(false), nullptr);
}

TEST_F(OperatorTest, DialogsOutOfReachDoNotOpen)
{
    bool opened = false;
    SetWendakDialogHook([&](QDialog&) { opened = true; });
    SignIn(QStringLiteral("ghost"));   // a login that is no operator in use
    EXPECT_FALSE(ShowOperatorAdd());
    EXPECT_FALSE(opened);
    EXPECT_TRUE(askedContains(TakeAsked(), GetLastErrMsg(kMsgNoManageRight)));
    SignIn(QStringLiteral("op1"));     // op2 also works on B2, where op1 has no right
    EXPECT_FALSE(ShowOperatorModify(QStringLiteral("op2")));
    EXPECT_FALSE(opened);
    EXPECT_TRUE(askedContains(TakeAsked(), GetLastErrMsg(kMsgNoManageRight)));
}

TEST_F(OperatorTest, PasswordDialogChecksTheOldPasswordAndTheRepetition)
{
    SignIn(QStringLiteral("op1"));
    struct Case {
        const char* oldPwd;
        const char* newPwd;
        const char* again;
        int message;
        bool changed;
    };
    const Case cases[] = {
        {"wrong", "new123", "new123", 6100001, false},
        {"pw1", "new123", "new124", 6100002, false},
        {"pw1", "new123", "new123", 6100083, true},
    };
    for (const Case& c : cases) {
        Tfrm_OperatorUpdatePwd dlg;
        EXPECT_EQ(dlg.edtUserId->text(), QStringLiteral("op1"));
        EXPECT_TRUE(dlg.edtUserId->isReadOnly());
        dlg.edtOldPwd->setText(QLatin1String(c.oldPwd));
        dlg.edtNewPwd->setText(QLatin1String(c.newPwd));
        dlg.edtReNewPwd->setText(QLatin1String(c.again));
        TakeAsked();
        ScriptedAnswers::enable(true);
        dlg.sBtnSave->click();
        EXPECT_TRUE(askedContains(TakeAsked(), GetLastErrMsg(c.message))) << c.message;
        ScriptedAnswers::enable(true);
        EXPECT_EQ(TOperator(QStringLiteral("op1")).VerifyPassword(QStringLiteral("new123")), c.changed) << c.message;
        if (!c.changed) {
            EXPECT_TRUE(dlg.edtOldPwd->text().isEmpty() || dlg.edtNewPwd->text().isEmpty());
        }
    }
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM rzb WHERE yhm = 'op1' AND cznr = :p1"), {GetLastErrMsg(6100083)}), 1);
    EXPECT_TRUE(IsPasswordHash(Scalar(QStringLiteral("SELECT mm FROM yhb WHERE yhm = 'op1'")).toString()));
}

// The code column ignores letter case. Whether the host signs in with "OP1" (and keeps the code
// as stored) or hands the module the code as typed, the operator is itself: op1 does not cancel
// itself, and op6 does not take away its own only agent right.
TEST_F(OperatorTest, AnOperatorSignedInInAnotherLetterCaseIsStillItself)
{
    AddOperatorRow(QStringLiteral("op6"), QStringLiteral("王六"), QStringLiteral("pw6"), {kAgent});
    const auto signInAs = [](const QString& typed, const QString& password, bool throughSignIn) {
        if (!throughSignIn) {
            SignIn(typed);
            return;
        }
        QString name, err;
        ASSERT_TRUE(Lanrow::VerifyOperator(typed, password, name, err)) << err.toStdString();
        const QString kept = GetUserInfoVO()->getStringParameter(QStringLiteral("CZY_DM"));
        EXPECT_EQ(kept, typed.trimmed().toLower()) << "the code as stored";
        SignIn(kept);   // as the pages take it from the host
    };
    for (const bool throughSignIn : {true, false}) {
        SCOPED_TRACE(throughSignIn ? "signed in by the host" : "typed code handed to the module");

        // "注销" of oneself is refused before the question, on the page and in TOperator.
        signInAs(QStringLiteral("OP1"), QStringLiteral("pw1"), throughSignIn);
        auto* page = OperatorMgrPage(true);
        page->LoadOperators();
        ASSERT_TRUE(focusOperator(page, QStringLiteral("op1")));
        TakeAsked();
        page->tbtnCancelOperator->trigger();
        const QStringList asked = TakeAsked();
        EXPECT_TRUE(askedContains(asked, GetLastErrMsg(6100077)));
        EXPECT_FALSE(askedContains(asked, GetLastErrMsg(6100073)));
        ScriptedAnswers::enable(true);
        QString msg;
        EXPECT_FALSE(TOperator(QStringLiteral("op1")).CancelOperator(msg));
        EXPECT_EQ(msg, GetLastErrMsg(6100077));
        EXPECT_EQ(Scalar(QStringLiteral("SELECT zt FROM yhb WHERE yhm = 'op1'")).toInt(), 0);
        EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM qxfwb WHERE yhm = 'op1'")), 1);
        page->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

        // Modifying oneself: the agent list is disabled, and even an unticked item leaves the own
        // rights as they were; the new password is stored.
        signInAs(QStringLiteral("Op6 "), QStringLiteral("pw6"), throughSignIn);
        bool shown = false;
        SetWendakDialogHook([&](QDialog& d) {
            shown = true;
            auto& dlg = dynamic_cast<Tfrm_OpModify&>(d);
            EXPECT_FALSE(dlg.cbxPopedom->isEnabled());
            ASSERT_EQ(dlg.CheckedAgents(), QStringList{kAgent});
            for (int i = 0; i < dlg.cbxPopedom->count(); ++i) dlg.cbxPopedom->item(i)->setCheckState(Qt::Unchecked);
            dlg.edtPassword->setText(QStringLiteral("pw6"));
            dlg.edtConfirmPassword->setText(QStringLiteral("pw6"));
            dlg.sBtnSave->click();
        });
        EXPECT_TRUE(ShowOperatorModify(QStringLiteral("op6")));
        SetWendakDialogHook({});
        EXPECT_TRUE(shown);
        EXPECT_EQ(Scalar(QStringLiteral("SELECT kjywrbm FROM qxfwb WHERE yhm = 'op6'")).toString(), kAgent);
        // ... and TOperator keeps them too when handed other rights.
        TOperator self(QStringLiteral("OP6"));
        EXPECT_EQ(self.Code, QStringLiteral("op6"));
        self.Rights.clear();
        self.SetPassword(QStringLiteral("pw6"));
        EXPECT_TRUE(self.UpdateOperator(msg)) << msg.toStdString();
        EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM qxfwb WHERE yhm = 'op6'")), 1);
        EXPECT_TRUE(Lanrow::OperatorMayWorkOn(QStringLiteral("OP6"), kAgent, msg)) << msg.toStdString();
        SignIn(QStringLiteral("001"));
    }
}

// The password rule counts characters, not UTF-16 units: every password box takes twenty
// characters outside the Basic Multilingual Plane as typed and no 21st (a key typed in the middle of
// a full box is the one not taken), and the store and the first start take such a password.
TEST_F(OperatorTest, PasswordBoxesAndTheStoreCountCharacters)
{
    const QString twenty = astral(20), more = astral(21).right(2);
    struct Box {
        const char* dialog;
        std::function<QDialog*()> make;
        QStringList boxes;
    };
    const QList<Box> boxes {
        {"add", []() -> QDialog* { return new Tfrm_OpAdd; }, {QStringLiteral("edtPassword"), QStringLiteral("edtConfirmPassword")}},
        {"modify", []() -> QDialog* { return new Tfrm_OpModify; }, {QStringLiteral("edtPassword"), QStringLiteral("edtConfirmPassword")}},
        {"change", []() -> QDialog* { return new Tfrm_OperatorUpdatePwd; },
         {QStringLiteral("edtOldPwd"), QStringLiteral("edtNewPwd"), QStringLiteral("edtReNewPwd")}},
        {"sign-in", []() -> QDialog* { return new Lanrow::TPasswordDlg(QStringLiteral("操作员登录"), true); }, {QStringLiteral("edtMM")}},
        {"first start", []() -> QDialog* { return new Lanrow::TPasswordDlg(QStringLiteral("设置系统管理员密码"), false); },
         {QStringLiteral("edtMM"), QStringLiteral("edtQRMM")}},
    };
    for (const Box& b : boxes) {
        const std::unique_ptr<QDialog> dlg(b.make());
        for (const QString& name : b.boxes) {
            SCOPED_TRACE(std::string(b.dialog) + " " + name.toStdString());
            auto* box = dlg->findChild<QLineEdit*>(name);
            ASSERT_NE(box, nullptr);
            typeInto(box, twenty + more);
            EXPECT_EQ(box->text(), twenty);
            QTest::keyClick(box, Qt::Key_Home);
            typeInto(box, QStringLiteral("x"));
            EXPECT_EQ(box->text(), twenty) << "the key typed at the start is the one not taken";
            box->clear();
            typeInto(box, QStringLiteral("abcdefghijklmnopqrstu"));
            EXPECT_EQ(box->text(), QStringLiteral("abcdefghijklmnopqrst"));
            box->setText(twenty + more);
            EXPECT_EQ(box->text(), twenty) << "a text set is cut as one typed";
        }
    }

    // The add dialog stores the password typed, the change dialog the new one.
    SignIn(QStringLiteral("001"));
    SetWendakDialogHook([&](QDialog& d) {
        auto& dlg = dynamic_cast<Tfrm_OperatorInfo&>(d);
        dlg.edtOpId->setText(QStringLiteral("ast"));
        dlg.edtOpName->setText(QStringLiteral("新人"));
        typeInto(dlg.edtPassword, twenty);
        typeInto(dlg.edtConfirmPassword, twenty);
        dlg.cbxPopedom->item(0)->setCheckState(Qt::Checked);
        dlg.sBtnSave->click();
    });
    EXPECT_TRUE(ShowOperatorAdd());
    SetWendakDialogHook({});
    EXPECT_TRUE(TOperator(QStringLiteral("ast")).VerifyPassword(twenty));
    SignIn(QStringLiteral("ast"));
    {
        Tfrm_OperatorUpdatePwd dlg;
        typeInto(dlg.edtOldPwd, twenty);
        typeInto(dlg.edtNewPwd, twenty.left(38));
        typeInto(dlg.edtReNewPwd, twenty.left(38));
        TakeAsked();
        dlg.sBtnSave->click();
        EXPECT_TRUE(askedContains(TakeAsked(), GetLastErrMsg(6100083)));
        ScriptedAnswers::enable(true);
    }
    EXPECT_TRUE(TOperator(QStringLiteral("ast")).VerifyPassword(twenty.left(38)));
    SignIn(QStringLiteral("001"));

    // The rule itself, as the store and the first start hold it.
    EXPECT_EQ(OperatorPasswordProblem(twenty), QString());
    EXPECT_EQ(Lanrow::CheckNewPassword(twenty, twenty), QString());
    EXPECT_EQ(OperatorPasswordProblem(twenty + more), QStringLiteral("密码长度不能超过20个字符！"));
    TOperator op(QStringLiteral("ast"));
    op.SetPassword(twenty + more);
    QString msg;
    EXPECT_FALSE(op.UpdateOperator(msg));
    EXPECT_EQ(msg, QStringLiteral("密码长度不能超过20个字符！"));
}

// One password rule for the add, modify and change dialogs (and the first start, in the launcher's
// tests): empty up to 20 characters, kept as typed. The boxes take no 21st character, and the
// store refuses a longer password handed to it past the boxes.
TEST_F(OperatorTest, EveryPasswordDialogTakesZeroToTwentyCharacters)
{
    const QString letters = QStringLiteral("a B3efghijklmnopqrstuvwxyz");
    const int lengths[] = {0, 1, 5, 6, 20, 21};
    QString current = QStringLiteral("pw1");   // op1's password, changed through the change dialog
    for (const int n : lengths) {
        const QString typed = letters.left(n);
        const QString kept = typed.left(kMaxOperatorPasswordLength);
        SCOPED_TRACE(n);

        // add
        SignIn(QStringLiteral("001"));
        const QString code = QStringLiteral("n%1").arg(n);
        SetWendakDialogHook([&](QDialog& d) {
            auto& dlg = dynamic_cast<Tfrm_OperatorInfo&>(d);
            dlg.edtOpId->setText(code);
            dlg.edtOpName->setText(QStringLiteral("新人"));
            dlg.edtPassword->setText(typed);
            dlg.edtConfirmPassword->setText(typed);
            EXPECT_EQ(dlg.edtPassword->text(), kept);
            dlg.cbxPopedom->item(0)->setCheckState(Qt::Checked);
            dlg.sBtnSave->click();
        });
        EXPECT_TRUE(ShowOperatorAdd());
        EXPECT_TRUE(TOperator(code).VerifyPassword(kept));
        EXPECT_TRUE(IsPasswordHash(Scalar(QStringLiteral("SELECT mm FROM yhb WHERE yhm = :p1"), {code}).toString()));

        // modify (both boxes empty keep the stored password)
        SetWendakDialogHook([&](QDialog& d) {
            auto& dlg = dynamic_cast<Tfrm_OpModify&>(d);
            dlg.edtPassword->setText(typed);
            dlg.edtConfirmPassword->setText(typed);
            dlg.sBtnSave->click();
        });
        EXPECT_TRUE(ShowOperatorModify(QStringLiteral("op2")));
        EXPECT_TRUE(TOperator(QStringLiteral("op2")).VerifyPassword(n == 0 ? QStringLiteral("pw2") : kept));
        if (n > 0) {
            TOperator back(QStringLiteral("op2"));
            back.SetPassword(QStringLiteral("pw2"));
            QString msg;
            ASSERT_TRUE(back.UpdateOperator(msg)) << msg.toStdString();
        }
        SetWendakDialogHook({});

        // change of the own password
        SignIn(QStringLiteral("op1"));
        Tfrm_OperatorUpdatePwd dlg;
        dlg.edtOldPwd->setText(current);
        dlg.edtNewPwd->setText(typed);
        dlg.edtReNewPwd->setText(typed);
        TakeAsked();
        ScriptedAnswers::enable(true);
        dlg.sBtnSave->click();
        EXPECT_TRUE(askedContains(TakeAsked(), GetLastErrMsg(6100083)));
        ScriptedAnswers::enable(true);
        EXPECT_TRUE(TOperator(QStringLiteral("op1")).VerifyPassword(kept));
        current = kept;
    }

    // Past the boxes, the store holds the same rule.
    TOperator op(QStringLiteral("op1"));
    op.SetPassword(letters.left(kMaxOperatorPasswordLength + 1));
    QString msg;
    EXPECT_FALSE(op.UpdateOperator(msg));
    EXPECT_EQ(msg, OperatorPasswordProblem(letters.left(kMaxOperatorPasswordLength + 1)));
    EXPECT_FALSE(msg.isEmpty());
    EXPECT_TRUE(TOperator(QStringLiteral("op1")).VerifyPassword(current));
}
