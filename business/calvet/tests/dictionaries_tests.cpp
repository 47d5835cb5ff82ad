/*
 * Checks how code lists are filled from stored documents, looked up by code and by name, and how
 * unreadable documents are reported. Fixture tests store their documents first and then construct
 * the dictionary that is to see them, comparing names, codes, counts and error texts. The first
 * test works without the fixture on a newly created database and also runs a stored formula
 * through the tax engine. The last one goes through the shared instances, whose errors are
 * gathered into one message.
 */
#include "calvet_fixture.h"

#include "Vashel.h"
#include "f_DBUpgrade.h"

#include <pugixml.hpp>

#include <functional>

using Dictionaries = CalvetDb;

// A new database made from the installation image: every dictionary is served by agent 999's
// documents, and the tax engine computes from its formulas.
TEST(NewDatabase, DefaultDocumentsOfAgent999ServeEveryDictionary)
{
    // This test does not use the fixture, so it makes its own work folder, sets the globals it
    // needs and closes the database itself.
    wexotest::TempWorkDir work;
    QString err;
    ASSERT_TRUE(CreateDesktopDatabase(work.path(), err, wexotest::installSourceDir())) << err.toStdString();
    // The current agent is A001, not 999, so the answers below depend on the fall-back to agent
    // 999's documents.
    gsCurrentEnterpriseId = QStringLiteral("A001");
    gsSDYF = QStringLiteral("201109");
    const QStringList ids = {"1001", "1002", "1005", "1007", "1008", "1011", "1012", "1013", "1014", "1015",
                             "1016", "1017", "1023"};
    for (const QString& id : ids) {   // each document names its own type
        const QString xml = GetConfigXML(id, gsCurrentEnterpriseId);
        pugi::xml_document doc;
        ASSERT_TRUE(doc.load_string(xml.toUtf8().constData())) << id.toStdString();
        // Comparing the id inside the document with the requested one catches a document stored
        // under the wrong type.
        EXPECT_EQ(QString::fromUtf8(doc.document_element().child("HEAD").child("LxID").text().get()), id);
    }

    const TBMZDSDXM sdxm(TRunState::Current().Agent);
    EXPECT_EQ(sdxm.Count(), 21);
    EXPECT_EQ(sdxm.GetMC(QStringLiteral("0101")), QStringLiteral("正常工资薪金所得"));
    EXPECT_EQ(sdxm.GetBM(QStringLiteral("限售股转让所得")), QStringLiteral("0904"));
    const TBMZDGJDQ gjdq(TRunState::Current().Agent);
    EXPECT_EQ(gjdq.DefaultBM, QStringLiteral("156"));
    EXPECT_EQ(gjdq.GetMC(QStringLiteral("840")), QStringLiteral("美国"));
    const TBMZDBIZH bizh(TRunState::Current().Agent);
    EXPECT_EQ(bizh.DefaultBM, QStringLiteral("156"));
    EXPECT_EQ(bizh.GetBM(QStringLiteral("美元")), QStringLiteral("840"));
    EXPECT_EQ(TBMZDHGYE(TRunState::Current().Agent).GetMC(QStringLiteral("065421")), QStringLiteral("远洋运输业"));
    EXPECT_FALSE(TBMZDDJLX(TRunState::Current().Agent).GetMC(QStringLiteral("510")).isEmpty());
    EXPECT_GT(TBMZDSWJG(TRunState::Current().Agent).Count(), 31);
    EXPECT_EQ(TBMZDZSPM(TRunState::Current().Agent).GetMC(QStringLiteral("9900")), QStringLiteral("滞纳金"));
    EXPECT_EQ(TBMZDYWCS(TRunState::Current().Agent).XZCFSBJG, QStringLiteral("1"));

    // The fields hold the values of the month given at construction, while the getters take any
    // month: 3500 for 201109, but 2000 for 201108, 1600 for 200802 and 800 for 200512.
    const TBMZDZHCS zhcs(TRunState::Current().Agent, TRunState::Current().SDYF);   // income month 201109
    EXPECT_DOUBLE_EQ(zhcs.YZSFYKCS, 3500);
    // For this month the figure equals the two others added together: 3500 + 1300 = 4800.
    EXPECT_DOUBLE_EQ(zhcs.WZSFYKCS, 4800);
    EXPECT_DOUBLE_EQ(zhcs.YYCYFYFJJCS, 1300);
    EXPECT_DOUBLE_EQ(zhcs.DDZGPJGZ, 800);
    EXPECT_DOUBLE_EQ(zhcs.XSFZGED, 800);
    EXPECT_DOUBLE_EQ(zhcs.GetYZSFYKCS(QStringLiteral("201108")), 2000);
    EXPECT_DOUBLE_EQ(zhcs.GetYZSFYKCS(QStringLiteral("200802")), 1600);
    EXPECT_DOUBLE_EQ(zhcs.GetYZSFYKCS(QStringLiteral("200512")), 800);
    EXPECT_DOUBLE_EQ(zhcs.GetWZSFYKCS(QStringLiteral("200512")), 4000);
    EXPECT_DOUBLE_EQ(zhcs.GetYYCYFYFJJCS(QStringLiteral("200803")), 2800);

    // the tax engine computes from the stored formulas
    ASSERT_TRUE(Get_Xml_Jsgs_Pchar_Ready(GetConfigXML(QStringLiteral("1002"), gsCurrentEnterpriseId)))
        << Vashel_LastError().toStdString();
    // The month is set before the calculation, as Get_YouSe takes no month of its own.
    set_jsgs_sdyf(gsSDYF);
    QString r5, r6, r7, r8, r9, r10;
    ASSERT_TRUE(Get_YouSe(QStringLiteral("0101"), QStringLiteral("1"), QStringLiteral("4500.00"), QString(),
                          r5, r6, r7, r8, r9, r10));
    // Fits the monthly wage brackets in force from September 2011 with 4500 as the taxable amount:
    // 1500 at 3 percent is 45, the other 3000 at 10 percent is 300, together 345.
    EXPECT_EQ(r7, QStringLiteral("345.00"));
    DBCloseDatabase();
}

TEST_F(Dictionaries, FixedListsBothWays)
{
    // These three lists take no agent and need no stored document; the tables are empty in this
    // test.
    const TBMZDZZLX zzlx;
    const TBMZDSYGS sygs;
    const TBMZDBGBS bgbs;
    // The counts include the prompt entry, so 5 means the prompt and four real codes.
    EXPECT_EQ(zzlx.Count(), 5);
    EXPECT_EQ(sygs.Count(), 6);
    EXPECT_EQ(bgbs.Count(), 7);
    // The casts give the braced list one element type, so the same checks run on each list through
    // the base class.
    for (const TBMZD* d : {static_cast<const TBMZD*>(&zzlx), static_cast<const TBMZD*>(&sygs),
                           static_cast<const TBMZD*>(&bgbs)}) {
        QStringList mc, bm;
        // The two lists are filled separately but must stay parallel: index i has to mean the same
        // entry in both, with the prompt and its code -1 at index 0.
        d->SetListFromMC(mc);
        d->SetListFromBM(bm);
        EXPECT_EQ(mc.value(0), QStringLiteral("－请选择－"));
        EXPECT_EQ(bm.value(0), QStringLiteral("-1"));
        EXPECT_EQ(mc.size(), d->Count());
        for (int i = 0; i < bm.size(); ++i) {   // every entry both ways
            // Holds only while no name or code occurs twice in a fixed list, since a look-up can
            // return just one entry.
            EXPECT_EQ(d->GetBM(mc[i]), bm[i]);
            EXPECT_EQ(d->GetMC(bm[i]), mc[i]);
        }
    }
    EXPECT_EQ(zzlx.DefaultBM, QStringLiteral("10"));
    EXPECT_EQ(zzlx.ForeignBM, QStringLiteral("99"));

    // Each input is tried as a code, as a name and as either. Empty text and "无" both stand for no
    // choice and give -1 where a code is wanted. A value that is not listed gives an empty string
    // instead of being passed through, and "10" is refused where only a name is accepted.
    const struct { QString in, bmToJc, jcToBm, supportHz; } zz[] = {
        {"", "", "-1", "-1"},
        {"无", "", "-1", "-1"},
        {"-1", "", "", "-1"},          // the prompt code is a known code
        {"10", "身份证", "", "10"},
        {"20", "", "", ""},            // passports are not in the list
        {"身份证", "", "10", "10"},
        {"护照", "", "", ""},
    };
    for (const auto& c : zz) {
        EXPECT_EQ(zzlx.GetBMToJC(c.in), c.bmToJc) << c.in.toStdString();
        EXPECT_EQ(zzlx.GetJCToBM(c.in), c.jcToBm) << c.in.toStdString();
        EXPECT_EQ(zzlx.GetBM_SupportHZ(c.in), c.supportHz) << c.in.toStdString();
    }
    // The codes run one behind the formula numbers: 2 is formula three and 4 is formula five, so 5
    // has no entry.
    EXPECT_EQ(sygs.GetBMToJC(QStringLiteral("2")), QStringLiteral("公式三"));
    EXPECT_EQ(sygs.GetJCToBM(QStringLiteral("公式五")), QStringLiteral("4"));
    EXPECT_EQ(sygs.GetJCToBM(QStringLiteral("无")), QStringLiteral("-1"));
    EXPECT_TRUE(sygs.GetBMToJC(QStringLiteral("5")).isEmpty());
    EXPECT_EQ(bgbs.GetMC(QStringLiteral("4")), QStringLiteral("自查且使用协定税率"));
}

TEST_F(Dictionaries, DocumentListsMatchWithoutCaseAndFirstEntryWins)
{
    // The rows hold padded text, one name under two codes and one code under two names, so
    // trimming and the choice between duplicates are tested together.
    putDocument(QStringLiteral("1012"), rows("Hymc", "Hydm",
                                             {{"  软件业\t", " A1 "}, {"软件业", "B2"}, {"Bank", "c3"}, {"银行", "A1"}}));
    // The first name contains both an ASCII comma and a full-width one; the expected name further
    // down has neither.
    putDocument(QStringLiteral("1001"), rows("Sdxmmc", "Sdxmbm",
                                             {{"利息,股息，红利所得", "07"}, {"正常工资薪金所得", "0101"}}));
    const TBMZDHGYE hy(TRunState::Current().Agent);
    // Four rows and the prompt make five, so duplicates stay in the list and only the look-up
    // settles on the first.
    EXPECT_EQ(hy.Count(), 5);
    EXPECT_EQ(hy.GetBM(QStringLiteral("软件业")), QStringLiteral("A1"));   // trimmed, first of two
    // The lower-case code finds A1, and the first row with it wins over the later "银行".
    EXPECT_EQ(hy.GetMC(QStringLiteral("a1")), QStringLiteral("软件业"));
    EXPECT_EQ(hy.GetMC(QStringLiteral("C3")), QStringLiteral("Bank"));
    EXPECT_EQ(hy.GetBM(QStringLiteral("BANK")), QStringLiteral("c3"));
    EXPECT_TRUE(hy.GetMC(QStringLiteral("Z9")).isEmpty());

    const TBMZDSDXM sd(TRunState::Current().Agent);
    EXPECT_EQ(sd.GetMC(QStringLiteral("07")), QStringLiteral("利息股息红利所得"));
    // This look-up takes a name or a code. A code must still be in the list: 0101 comes back as
    // itself, 0199 gives an empty string.
    EXPECT_EQ(sd.GetBM_SupportMC(QStringLiteral("正常工资薪金所得")), QStringLiteral("0101"));
    EXPECT_EQ(sd.GetBM_SupportMC(QStringLiteral("0101")), QStringLiteral("0101"));
    EXPECT_TRUE(sd.GetBM_SupportMC(QStringLiteral("0199")).isEmpty());
}

TEST_F(Dictionaries, CurrenciesLeaveOutTheDefaultInPickLists)
{
    // The default currency stands between two others, so the lists show that it is taken out and
    // that the rest close up in their old order.
    putDocument(QStringLiteral("1015"), rows("Bzmc", "Bzdm", {{"美元", "840"}, {"人民币元", "156"}, {"日元", "392"}}));
    const TBMZDBIZH bz(TRunState::Current().Agent);
    EXPECT_EQ(bz.DefaultBM, QStringLiteral("156"));
    QStringList mc, bm;
    bz.SetListFromMC(mc);
    bz.SetListFromBM(bm);
    // Both lists have to leave out the same entry, or a picked name would be paired with the wrong
    // code.
    EXPECT_EQ(mc, QStringList({"－请选择－", "美元", "日元"}));
    EXPECT_EQ(bm, QStringList({"-1", "840", "392"}));
    // For currencies the prompt code and an empty code both read "无", while the fixed list zzlx
    // above gives an empty string for them.
    EXPECT_EQ(bz.GetBMToJC(QStringLiteral("-1")), QStringLiteral("无"));
    EXPECT_EQ(bz.GetBMToJC(QString()), QStringLiteral("无"));
    EXPECT_EQ(bz.GetBMToJC(QStringLiteral("392")), QStringLiteral("日元"));
    EXPECT_EQ(bz.GetJCToBM(QStringLiteral("无")), QStringLiteral("-1"));
    // Accepts a listed code as well as a name; an unknown name gives an empty string.
    EXPECT_EQ(bz.GetJCToBM_SupportJC(QStringLiteral("840")), QStringLiteral("840"));
    EXPECT_EQ(bz.GetJCToBM_SupportJC(QStringLiteral("日元")), QStringLiteral("392"));
    EXPECT_TRUE(bz.GetJCToBM_SupportJC(QStringLiteral("卢布")).isEmpty());
}

TEST_F(Dictionaries, MissingEmptyAndBrokenDocuments)
{
    // no document at all: empty, no prompt, no default country
    const TBMZDGJDQ none(TRunState::Current().Agent);
    EXPECT_EQ(none.Count(), 0);
    // Having no document counts as valid, which keeps it apart from a document that cannot be
    // read.
    EXPECT_TRUE(none.IsValid());
    EXPECT_TRUE(none.DefaultBM.isEmpty());
    // Starts with an old entry to show that the list is cleared even when there is nothing to put
    // in it.
    QStringList list{QStringLiteral("stale")};
    none.SetListFromMC(list);
    EXPECT_TRUE(list.isEmpty());

    // a document without Record: only the prompt; one without 中国: no default code
    putDocument(QStringLiteral("1007"), QStringLiteral("<GJDQ><HEAD/></GJDQ>"));
    const TBMZDGJDQ bare(TRunState::Current().Agent);
    EXPECT_EQ(bare.Count(), 1);
    EXPECT_TRUE(bare.DefaultBM.isEmpty());

    // not XML: refused with the parser's reason
    putDocument(QStringLiteral("1011"), QStringLiteral("<DJZCLX><Record><Row"));
    const TBMZDDJLX broken(TRunState::Current().Agent);
    EXPECT_FALSE(broken.IsValid());
    EXPECT_TRUE(broken.LastError().contains(QStringLiteral("1011")));
    // A refused document does not even leave the prompt, unlike the document without Record, which
    // counts 1.
    EXPECT_EQ(broken.Count(), 0);

    // the agent's own latest version wins over the older one and over agent 999
    putDocument(QStringLiteral("1023"), rows("Zspmmc", "Zspmdm", {{"旧", "0100"}}).toUtf8(), QStringLiteral("A001"),
                QStringLiteral("2010-01-01 00:00:00"));
    // All three versions use code 0100 with different names, so the name found tells which
    // document was served. Agent 999's version is stored last, so taking the last row inserted
    // would give the wrong name.
    putDocument(QStringLiteral("1023"), rows("Zspmmc", "Zspmdm", {{"新", "0100"}}).toUtf8(), QStringLiteral("A001"),
                QStringLiteral("2012-01-01 00:00:00"));
    putDocument(QStringLiteral("1023"), rows("Zspmmc", "Zspmdm", {{"缺省", "0100"}}), QStringLiteral("999"));
    EXPECT_EQ(TBMZDZSPM(TRunState::Current().Agent).GetMC(QStringLiteral("0100")), QStringLiteral("新"));
}

// A broken document is reported to the creator, named by its type id and kind: every document a
// dictionary or parameter object reads, for each way a document can be unreadable.
TEST_F(Dictionaries, BrokenDocumentsNameTheirTypeToTheCreator)
{
    // One case for each document type. The kind is the word the error text must begin with, and
    // make builds a new object at each call, so it reads whatever is stored at that moment.
    struct Doc {
        const char* typeId;
        const char* kind;
        std::function<QString()> make;   // creates the object, answers LastError() ("" = valid)
    };
    const Doc docs[] = {
        {"1001", "所得项目", [] { return TBMZDSDXM(TRunState::Current().Agent).LastError(); }},
        {"1007", "国家地区", [] { return TBMZDGJDQ(TRunState::Current().Agent).LastError(); }},
        {"1015", "币种", [] { return TBMZDBIZH(TRunState::Current().Agent).LastError(); }},
        {"1008", "税务机关", [] { return TBMZDSWJG(TRunState::Current().Agent).LastError(); }},
        {"1012", "行业", [] { return TBMZDHGYE(TRunState::Current().Agent).LastError(); }},
        {"1011", "登记注册类型", [] { return TBMZDDJLX(TRunState::Current().Agent).LastError(); }},
        {"1023", "征收品目", [] { return TBMZDZSPM(TRunState::Current().Agent).LastError(); }},
        {"1016", "综合参数", [] { return TBMZDZHCS(TRunState::Current().Agent, TRunState::Current().SDYF).LastError(); }},
        {"1017", "业务参数", [] { return TBMZDYWCS(TRunState::Current().Agent).LastError(); }},
    };
    // Each text is unreadable in its own way; the second has two root elements, although each half
    // is well-formed alone.
    const char* const brokenTexts[] = {
        "<ROOT><Record><Row a=\"1\"/>",                        // cut short
        "<ROOT><Record/></ROOT><ROOT><Record/></ROOT>",        // two documents run together
        "not xml at all",                                      // no element
    };
    int version = 0;
    for (const Doc& d : docs) {
        const QString id = QString::fromLatin1(d.typeId);
        // Must run before the inner loop stores the first document of this type.
        EXPECT_EQ(d.make(), QString()) << d.typeId << ": no document is no failure";
        for (const char* text : brokenTexts) {
            // Rising seconds make each text the latest version of its type. Nine types with three
            // texts give 27 stamps, from 00:00:01 to 00:00:27, so the modulo does not wrap; with
            // twenty types the sixtieth stamp would fall back to 00 and sort as the oldest.
            // Padding to two digits keeps text order equal to time order.
            putDocument(id, QByteArray(text), QStringLiteral("A001"),
                        QStringLiteral("2011-09-01 00:00:%1").arg(++version % 60, 2, 10, QLatin1Char('0')));
            const QString err = d.make();
            // Only the start is compared, because the reason that follows differs between the
            // texts.
            EXPECT_TRUE(err.startsWith(QStringLiteral("%1配置文件[%2]格式有误：").arg(QString::fromUtf8(d.kind), id)))
                << d.typeId << " " << text << ": " << err.toStdString();
        }
    }
    // a broken dictionary stays empty, so no name is taken for a code
    const TBMZDSDXM sdxm(TRunState::Current().Agent);
    EXPECT_FALSE(sdxm.IsValid());
    EXPECT_EQ(sdxm.Count(), 0);
    const TBMZDZHCS zhcs(TRunState::Current().Agent, TRunState::Current().SDYF);
    // A broken document counts as none here, so the getter answers 0.
    EXPECT_FALSE(zhcs.HasDocument());
    EXPECT_DOUBLE_EQ(zhcs.GetYZSFYKCS(QStringLiteral("201109")), 0);
}

TEST_F(Dictionaries, UnreadableDatabaseIsReportedNotTakenForAMissingDocument)
{
    // A good document is stored before the table is dropped, so the failure below can only come
    // from reading.
    putDocument(QStringLiteral("1012"), rows("Hymc", "Hydm", {{"软件业", "076200"}}));
    QString err;
    ASSERT_TRUE(DBExecScript(QStringLiteral("DROP TABLE pzb;"), err)) << err.toStdString();
    const TBMZDHGYE hy(TRunState::Current().Agent);
    EXPECT_FALSE(hy.IsValid());
    // The wording differs from that of a badly formed document: here reading failed, there the
    // format is wrong.
    EXPECT_TRUE(hy.LastError().startsWith(QStringLiteral("读取行业配置文件[1012]失败："))) << hy.LastError().toStdString();
    EXPECT_FALSE(TBMZDZHCS(TRunState::Current().Agent, TRunState::Current().SDYF).IsValid());
    EXPECT_FALSE(TBMZDYWCS(TRunState::Current().Agent).IsValid());
}

// The creator of the shared dictionaries learns of every broken document in one message.
TEST_F(Dictionaries, CheckOfTheSharedInstancesListsEachBrokenDocument)
{
    // The old text shows that the check clears msg even when it has nothing to report.
    QString msg = QStringLiteral("stale");
    EXPECT_TRUE(CheckBMZDGlobals(msg));   // nothing made yet
    EXPECT_TRUE(msg.isEmpty());

    putDocument(QStringLiteral("1008"), rows("Swjgmc", "Swjgdm", {{"福田区税务局", "24403040000"}}));
    putDocument(QStringLiteral("1012"), QStringLiteral("<HGYE><Record><Row Hymc=\"软件业\""));
    putDocument(QStringLiteral("1016"), QStringLiteral("<ZHCS><YZSFYKCS>3500</YZSFYKCS>"));
    // Constructing this object also fills shared dictionaries, among them the one for type 1012
    // that the check reports below.
    const TBMZDCtrl ctrl(TRunState::Current().Agent);
    // These two shared instances are set by hand. The fixed list reads no document and so adds no
    // line to the message.
    BMZDZZLX = std::make_shared<TBMZDZZLX>();
    BMZDZHCS = std::make_shared<TBMZDZHCS>(TRunState::Current().Agent, TRunState::Current().SDYF);
    EXPECT_FALSE(CheckBMZDGlobals(msg));
    const QStringList lines = msg.split(QLatin1Char('\n'));
    // One line for each broken document. The parameters come first although they were created
    // after the dictionaries, so the order is that of the check, not of creation.
    ASSERT_EQ(lines.size(), 2) << msg.toStdString();
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("综合参数配置文件[1016]格式有误："))) << msg.toStdString();
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("行业配置文件[1012]格式有误："))) << msg.toStdString();
    // A good document still loads beside broken ones.
    EXPECT_EQ(ctrl.SWJG->GetBM(QStringLiteral("福田区税务局")), QStringLiteral("24403040000"));

    // The later date matters: the broken versions carry the default stamp of 2011-09-01 and stay
    // in the table.
    putDocument(QStringLiteral("1012"), rows("Hymc", "Hydm", {{"软件业", "076200"}}).toUtf8(), QStringLiteral("A001"),
                QStringLiteral("2012-01-01 00:00:00"));
    putDocument(QStringLiteral("1016"), QByteArray("<ZHCS><YZSFYKCS>3500</YZSFYKCS></ZHCS>"), QStringLiteral("A001"),
                QStringLiteral("2012-01-01 00:00:00"));
    // The objects are made again because the earlier ones keep what they read when they were
    // constructed.
    const TBMZDCtrl again(TRunState::Current().Agent);
    BMZDZHCS = std::make_shared<TBMZDZHCS>(TRunState::Current().Agent, TRunState::Current().SDYF);
    EXPECT_TRUE(CheckBMZDGlobals(msg)) << msg.toStdString();
    EXPECT_TRUE(msg.isEmpty());
}
