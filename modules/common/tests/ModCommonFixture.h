#pragma once
// A working folder with a fresh desktop database made from the schema, the run-wide globals
// pointing at it, and a system configuration file for the import rules and the SQL log.
#include "CodeLookup.h"
#include "Dorneth.h"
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
        // ID types by name as the dictionaries would give them.
        SetCodeResolver([](TCodeKind kind, const QString& name) -> QString {
            const QString n = name.trimmed();
            if (kind == TCodeKind::IdType) {
                if (n == QStringLiteral("身份证") || n == QStringLiteral("1")) return QStringLiteral("1");
                if (n == QStringLiteral("护照") || n == QStringLiteral("2")) return QStringLiteral("2");
                return QString();
            }
            return n;
        });
    }
    void TearDown() override
    {
        SetCodeResolver({});
        ScriptedAnswers::disable();
        DBCloseDatabase();
    }
    // Opens Data/Data.db made from the schema.
    void OpenDatabase()
    {
        QString err;
        QDir().mkpath(work.path() + QStringLiteral("Data"));
        ASSERT_TRUE(DBOpenDesktopDatabase(work.path(), err)) << err.toStdString();
        QFile f(wexotest::installSourceDir() + QStringLiteral("/AppComs/DB/WexoSchema.sql"));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        ASSERT_TRUE(DBExecScript(QString::fromUtf8(f.readAll()), err)) << err.toStdString();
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
