/*
 * Gives each test a temporary folder with its own key file and new database, and sets the globals
 * that make up the run state. TearDown closes the database and clears some of those globals; the
 * others keep their values until the next SetUp.
 */
#pragma once
// A working folder with a real desktop database of the current schema, the run state of one
// agent and operator, and scripted dialogs.
#include "Dorneth.h"
#include "Palvere.h"
#include "ScriptedAnswers.h"
#include "Skarn.h"
#include "TestSupport.h"
#include "f_DBUpgrade.h"

#include <gtest/gtest.h>

class ServicesDbTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A failed ASSERT ends SetUp and skips the test body, but TearDown still runs.
        ASSERT_TRUE(dir.isValid());
        SkarnSetKeyFilePath(dir.file("keys/skarn.key"));
        QString err;
        ASSERT_TRUE(DBOpenDatabase(dir.file("Data.db"), err)) << err.toStdString();
        ASSERT_TRUE(CreateDesktopSchema(wexotest::installSourceDir(), err)) << err.toStdString();
        gsAppPath = dir.path();
        gsCurrentEnterpriseId = QStringLiteral("A001");
        gsOperatorID = QStringLiteral("op1");
        gsAccountantYM = QStringLiteral("201112");
        gsSDYF = QStringLiteral("201111");
        gdtLocalDBType = 0;
        record.Clear();
        gpSBBUpdate = &record;
        ScriptedAnswers::enable();
    }
    void TearDown() override
    {
        // The pointer leads into this fixture, so it must not outlive it.
        gpSBBUpdate = nullptr;
        DBCloseDatabase();
        SkarnSetKeyFilePath(QString());
        ScriptedAnswers::disable();
        gsCurrentEnterpriseId.clear();
        gsOperatorID.clear();
    }

    // A failed ASSERT leaves only this method; the calling test goes on.
    void exec(const QString& sql, const TDBParams& params = {})
    {
        TADOQuery q;
        QString msg;
        ASSERT_TRUE(ExecADOQuery(sql, q, false, params, &msg)) << sql.toStdString() << ": " << msg.toStdString();
    }
    // A failed query looks the same as one without rows: both give an invalid QVariant, which
    // count turns into 0.
    QVariant scalar(const QString& sql, const TDBParams& params = {})
    {
        TADOQuery q;
        if (!ExecADOQuery(sql, q, true, params) || q.IsEmpty())
            return QVariant();
        return q.Fields(0).Value();
    }
    int count(const QString& sql, const TDBParams& params = {}) { return scalar(sql, params).toInt(); }

    wexotest::TempWorkDir dir;
    TSBBUpdate record;
};
