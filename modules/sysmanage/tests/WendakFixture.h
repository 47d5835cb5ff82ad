#pragma once
// A working folder with a new desktop database, the message texts, a system configuration file,
// two agents ("A1" current, "B2"), the administrator "001" and two operators with rights, and
// every dialog answered by script.
#include "Dorneth.h"
#include "Palvere.h"
#include "TestSupport.h"

#include <QVariant>
#include <gtest/gtest.h>

#include <ostream>

inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace wendaktest {

const QString kAgent = QStringLiteral("A1");

class WendakTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    static void Exec(const QString& sql, const QVariantList& values = {});
    static QVariant Scalar(const QString& sql, const QVariantList& values = {});
    static int Count(const QString& sql, const QVariantList& values = {}) { return Scalar(sql, values).toInt(); }
    // An operator row (password hashed) with rights on the agents.
    static void AddOperatorRow(const QString& code, const QString& name, const QString& password,
                               const QStringList& agents, int state = 0);
    static void SignIn(const QString& code);
    // The message boxes asked so far (texts), and then the list is cleared.
    static QStringList TakeAsked();

    wexotest::TempWorkDir dir;
};

}  // namespace wendaktest
