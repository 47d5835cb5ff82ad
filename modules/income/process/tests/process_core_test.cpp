// The generic income process over every wage-type kind.
#include "ProcessFixture.h"

using namespace processtest;

namespace {

class ProcessCore : public ProcessTest {};

TEST_F(ProcessCore, EveryKindMakesAProcessWithItsDefaults)
{
    for (const TIncomeKindDesc& kind : IncomeKinds()) {
        SCOPED_TRACE(kind.itemCode.toStdString());
        auto p = Make(kind.itemCode);
        ASSERT_TRUE(p);
        EXPECT_EQ(&p->Kind, &kind);
        TIncomeRow row = p->NewRow();
        EXPECT_EQ(row.AgentCode(), kAgent);
        EXPECT_EQ(row.Value(QStringLiteral("SDXM")).toString(), kind.itemCode);
        EXPECT_EQ(row.PayMonth(), kMonth);
        EXPECT_EQ(row.Value(QStringLiteral("GXBZ")).toInt(), 1);
    }
}

}  // namespace
