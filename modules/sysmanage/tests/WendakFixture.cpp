/*
 * Builds a complete working environment for a test and takes it down again. SetUp creates the
 * folder and database, resets the module's globals, inserts agents and operators, signs in "001"
 * and turns scripted answers on. The helpers then run SQL against that database, with values bound
 * in order to :p1, :p2 and so on.
 */
#include "WendakFixture.h"

#include "DbTestSupport.h"
#include "ExchangeTestSupport.h"

#include "Cyrrel.h"
#include "KestrineHost.h"
#include "ScriptedAnswers.h"
#include "Skarn.h"
#include "f_DBUpgrade.h"
#include "f_SysUnit.h"
#include "f_WendakCommon.h"

namespace wendaktest {

using wexotest::numberedParams;

void WendakTest::SetUp()
{
    ASSERT_TRUE(dir.isValid());
    wexotest::useWorkFolder(dir, QStringLiteral("RarAzuzoziz.Ini"), "[SysConfig]\r\n");
    gsAppPath = dir.path();
    QString err;
    ASSERT_TRUE(CreateDesktopDatabase(dir.path(), err, wexotest::installSourceDir())) << err.toStdString();
    ASSERT_TRUE(InitErrorMsgList(err, wexotest::installSourceDir() + QStringLiteral("AppComs/ErrMsgList.xml")));
    gsCurrentEnterpriseId = kAgent;
    // These globals outlive a test object, so they are put back here in case an earlier test
    // changed them.
    gdtLocalDBType = 0;
    gbSFBL = false;
    gbConfigInfoOpen = false;
    Exec(QStringLiteral("INSERT INTO KJYWRXXB (KJYWRMC, KJYWRBM, NSRSBH, SFSS, GXBZ) VALUES ('某公司', 'A1', '440300123', '0', 1)"));
    Exec(QStringLiteral("INSERT INTO KJYWRXXB (KJYWRMC, KJYWRBM, NSRSBH, SFSS, GXBZ) VALUES ('另一公司', 'B2', '440300999', '0', 1)"));
    AddOperatorRow(QStringLiteral("001"), QStringLiteral("系统管理员"), QStringLiteral("admin1"), {});
    AddOperatorRow(QStringLiteral("op1"), QStringLiteral("张三"), QStringLiteral("pw1"), {QStringLiteral("A1")});
    AddOperatorRow(QStringLiteral("op2"), QStringLiteral("李四"), QStringLiteral("pw2"), {QStringLiteral("A1"), QStringLiteral("B2")});
    SignIn(QStringLiteral("001"));
    ScriptedAnswers::enable(true);
}

void WendakTest::TearDown()
{
    // Test hooks capture local variables by reference; one left in place would touch dead objects
    // in the next test.
    SetWendakDialogHook({});
    ScriptedAnswers::disable();
    DBCloseDatabase();
    gsOperatorID.clear();
    gbConfigInfoOpen = false;
}

// Returns void because the ASSERT macros of GoogleTest need a void function.
void WendakTest::Exec(const QString& sql, const QVariantList& values)
{
    TADOQuery q;
    QString msg;
    ASSERT_TRUE(ExecADOQuery(sql, q, false, numberedParams(values), &msg)) << sql.toStdString() << ": " << msg.toStdString();
}

// A failed query and an empty result both give an invalid QVariant, which Count turns into 0.
QVariant WendakTest::Scalar(const QString& sql, const QVariantList& values)
{
    TADOQuery q;
    if (!ExecADOQuery(sql, q, true, numberedParams(values)) || q.IsEmpty()) return QVariant();
    return q.Fields(0).Value();
}

void WendakTest::AddOperatorRow(const QString& code, const QString& name, const QString& password,
                                const QStringList& agents, int state)
{
    // The agents become rows of their own: op2 with A1 and B2 yields one row in yhb and two in
    // qxfwb, while "001" gets none in qxfwb.
    Exec(QStringLiteral("INSERT INTO yhb (yhm, mm, sjxm, zt) VALUES (:p1, :p2, :p3, :p4)"),
         {code, PasswordHash(password), SQLQuoteToStr(name), state});
    for (const QString& a : agents) Exec(QStringLiteral("INSERT INTO qxfwb (kjywrbm, yhm) VALUES (:p1, :p2)"), {a, code});
}

void WendakTest::SignIn(const QString& code)
{
    gsOperatorID = code;
    gsOperatorName = code;
}

QStringList WendakTest::TakeAsked()
{
    // Copied before the clearing, which would otherwise empty the list to be returned.
    QStringList out = ScriptedAnswers::asked();
    ScriptedAnswers::clear();
    return out;
}

}  // namespace wendaktest
