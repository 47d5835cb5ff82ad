// The housing-fund cap from the comprehensive parameters.
#include "DeclarationFixture.h"

#include <pugixml.hpp>

namespace {
// The parse result is dropped, so malformed XML would reach the tests as an empty or partial
// document.
pugi::xml_document doc(const char* xml)
{
    pugi::xml_document d;
    d.load_string(xml);
    return d;
}
} // namespace

TEST(Zfgjj, PeriodValuesAndTheirFallbacks)
{
    const auto d = doc("<Z><DDZGPJGZ>4000</DDZGPJGZ><DDZGPJGZ_LIST DEFAULT=\"3000\">"
                       "<ROW QSRQ=\"20230101\" ZZRQ=\"20230630\" VALUE=\"3500\"/><ROW QSRQ=\"20230701\" "
                       "ZZRQ=\"20231231\" VALUE=\"3600\"/>"
                       "</DDZGPJGZ_LIST><A_LIST DEFAULT=\"9\"/><B>x</B></Z>");
    // The node is only a handle into d, so d must outlive it.
    const pugi::xml_node r = d.document_element();
    bool ok = false;
    // March 2023 lies within the first row, 20230101 to 20230630, hence 3500.
    EXPECT_EQ(GetZhcsPeriodValue(r, "DDZGPJGZ_LIST", "202303", &ok), 3500);
    EXPECT_TRUE(ok);
    EXPECT_EQ(GetZhcsPeriodValue(r, "DDZGPJGZ_LIST", "202307"), 3600);
    EXPECT_EQ(GetZhcsPeriodValue(r, "DDZGPJGZ_LIST", "202401"), 3000)
        << "no row covers the month: the default";
    // Without a ROW, the list's DEFAULT of 9 is ignored too, and ok must be reset from its earlier
    // true.
    EXPECT_EQ(GetZhcsPeriodValue(r, "A_LIST", "202401", &ok), 0) << "no ROW: the element A, which is missing";
    EXPECT_FALSE(ok);
    EXPECT_EQ(GetZhcsNodeValue(r, "DDZGPJGZ"), 4000);
    EXPECT_EQ(GetZhcsNodeValue(r, "B"), 0);
    EXPECT_EQ(GetZhcsNodeValue(r, "NONE"), 0);
    const auto noRows = doc("<Z><DDZGPJGZ>4100</DDZGPJGZ><DDZGPJGZ_LIST DEFAULT=\"3000\"/></Z>");
    // With no rows the plain element's 4100 wins over DEFAULT 3000.
    EXPECT_EQ(GetZhcsPeriodValue(noRows.document_element(), "DDZGPJGZ_LIST", "202401"), 4100);
}

TEST(Zfgjj, LimitByItem)
{
    struct {
        const char* item;
        const char* fund;
        // Expected text: 0101 and 0103 are held to the first cap, 1440, and 0106 to the second,
        // 15120. Item 0401 passes unchanged, as does empty or non-numeric text.
        const char* out;
    } cases[] = { { "0101", "1500", "1440" }, { "0101", "1200", "1200" }, { "0103", "1440.01", "1440" },
        { "0106", "20000", "15120" }, { "0106", "100", "100" }, { "0401", "99999", "99999" },
        { "0101", "", "" }, { "0101", "abc", "abc" } };
    for (const auto& c : cases)
        EXPECT_EQ(LimitZfgjj(c.item, c.fund, 1440, 15120), c.out) << c.item << " " << c.fund;
    EXPECT_TRUE(ZfgjjNeedsCap("0106", 1));
    EXPECT_FALSE(ZfgjjNeedsCap("0101", 0));
    EXPECT_FALSE(ZfgjjNeedsCap("0402", 10));
}

TEST_F(DeclarationTest, CapsFromTheAgentsDocument)
{
    // This must run before seedZhcs, while no document is stored.
    EXPECT_FALSE(GetZfgjjLimit(TRunState::Current().Agent, "202401", false, "").Valid) << "no document";
    seedZhcs();
    const TZfgjjLimit month = GetZfgjjLimit(TRunState::Current().Agent, "202401", false, "");
    EXPECT_TRUE(month.Valid);
    EXPECT_NEAR(month.Value, 1440, 1e-9);
    const TZfgjjLimit year = GetZfgjjLimit(TRunState::Current().Agent, "202401", true, "2023");
    EXPECT_TRUE(year.Valid);
    // The yearly cap is twelve monthly caps of 1260, or 15120.
    EXPECT_NEAR(year.Value, 12 * 1260, 1e-6);
    // Without a WHERE this rewrites every pzb row, and the next call must see the new text rather
    // than an earlier result.
    exec("UPDATE pzb SET XMLWJ = '<ZHCS><DDZGPJGZ>0</DDZGPJGZ></ZHCS>'");
    EXPECT_FALSE(GetZfgjjLimit(TRunState::Current().Agent, "202401", false, "").Valid) << "a cap of 0 is no cap";
    exec("UPDATE pzb SET XMLWJ = '<ZHCS><DDZGPJGZ>5000</DDZGPJGZ></ZHCS>'");
    // 5000 gives 1800, a factor of 0.36.
    EXPECT_NEAR(GetZfgjjLimit(TRunState::Current().Agent, "202401", false, "").Value, 1800, 1e-9);
    // With no period list, the year uses the single value too: 12 * 1800 = 21600.
    EXPECT_NEAR(GetZfgjjLimit(TRunState::Current().Agent, "202401", true, "2023").Value, 21600, 1e-6);
    // Unparsable XML must give an invalid limit, not the preceding 1800.
    exec("UPDATE pzb SET XMLWJ = '<ZHCS><broken'");
    EXPECT_FALSE(GetZfgjjLimit(TRunState::Current().Agent, "202401", false, "").Valid);
}
