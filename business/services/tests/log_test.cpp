/*
 * Covers the services that work on the log, taxpayer and declaration tables, and EmptyDir, which
 * works on disk. A log line first takes its id from GetNextTableId, so without a counter there is
 * no row. The taxpayer and declaration tests insert rows directly and then check which of them the
 * services select or stamp. Database tests run on the ServicesDbTest fixture, whose current agent
 * starts as A001 and operator as op1.
 */
#include "ServicesFixture.h"

#include "f_BusinFunc.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <thread>

using LogTest = ServicesDbTest;

TEST_F(LogTest, LogLineWithQuotesColonsAndNoOperator)
{
    // The quote would end an SQL literal and ":p1" looks like a bound parameter, so reading the
    // text back unchanged shows that it was stored purely as data.
    const QString text = QStringLiteral("导入 O'Brien 的数据：:p1 100%");
    ASSERT_TRUE(LiWriteSysLog(TRunState::Current().Agent, text));
    ASSERT_TRUE(LiWriteSysLog(TRunState::Current().Agent, QStringLiteral("second")));
    TADOQuery q;
    ASSERT_TRUE(ExecADOQuery("SELECT rzid, kjywrbm, yhm, czsj, cznr FROM RZB ORDER BY rzid", q, true));
    ASSERT_EQ(q.RecordCount(), 2);
    q.First();
    EXPECT_EQ(q.AsString("rzid"), QStringLiteral("1"));
    EXPECT_EQ(q.AsString("kjywrbm"), QStringLiteral("A001"));
    EXPECT_EQ(q.AsString("yhm"), QStringLiteral("op1"));
    EXPECT_EQ(q.AsString("cznr"), text);
    EXPECT_TRUE(QDateTime::fromString(q.AsString("czsj"), "yyyy-MM-dd HH:mm:ss").isValid());
    q.Next();
    EXPECT_EQ(q.AsString("rzid"), QStringLiteral("2"));

    // A blank operator makes the call succeed without a row, so true does not prove that a line
    // was written.
    gsOperatorID = " ";
    EXPECT_TRUE(LiWriteSysLog(TRunState::Current().Agent, "not written"));
    EXPECT_EQ(count("SELECT COUNT(*) FROM RZB"), 2);
}

TEST_F(LogTest, NoIdMeansNoLogRow)
{
    // The id counters live in SYS. Without it GetNextTableId answers -1, and the log write fails
    // instead of inserting a row with a bad id.
    exec("DROP TABLE SYS");
    EXPECT_EQ(GetNextTableId("RZB", "A001"), -1);
    EXPECT_FALSE(LiWriteSysLog(TRunState::Current().Agent, "x"));
    EXPECT_EQ(count("SELECT COUNT(*) FROM RZB"), 0);
}

TEST_F(LogTest, IdCounterUnderTwoThreads)
{
    // Counters are separate for each pair of table and agent: RZB/B9 moves on to 2 while OTHER/B9
    // starts at 1. RZB/A001 is still unused when the threads start.
    EXPECT_EQ(GetNextTableId("RZB", "B9"), 1);
    EXPECT_EQ(GetNextTableId("RZB", "B9"), 2);
    EXPECT_EQ(GetNextTableId("OTHER", "B9"), 1);
    constexpr int kPerThread = 200;
    // Each thread fills its own vector and both are read only after the joins, so the vectors need
    // no lock.
    std::vector<int> a, b;
    // One thread draws ids directly and the other through log writes, so both compete for the
    // RZB/A001 counter.
    std::thread t1([&] { for (int i = 0; i < kPerThread; ++i) a.push_back(GetNextTableId("RZB", "A001")); });
    std::thread t2([&] { for (int i = 0; i < kPerThread; ++i) b.push_back(LiWriteSysLog(TRunState::Current().Agent, "t") ? 0 : -1); });
    t1.join();
    t2.join();
    EXPECT_EQ(std::count(b.begin(), b.end(), -1), 0);
    // Every id was handed out once: the counter's ids and the log's ids together are 1..400.
    std::vector<int> all = a;
    TADOQuery q;
    ASSERT_TRUE(ExecADOQuery("SELECT rzid FROM RZB", q, true));
    for (q.First(); !q.Eof(); q.Next())
        all.push_back(q.Fields(0).AsInteger());
    // After sorting, position i must hold i + 1. A duplicate such as 1, 2, 2 fails at the third
    // place, and a skipped id fails as well.
    std::sort(all.begin(), all.end());
    ASSERT_EQ(all.size(), size_t(2 * kPerThread));
    for (int i = 0; i < 2 * kPerThread; ++i)
        ASSERT_EQ(all[size_t(i)], i + 1);
}

TEST_F(LogTest, TaxpayerRowsWaitingToBeDeclared)
{
    // In the parameters, :b fills bdyf, :s sfysc, :g sfgd and :yzs sfyzs; scbz stays 0 and drbz 1
    // for every row.
    const char* ins = "INSERT INTO NSRJCXXZB (kjywrbm, zzlx, zzhm, sdyf, bdyf, sfysc, scbz, sfgd, gj, sfyzs, drbz) "
                      "VALUES ('A001', :t, :h, '201101', :b, :s, 0, :g, :gj, :yzs, 1)";
    EXPECT_FALSE(NeedSbNsr(TRunState::Current().Agent));
    EXPECT_FALSE(NeedSbWjr(TRunState::Current().Agent));
    // A foreigner without shares: not a taxpayer row to declare, but a foreigner row.
    exec(ins, {{"t", 1}, {"h", "F1"}, {"b", "999912"}, {"s", 1}, {"g", 0}, {"gj", "840"}, {"yzs", 0}});
    exec("INSERT INTO WJRYJCXXB (kjywrbm, zzlx, zzhm, sdyf) VALUES ('A001', 1, 'F1', '201101')");
    EXPECT_FALSE(NeedSbNsr(TRunState::Current().Agent));
    EXPECT_TRUE(NeedSbWjr(TRunState::Current().Agent));
    exec(ins, {{"t", 1}, {"h", "C1"}, {"b", "000000"}, {"s", 1}, {"g", 0}, {"gj", "156"}, {"yzs", 1}});
    EXPECT_FALSE(NeedSbNsr(TRunState::Current().Agent));   // bdyf 000000 does not count
    // C2 differs from C1 only in its zzhm and in bdyf, so the changed answer comes from bdyf.
    exec(ins, {{"t", 1}, {"h", "C2"}, {"b", "999912"}, {"s", 1}, {"g", 0}, {"gj", "156"}, {"yzs", 1}});
    EXPECT_TRUE(NeedSbNsr(TRunState::Current().Agent));
    // This one call settles both questions, the taxpayer rows and the foreigner rows.
    UpdateNsrjcxxzbSfysc(TRunState::Current().Agent);
    EXPECT_FALSE(NeedSbNsr(TRunState::Current().Agent));
    EXPECT_FALSE(NeedSbWjr(TRunState::Current().Agent));
}

TEST_F(LogTest, DeclarationNumbersAndStamping)
{
    // Of the three A001 rows only the one with sbbz 0 is listed; sbbz 1 keeps the others out,
    // whatever their sbfk.
    exec("INSERT INTO SBZB (kjywrbm, wysbh, sbyf, sbbz, sbfk) VALUES ('A001', '2011120001', '201112', 0, 0)");
    exec("INSERT INTO SBZB (kjywrbm, wysbh, sbyf, sbbz, sbfk) VALUES ('A001', '201112010001', '201111', 1, 3)");
    exec("INSERT INTO SBZB (kjywrbm, wysbh, sbyf, sbbz, sbfk) VALUES ('A001', '201101000000000', '201101', 1, 0)");
    exec("INSERT INTO SBZB (kjywrbm, wysbh, sbyf, sbbz, sbfk) VALUES ('B002', 'X''1', '201112', 0, 0)");
    EXPECT_EQ(getNsrSbWysbhList(TRunState::Current().Agent), QStringLiteral("('2011120001')"));
    gsCurrentEnterpriseId = "B002";
    // The result is a ready SQL list, so the quote inside X'1 comes back doubled.
    EXPECT_EQ(getNsrSbWysbhList(TRunState::Current().Agent), QStringLiteral("('X''1')"));
    gsCurrentEnterpriseId = "Nobody";
    // With no match the result is empty and not "()", so a caller has to test it before building
    // an IN clause.
    EXPECT_EQ(getNsrSbWysbhList(TRunState::Current().Agent), QString());

    exec("INSERT INTO NSRJCXXZB (kjywrbm, zzhm, sdyf, bdyf, scbz, drbz) VALUES ('A001', 'P1', '201101', '999912', 0, 1)");
    exec("INSERT INTO NSRJCXXZB (kjywrbm, zzhm, sdyf, bdyf, scbz, drbz) VALUES ('A001', 'P2', '201201', '999912', 0, 1)");
    exec("INSERT INTO WJRYJCXXB (kjywrbm, zzhm, sdyf, bdyf, scbz, drbz) VALUES ('A001', 'P1', '201101', '999912', 0, 1)");
    // The open number of 201112 goes to rows already started in that month. P1 runs from 201101
    // and is stamped in both tables; P2 starts in 201201 and stays blank. The agent is passed in,
    // so the "Nobody" set above does not matter.
    ASSERT_TRUE(RefreshWYSBH("A001", "201112"));
    EXPECT_EQ(scalar("SELECT wysbh FROM NSRJCXXZB WHERE zzhm = 'P1'").toString(), QStringLiteral("2011120001"));
    EXPECT_TRUE(scalar("SELECT wysbh FROM NSRJCXXZB WHERE zzhm = 'P2'").toString().isEmpty());
    EXPECT_EQ(scalar("SELECT wysbh FROM WJRYJCXXB WHERE zzhm = 'P1'").toString(), QStringLiteral("2011120001"));
}

TEST(EmptyDir, EmptiesWithoutFollowingLinksAndRecreates)
{
    wexotest::TempWorkDir dir;
    const QString keep = wexotest::writeFile(dir.path(), "outside/precious.txt", "keep");
    wexotest::writeFile(dir.path(), "Temp/a.xml", "x");
    wexotest::writeFile(dir.path(), "Temp/sub/deeper/b.zip", "y");
    // Both links lead to precious.txt, one through its folder and one directly. Following either
    // while deleting would destroy a file outside Temp.
    ASSERT_TRUE(QFile::link(dir.file("outside"), dir.file("Temp/sub/link")));
    ASSERT_TRUE(QFile::link(keep, dir.file("Temp/filelink")));
    const QString cwd = QDir::currentPath();
    EXPECT_TRUE(EmptyDir(dir.file("Temp")));
    EXPECT_EQ(QDir::currentPath(), cwd);
    EXPECT_TRUE(QFileInfo(dir.file("Temp")).isDir());
    // Hidden and System entries are included so that leftovers missing from a plain listing still
    // fail the test.
    EXPECT_TRUE(QDir(dir.file("Temp")).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System));
    EXPECT_TRUE(QFileInfo::exists(keep));
    // made again as the operator's alone, whatever it was before
    EXPECT_EQ(QFile::permissions(dir.file("Temp")) & (QFile::ReadGroup | QFile::ReadOther | QFile::ExeOther),
              QFile::Permissions());
    // A folder that does not exist yet is made; a blank path touches nothing.
    EXPECT_TRUE(EmptyDir(dir.file("New/Temp/")));
    // The parent New was missing too, so the whole path is created, and the trailing slash does no
    // harm.
    EXPECT_TRUE(QFileInfo(dir.file("New/Temp")).isDir());
    EXPECT_TRUE(EmptyDir(QString()));
    EXPECT_TRUE(QFileInfo::exists(keep));
}
