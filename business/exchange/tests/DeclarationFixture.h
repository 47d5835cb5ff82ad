#pragma once
// A declaration "W1" of agent A0001 for January 2024 with persons, report rows, restricted-share
// transfers and foreigners, and the same kinds of rows of another agent that must not be sent.
#include "ExchangeFixture.h"

class DeclarationTest : public ExchangeTest {
protected:
    void SetUp() override;
    void seedPeople();
    void seedReport();
    void seedShares();
    void seedAgent();
    void seedZhcs();
    void person(int id, const QString& name, const QString& zzhm, int sfgd, const QString& gj, int sfyzs,
        const QString& wysbh = "W1", int sfysc = 0, int scbz = 0, const QString& bdyf = "999912",
        const QString& agentCode = QString());
    // The text of a built file (GBK) with today's dates normalised.
    QString built(const QString& name) const;
};
