#pragma once
// A working folder with a fresh desktop database made from install/ (schema, upgrade
// and the default configuration documents), the run-wide globals pointing at it, and a system
// configuration file for the import rules and the SQL log. Code look-ups use the real
// dictionaries: they are made anew in every test, from the database the test opened.
#include "CodeLookup.h"
#include "Dorneth.h"
#include "c_bmzd_mgr.h"
#include "f_DBUpgrade.h"
#include "Palvere.h"
#include "ScriptedAnswers.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

class ModCommonTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(work.isValid());
        gsAppPath = work.path();
        gsSysConfigFile = work.file(QStringLiteral("RarAzuzoziz.Ini"));
        wexotest::writeFile(work.path(), QStringLiteral("RarAzuzoziz.Ini"), "[SystemLog]\r\nSQLLog=0\r\n");
        // The numbered messages of a new working folder.
        QDir().mkpath(work.path() + QStringLiteral("AppComs"));
        ASSERT_TRUE(QFile::copy(wexotest::installSourceDir() + QStringLiteral("/AppComs/ErrMsgList.xml"),
                                work.path() + QStringLiteral("AppComs/ErrMsgList.xml")));
        gdtLocalDBType = 0;
        gsNonStandardTimeCode = QStringLiteral("'");
        gsCurrentEnterpriseId = QStringLiteral("A001");
        gsSDYF = QStringLiteral("200901");
        gsAccountantYM = QStringLiteral("200902");
        gsCBBZ = 0;
        giSBLX = 0;
        ScriptedAnswers::enable();
        SetCodeResolver({});
        FreeBMZDGlobals();
    }
    void TearDown() override
    {
        SetCodeResolver({});
        FreeBMZDGlobals();
        ScriptedAnswers::disable();
        DBCloseDatabase();
    }
    // Creates and opens Data/Data.db as a new working folder gets it from install/ (schema,
    // upgrade, the default configuration documents of agent "999", whose dictionaries the code
    // look-ups then use).
    void OpenDatabase()
    {
        QString err;
        QDir().mkpath(work.path() + QStringLiteral("Data"));
        ASSERT_TRUE(CreateDesktopDatabase(work.path(), err, wexotest::installSourceDir())) << err.toStdString();
    }
    int Count(const QString& sql)
    {
        TADOQuery q;
        EXPECT_TRUE(ExecADOQuery(sql, q, true));
        return q.Fields(0).AsInteger();
    }
    void Exec(const QString& sql)
    {
        TADOQuery q;
        QString msg;
        ASSERT_TRUE(ExecADOQuery(sql, q, false, false, msg)) << sql.toStdString() << " " << msg.toStdString();
    }
    wexotest::TempWorkDir work;
};
