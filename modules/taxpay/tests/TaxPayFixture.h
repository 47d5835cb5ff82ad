#pragma once
// A working folder with a new desktop database for agent "A1" (accounting month 201112), the
// exchange settings pointing at the simulated authority on loopback, a logged-in operator and
// every message box and result window answered by script.
#include "AuthorityServer.h"
#include "TestSupport.h"

#include <QStringList>
#include <QVariant>
#include <gtest/gtest.h>

#include <ostream>

inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace taxpaytest {

const QString kAgent = QStringLiteral("A1");
const QString kMonth = QStringLiteral("201112");

class TaxPayTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    static void Exec(const QString& sql, const QVariantList& values = {});
    static QVariant Scalar(const QString& sql, const QVariantList& values = {});

    // One payment row of an agent (the period is the accounting month).
    static void PaymentRow(const QString& wysbh, const QString& zspm, double sjynse, double bcjnje,
        int jkzt = 0, const QString& sksx = QStringLiteral("10"), const QString& agent = kAgent,
        const QString& sdyf = kMonth);
    // A declaration of the accounting month.
    static void Declaration(const QString& wysbh, int sbbz, int sbfk, int sblx, const QString& sbsj);
    // An open rectification order with its penalty notification, decision and overdue rows.
    // Without the decision, it is what exchange 6025 brings.
    static void PenaltyCase(
        const QString& order, const QString& fj = QStringLiteral("50"), bool withDecision = true);

    // The prompts shown since the test began ("MsgBox: text", "Result: title").
    static QStringList Asked();
    // The texts of the message boxes shown.
    static QStringList Boxes();

    wexotest::TempWorkDir dir;
    wexoauth::AuthorityServer server;
};

} // namespace taxpaytest
