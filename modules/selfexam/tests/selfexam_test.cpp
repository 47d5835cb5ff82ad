// The self-examination import over a new desktop database: the taxpayer helpers and the
// taxpayer import (inserts, revivals, refusals), the wage-kind import with the originally
// declared amounts, and the page driven through its widgets in self-check mode.
#include "SelfExamFixture.h"
#include "RulesFixture.h"

#include "ScriptedAnswers.h"
#include "Tessel.h"
#include "TesselTreeList.h"
#include "c_income_process.h"
#include "c_selfexam_declared.h"
#include "c_selfexam_process.h"
#include "f_Encoding.h"
#include "f_ImportSelfExam.h"
#include "f_SelfExamReport.h"
#include "f_SysUnit.h"
#include "f_BusinFunc.h"
#include "f_import_config.h"

#include <QApplication>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QScrollBar>
#include <QTest>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The helpers are called directly, without an import run or a stored person, so a failure here
// points at the conversion itself and not at the table writes the later tests look at.
TEST_F(SelfExam, HelpersConvertNamesDatesAndIdNumbers)
{
    EXPECT_EQ(YesNoCode(U(" 是 ")), QStringLiteral("1"));
    // Text that is not recognised gives the code 9 and not an empty string. The unknown country
    // name below behaves the same way, while an unknown country code turned into a name gives
    // empty text.
    EXPECT_EQ(YesNoCode(QStringLiteral("Y")), QStringLiteral("9"));
    EXPECT_EQ(IdTypeCode(U("特别证件")), QStringLiteral("9"));
    // The two directions do not mirror each other: this name is coded as 9, yet code 50 is shown
    // under the same name. A stored 50 that is shown and then coded again would not come back as
    // 50.
    EXPECT_EQ(IdTypeName(QStringLiteral("50")), U("特别证件"));
    EXPECT_EQ(SexName(QString()), U("男"));
    EXPECT_EQ(codes.CountryCode(QStringLiteral("156")), QStringLiteral("156"));
    EXPECT_EQ(codes.CountryCode(U("美国")), QStringLiteral("840"));
    EXPECT_EQ(codes.CountryCode(U("火星")), QStringLiteral("9"));
    EXPECT_EQ(codes.CountryDisplayName(QStringLiteral("999")), QString());
    struct Case {
        const char* in;
        const char* normalized;
        bool valid;
    };
    // Normalizing and validating are separate steps. Points and slashes become hyphens without
    // zero padding, so 1980.5.6 gives 1980-5-6, and eight plain digits are split 4-2-2. Text that
    // is no full date still passes through the first step (5/6 becomes 5-6, month 13 stays), and
    // it is IsValidDate that refuses it.
    for (const Case& c : {Case{"1980.5.6", "1980-5-6", true}, Case{"1980/05/06", "1980-05-06", true},
                          Case{"19800506", "1980-05-06", true}, Case{"5/6", "5-6", false},
                          Case{"1980-13-01", "1980-13-01", false}}) {
        EXPECT_EQ(NormalizeDateText(U(c.in)), U(c.normalized)) << c.in;
        EXPECT_EQ(IsValidDate(NormalizeDateText(U(c.in))), c.valid) << c.in;
    }
    // Widening puts 19 after the six leading digits, 110101 + 19 + 800506001, and appends the
    // check character computed over these 17 digits.
    EXPECT_EQ(WidenIdNumber(QStringLiteral("110101800506001")), QStringLiteral("11010119800506001") +
                                                                    QString(IdCheckChar(QStringLiteral("11010119800506001"))));
    // A letter among the 15 characters yields empty text, so a caller has to test for that before
    // using the result.
    EXPECT_EQ(WidenIdNumber(QStringLiteral("11010180050600A")), QString());
    // Narrowing takes out the 19 at places 7 and 8 and drops the check character, which leaves
    // 110101 + 800506001.
    EXPECT_EQ(NarrowIdNumber(QStringLiteral("110101198005060015")), QStringLiteral("110101800506001"));
    // December has to carry into the next year: 2011-12 gives 201201, not 201113.
    EXPECT_EQ(NextMonthText(QDate(2011, 12, 5)), QStringLiteral("201201"));
    // A full-width number of 36 bytes becomes ASCII; 18 ASCII characters are never touched.
    EXPECT_EQ(FoldFullWidth(U("１１０１０１１９８００１０１００１０")), kNew);
    EXPECT_EQ(FoldFullWidth(kNew), kNew);
    QList<TImpCofig> mapping;
    // The result is not the size of the list. Here both are 2, but the next rule returns 1 with an
    // empty list, so a caller must look at the two separately. That second call also shows that an
    // accepted rule replaces the earlier entries.
    EXPECT_EQ(ParseNsrxxImportRule(QStringLiteral("1|a|b"), mapping), 2);
    EXPECT_EQ(mapping.size(), 2);
    EXPECT_EQ(ParseNsrxxImportRule(QStringLiteral("0|a"), mapping), 1);
    EXPECT_TRUE(mapping.isEmpty());
    // One entry is put in first, because an empty list could not show whether the invalid rule
    // below left it alone or cleared it.
    mapping << TImpCofig{};
    EXPECT_EQ(ParseNsrxxImportRule(QStringLiteral("x|a|b"), mapping), 0);
    EXPECT_EQ(mapping.size(), 1) << "an invalid rule leaves the list";
}

TEST_F(SelfExam, LineCompletionAndChecks)
{
    TNsrxxImportProcess run(codes, 1000, TRunState::Current());
    QList<TImpCofig> mapping;
    // The rule names the columns in the order of the tab-separated fields of the line read below,
    // so the second item belongs to the card number and the last one to the shareholder answer.
    ParseNsrxxImportRule(U("0|*证照类型|*证照号码|*性别|*出生年月|个人股本额|*是否股东"), mapping);
    TNsrxxInfo r = NewLineRecord();
    // A 15-digit card gives birth date and sex; a non-shareholder's share capital is 0.
    run.ReadLine(U("身份证\t110101800506001\t女\t1999.1.1\t500\t否"), mapping, r);
    // Completion lets the card number win over the typed fields. The line says 女 and 1999.1.1, but
    // 800506 inside the number gives 1980-05-06 and its odd last digit gives 男. The 500 of share
    // capital becomes 0 because the last field says 否, while the number itself keeps its 15
    // digits.
    run.CompleteRecord(r);
    EXPECT_EQ(r.CSNY, QStringLiteral("1980-05-06"));
    EXPECT_EQ(r.XB, U("男"));
    EXPECT_EQ(r.ZZHM, QStringLiteral("110101800506001"));
    EXPECT_EQ(r.GRGBZE, QStringLiteral("0"));
    // Country, occupation and post are not among the mapped columns, so these three values show
    // what a record holds after completion when the file says nothing about them.
    EXPECT_EQ(r.GJ, U("中国"));
    EXPECT_EQ(r.ZY, U("专业技术人员"));
    EXPECT_EQ(r.ZW, U("普通"));

    // Check groups: a wrong check character, a five-digit postal code, an e-mail address.
    struct Case {
        const char* zzhm;
        const char* yzbm;
        const char* mail;
        int code;   // expected numbered text (0: passes)
    };
    // The first row passes and the others change one field of it, so the expected number tells
    // which rule fired. The weighted sum of the number's first 17 digits is 100, and 100 mod 11 =
    // 1 calls for the check character 0; the 9 in the second row is therefore refused. The two
    // mail rows pin the rule as it stands: a point before the at sign is refused, a point at the
    // very end passes.
    for (const Case& c : {Case{"110101198001010010", "100000", "", 0}, Case{"110101198001010019", "100000", "", 6200132},
                          Case{"110101198001010010", "10000", "", 6200148},
                          Case{"110101198001010010", "100000", "a.b@x.cn", 6200143},
                          Case{"110101198001010010", "100000", "ab@x.cn.", 0}}) {
        // The remaining fields are filled with acceptable values. Otherwise a missing one could be
        // reported in place of the field under test, and the passing rows would not pass.
        TNsrxxInfo x = NewLineRecord();
        x.XM = U("张三");
        x.ZZLX = U("身份证");
        x.ZZHM = U(c.zzhm);
        x.SFGD = U("否");
        x.SFGY = U("是");
        x.SFYZS = U("是");
        x.GH = QStringLiteral("G9");
        x.ZZ = U("北京");
        x.YZBM = U(c.yzbm);
        x.HJSZD = U("北京");
        x.DZYJ = U(c.mail);
        run.CompleteRecord(x);
        QString text;
        EXPECT_EQ(run.CheckNsrxxRow(x, text), c.code == 0) << c.zzhm << " " << text.toStdString();
        // The message is looked up by its number and searched for inside the text, so the check
        // does not depend on what else the text carries.
        if (c.code) EXPECT_TRUE(text.contains(GetLastErrMsg(c.code))) << text.toStdString();
        // Completion and checks work on the texts of the file: the answer is still 是 afterwards
        // and has not been replaced by its code in the caller's record.
        EXPECT_EQ(x.SFGY, U("是"));
    }
}

TEST_F(SelfExam, TaxpayerImportInsertsRevivesAndRefuses)
{
    // The third argument is the removal flag, 1 for the person to be revived and 0 for the one in
    // force. Versions() writes it after the two months, so this row reads 201101-999999/1/0 before
    // the import and is later cut around 201106.
    Person(kRemoved, QStringLiteral("G2"), 1, QStringLiteral("201101"), QStringLiteral("999999"));
    Person(kInForce, QStringLiteral("G3"), 0, QStringLiteral("201101"), QStringLiteral("999999"));
    // One line for each outcome: G1 is new, G2 is revived, G3 is already in force, G4 is a
    // foreigner, and G5 has neither a name nor a correct check character. The empty string between
    // them is not counted, which gives 5 persons, 2 imported and 3 refused.
    const QString file = Write(QStringLiteral("nsr.txt"),
                               {Line(QStringLiteral("G1"), U("新人"), kNew), Line(QStringLiteral("G2"), U("复活"), kRemoved),
                                Line(QStringLiteral("G3"), U("在册"), kInForce),
                                Line(QStringLiteral("G4"), U("外籍"), QStringLiteral("110101198201010015"), U("美国"), U("否")),
                                QString(), Line(QStringLiteral("G5"), QString(), QStringLiteral("110101198001010019"))});
    TNsrxxImportProcess run(codes, 0, TRunState::Current());
    QStringList messages;
    TProgressText text;
    TProgressPos pos{0};
    ASSERT_TRUE(run.ImportNsrxxFromText(file, kRule, messages, text, pos));
    const QString all = messages.join(QLatin1Char('\n'));
    EXPECT_EQ(messages.first(), U("纳税人基础信息共有5人，成功导入2人，需要修改0人，未导入3人")) << all.toStdString();
    EXPECT_EQ(messages[2], GetLastErrMsg(6200220));
    EXPECT_EQ(pos.load(), 100);
    EXPECT_EQ(text.text(), U("数据导入已完成！"));
    // The refusals: the person in force, the foreigner (block A with the line number), the bad name/ID.
    EXPECT_TRUE(all.contains(GetLastErrMsg(6200216))) << all.toStdString();
    // The number put into the message is the place of the line in the file counted from 1. The
    // foreigner stands on the fourth line.
    EXPECT_TRUE(all.contains(U("不能导入外籍人和无住所纳税人信息！\r") + GetLastErrMsg(6200217, QStringLiteral("4"))))
        << all.toStdString();
    EXPECT_TRUE(all.contains(GetLastErrMsg(6200133))) << all.toStdString();
    EXPECT_TRUE(all.contains(U("姓名：在册  证照类型：身份证  证照号码：") + kInForce));

    // The new person from the month on, open-ended, with the run's flag.
    EXPECT_EQ(Versions(kNew), QStringList{QStringLiteral("201106-999999/0/2")});
    // The self-check revival: removed around the month, in force for the month alone, one snapshot.
    EXPECT_EQ(Versions(kRemoved), (QStringList{QStringLiteral("201101-201105/1/0"), QStringLiteral("201106-000000/1/0"),
                                                QStringLiteral("201106-201106/0/2"), QStringLiteral("201107-999999/1/0")}));
    EXPECT_EQ(Versions(kInForce), QStringList{QStringLiteral("201101-999999/0/0")}) << "nothing changed";

    // Removed again and imported again in the same month: still one snapshot of the month.
    TADOQuery q;
    // The condition on the end month picks the revived version alone, since the person's other
    // versions end in 201105, 000000 and 999999. With its flag set, the person counts as removed
    // again and the next import has to revive them a second time.
    ASSERT_TRUE(ExecADOQuery(QStringLiteral("update NSRJCXXZB set scbz = 1 where zzhm = :h and bdyf = '201106'"), q,
                             false, TDBParams{{QStringLiteral("h"), kRemoved}}));
    const QString again = Write(QStringLiteral("again.txt"), {Line(QStringLiteral("G2"), U("再次"), kRemoved)});
    messages.clear();
    ASSERT_TRUE(run.ImportNsrxxFromText(again, kRule, messages, text, pos));
    // The same run object is used twice, and the result is 1 and not 3: the counters start afresh
    // with each call of the import.
    EXPECT_EQ(run.Imported, 1) << messages.join('\n').toStdString();
    EXPECT_EQ(Versions(kRemoved).filter(QStringLiteral("-000000")).size(), 1) << Versions(kRemoved).join(' ').toStdString();
}

// A spreadsheet program's text export quotes a field holding a blank or a quote: the person is
// stored as the sheet holds them, without the quotes.
TEST_F(SelfExam, TaxpayerImportReadsQuotedFieldsWithoutTheirQuotes)
{
    // The address supplied by Line() is swapped for a quoted one. Inside the quotes a doubled
    // quote stands for a single one, so \"\"一号\"\" must arrive in the table as "一号" while the
    // outer pair disappears. Should Line() stop supplying 北京市 as a field of its own, the
    // replacement would do nothing and the address check below would fail.
    const QString line = Line(QStringLiteral("G1"), U("\"王 小明\""), kNew)
                             .replace(U("\t北京市\t"), U("\t\"北京市 朝阳区 \"\"一号\"\"\"\t"));
    const QString file = Write(QStringLiteral("quoted.txt"), {line});
    TNsrxxImportProcess run(codes, 0, TRunState::Current());
    QStringList messages;
    const QString all = Import(run, file, messages);
    ASSERT_EQ(run.Imported, 1) << all.toStdString();
    TADOQuery q;
    ASSERT_TRUE(ExecADOQuery(QStringLiteral("select XM, ZZ from NSRJCXXZB where ZZHM = :h"), q, true,
                             TDBParams{{QStringLiteral("h"), kNew}}));
    EXPECT_EQ(q.AsString(QStringLiteral("XM")), U("王 小明"));
    EXPECT_EQ(q.AsString(QStringLiteral("ZZ")), U("北京市 朝阳区 \"一号\""));
}

// Blank lines (nothing but blanks and tabs, a quoted blank too) are no lines of the file; a
// quoted tab is a line, refused by the checks.
TEST_F(SelfExam, TaxpayerImportLeavesBlankLinesOut)
{
    const QString file = Write(QStringLiteral("blank.txt"), {Line(QStringLiteral("G1"), U("新人"), kNew), QString(),
                                                             U("\t \t"), U("\" \"\t\u3000"), U("\"\t\""),
                                                             Line(QStringLiteral("G2"), U("又一人"), kInForce)});
    TNsrxxImportProcess run(codes, 0, TRunState::Current());
    QStringList messages;
    const QString all = Import(run, file, messages);
    // Three of the six entries count: the two persons and the quoted tab. The empty line, the
    // blanks with a tab and the quoted blank followed by a full-width space are skipped before
    // counting, so they do not appear among the refused lines either.
    EXPECT_EQ(run.Total, 3) << all.toStdString();
    EXPECT_EQ(run.Imported, 2) << all.toStdString();
}

TEST_F(SelfExam, FailedRevivalLeavesThePersonAsBefore)
{
    Person(kRemoved, QStringLiteral("G2"), 1, QStringLiteral("201101"), QStringLiteral("999999"));
    // The last write of the revival (the month's own version) fails.
    TADOQuery q;
    // The trigger matches a version that begins and ends in the same month, which is 201106-201106
    // here. The other writes of the revival get through first, so there is something to take back.
    // In SQLite, raise(abort) undoes the failing statement only and leaves the transaction open;
    // the import itself has to undo the line's earlier writes.
    ASSERT_TRUE(ExecADOQuery(QStringLiteral("create trigger fail_month before insert on NSRJCXXZB when new.sdyf = "
                                            "new.bdyf begin select raise(abort, 'refused'); end"),
                             q, false));
    const QString file = Write(QStringLiteral("fail.txt"), {Line(QStringLiteral("G2"), U("复活"), kRemoved),
                                                            Line(QStringLiteral("G1"), U("新人"), kNew)});
    TNsrxxImportProcess run(codes, 0, TRunState::Current());
    QStringList messages;
    const QString all = Import(run, file, messages);
    EXPECT_TRUE(all.contains(GetLastErrMsg(6200020))) << all.toStdString();
    EXPECT_TRUE(all.contains(GetLastErrMsg(6200216))) << all.toStdString();
    // A single row with its old end month shows that the cut at 201105 and the pieces after it
    // were undone as well, not just the refused insert.
    EXPECT_EQ(Versions(kRemoved), QStringList{QStringLiteral("201101-999999/1/0")});
    EXPECT_EQ(Versions(kNew), QStringList{QStringLiteral("201106-999999/0/2")}) << "the next line is written";
    EXPECT_EQ(run.Imported, 1);
}

TEST_F(SelfExam, RevivalKeepsAForeignPersonsStoredDataInTheForeignersTable)
{
    Person(kRemoved, QStringLiteral("G2"), 1, QStringLiteral("201101"), QStringLiteral("999999"));
    TADOQuery q;
    // The person is made foreign directly in the table, because a line naming a foreign country
    // would be refused before reaching the revival. The imported line carries the default country
    // of Line() and gets through.
    ASSERT_TRUE(ExecADOQuery(QStringLiteral("update NSRJCXXZB set gj = '840', sfyzs = 0 where zzhm = :h"), q, false,
                             TDBParams{{QStringLiteral("h"), kRemoved}}));
    // The second table holds the same span as the main one, 201101 to 999999, and an employer's
    // name that the imported line does not contain. After the import that name can only have come
    // from this row.
    ASSERT_TRUE(ExecADOQuery(QStringLiteral("insert into WJRYJCXXB (KJYWRBM, ZZLX, ZZHM, XMZW, GJ, JNRZDW, SCBZ, CBBZ, "
                                            "SDYF, BDYF) values ('A1', 10, :h, 'x', '840', :dw, 1, 0, '201101', "
                                            "'999999')"),
                             q, false, TDBParams{{QStringLiteral("h"), kRemoved}, {QStringLiteral("dw"), U("某公司")}}));
    const QString file = Write(QStringLiteral("f.txt"), {Line(QStringLiteral("G2"), U("复活"), kRemoved)});
    TNsrxxImportProcess run(codes, 0, TRunState::Current());
    QStringList messages;
    Import(run, file, messages);
    EXPECT_EQ(run.Imported, 1) << messages.join('\n').toStdString();
    ASSERT_TRUE(ExecADOQuery(QStringLiteral("select sdyf, bdyf, jnrzdw from WJRYJCXXB where zzhm = :h order by sdyf, bdyf"),
                             q, true, TDBParams{{QStringLiteral("h"), kRemoved}}));
    QStringList rows;
    for (q.First(); !q.Eof(); q.Next())
        rows << q.AsString(QStringLiteral("sdyf")) + QLatin1Char('-') + q.AsString(QStringLiteral("bdyf")) +
                    QLatin1Char('/') + q.AsString(QStringLiteral("jnrzdw"));
    // The row is split at the same months as in the main table and the pieces keep the employer's
    // name. No row is expected here for the revived month 201106-201106.
    EXPECT_EQ(rows, (QStringList{U("201101-201105/某公司"), U("201106-000000/某公司"), U("201107-999999/某公司")}));
}

TEST_F(SelfExam, TaxpayerImportStopsBeforeTheLines)
{
    const QString file = Write(QStringLiteral("one.txt"), {Line(QStringLiteral("G1"), U("新人"), kNew),
                                                           Line(QStringLiteral("G6"), U("新人二"), kInForce)});
    TNsrxxImportProcess run(codes, 0, TRunState::Current());
    TProgressText text;
    TProgressPos pos{0};
    struct Case {
        QString rule;
        int maxRec, prompt;
        bool answer;
        QString message;
    };
    // The three cases stop the run at different points: an unusable rule, a file of two lines
    // against a limit of one, and the question about a long file answered with no. The same run
    // object goes through them in turn, so a stopped import must leave it usable.
    for (const Case& c :
         {Case{QStringLiteral("x|a"), 10000, 10000, true, GetLastErrMsg(6200215)},
          Case{kRule, 1, 10000, true, U("导入记录数超过1条，不能导入！")},
          Case{kRule, 10000, 1, false, U("您已经取消了导入过程！")}}) {
        giMaxRec = c.maxRec;
        giPrompt = c.prompt;
        // An answer is queued for every case, whether or not it asks a question. The clear() at
        // the end of the loop body discards an unused one, which would otherwise answer a question
        // of the next case.
        ScriptedAnswers::push(c.answer);
        QStringList messages;
        EXPECT_FALSE(run.ImportNsrxxFromText(file, c.rule, messages, text, pos));
        // The list is compared as a whole: a run stopped this early reports its reason and nothing
        // else, without the summary that opens the list of a completed import.
        EXPECT_EQ(messages, QStringList{c.message});
        EXPECT_FALSE(run.Wrote);
        ScriptedAnswers::clear();
    }
    EXPECT_TRUE(Versions(kNew).isEmpty());
}

// The run reads the stored persons once: what its own lines wrote counts for its later lines,
// and a number stored in upper case is found from a line in lower case.
TEST_F(SelfExam, TaxpayerImportSeesWhatItsEarlierLinesWrote)
{
    // The check character is truly X: the weighted sum of the first 17 digits is 123, and 123 mod
    // 11 = 2 stands for X. That makes the number fit for testing upper and lower case without
    // failing the check of the character.
    const QString stored = QStringLiteral("11010119800102106X");
    Person(stored, QStringLiteral("G9"), 1, QStringLiteral("201101"), QStringLiteral("999999"));
    const QString file = Write(QStringLiteral("twice.txt"),
                               {Line(QStringLiteral("G1"), U("新人"), kNew), Line(QStringLiteral("G1"), U("新人"), kNew),
                                Line(QStringLiteral("G1"), U("同号"), kInForce),
                                Line(QStringLiteral("G9"), U("复活"), stored.toLower()),
                                Line(QStringLiteral("G9"), U("复活"), stored)});
    TNsrxxImportProcess run(codes, 0, TRunState::Current());
    QStringList messages;
    const QString all = Import(run, file, messages);
    // The first and fourth lines succeed. The second repeats a person who is in force by then, the
    // third claims the work number G1 for another person, and the fifth meets the person the
    // fourth has just revived. That is why 6200216 is expected twice below and 6200156 comes from
    // the third line.
    EXPECT_EQ(run.Imported, 2) << all.toStdString();
    EXPECT_EQ(Versions(kNew), QStringList{QStringLiteral("201106-999999/0/2")}) << "the second line is refused";
    EXPECT_TRUE(Versions(kInForce).isEmpty()) << "work number G1 is held by the first line's person";
    EXPECT_TRUE(all.contains(GetLastErrMsg(6200156))) << all.toStdString();
    // The lower-case line revived the stored person; the line after it finds them in force.
    EXPECT_EQ(Versions(stored).filter(QStringLiteral("201106-201106/0/2")).size(), 1) << Versions(stored).join(' ').toStdString();
    EXPECT_EQ(all.count(GetLastErrMsg(6200216)), 2) << all.toStdString();
}

// A line whose write makes the database give up the whole transaction loses the block's earlier
// lines: they are reported and not counted, and the lines after it go into a new block.
TEST_F(SelfExam, TaxpayerImportReportsTheLinesOfALostBlock)
{
    TADOQuery q;
    // Unlike abort, raise(rollback) makes SQLite end the whole transaction. The rows of 甲 and 乙,
    // already written in the same block, vanish together with the failing line, and the import has
    // to notice that its transaction no longer exists.
    ASSERT_TRUE(ExecADOQuery(QStringLiteral("create trigger lose_block before insert on NSRJCXXZB when new.gh = 'BAD' "
                                            "begin select raise(rollback, 'lost'); end"),
                             q, false));
    const QStringList ids{QStringLiteral("110101198001010010"), QStringLiteral("110101198001010029"),
                          QStringLiteral("110101198001010037"), QStringLiteral("110101198001010045"),
                          QStringLiteral("110101198001010053")};
    // A number with a wrong check character would be refused before its insert, so the trigger
    // might not fire or the counts would be off for another reason. The five numbers are therefore
    // proved first.
    for (const QString& id : ids) ASSERT_EQ(IdCheckChar(id.left(17)), id[17]) << id.toStdString();
    const QString file = Write(QStringLiteral("lost.txt"),
                               {Line(QStringLiteral("G1"), U("甲"), ids[0]), Line(QStringLiteral("G2"), U("乙"), ids[1]),
                                Line(QStringLiteral("BAD"), U("丙"), ids[2]), Line(QStringLiteral("G4"), U("丁"), ids[3]),
                                Line(QStringLiteral("G5"), U("戊"), ids[4])});
    TNsrxxImportProcess run(codes, 0, TRunState::Current());
    QStringList messages;
    const QString all = Import(run, file, messages);
    EXPECT_EQ(run.Imported, 2) << all.toStdString();
    EXPECT_EQ(messages.first(), U("纳税人基础信息共有5人，成功导入2人，需要修改0人，未导入3人")) << all.toStdString();
    // The failure is reported three times: for the line that hit the trigger and for the two lines
    // before it whose rows were lost with it.
    EXPECT_EQ(all.count(U("纳税人基础信息插入纳税人基础信息总表失败！")), 3) << all.toStdString();
    for (int i : {0, 1, 2}) EXPECT_TRUE(Versions(ids[i]).isEmpty()) << i;
    for (int i : {3, 4}) EXPECT_EQ(Versions(ids[i]).size(), 1) << i;
    // The database closed the transaction on its own, so the program's count of open levels must
    // have been brought back to zero too. Otherwise later work would take itself to be inside a
    // transaction.
    EXPECT_EQ(DBTranLevel(), 0);
}

// A process killed after the first committed block: the block's taxpayers are stored with the
// category's change mark, so the next build sees them; a second run takes the rest.
TEST_F(SelfExam, TaxpayerImportKilledAfterABlockLeavesItsTaxpayersMarkedChanged)
{
    TADOQuery q;
    // One undeclared declaration of the accounting month, and below it its category 2 with the
    // change mark at 0. Starting from 0, a mark of 1 can only come from the import.
    ASSERT_TRUE(ExecADOQuery(QStringLiteral("insert into SBZB (KJYWRBM, WYSBH, SBYF, SBBZ) values (:a, 'W9', :m, 0)"), q,
                             false, TDBParams{{QStringLiteral("a"), kAgent}, {QStringLiteral("m"), gsAccountantYM}}));
    ASSERT_TRUE(ExecADOQuery(QStringLiteral("insert into SBCB (KJYWRBM, WYSBH, LBID, GXBZ) values (:a, 'W9', 2, 0)"), q,
                             false, TDBParams{{QStringLiteral("a"), kAgent}}));
    TSBBUpdate held;
    TSBBUpdate* const savedHeld = gpSBBUpdate;
    gpSBBUpdate = &held;
    // The destructor puts the global pointer back even when an ASSERT leaves the test early. It is
    // declared after held and so destroyed before it, which means the pointer does not outlive the
    // object it refers to.
    struct Restore {
        TSBBUpdate* saved;
        ~Restore() { gpSBBUpdate = saved; }
    } restore{savedHeld};
    // The status is read before the fork, so the child inherits a held object that already names
    // W9, the declaration whose category has to be marked.
    ASSERT_TRUE(GetSBBUpdateStatus(TRunState::Current()));
    ASSERT_EQ(held.WYSBH, QStringLiteral("W9"));
    auto number = [](const QString& sql) {
        TADOQuery r;
        EXPECT_TRUE(ExecADOQuery(sql, r, true, TDBParams{{QStringLiteral("a"), kAgent}}));
        // A missing row gives -1, which cannot be mistaken for a mark of 0 or 1 or for a count.
        return r.IsEmpty() ? -1 : r.Fields(0).AsInteger();
    };
    auto mark = [&] { return number(QStringLiteral("select gxbz from SBCB where wysbh = 'W9' and lbid = 2 and kjywrbm = :a")); };
    auto stored = [&] { return number(QStringLiteral("select count(*) from NSRJCXXZB where kjywrbm = :a")); };
    QStringList lines;
    for (int i = 0; i < 250; ++i) {
        // Fourteen fixed digits and a running number padded to three places give the 17 digits,
        // from 000 to 249; the check character is computed for each. The padding keeps the length
        // right for small numbers.
        const QString id17 = QStringLiteral("11010119800101%1").arg(i, 3, 10, QLatin1Char('0'));
        lines << Line(QStringLiteral("G%1").arg(i), U("人员"), id17 + IdCheckChar(id17));
    }
    const QString file = Write(QStringLiteral("many.txt"), lines);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        TNsrxxImportProcess run(codes, 0, TRunState::Current());
        run.BlockSize = 100;
        // SIGKILL cannot be caught, so no destructor, rollback or later commit runs in the child.
        // What the parent finds afterwards is what the first commit of 100 lines left in the
        // database.
        run.OnBlockCommitted = [] { raise(SIGKILL); };
        QStringList messages;
        TProgressText text;
        TProgressPos pos{0};
        run.ImportNsrxxFromText(file, kRule, messages, text, pos);
        // Reached only when the hook did not kill the child. _exit() keeps it from running the
        // exit handlers inherited from the test program, and the normal exit makes the WIFSIGNALED
        // check in the parent fail.
        _exit(3);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the child must die after its first block";
    EXPECT_EQ(stored(), 100);
    EXPECT_EQ(mark(), 1) << "stored taxpayers without the change mark are never built";

    // The object held by the parent dates from before the fork, and the child's changes reached
    // the database but not the parent's memory. The status is read again before the second run.
    ASSERT_TRUE(GetSBBUpdateStatus(TRunState::Current()));
    TNsrxxImportProcess run(codes, 0, TRunState::Current());
    run.BlockSize = 100;
    QStringList messages;
    Import(run, file, messages);
    // The file still has 250 lines. The 100 stored by the killed run are now in force and are
    // refused, which leaves 150.
    EXPECT_EQ(run.Imported, 150) << messages.value(0).toStdString();
    EXPECT_EQ(stored(), 250);
    EXPECT_EQ(mark(), 1);
}

// Declared normal rows of the month: two declared declarations and one not declared.
void DeclaredRows(const QString& zzhm)
{
    // An ASSERT in this helper returns from the helper alone and not from the calling test. The
    // failure is recorded, but the test goes on with the rows written so far.
    TADOQuery q;
    for (auto [w, sbsj, sbbz] : {std::tuple{"W1", "2011-07-10 10:00:00", 1}, std::tuple{"W2", "2011-08-10 10:00:00", 1},
                                 std::tuple{"W3", "2011-09-10 10:00:00", 0}})
        ASSERT_TRUE(ExecADOQuery(QStringLiteral("insert into SBZB (KJYWRBM, WYSBH, SBYF, SBSJ, SBBZ) values "
                                                "(:a, :w, '201106', :t, :b)"),
                                 q, false,
                                 TDBParams{{QStringLiteral("a"), kAgent}, {QStringLiteral("w"), QLatin1String(w)},
                                           {QStringLiteral("t"), QLatin1String(sbsj)}, {QStringLiteral("b"), sbbz}}))
            << DBLastError().toStdString();
    // The rows are inserted out of order, W2 before W1, so the latest declaration cannot be found
    // by taking the last row written. W3 has the latest date and the highest amounts but is not
    // declared; choosing it would give 9000 and 99.
    for (auto [w, yfgz, tax, zcyf] : {std::tuple{"W2", 6000.0, 20.0, "201108"}, std::tuple{"W1", 5000.0, 10.0, "201107"},
                                      std::tuple{"W3", 9000.0, 99.0, "201109"}})
        ASSERT_TRUE(ExecADOQuery(
            QStringLiteral("insert into ZCGZXJMXB (KJYWRBM, GH, XM, ZZLX, ZZHM, SDXM, QSRQ, ZZRQ, FFYF, YFGZ, SJYNSE, "
                           "YSBSRE, CBYNSE, CBBZ, WYSBH, GXBZ, ZCYF) values (:a, 'G1', :xm, 10, :h, '0101', "
                           "'2011-06-01', '2011-06-30', '201106', :y, :t, 0, 0, 0, :w, 0, :z)"),
            q, false,
            TDBParams{{QStringLiteral("a"), kAgent}, {QStringLiteral("xm"), QStringLiteral("张三")},
                      {QStringLiteral("h"), zzhm}, {QStringLiteral("y"), yfgz}, {QStringLiteral("t"), tax},
                      {QStringLiteral("w"), QLatin1String(w)}, {QStringLiteral("z"), QLatin1String(zcyf)}}))
            << DBLastError().toStdString();
}

TEST_F(SelfExam, WageImportTakesTheLatestDeclaredAmounts)
{
    Person(kNew, QStringLiteral("G1"), 0, QStringLiteral("201101"), QStringLiteral("999999"));
    DeclaredRows(kNew);
    // ImportKindFile() is given no column mapping, so the rule is stored under the kind's key in
    // the configuration before the call.
    ASSERT_TRUE(WriteIniValueString(gsSysConfigFile, QStringLiteral("DRXXGZ"), QStringLiteral("ZCGZXJ"),
                                    U("0|*证照类型|*证照号码|*应发工资")));
    const QString file = wexotest::writeFile(dir.path(), QStringLiteral("wage.txt"), ToGBK(U("身份证\t") + kNew + U("\t8000")));
    const TSelfExamKind& kind = SelfExamKinds()[1];
    // The kind is picked by its position in the list. The table name is asserted so that a changed
    // order stops the test here and does not run it on another kind.
    ASSERT_EQ(kind.Table, QStringLiteral("ZCGZXJMXB"));
    TBaseReport view(kind, codes, *biz);
    TTreeListGrid grid;
    view.ApplyColumns(&grid);
    ScriptedAnswers::push(true);   // the import's question
    view.ImportKindFile(TRunState::Current(), gsSDYF, gsAccountantYM, file);
    TADOQuery q;
    // The three declared rows were written with CBBZ 0, so the condition on 2 selects what the
    // self-check import added.
    ASSERT_TRUE(ExecADOQuery(QStringLiteral("select yfgz, ysbsre, cbynse from ZCGZXJMXB where cbbz = 2"), q, true));
    ASSERT_EQ(q.RecordCount(), 1) << ScriptedAnswers::asked().join('\n').toStdString();
    // The values come from W2, declared on 2011-08-10 and thus after W1. The stored income is then
    // 8000 - 6000 = 2000.
    EXPECT_NEAR(q.FieldByName(QStringLiteral("ysbsre")).AsFloat(), 6000, 0.005);
    EXPECT_NEAR(q.FieldByName(QStringLiteral("cbynse")).AsFloat(), 20, 0.005);
    EXPECT_NEAR(q.FieldByName(QStringLiteral("yfgz")).AsFloat(), 2000, 0.005) << "stored net of the declared income";
    // The month's rows of the self-check: the income column shows the whole income.
    ASSERT_TRUE(RefreshSelfExamData(&view, TRunState::Current()));
    ASSERT_EQ(grid.Model()->RowCount(), 1);
    int col = -1;
    for (int c = 0; c < grid.Model()->ColumnCount(); ++c)
        if (grid.Model()->Column(c).Caption == U("应发工资")) col = c;
    ASSERT_GE(col, 0);
    // The grid adds the declared part again, 2000 + 6000 = 8000. Code that reads the column from
    // the table gets the net amount, code that reads the grid gets the whole one.
    EXPECT_NEAR(grid.Model()->Value(0, col).toDouble(), 8000, 0.005);
    EXPECT_TRUE(grid.Model()->Column(0).FixedLeft);
    // The rate is kept as a number of percent and shown as one ("10%", not "1000%").
    ASSERT_TRUE(ExecADOQuery(QStringLiteral("select sl from ZCGZXJMXB where cbbz = 2"), q, true));
    const double sl = q.FieldByName(QStringLiteral("sl")).AsFloat();
    // A rate kept as a fraction would lie below 1. Asserting this first makes sure that the text
    // compared below is built from a number of percent.
    ASSERT_GT(sl, 1);
    int rate = -1;
    for (int c = 0; c < grid.Model()->ColumnCount(); ++c)
        if (grid.Model()->Column(c).Caption == U("税率")) rate = c;
    ASSERT_GE(rate, 0);
    EXPECT_EQ(grid.Model()->Text(0, rate), QString::number(sl) + QLatin1Char('%'));
}

// Adds the page to the database fixture. Globals that decide how the page opens, such as gsCBBZ,
// have to be set before Open(), because the constructor receives the run state of that moment.
class SelfExamPage : public SelfExam {
protected:
    void TearDown() override
    {
        // The page is deleted while the base fixture is still in place. The QPointer turns null
        // when the page has been destroyed in some other way, so it is not deleted twice.
        if (page) delete page.data();
        SelfExam::TearDown();
    }
    void Open()
    {
        page = new TfrmImportSelfExam(TRunState::Current());
        // The fixed size matters to the scrolling test: moving the amounts by 300 pixels needs
        // columns that are together wider than the window.
        page->resize(1366, 700);
        page->show();
        QApplication::processEvents();
    }
    void Shot(const char* name)
    {
        // Without the environment variable nothing is written. The result of save() is not looked
        // at, so a picture that cannot be stored does not fail a test.
        const QByteArray dirName = qgetenv("WEXO_SCREENSHOT_DIR");
        if (!dirName.isEmpty()) page->grab().save(QDir(QString::fromLocal8Bit(dirName)).filePath(QLatin1String(name)));
    }
    QPointer<TfrmImportSelfExam> page;
};

TEST_F(SelfExamPage, OutsideSelfCheckOffersNothing)
{
    gsCBBZ = 0;
    Open();
    EXPECT_EQ(page->lblSdyf->text(), U("自查所得月份--"));
    EXPECT_FALSE(page->cbxImportType->isEnabled());
    EXPECT_FALSE(page->btnImpt->isEnabled());
    EXPECT_EQ(page->Report(), nullptr);
    EXPECT_EQ(page->TLMain->Model()->ColumnCount(), 0);
}

TEST_F(SelfExamPage, KindChosenRowsShownAndFileImported)
{
    Person(kInForce, QStringLiteral("G3"), 0, QStringLiteral("201101"), QStringLiteral("999999"));
    Open();
    EXPECT_EQ(page->lblSdyf->text(), U("自查所得月份2011年06月"));
    ASSERT_EQ(page->cbxImportType->count(), 11);
    ASSERT_NE(page->Report(), nullptr);
    EXPECT_EQ(page->Report()->FCaption, U("纳税人信息"));
    EXPECT_EQ(page->TLMain->Model()->RowCount(), 1);
    Shot("selfexam_taxpayers.png");

    // A taxpayer file through the wizard and the progress runner.
    const QString file = Write(QStringLiteral("page.txt"), {Line(QStringLiteral("G1"), U("新人"), kNew)});
    SetImportWizardHook([&](Tfrm_import_config& d) {
        // mid(2) drops the leading figure and its bar, so item c of the rest is the field for
        // column c of the file.
        const QStringList items = kRule.mid(2).split(QLatin1Char('|'));
        for (int c = 0; c < items.size(); ++c) EXPECT_TRUE(d.SetMappingCell(c, items[c])) << c;
        if (!d.cbtnHasTitleLine->isChecked()) d.cbtnHasTitleLine->click();
        d.btnOKClick();
        if (d.isVisible()) d.btnOKClick();
        // The wizard may need a second confirmation. If it is still open after that, the failure
        // is recorded and the dialog rejected, so the click that opened it can return and the test
        // does not hang.
        if (d.isVisible()) {
            ADD_FAILURE() << "the wizard stayed open: " << ScriptedAnswers::asked().join(QLatin1Char('\n')).toStdString();
            d.reject();
        }
    });
    // The question about a long file is asked on the interface thread while the worker waits.
    giPrompt = 0;
    // The file name is queued as the answer to the page's file choice. With giPrompt at 0, a file
    // of one line is already long enough to bring up the question.
    ScriptedAnswers::push(file);
    page->btnImptClick();
    giPrompt = 10000;
    EXPECT_TRUE(ScriptedAnswers::asked().join('\n').contains(U("可能会持续一段时间"))) << ScriptedAnswers::asked().join('\n').toStdString();
    EXPECT_TRUE(page->Report()->LastResultText.startsWith(U("导入过程执行完毕！详细信息如下："))) << page->Report()->LastResultText.toStdString();
    // One person was stored before and one was imported. The grid shows 2 without a further call
    // from the test, so the page reads its rows again after an import.
    EXPECT_EQ(page->TLMain->Model()->RowCount(), 2) << page->Report()->LastResultText.toStdString();

    // A refused extension, and the annual bonus of the accounting year.
    const QString csv = wexotest::writeFile(dir.path(), QStringLiteral("x.csv"), "a");
    ScriptedAnswers::clear();
    ScriptedAnswers::push(csv);
    page->btnImptClick();
    EXPECT_TRUE(ScriptedAnswers::asked().join('\n').contains(U("目前系统支持两种格式"))) << ScriptedAnswers::asked().join('\n').toStdString();
    page->cbxImportType->setCurrentIndex(3);
    // The handler is called directly after the index is set, so the page is filled for the new
    // kind without relying on a signal from the box.
    page->cbxImportTypeChange();
    EXPECT_EQ(page->Report()->FCaption, U("全年一次性奖金收入"));
    gsSDYF = QStringLiteral("201112");
    ScriptedAnswers::clear();
    page->btnImptClick();
    EXPECT_TRUE(ScriptedAnswers::asked().join('\n').contains(U("不允许自查本年的全年一次性奖金！")));
    // The month goes back to 201106 before the next kind is chosen, so the rest of the test runs
    // with the month it started from.
    gsSDYF = QStringLiteral("201106");

    // A wage kind: the fixed identity band and the rows of the month.
    page->cbxImportType->setCurrentIndex(1);
    page->cbxImportTypeChange();
    EXPECT_EQ(page->Report()->FCaption, U("正常工资薪金收入"));
    EXPECT_EQ(page->TLMain->Model()->ColumnCount(), 24);
    EXPECT_TRUE(page->TLMain->Model()->Column(3).FixedLeft);
    Shot("selfexam_wages.png");
}

}  // namespace

namespace {

TEST_F(SelfExamPage, SecondEntryCallShowsTheOpenPage)
{
    // Hidden pages are left out of the count, so the expected 1 stands for the windows a user
    // would see after two calls.
    auto pages = [] {
        int n = 0;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<TfrmImportSelfExam*>(w) && w->isVisible()) ++n;
        return n;
    };
    EXPECT_EQ(ShowImportSelfExamProc(0, 0, nullptr), 1);
    EXPECT_EQ(ShowImportSelfExamProc(0, 0, nullptr), 1);
    QApplication::processEvents();
    EXPECT_EQ(pages(), 1);
    // The entry function created the page, not Open(). Taking it into the member lets TearDown()
    // delete it; otherwise it would stay behind for the following tests.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* p = qobject_cast<TfrmImportSelfExam*>(w)) page = p;
    ASSERT_TRUE(page);
    EXPECT_EQ(page->cbxImportType->count(), 11);
}

}  // namespace

namespace {

// Self-check rows of the regular wages: two of the month, one entered in normal mode.
void SelfCheckWageRows()
{
    TADOQuery q;
    // The first amount is large enough to show thousands separators in a sum. The third row
    // differs by its CBBZ of 0: if it were shown, the row count would be 3 and its 9,999 would
    // appear in the footer.
    for (auto [gh, zzhm, yfgz, ysbsre, cbbz] : {std::tuple{"G1", kInForce, 1500000.0, 2500.0, 2},
                                                std::tuple{"G2", kNew, 2500.5, 0.0, 2},
                                                std::tuple{"G3", kRemoved, 9999.0, 0.0, 0}})
        ASSERT_TRUE(ExecADOQuery(
            QStringLiteral("insert into ZCGZXJMXB (KJYWRBM, GH, XM, ZZLX, ZZHM, SDXM, QSRQ, ZZRQ, FFYF, YFGZ, SJYNSE, "
                           "YSBSRE, CBYNSE, CBBZ, WYSBH, GXBZ, ZCYF) values (:a, :gh, :xm, 10, :h, '0101', "
                           "'2011-06-01', '2011-06-30', '201106', :y, 10, :d, 0, :c, '', 0, '201106')"),
            q, false,
            TDBParams{{QStringLiteral("a"), kAgent}, {QStringLiteral("gh"), QLatin1String(gh)},
                      {QStringLiteral("xm"), U("张三")}, {QStringLiteral("h"), zzhm},
                      {QStringLiteral("y"), yfgz}, {QStringLiteral("d"), ysbsre}, {QStringLiteral("c"), cbbz}}))
            << DBLastError().toStdString();
}

// Positions differ from kind to kind, so a column is looked up again by its caption after each
// change. A missing caption gives -1.
int ColumnOf(TTreeListGrid* grid, const char* caption)
{
    for (int c = 0; c < grid->Model()->ColumnCount(); ++c)
        if (grid->Model()->Column(c).Caption == U(caption)) return c;
    return -1;
}

TEST_F(SelfExamPage, FixedBandAndFooterOfTheKinds)
{
    Person(kInForce, QStringLiteral("G1"), 0, QStringLiteral("201101"), QStringLiteral("999999"));
    SelfCheckWageRows();
    Open();
    TTreeListGrid* grid = page->TLMain;

    // The taxpayers: no fixed band, the row count under the name.
    ASSERT_EQ(page->Report()->FCaption, U("纳税人信息"));
    // The frozen view exists even when no column is fixed and is merely hidden. Tests for a band
    // should ask for its visibility, not for a null pointer.
    EXPECT_EQ(grid->FrozenColumnCount(), 0);
    ASSERT_NE(grid->FrozenView(), nullptr);
    EXPECT_FALSE(grid->FrozenView()->isVisible());
    ASSERT_NE(grid->Footer(), nullptr);
    EXPECT_TRUE(grid->Footer()->isVisible());
    EXPECT_EQ(grid->FooterCellText(ColumnOf(grid, "姓名")), U("本页记录数：1"));
    EXPECT_EQ(grid->FooterCellText(ColumnOf(grid, "工号")), QString());

    // The regular wages: the four identity columns fixed, sums with separators, the count.
    page->cbxImportType->setCurrentIndex(1);
    page->cbxImportTypeChange();
    ASSERT_EQ(page->Report()->FCaption, U("正常工资薪金收入"));
    EXPECT_EQ(grid->FrozenColumnCount(), 4);
    EXPECT_TRUE(grid->FrozenView()->isVisible());
    // at their set widths, or wider where a text needs it (the ID numbers whole)
    EXPECT_GE(grid->FrozenWidth(), 54 + 90 + 79 + 135);
    // The band must be exactly as wide as its four columns in the grid. A difference would cover
    // part of the first amount column or leave a gap before it.
    int fixedWidth = 0;
    for (int c = 0; c < 4; ++c) fixedWidth += grid->columnWidth(c);
    EXPECT_EQ(grid->FrozenWidth(), fixedWidth);
    const int zzhm = ColumnOf(grid, "证照号码");
    ASSERT_GE(zzhm, 0);
    EXPECT_GT(grid->columnWidth(zzhm), grid->fontMetrics().horizontalAdvance(grid->Model()->Text(0, zzhm)));
    ASSERT_EQ(grid->Model()->RowCount(), 2);
    const int yfgz = ColumnOf(grid, "应发工资");
    // The amount must lie outside the four fixed columns, or the scrolling checks below would be
    // made on a column that stays in place.
    ASSERT_GE(yfgz, 4);
    EXPECT_EQ(grid->FooterCellText(ColumnOf(grid, "姓名")), U("本页记录数：2"));
    // The sum is taken over the amounts as shown: 1,500,000 stored + 2,500 declared for G1, and
    // 2,500.50 for G2, together 1,505,000.50.
    EXPECT_EQ(grid->FooterCellText(yfgz), QStringLiteral("1,505,000.50"));
    EXPECT_EQ(grid->FooterCellText(ColumnOf(grid, "已申报收入额")), QStringLiteral("2,500.00"));
    // Adding up a standard deduction or a rate has no meaning, so these columns have an empty
    // footer and not a zero.
    EXPECT_EQ(grid->FooterCellText(ColumnOf(grid, "费用扣除标准")), QString());
    EXPECT_EQ(grid->FooterCellText(ColumnOf(grid, "税率")), QString());

    // Sideways: the identity columns and their footer stay, the amounts move with their footer.
    QTreeView* band = grid->FrozenView();
    const QModelIndex name = grid->Model()->index(0, ColumnOf(grid, "姓名"));
    // The place is converted to the coordinates of the grid before and after scrolling. Within the
    // band's own viewport, a band that moved as a whole would go unnoticed.
    const QPoint namePlace = band->viewport()->mapTo(grid, band->visualRect(name).topLeft());
    const QRect nameFooter = grid->FooterCellRect(name.column());
    const int amountX = grid->header()->sectionViewportPosition(yfgz);
    grid->horizontalScrollBar()->setValue(300);
    QApplication::processEvents();
    EXPECT_EQ(band->viewport()->mapTo(grid, band->visualRect(name).topLeft()), namePlace);
    EXPECT_EQ(grid->FooterCellRect(name.column()), nameFooter);
    // The shift equals the scroll bar's value, 300, so the bar counts in pixels. The footer cell
    // in the next check has to move by the same amount to stay under its column.
    EXPECT_EQ(grid->header()->sectionViewportPosition(yfgz), amountX - 300);
    EXPECT_EQ(grid->FooterCellRect(yfgz).x(), amountX - 300);
    Shot("selfexam_wages_band_footer.png");

    // A click in the band focuses the row; the several-months bonus fixes the country too,
    // without the hidden ID type.
    QTest::mouseClick(band->viewport(), Qt::LeftButton, {}, band->visualRect(grid->Model()->index(1, 0)).center());
    // The click lands on the band's viewport, not on the grid's own, so the focus has to be passed
    // on to the grid.
    EXPECT_EQ(grid->FocusedRow(), 1);
    page->cbxImportType->setCurrentIndex(4);
    page->cbxImportTypeChange();
    ASSERT_EQ(page->Report()->FCaption, U("无住所个人取得数月奖金收入"));
    EXPECT_EQ(grid->FrozenColumnCount(), 5);
    // Five columns are counted as fixed but only four widths add up, 54 + 95 + 135 + 88 = 372,
    // because the hidden ID type takes no room.
    EXPECT_EQ(grid->FrozenWidth(), 54 + 95 + 135 + 88);
    EXPECT_EQ(grid->FooterCellText(ColumnOf(grid, "姓名")), U("本页记录数：0"));
    // Without rows a summed column shows 0.00 and the name column a count of 0, so an empty footer
    // marks a column that is not summed and not a table that is empty.
    EXPECT_EQ(grid->FooterCellText(ColumnOf(grid, "当月取得数月奖金额")), QStringLiteral("0.00"));

    // Back to the taxpayers: the band goes again.
    page->cbxImportType->setCurrentIndex(0);
    page->cbxImportTypeChange();
    EXPECT_FALSE(grid->FrozenView()->isVisible());
}

}  // namespace
