/*
 * Runs every test against its own database file: SetUp opens it as the main connection, the
 * helpers work on that connection, and TearDown closes it before dir_ is destroyed.
 */
#pragma once
#include <gtest/gtest.h>

#include "Dorneth.h"
#include "TestSupport.h"

// A fresh database file opened as the main connection.
class DbTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        QString err;
        ASSERT_TRUE(DBOpenDatabase(dir_.file(QStringLiteral("Data/Data.db")), err)) << err.toStdString();
    }
    void TearDown() override { DBCloseDatabase(); }

    void exec(const QString& sql) {
        QString err;
        // A failed ASSERT leaves only this helper, so the calling test goes on.
        ASSERT_TRUE(DBExecScript(sql, err)) << err.toStdString();
    }
    QVariant scalar(const QString& sql) {
        TADOQuery q;
        EXPECT_TRUE(ExecADOQuery(sql, q, true)) << q.LastError().toStdString();
        return q.Eof() ? QVariant() : q.Fields(0).Value();
    }
    QString file() const { return dir_.file(QStringLiteral("Data/Data.db")); }

    wexotest::TempWorkDir dir_;
};
