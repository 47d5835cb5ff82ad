/*
 * Fills the test database with the rows from which a declaration's files are built, and reads such
 * a file back as text. Setting up adds only the declaration itself and the host and company
 * parameters; a test then calls the seeding methods for the tables it needs. They all write
 * through the base fixture's exec, so they need the database that its set-up opens. The sets are
 * linked by shared keys: the agent code, the declaration number and the identity numbers of the
 * persons, so changing one of these in one set can break its match in another.
 */
#include "DeclarationFixture.h"

#include "Kestrine.h"
#include "KestrineHost.h"
#include "Obrisk.h"

void DeclarationTest::SetUp()
{
    ExchangeTest::SetUp();
    // A failed ASSERT in the base set-up returns only from that function. Without this test the
    // seeding would go on with no open database.
    if (HasFatalFailure())
        return;
    seedDeclaration("W1", { 1, 2, 3, 20, 22 });
    KestrineHost::SetMainFrameInfo(QStringLiteral("V9.9.901"), QStringLiteral("host"));
    if (TDataVO* params = GetMainFrameInfo()->Params)
        params->setStringParameter(QStringLiteral("innerver"), QStringLiteral("V1.1.099"));
    if (TDataVO* company = GetCompanyInfoVO())
        company->setStringParameter(QStringLiteral("XZQHDM"), QStringLiteral("110101"));
}

// Inserts one taxpayer. The arguments that vary pick the case under test; the rest is fixed or
// derived from id, so that rows can be told apart in a built file.
void DeclarationTest::person(int id, const QString& name, const QString& zzhm, int sfgd, const QString& gj,
    int sfyzs, const QString& wysbh, int sfysc, int scbz, const QString& bdyf, const QString& agentCode)
{
    // Values are bound by position, the first to :p1, so their order must follow the placeholders.
    // The birth day is id % 9 + 1: id 1 gives 1980-05-02, id 9 gives 1980-05-01, and id 7 has no
    // date. Address, registered place and employer hold quotes, an ampersand or angle brackets,
    // which XML has to escape. The two capital amounts are null unless sfgd is set.
    exec("INSERT INTO nsrjcxxzb (id, kjywrbm, wysbh, sfysc, scbz, sfgd, gj, sfyzs, bdyf, sdyf, cbbz, xm, "
         "csny, xb, xl, "
         "zy, zw, zzlx, zzhm, dzyj, dh, yzbm, zz, ylbx, ylobx, sybx, zfgjj, hjszd, sfgy, gzdw, nsrzt, "
         "gsgbze, grgbze) "
         "VALUES (:p1, :p2, :p3, :p4, :p5, :p6, :p7, :p8, :p9, '202301', '0', :p10, :p11, '1', '20', '3', "
         ":p12, '1', :p13, "
         ":p14, '010-1', '100000', :p15, 100.5, 20, 0, 300, :p16, '1', :p17, 0, :p18, :p19)",
        { id, agentCode.isEmpty() ? agent : agentCode, wysbh, sfysc, scbz, sfgd, gj, sfyzs, bdyf, name,
            id == 7 ? QString() : QStringLiteral("1980-05-0%1").arg(id % 9 + 1), id == 1 ? "0" : "2", zzhm,
            QStringLiteral("p%1@x.cn").arg(id), QStringLiteral("北京市\"东城\"&区%1号").arg(id),
            QStringLiteral("户籍'%1'").arg(id), QStringLiteral("单位<%1>").arg(id),
            sfgd ? QVariant(1000000.0) : QVariant(), sfgd ? QVariant(250000.5) : QVariant() });
}

// One person for each case. Rows 4 and 9 share the number P123, which is also the key of the
// foreigner and entry records below, and row 10 belongs to another agent.
void DeclarationTest::seedPeople()
{
    person(1, QStringLiteral("张三"), "110101198005060011", 0, "156", 1);
    person(2, QStringLiteral("李股东"), "110101198005060022", 1, "156", 1); // both sections
    person(3, QStringLiteral("Smith&Sons"), "P00000003", 1, "840", 0); // shareholders only
    person(4, QStringLiteral("约翰"), "P123", 0, "840", 0); // foreigner, not in the taxpayer file
    person(5, QStringLiteral("已删除"), "110101198005060055", 0, "156", 1, "W1", 0, 1); // deleted
    person(6, QStringLiteral("保留"), "110101198005060066", 0, "156", 1, "W1", 0, 0, "000000");
    person(7, QStringLiteral("补报人"), "110101198005060077", 0, "156", 1, "W0", 1); // still to declare
    person(8, QStringLiteral("玛丽"), "P456", 0, "392", 0, "W0", 1);
    person(9, QStringLiteral("约翰"), "P123", 0, "840", 0, "W0", 1); // second version row, same month
    person(10, QStringLiteral("别家"), "110101198005060010", 0, "156", 1, "W1", 0, 0, "999912", "B0002");

    // Both inserts share this column list, so a column added here needs a value at the same place
    // in each of them.
    const QString cols
        = "kjywrbm, zzlx, zzhm, sdyf, bdyf, xmzw, xmyw, hzhm, xb, csny, gj, xdgjm, csdzw, csdyw, jwdzzw, "
          "jwdzyw, jlzlx, jlzhm, ldjyzhm, zy, jnzw, jwzw, rzqx, yjzhsj, yjljsj, jwpqdwmczw, jwpqdwmcyw, "
          "jwpqdwdzzw, jwpqdwdzyw, sfgy, nsrzt, cbbz, sfxz, lxdz, yzbm, lxdh, jnrzdw, jnrzdwswdjh, jnrzdwdz, "
          "jnrzdwyzbm, jnrzdwdh, jnspdwmc, jnspdwswdjh, jnspdwdz, jnspdwyzbm, jnspdwdh";
    // The full record: every column has a value, among them a date without leading zeros and texts
    // with & and <.
    exec("INSERT INTO wjryjcxxb (" + cols
            + ") VALUES (:p1, '1', 'P123', '202301', '999912', '约翰', 'John & Co', 'H1', '1', "
              "'1975-02-03', '840', '1', '纽约', 'NY', '美国', 'USA', 'J', 'J1', 'L1', '3', '经理', 'CEO', "
              "'3年', '365', "
              "'2025-6-30', '派遣公司', 'Dispatch <Ltd>', '派遣地址', 'Addr', '1', '0', '0', '0', "
              "'北京联系地址', '100001', "
              "'010-2', '任职单位', '110000000000001', '任职地址', '100002', '010-3', '受聘单位', "
              "'110000000000002', "
              "'受聘地址', '100003', '010-4')",
        { agent });
    // The sparse record: many empty columns, one of blanks only, an empty birth date and a
    // departure date that is no date.
    exec("INSERT INTO wjryjcxxb (" + cols
            + ") VALUES (:p1, '1', 'P456', '202301', '999912', '玛丽', 'Mary', 'H2', '2', "
              "'', '392', '0', '东京', 'Tokyo', '日本', 'Japan', '', '', '', '', '', '', '', '', 'not a "
              "date', '', '', '', '', "
              "'1', '0', '0', '0', '', '', '', '  ', '', '', '', '', '', '', '', '', '')",
        { agent });
    // P123 has a closed stay and one with no departure date under this agent, and a third stay
    // under another agent with the same identity number.
    exec("INSERT INTO wjryrcxxb (kjywrbm, zzlx, zzhm, rjsj, ljsj) VALUES (:p1, '1', 'P123', '2023-03-01', "
         "'2023-3-20'), "
         "(:p1, '1', 'P123', '2023-05-01', ''), (:p2, '1', 'P123', '2023-07-01', '2023-07-09')",
        { agent, QStringLiteral("B0002") });
}

void DeclarationTest::seedReport()
{
    const QString cols
        = "kjywrbm, wysbh, ffyf, nsrxm, zzlx, zzhm, sdxm, qsrq, zzrq, sre, ylbx, ylobx, sybx, zfgjj, qtmssd, "
          "msxmhj, bzssd, fykcbz, yxkcsy, zykcdjze, ynssde, sl, sskcs, ynse, jmse, sjynse, bz, bs";
    // The day texts are cut from the month: 202401 gives 2024-01-01 to 2024-01-28, and day 28
    // exists in every month. Only the fund, the rate and the keys vary; the tax amounts are
    // constants and do not follow the rate.
    auto row = [&](const QString& month, const QString& name, const QString& zzhm, const QString& item,
                   double fund, double rate, const QString& wysbh = "W1") {
        exec("INSERT INTO kjsdsbgb (" + cols
                + ") VALUES (:p1, :p2, :p3, :p4, '1', :p5, :p6, :p7, :p8, 12000.5, 800, 200, "
                  "0, :p9, 0, 1000, 0, 3500, 0, 0, 7500.5, :p10, 555, 945.1, 0, 945.1, :p11, '')",
            { agent, wysbh, month, name, zzhm, item, month.left(4) + "-" + month.mid(4) + "-01",
                month.left(4) + "-" + month.mid(4) + "-28", fund, rate,
                QStringLiteral("备注&%1").arg(item) });
    };
    // With the wages of seedZhcs and a rate of 0.12 the monthly cap is 1260 in 2023 and 1440 in
    // 2024. So 1300 and 1500 lie above their caps and 1200 below, while 20000 under item 0106
    // exceeds the 2024 year cap of 17280.
    row("202312", QStringLiteral("张三"), "110101198005060011", "0101", 1300, 20);
    row("202401", QStringLiteral("张三"), "110101198005060011", "0101", 1500, 20);
    row("202401", QStringLiteral("李股东"), "110101198005060022", "0101", 1200, 45);
    row("202401", QStringLiteral("张三"), "110101198005060011", "0106", 20000, 10);
    row("202401", QStringLiteral("约翰"), "P123", "0401", 0, 20);
    row("202401", QStringLiteral("别的申报"), "X1", "0101", 1, 20, "W9");
    exec("INSERT INTO cztfyjseb (kjywrbm, ffyf, dyyjse) VALUES (:p1, '202401', 123.45678)", { agent });
}

void DeclarationTest::seedShares()
{
    const QString cols = "kjywrbm, wysbh, ffyf, xm, zzlx, zzhm, zqzh, gpdm, gpmc, mgjsjg, zrgs, sjzrsre, "
                         "ysbsre, xsgyz, hlsf, "
                         "yzsfhj, ynssde, sl, sjynse, cbynse, qsrq, zzrq, cbbz";
    // The fixed amounts fit the row with 10000.5 and 2000: their sum less 3010.25 is the 8990.25
    // stored here. The other rows keep the same figure.
    auto row = [&](const QString& month, const QString& name, double income, double declared, double tax,
                   const QVariant& audited) {
        exec("INSERT INTO xsgzrsdb (" + cols
                + ") VALUES (:p1, 'W1', :p2, :p3, '1', '110101198005060022', 'ZQ1', '600000', "
                  "'A&B股份', 12.5, 1000, :p4, :p5, 3000, 10.25, 3010.25, 8990.25, 20, :p6, :p7, "
                  "'2024-01-01', '2024-01-31', 0)",
            { agent, month, name, income, declared, tax, audited });
    };
    // The months are not inserted in order, 202401 occurs twice, and the last argument takes null,
    // 0 and 1.
    row("202311", QStringLiteral("李股东"), 5000, 0, 50, 0);
    row("202401", QStringLiteral("李股东"), 10000.5, 2000, 100, QVariant());
    row("202312", QStringLiteral("李股东"), 7000, 0, 70.123456, 1);
    row("202401", QStringLiteral("李股东"), 1, 0, 0, 0);
}

void DeclarationTest::seedAgent()
{
    exec("INSERT INTO kjywrxxb (kjywrbm, dz, yzbm, dh, dzxx, cwfzr, frdb, zgswjg, nsrsbh, hy, djzclx, "
         "gsgbze, zgswjgmc, sfss) "
         "VALUES (:p1, '北京<路>1号', '100000', '010-5', 'a@b.cn', '王五', '赵六', '11101000000', "
         "'110101999999999', "
         "'7010', '159', 1234.5, '北京市东城区税务局', '0')",
        { agent });
}

// Months of 2023 find 3500 and those of 2024 find 4000; a month outside both rows, such as 202212,
// gets the DEFAULT of 3000.
void DeclarationTest::seedZhcs()
{
    storeDocument("1016",
        "<?xml version=\"1.0\" encoding=\"GBK\"?><ZHCS><SBMXB>1</SBMXB><DDZGPJGZ>4000</DDZGPJGZ>"
        "<DDZGPJGZ_LIST DEFAULT=\"3000\"><ROW QSRQ=\"20230101\" ZZRQ=\"20231231\" VALUE=\"3500\"/>"
        "<ROW QSRQ=\"20240101\" ZZRQ=\"20241231\" VALUE=\"4000\"/></DDZGPJGZ_LIST></ZHCS>");
}

// The bytes are decoded from GBK before the dates are replaced. A file that is not there reads as
// empty text.
QString DeclarationTest::built(const QString& name) const
{
    return normalisedDates(FromGBK(readTemp(name)));
}
