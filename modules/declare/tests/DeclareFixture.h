#pragma once
// A working folder with a new desktop database and the default tax formulas (agent "A1", income
// month 201112 declared in January 2012), the exchange settings and the simulated authority on
// loopback, with every dialog answered by script.
#include "AuthorityServer.h"
#include "RulesFixture.h"

#include "Dorneth.h"
#include "Palvere.h"

#include <QVariant>
#include <gtest/gtest.h>

#include <ostream>

// Readable texts in failure messages.
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace declaretest {

using rulestest::kAgent;
const QString kMonth = QStringLiteral("201112");

class DeclareTest : public rulestest::RulesTest {
protected:
    void SetUp() override;
    void TearDown() override;

    static void Exec(const QString& sql, const QVariantList& values = {});
    static QVariant Scalar(const QString& sql, const QVariantList& values = {});
    // "sbbz/sbfk/kkfk" of a declaration.
    static QString State(const QString& wysbh);
    // A declaration of A1 for the accounting month with its bookkeeping rows.
    static void Declaration(const QString& wysbh, int sbbz, int sbfk, int sblx = 0, const QList<int>& categories = {3});
    // One report row of a declaration (item 0101, income and tax).
    static void ReportRow(const QString& wysbh, const QString& zzhm, const QString& month, double sre, double tax,
                          int bs = 0);

    wexoauth::AuthorityServer server;
    TSBBUpdate mark;
    TSBBUpdate* savedMark = nullptr;
};

}  // namespace declaretest
