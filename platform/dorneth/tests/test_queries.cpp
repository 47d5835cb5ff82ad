/*
 * Runs the data layer against small tables and compares what it reads back with what was written.
 * A statement usually goes through ExecADOQuery into a TADOQuery, whose cursor starts on the first
 * row and is moved by Next or Last, while exec and scalar from the fixture prepare tables and
 * check the stored state independently. Counters builds on the same fixture but adds the counter
 * and log tables, because a log row needs an id from the counter before it can be written. The
 * operator and agent globals are shared state, so the test that sets them clears them at its end.
 */
#include <QDateTime>
#include <thread>

#include "DbFixture.h"
#include "Palvere.h"
#include "f_Encoding.h"

class Queries : public DbTest {};

TEST_F(Queries, BoundParametersKeepQuotesWildcardsAndChinese) {
    exec(QStringLiteral("CREATE TABLE p (id INTEGER PRIMARY KEY, name TEXT COLLATE NOCASE, amt NUMERIC, d TEXT, b BLOB)"));
    // The last name contains text that looks like placeholders. As a bound value it must not be
    // parsed again, and the first must not end the statement early.
    const QStringList names{QStringLiteral("O'Brien; DROP TABLE p; --"), QStringLiteral("100%_off"),
                            QStringLiteral("张三（测试）"), QStringLiteral("a:b @c $d")};
    TADOQuery q;
    for (const QString& n : names) {
        // The statement mixes the three placeholder marks, and the names supplied differ from it
        // on purpose: `name` serves `:Name`, and `:d` serves `$d`. Matching therefore ignores
        // letter case and the leading mark.
        ASSERT_TRUE(ExecADOQuery(QStringLiteral("INSERT INTO p (name, amt, d) VALUES (:Name, @amt, $d)"), q,
                                 false,
                                 {TDBParam{QStringLiteral("name"), n}, TDBParam{QStringLiteral("amt"), 12.345},
                                  TDBParam{QStringLiteral(":d"), QDateTime(QDate(2024, 2, 29), QTime(8, 5, 9))}}))
            << q.LastError().toStdString();
    }
    // The count belongs to the last insert alone, so it is 1 and not 4 after the loop.
    EXPECT_EQ(q.RowsAffected(), 1);
    ASSERT_TRUE(ExecADOQuery(QStringLiteral("SELECT name, amt, d FROM p ORDER BY id"), q, true));
    ASSERT_EQ(q.RecordCount(), 4);
    for (const QString& n : names) {
        EXPECT_EQ(q.FieldByName(QStringLiteral("NAME")).AsString(), n);
        EXPECT_DOUBLE_EQ(q.FieldByName(QStringLiteral("amt")).AsCurrency(), 12.345);
        // Field positions count from zero, so 2 is column d. The bound QDateTime is stored as
        // zero-padded text, which is why both the text and the date reading can be compared
        // exactly.
        EXPECT_EQ(q.Fields(2).AsString(), QStringLiteral("2024-02-29 08:05:09"));
        EXPECT_EQ(q.Fields(2).AsQDateTime(), QDateTime(QDate(2024, 2, 29), QTime(8, 5, 9)));
        q.Next();
    }
    EXPECT_TRUE(q.Eof());

    // LIKE with the escape helper matches the literal text only
    struct Case { QString pattern; int rows; } cases[] = {
        {QStringLiteral("100%_"), 1}, {QStringLiteral("%"), 1}, {QStringLiteral("_"), 1},
        {QStringLiteral("O'B"), 1}, {QStringLiteral("张三"), 1}, {QStringLiteral("zz"), 0}};
    // Unescaped, `%` and `_` would match all four names. Escaped, each finds only 100%_off: the
    // pattern for `%` becomes `%\%%`, meaning any text, a literal percent sign, any text.
    for (const Case& c : cases) {
        // The doubled backslash in the C++ literal is a single one in the SQL. It must be the same
        // character that DBLikeEscape puts before a wildcard.
        ASSERT_TRUE(ExecADOQuery(QStringLiteral("SELECT name FROM p WHERE name LIKE :pat ESCAPE '\\'"), q, true,
                                 {TDBParam{QStringLiteral("pat"),
                                           QStringLiteral("%") + DBLikeEscape(c.pattern) + QStringLiteral("%")}}));
        EXPECT_EQ(q.RecordCount(), c.rows) << c.pattern.toStdString();
    }
    // text built through the quoting helper
    ASSERT_TRUE(ExecADOQuery(QStringLiteral("SELECT COUNT(*) FROM p WHERE name = ") + DBQuoted(names[0]), q, true));
    EXPECT_EQ(q.Fields(0).AsInteger(), 1);
    // Four rows still present also shows that the DROP TABLE inside the first name was treated as
    // text in both the bound and the quoted form.
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM p")).toInt(), 4);
}

TEST_F(Queries, MissingParameterAndBadStatementFail) {
    exec(QStringLiteral("CREATE TABLE p (v TEXT)"));
    TADOQuery q;
    // The empty parameter list leaves :v without a value, which is an error that names the
    // parameter instead of a silent NULL.
    EXPECT_FALSE(ExecADOQuery(QStringLiteral("INSERT INTO p VALUES (:v)"), q, false, TDBParams{}));
    EXPECT_TRUE(q.LastError().contains(QStringLiteral("v")));
    q.SetSQL(QStringLiteral("INSERT INTO p VALUES (:v)"));
    q.SetParamCheck(false);
    EXPECT_TRUE(q.ExecSQL());  // parsing off: the place is NULL
    EXPECT_FALSE(ExecADOQuery(QStringLiteral("SELEC 1"), q, true));
    EXPECT_FALSE(q.LastError().isEmpty());
    // Blank text counts as a failure, not as a command that had nothing to do.
    EXPECT_FALSE(ExecADOQuery(QStringLiteral("  "), q, false));
    // an empty result is still a success
    ASSERT_TRUE(ExecADOQuery(QStringLiteral("SELECT v FROM p WHERE 0"), q, true));
    EXPECT_TRUE(q.Eof());
    EXPECT_EQ(q.RecordCount(), 0);
    // Exists asks about the column, not about a row, so it holds even on an empty result. An
    // unknown name still yields a usable field object that reads as an empty string.
    EXPECT_TRUE(q.FieldByName(QStringLiteral("v")).Exists());
    EXPECT_FALSE(q.FieldByName(QStringLiteral("nosuch")).Exists());
    EXPECT_EQ(q.FieldByName(QStringLiteral("nosuch")).AsString(), QString());
}

TEST_F(Queries, FieldConversions) {
    TADOQuery q;
    // The literals cover SQLite's five storage classes: integer, real, text, null and blob.
    // Numbers held as text are included because they must convert too.
    ASSERT_TRUE(ExecADOQuery(QStringLiteral("SELECT 42 AS i, 2.5 AS f, '17' AS s, NULL AS n, "
                                            "x'00FF' AS b, '2023-12-31' AS d, 100.0 AS w, '1' AS flag"),
                             q, true));
    EXPECT_EQ(q.FieldByName(QStringLiteral("i")).AsString(), QStringLiteral("42"));
    EXPECT_EQ(q.FieldByName(QStringLiteral("f")).AsString(), QStringLiteral("2.5"));
    EXPECT_EQ(q.FieldByName(QStringLiteral("s")).AsInteger(), 17);
    EXPECT_TRUE(q.FieldByName(QStringLiteral("n")).IsNull());
    // NULL reads as zero, so a caller that must tell it from a stored 0 has to ask IsNull.
    EXPECT_EQ(q.FieldByName(QStringLiteral("n")).AsFloat(), 0.0);
    // The length is given explicitly because the first byte is zero; without it the array would
    // end there and be empty.
    EXPECT_EQ(q.FieldByName(QStringLiteral("b")).AsBytes(), QByteArray("\x00\xFF", 2));
    EXPECT_DOUBLE_EQ(q.FieldByName(QStringLiteral("d")).AsDateTime(), EncodeDate(2023, 12, 31));
    // A whole real value loses its decimal part as text, while 2.5 above keeps it.
    EXPECT_EQ(q.FieldByName(QStringLiteral("w")).AsString(), QStringLiteral("100"));
    EXPECT_TRUE(q.FieldByName(QStringLiteral("flag")).AsBoolean());
}

TEST_F(Queries, TableAppendEditDeleteWithBlobs) {
    exec(QStringLiteral("CREATE TABLE doc (LXID TEXT, XMLWJ BLOB, sylx INTEGER DEFAULT 1)"));
    TADOTable t;
    QString msg;
    ASSERT_TRUE(ExecADOTable(QStringLiteral("DOC"), t, msg)) << msg.toStdString();
    const QByteArray gbk = ToGBK(QStringLiteral("<a t=\"扣缴义务人\"/>"));
    // Only the id and the blob are set, giving ids 1001 to 1003. The column sylx is left alone so
    // that the database fills it.
    for (int i = 0; i < 3; ++i) {
        t.Append();
        t.FieldByName(QStringLiteral("lxid")).SetAsString(QString::number(1001 + i));
        t.FieldByName(QStringLiteral("xmlwj")).SetAsBytes(gbk);
        ASSERT_TRUE(t.Post()) << t.LastError().toStdString();
        EXPECT_EQ(t.FieldByName(QStringLiteral("sylx")).AsInteger(), 1) << "the default is read back";
    }
    TADOTable r;
    ASSERT_TRUE(ExecADOTable(QStringLiteral("doc"), r, msg));
    ASSERT_EQ(r.RecordCount(), 3);
    EXPECT_EQ(r.FieldByName(QStringLiteral("XMLWJ")).AsBytes(), gbk);
    // The same stored bytes are read in two ways: AsBytes returns them untouched, AsString decodes
    // the GBK into text.
    EXPECT_EQ(r.FieldByName(QStringLiteral("XMLWJ")).AsString(), QStringLiteral("<a t=\"扣缴义务人\"/>"));
    // The cursor goes from 1001 to 1002, which is edited, and then to 1003, which is deleted. That
    // leaves 1001 and the changed row.
    r.Next();
    ASSERT_TRUE(r.Edit());
    r.FieldByName(QStringLiteral("LXID")).SetAsString(QStringLiteral("changed"));
    ASSERT_TRUE(r.Post());
    r.Last();
    ASSERT_TRUE(r.Delete());
    EXPECT_EQ(r.RecordCount(), 2);
    EXPECT_EQ(scalar(QStringLiteral("SELECT group_concat(LXID) FROM doc")).toString(), QStringLiteral("1001,changed"));
    EXPECT_FALSE(ExecADOTable(QStringLiteral("nosuch"), t, msg));
    EXPECT_FALSE(msg.isEmpty());
}

TEST_F(Queries, CatalogIgnoresLetterCase) {
    exec(QStringLiteral("CREATE TABLE KJYWRXXB (KJYWRBM TEXT, ZGSWJG TEXT)"));
    EXPECT_TRUE(TableIsExist(QStringLiteral("kjywrxxb")));
    // The name extends an existing one, so a match by prefix would wrongly report it.
    EXPECT_FALSE(TableIsExist(QStringLiteral("kjywrxxbbg")));
    EXPECT_TRUE(FieldIsExist(QStringLiteral("KjywrXXB"), QStringLiteral("zgswjg")));
    EXPECT_FALSE(FieldIsExist(QStringLiteral("kjywrxxb"), QStringLiteral("zgswjgmc")));
    EXPECT_FALSE(FieldIsExist(QStringLiteral("nosuch"), QStringLiteral("x")));
    // Pasted between quotes in a condition, this text would make it true for every row. The
    // expected false shows that it is taken as a mere name.
    EXPECT_FALSE(TableIsExist(QStringLiteral("x' OR '1'='1")));
}

TEST_F(Queries, ConfigDocumentLatestByTimeElseDefaults) {
    exec(QStringLiteral("CREATE TABLE pzb (LXID TEXT COLLATE NOCASE, LXSM TEXT, KJYWRBM TEXT COLLATE NOCASE, "
                        "GXSJ TEXT, XMLWJ BLOB, sylx INTEGER, MD5BM TEXT)"));
    TADOQuery q;
    // Every row gets type 1002, so only agent, time and content decide which document is found. A
    // failed ASSERT leaves just this lambda, not the test.
    auto put = [&](const QString& agent, const QString& time, const QByteArray& xml) {
        ASSERT_TRUE(ExecADOQuery(QStringLiteral("INSERT INTO pzb (LXID, KJYWRBM, GXSJ, XMLWJ, sylx) "
                                                "VALUES ('1002', :a, :t, :x, 1)"),
                                 q, false,
                                 {TDBParam{QStringLiteral("a"), agent}, TDBParam{QStringLiteral("t"), time},
                                  TDBParam{QStringLiteral("x"), xml}}));
    };
    put(QStringLiteral("999"), QStringLiteral("2020-01-01 00:00:00"), "<default/>");
    // The newer document is inserted before the older one, so taking the last row inserted would
    // give the wrong answer; GXSJ has to decide.
    put(QStringLiteral("A1"), QStringLiteral("2023-05-01 10:00:00"), "<newer/>");
    put(QStringLiteral("A1"), QStringLiteral("2023-04-30 23:59:59"), "<older/>");
    // A document of blanks counts as none, so A2 falls back to the row of agent 999, just as the
    // unknown agent B9 does.
    put(QStringLiteral("A2"), QStringLiteral("2023-05-01 10:00:00"), " ");
    EXPECT_EQ(GetConfigXML(QStringLiteral("1002"), QStringLiteral("A1")), QStringLiteral("<newer/>"));
    EXPECT_EQ(GetConfigXML(QStringLiteral("1002"), QStringLiteral("a1")), QStringLiteral("<newer/>"));
    EXPECT_EQ(GetConfigXML(QStringLiteral("1002"), QStringLiteral("B9")), QStringLiteral("<default/>"));
    EXPECT_EQ(GetConfigXML(QStringLiteral("1002"), QStringLiteral("A2")), QStringLiteral("<default/>"));
    // The starting text proves that the output is cleared. With neither an own nor a default
    // document the call still succeeds, with an empty result.
    QString xml = QStringLiteral("stale");
    EXPECT_TRUE(GetConfigXML(QStringLiteral("1005"), QStringLiteral("A1"), xml));
    EXPECT_TRUE(xml.isEmpty());
}

class Counters : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        // The primary key allows one counter row per table and agent. NOCASE on both columns makes
        // RZB and rzb the same counter.
        exec(QStringLiteral("CREATE TABLE SYS (TableName TEXT COLLATE NOCASE NOT NULL, kjywrbm TEXT COLLATE NOCASE "
                            "NOT NULL, MaxID INTEGER DEFAULT 0, CONSTRAINT PK_SYS PRIMARY KEY (TableName, kjywrbm));"
                            "CREATE TABLE RZB (rzid INTEGER, kjywrbm TEXT, yhm TEXT, czsj TEXT, cznr TEXT)"));
    }
};

TEST_F(Counters, IdsStartAtOnePerTableAndAgentAndStayUniqueAcrossThreads) {
    EXPECT_EQ(DBNextTableId(QStringLiteral("RZB"), QStringLiteral("A1")), 1);
    EXPECT_EQ(DBNextTableId(QStringLiteral("RZB"), QStringLiteral("A1")), 2);
    EXPECT_EQ(GetTableMaxKeyID(QStringLiteral("fkb"), QStringLiteral("A1")), 1);
    // The table name differs only in case from the one already at 2, so the agent alone is what
    // starts this sequence at 1.
    EXPECT_EQ(DBNextTableId(QStringLiteral("rzb"), QStringLiteral("A2")), 1);

    // Each thread fills its own half of the vector, so the vector needs no lock; the contention is
    // on the one counter X/A.
    std::vector<int> ids(200);
    std::thread a([&] { for (int i = 0; i < 100; ++i) ids[i] = DBNextTableId(QStringLiteral("X"), QStringLiteral("A")); });
    std::thread b([&] { for (int i = 100; i < 200; ++i) ids[i] = DBNextTableId(QStringLiteral("X"), QStringLiteral("A")); });
    a.join();
    b.join();
    std::sort(ids.begin(), ids.end());
    // After sorting, the values must be exactly 1 to 200. A duplicate, a gap or a failed call
    // returning -1 would put some entry out of place.
    for (int i = 0; i < 200; ++i) ASSERT_EQ(ids[i], i + 1);
}

TEST_F(Counters, LogRowCarriesAgentOperatorAndTextOrIsNotWritten) {
    gsCurrentEnterpriseId = QStringLiteral("A1");
    gsOperatorID = QStringLiteral("001");
    ASSERT_TRUE(WriteSysLog(QStringLiteral("导入'工资':完成")));
    TADOQuery q;
    ASSERT_TRUE(ExecADOQuery(QStringLiteral("SELECT * FROM RZB"), q, true));
    ASSERT_EQ(q.RecordCount(), 1);
    EXPECT_EQ(q.FieldByName(QStringLiteral("rzid")).AsInteger(), 1);
    EXPECT_EQ(q.FieldByName(QStringLiteral("kjywrbm")).AsString(), QStringLiteral("A1"));
    EXPECT_EQ(q.FieldByName(QStringLiteral("yhm")).AsString(), QStringLiteral("001"));
    EXPECT_EQ(q.FieldByName(QStringLiteral("cznr")).AsString(), QStringLiteral("导入'工资':完成"));
    // Date values count days, so 1.0 / 24 allows a difference of one hour.
    EXPECT_LT(std::abs(q.FieldByName(QStringLiteral("czsj")).AsDateTime() - Now()), 1.0 / 24);

    // Without the counter table no id can be drawn, and WriteSysLog has to report failure and
    // leave the log as it was.
    exec(QStringLiteral("DROP TABLE SYS"));
    EXPECT_EQ(DBNextTableId(QStringLiteral("RZB"), QStringLiteral("A1")), -1);
    EXPECT_FALSE(WriteSysLog(QStringLiteral("lost")));
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM RZB")).toInt(), 1) << "no row with id -1";
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM RZB WHERE rzid = -1")).toInt(), 0);
    gsCurrentEnterpriseId.clear();
    gsOperatorID.clear();
}

TEST(Quoting, StoredNameFormRoundTripsAndHoldsNoQuote) {
    // Texts that already contain `%` or doubled quotes are included because they must come back
    // unchanged, not be mistaken for an encoded quote.
    for (const QString& s : {QStringLiteral("O'Neil"), QStringLiteral("50%27 off"), QStringLiteral("李''四%"),
                             QString(), QStringLiteral("%")}) {
        const QString stored = SQLQuoteToStr(s);
        EXPECT_FALSE(stored.contains(u'\''));
        EXPECT_EQ(StrToSQLQuote(stored), s);
    }
    EXPECT_EQ(DBQuoted(QStringLiteral("a'b")), QStringLiteral("'a''b'"));
    // The backslash is escaped as well; otherwise a trailing one would take away the meaning of
    // the wildcard a caller appends.
    EXPECT_EQ(DBLikeEscape(QStringLiteral("a%b_c\\")), QStringLiteral("a\\%b\\_c\\\\"));
}

// Both databases have a table m with a different row, so the value read tells which connection ran
// the statement. The second is opened as Other and found as other, so lookup ignores case.
TEST_F(Queries, HostFormRunsOnTheNamedConnection) {
    exec(QStringLiteral("CREATE TABLE m (v TEXT); INSERT INTO m VALUES ('main')"));
    QString err;
    ASSERT_TRUE(DBOpenDatabase(dir_.file(QStringLiteral("other.db")), err, QStringLiteral("Other")));
    ASSERT_TRUE(DBExecScript(QStringLiteral("CREATE TABLE m (v TEXT); INSERT INTO m VALUES ('other')"), err,
                             DBConnection(QStringLiteral("other"))));
    TADOQuery q;
    QString msg;
    ASSERT_TRUE(ExecADOQueryMsg(QStringLiteral("VURAVMainCon"), QStringLiteral("SELECT v FROM m"), q, msg, 1, 0));
    EXPECT_EQ(q.Fields(0).AsString(), QStringLiteral("main"));
    TADOQuery o(DBConnection(QStringLiteral("Other")));
    ASSERT_TRUE(ExecADOQuery(QStringLiteral("SELECT v FROM m"), o, true));
    EXPECT_EQ(o.Fields(0).AsString(), QStringLiteral("other"));
    // An unknown connection name fails with a message naming it; it does not fall back to the main
    // connection.
    EXPECT_FALSE(ExecADOQueryMsg(QStringLiteral("NoSuchCon"), QStringLiteral("SELECT 1"), q, msg));
    EXPECT_TRUE(msg.contains(QStringLiteral("NoSuchCon")));
    DBCloseDatabase(QStringLiteral("Other"));
    EXPECT_FALSE(DBIsOpen(QStringLiteral("Other")));
}

// The call forms of the callers, with the constants they pass, resolve and behave alike.
TEST_F(Queries, CallFormsOfTheCallers) {
    // The config table has only the row of agent 999 and lacks sylx and MD5BM, so the lookups
    // below must work without those columns and through the default.
    exec(QStringLiteral("CREATE TABLE c (id INTEGER PRIMARY KEY, v TEXT);"
                        "CREATE TABLE pzb (LXID TEXT, KJYWRBM TEXT, GXSJ TEXT, XMLWJ BLOB);"
                        "INSERT INTO pzb VALUES ('1016', '999', '2024-01-01 00:00:00', '<d/>')"));
    TADOQuery q;
    EXPECT_TRUE(ExecADOQuery(QStringLiteral("INSERT INTO c (v) VALUES ('a')"), q, false, 1, ""));   // command, flag 1
    EXPECT_TRUE(ExecADOQuery(QStringLiteral("INSERT INTO c (v) VALUES ('b')"), &q, false, false, QString()));
    EXPECT_TRUE(ExecADOQuery(QStringLiteral("SELECT v FROM c ORDER BY id"), q, true, 0, ""));         // read, flag 0
    EXPECT_EQ(q.RecordCount(), 2);
    QString msg;
    EXPECT_FALSE(ExecADOQuery(QStringLiteral("SELECT x FROM nosuch"), q, true, false, msg));
    EXPECT_FALSE(msg.isEmpty());

    TDataDivPageProp p;
    // Both forms take five arguments; the types of the last two, text then number or number then
    // text, select the overload.
    SetDataDivPageProp(p, 0, 1, QStringLiteral("id"), 100);   // (state, 0, 1, key, size)
    EXPECT_EQ(p.PageSize, 100);
    SetDataDivPageProp(p, ddNew, 1, 10, QStringLiteral("id")); // (state, direction, page, size, key)
    EXPECT_EQ(p.PageSize, 10);
    EXPECT_TRUE(ExecADODivPageQuery(QStringLiteral("SELECT id, v FROM c"), &q, p));
    EXPECT_EQ(p.RecordCount, 2);

    QString xml;
    EXPECT_TRUE(GetConfigXML(QStringLiteral("1016"), QStringLiteral("A1"), xml));
    EXPECT_EQ(xml, GetConfigXML(QStringLiteral("1016"), QStringLiteral("A1")));
    EXPECT_EQ(xml, QStringLiteral("<d/>"));

    TADOTable t;
    // A temporary cannot bind to a non-const reference, so this call needs a form that accepts the
    // message argument without writing back to it.
    EXPECT_TRUE(ExecADOTable(QStringLiteral("c"), t, QString()));
    EXPECT_TRUE(ExecADOTable(QStringLiteral("c"), &t, msg));
}
