/*
 * Runs the write-back of an agent's database row into the host's company records and checks what
 * is handed over. Two recording writers are installed as hooks: each copies the bag it receives
 * into a global Captured and then stores it through KestrineHost::WriteCompanyBag, so later calls
 * find it in the host; the first can also be told to refuse or throw. The fixture gives each test
 * a new record file, the hooks and cleared globals, and takes the hooks away again afterwards.
 * Tests seed the agent row with putAgent, call DealwithDsxxKjywrbm or a single build step, and
 * read the captured bags by key.
 */
#include "calvet_fixture.h"

#include "KestrineHost.h"
#include "Kestrine.h"
#include "f_DataVO.h"

#include <stdexcept>

namespace {

// Calls add up over a whole test, while companyId and entries describe the latest call. The
// entries are a list, not a map, because the order of the keys is itself checked.
struct Captured {
    int calls = 0;
    QString companyId;
    QList<QPair<QString, QString>> entries;
};
// The hooks are plain function pointers and cannot carry state, so what they record and how they
// behave has to live in globals, which SetUp resets.
Captured gDsxx, gJcxx;
bool gRefuse = false, gRaise = false;

void capture(Captured& c, const char* id, const TDataVO* bag)
{
    ++c.calls;
    c.companyId = QString::fromUtf8(id);
    c.entries.clear();
    // Names are read by index to keep the order of the bag, and each value is then fetched by its
    // name as text.
    for (int i = 0; i < bag->getCount(); ++i) {
        const QString name = bag->GetParamName(i);
        c.entries.append({name, bag->getStringParameter(name)});
    }
}

// Stands in for the company library: keeps the bag in the host's company records.
bool writeDsxx(const char* id, const TDataVO* bag)
{
    // Recording comes before the throw and the refusal, so a failed attempt is still counted. Both
    // exits also skip WriteCompanyBag, which leaves the host without a code, and the next
    // DealwithDsxxKjywrbm tries to write again.
    capture(gDsxx, id, bag);
    if (gRaise) throw std::runtime_error("company file locked");
    if (gRefuse) return false;
    QString err;
    return KestrineHost::WriteCompanyBag(QString::fromUtf8(id), QStringLiteral("QYDSXX"), *bag, err);
}

bool writeJcxx(const char* id, const TDataVO* bag)
{
    capture(gJcxx, id, bag);
    QString err;
    return KestrineHost::WriteCompanyBag(QString::fromUtf8(id), QStringLiteral("QYJCXX"), *bag, err);
}

QString value(const Captured& c, const char* key)
{
    for (const auto& [k, v] : c.entries)
        if (k == QLatin1String(key)) return v;
    // A marker instead of an empty string, so that a key missing from the bag can be told from a
    // key present with an empty value.
    return QStringLiteral("<absent>");
}

}  // namespace

class WriteBack : public CalvetDb {
protected:
    void SetUp() override
    {
        CalvetDb::SetUp();
        // The host's company records live for the whole process: start every test from an
        // empty record file of its own, so that no bag written by an earlier test is seen.
        KestrineHost::SetCompanyFile(work.file(QStringLiteral("company.xml")));
        QString err;
        ASSERT_TRUE(KestrineHost::LoadCompanyRecords(err)) << err.toStdString();
        // Proves that the new record file really replaced the earlier records before a company is
        // made current.
        ASSERT_FALSE(KestrineHost::HasCurrentCompany());
        KestrineHost::SetCurrentCompany(QStringLiteral("Q-1"), QString(), QStringLiteral("旧名"), QStringLiteral("440300"));
        SetCompanyWriteBack(&writeDsxx, &writeJcxx);
        gDsxx = Captured{};
        gJcxx = Captured{};
        gRefuse = gRaise = false;
        // The two lookup documents give names to the codes that putAgent uses by default: 076200
        // becomes 软件业 and 173 becomes 私营有限责任公司.
        putDocument(QStringLiteral("1012"), rows("Hymc", "Hydm", {{"软件业", "076200"}}));
        putDocument(QStringLiteral("1011"), rows("Djzclxmc", "Djzclxdm", {{"私营有限责任公司", "173"}}));
    }
    void TearDown() override
    {
        // The hooks go first, so that the base teardown and the next fixture do not run with these
        // writers still installed.
        ResetCompanyWriteBack();
        CalvetDb::TearDown();
    }
    // Inserts one complete agent row. Only the code, the industry and the share capital vary; the
    // other columns are fixed values that the tests compare with.
    void putAgent(const QString& code, double gsgbze, const QString& hy = QStringLiteral("076200"))
    {
        TADOQuery q;
        ASSERT_TRUE(ExecADOQuery(
            QStringLiteral("INSERT INTO kjywrxxb VALUES (:a, '深圳某某科技有限公司', '深圳市福田区1号', '518000', '0755-1234',"
                           " 'tax@example.cn', '李四', '张三', '24403040000', '440300123456789', :hy, '173', :g,"
                           " '深圳市福田区地方税务局', '0')"),
            q, false, TDBParams{{QStringLiteral("a"), code}, {QStringLiteral("hy"), hy}, {QStringLiteral("g"), gsgbze}}))
            << DBLastError().toStdString();
    }
};

TEST_F(WriteBack, BagsCarryTheAgentRowInOrder)
{
    putAgent(QStringLiteral("A001"), 1234.5);
    QString msg;
    // One call has to fill both bags, since the checks below read gDsxx and gJcxx without another
    // call in between.
    ASSERT_TRUE(DealwithDsxxKjywrbm(TRunState::Current(), msg)) << msg.toStdString();
    EXPECT_EQ(gDsxx.companyId, QStringLiteral("Q-1"));
    QStringList keys;
    for (const auto& e : gDsxx.entries) keys << e.first;
    EXPECT_EQ(keys, QStringList({"QYID", "KJYWRMC", "KJYWRBM", "NSRSBH", "ZGSWJG", "ZGSWJGMC", "YZBM", "DZ", "DH",
                                 "DZXX", "CWFZR", "FRDB", "DJZCLX", "DJZCLXMC", "HY", "HYMC", "SBYF", "GSGBZE",
                                 "GXSJ", "GXBZ", "SFSS"}));
    EXPECT_EQ(value(gDsxx, "QYID"), QStringLiteral("Q-1"));
    EXPECT_EQ(value(gDsxx, "KJYWRBM"), QStringLiteral("A001"));
    EXPECT_EQ(value(gDsxx, "DJZCLXMC"), QStringLiteral("私营有限责任公司"));
    EXPECT_EQ(value(gDsxx, "HYMC"), QStringLiteral("软件业"));
    EXPECT_EQ(value(gDsxx, "SBYF"), QStringLiteral("201108"));
    EXPECT_EQ(value(gDsxx, "GSGBZE"), QStringLiteral("1234.5"));
    EXPECT_EQ(value(gDsxx, "GXBZ"), QStringLiteral("0"));
    // The update time is taken while the test runs, so its format is checked and not its value.
    EXPECT_TRUE(QDateTime::fromString(value(gDsxx, "GXSJ"), QStringLiteral("yyyy-MM-dd hh:mm:ss")).isValid());

    QStringList jkeys;
    for (const auto& e : gJcxx.entries) jkeys << e.first;
    EXPECT_EQ(jkeys, QStringList({"QYMC", "FDDBRMC", "CWFZR", "ZCDZ", "YZBM", "EMAIL", "QYDHHM", "HYDM", "HYMC"}));
    EXPECT_EQ(value(gJcxx, "FDDBRMC"), QStringLiteral("张三"));
    EXPECT_EQ(value(gJcxx, "EMAIL"), QStringLiteral("tax@example.cn"));
    EXPECT_EQ(value(gJcxx, "HYMC"), QStringLiteral("软件业"));

    // the host now holds the code: a second call writes nothing and only compares
    ASSERT_TRUE(DealwithDsxxKjywrbm(TRunState::Current(), msg)) << msg.toStdString();
    // The first call stored KJYWRBM through writeDsxx, so the second finds A001 on both sides and
    // the counter stays at 1.
    EXPECT_EQ(gDsxx.calls, 1);
}

TEST_F(WriteBack, ShareCapitalAndUnknownIndustry)
{
    putAgent(QStringLiteral("A001"), 0, QStringLiteral("999999"));
    TEnInfo info;
    ASSERT_TRUE(BuildKjywrxx(TRunState::Current().Agent, &info));
    EXPECT_EQ(info.NSRSBH, QStringLiteral("440300123456789"));
    QString msg;
    ASSERT_TRUE(BuildQydsxxVO(TRunState::Current(), info, msg));
    EXPECT_EQ(value(gDsxx, "GSGBZE"), QStringLiteral("0"));
    // Industry 999999 is not in document 1012. The key must still be there with an empty name; a
    // missing key would yield the absent marker and fail here.
    EXPECT_EQ(value(gDsxx, "HYMC"), QString());
    info.GSGBZE = 1500000.1234;
    ASSERT_TRUE(BuildQydsxxVO(TRunState::Current(), info, msg));
    // All digits have to survive as plain decimal text. A conversion with six significant digits
    // would give 1.5e+06 for this amount.
    EXPECT_EQ(value(gDsxx, "GSGBZE"), QStringLiteral("1500000.1234"));
}

TEST_F(WriteBack, NoAgentRowIsNeverWrittenBack)
{
    // No putAgent call has been made, so building the agent structure fails before either writer
    // is reached, and both counters stay at 0.
    QString msg;
    EXPECT_FALSE(DealwithDsxxKjywrbm(TRunState::Current(), msg));
    EXPECT_EQ(msg, QStringLiteral("组织扣缴义务人信息结构体时出错！"));
    EXPECT_EQ(gDsxx.calls, 0);
    EXPECT_EQ(gJcxx.calls, 0);
    TEnInfo info;
    info.KJYWRBM = QStringLiteral("keep");
    EXPECT_FALSE(BuildKjywrxx(TRunState::Current().Agent, &info));
    gsCurrentEnterpriseId.clear();
    EXPECT_FALSE(BuildKjywrxx(TRunState::Current().Agent, &info));
    EXPECT_FALSE(BuildKjywrxx(TRunState::Current().Agent, nullptr));
    // A null pointer must be tolerated here, just as BuildKjywrxx answers false for one above.
    InitPEnInfo(nullptr);
    InitPEnInfo(&info);
    EXPECT_TRUE(info.KJYWRBM.isEmpty());
}

TEST_F(WriteBack, RefusalsErrorsAndMismatch)
{
    putAgent(QStringLiteral("A001"), 10);
    QString msg;
    gRefuse = true;
    EXPECT_FALSE(DealwithDsxxKjywrbm(TRunState::Current(), msg));
    EXPECT_EQ(msg, QStringLiteral("回写地税信息失败！"));
    // The second bag must not be sent once the first is refused, or the host would hold half of
    // the agent's data.
    EXPECT_EQ(gJcxx.calls, 0);
    gRefuse = false;
    gRaise = true;
    EXPECT_FALSE(DealwithDsxxKjywrbm(TRunState::Current(), msg));
    // The exception thrown in the writer has to end inside the call and come back as false with a
    // message of its own.
    EXPECT_EQ(msg, QStringLiteral("回写地税信息时发生异常！"));
    gRaise = false;

    // With no second writer installed, the basic bag cannot be delivered, and that counts as a
    // failed write.
    SetCompanyWriteBack(&writeDsxx, nullptr);
    TEnInfo info;
    ASSERT_TRUE(BuildKjywrxx(TRunState::Current().Agent, &info));
    EXPECT_FALSE(BuildQyjcxxVO(TRunState::Current().Agent, info, msg));
    EXPECT_EQ(msg, QStringLiteral("回写企业信息失败！"));

    // the host holds a code that differs only in letter case
    info.KJYWRBM = QStringLiteral("a001");
    // This puts a001 into the host through the working first writer. The database still says A001,
    // so the next call compares the two codes, finds them different by case and reports the
    // mismatch.
    ASSERT_TRUE(BuildQydsxxVO(TRunState::Current(), info, msg));
    EXPECT_FALSE(DealwithDsxxKjywrbm(TRunState::Current(), msg));
    EXPECT_EQ(msg, QStringLiteral("代扣代缴数据库中的扣缴义务人编码与企业地税信息表中的扣缴义务人编码不一致！"));
}

#ifdef CALVET_HAVE_BREVAN
// Through the company library itself: the host's company bag ends up holding the agent.
TEST_F(WriteBack, CompanyLibraryKeepsTheAgentInTheHostRecords)
{
    // Takes out the recording writers that SetUp installed, so the bags go through the default
    // route and the result is read from the host's records, not from Captured.
    ResetCompanyWriteBack();
    putAgent(QStringLiteral("A001"), 500000);
    QString msg;
    ASSERT_TRUE(DealwithDsxxKjywrbm(TRunState::Current(), msg)) << msg.toStdString();
    TDataVO* company = GetCompanyInfoVO();
    ASSERT_TRUE(company);
    const TDataVO* dsxx = company->getObject<TDataVO>(QStringLiteral("QYDSXX"));
    ASSERT_TRUE(dsxx);
    EXPECT_EQ(dsxx->getStringParameter(QStringLiteral("KJYWRBM")), QStringLiteral("A001"));
    EXPECT_EQ(dsxx->getStringParameter(QStringLiteral("GSGBZE")), QStringLiteral("500000"));
    // SetUp made the company current as 旧名, so this name shows that the basic data reached the top
    // level of the company bag too.
    EXPECT_EQ(company->getStringParameter(QStringLiteral("QYMC")), QStringLiteral("深圳某某科技有限公司"));
    ASSERT_TRUE(company->getObject<TDataVO>(QStringLiteral("QYJCXX")));
}
#endif
