#pragma once
// The road's working folder (agent "A1", income month 201112 declared in January 2012, the
// simulated authority on loopback, every dialog answered by script) with a second agent "B2" and
// no month declared through the system yet.
#include "RoadTestSupport.h"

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
const QString kMonth = wexotest::kRoadMonth;

class DeclareTest : public wexotest::RoadTest {
protected:
    void SetUp() override;

    // "sbbz/sbfk/kkfk" of a declaration.
    static QString State(const QString& wysbh);
    // A declaration of A1 for the accounting month with its bookkeeping rows.
    static void Declaration(const QString& wysbh, int sbbz, int sbfk, int sblx = 0, const QList<int>& categories = {3});
    // One report row of a declaration (item 0101, income and tax).
    static void ReportRow(const QString& wysbh, const QString& zzhm, const QString& month, double sre, double tax,
                          int bs = 0);
};

}  // namespace declaretest
