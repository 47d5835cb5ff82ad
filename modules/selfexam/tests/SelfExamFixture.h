/*
 * A test derives from the fixture class, sets the run-mode globals it needs, stores persons,
 * writes a tab-separated file, imports it and compares the stored versions as short strings. One
 * rule string produces the file's header and drives the import, so both change together. The run
 * mode lives in process-wide globals, so a test sets them before it takes TRunState::Current() for
 * its import process.
 */
#pragma once
// The fixture of the self-examination tests: a new desktop database with agent A1's taxpayer
// code lists, the self-check month 201106, and helpers for stored persons and import files.
#include "RulesFixture.h"

#include "ScriptedAnswers.h"
#include "c_selfexam_process.h"
#include "f_Encoding.h"
#include "f_import_config.h"

#include <QStringList>

namespace {

using rulestest::kAgent;

// Chinese literals go through here because QLatin1String would turn each of their UTF-8 bytes into
// a character of its own.
QString U(const char* s)
{
    return QString::fromUtf8(s);
}

const char* kCountries = R"(<?xml version="1.0" encoding="UTF-8"?>
<GJDQ><Record><Row Gjdm="156" Gjjc="中国"/><Row Gjdm="840" Gjjc="美国"/></Record></GJDQ>)";
const char* kOccupations = R"(<?xml version="1.0" encoding="UTF-8"?>
<ZY><Record><Row Zydm="020000" Zymc="专业技术人员"/><Row Zydm="030000" Zymc="办事人员"/></Record></ZY>)";

// Valid resident IDs (GB 11643 check characters).
const QString kNew = QStringLiteral("110101198001010010");
const QString kRemoved = QStringLiteral("110101199003070011");
const QString kInForce = QStringLiteral("110101198506150027");

class SelfExam : public rulestest::RulesTest {
protected:
    void SetUp() override
    {
        rulestest::RulesTest::SetUp();
        rulestest::StoreDocument(QStringLiteral("1007"), kAgent, U(kCountries));
        rulestest::StoreDocument(QStringLiteral("1014"), kAgent, U(kOccupations));
        // The section starts empty; a wage-kind test adds its own column rule to it.
        gsSysConfigFile = wexotest::writeFile(dir.path(), QStringLiteral("SysConfig.ini"), "[DRXXGZ]\n");
        gsSDYF = QStringLiteral("201106");
        gsAccountantYM = QStringLiteral("201112");
        gsCBBZ = 2;
        giSBLX = 2;
        gbSFBL = false;
        giMaxRec = 10000;
        giPrompt = 10000;
        // Comes after both documents are stored under the same agent, so that the lists are there
        // to load.
        codes.LoadAll(kAgent);
        ScriptedAnswers::enable(true);
    }
    void TearDown() override
    {
        ScriptedAnswers::disable();
        SetImportWizardHook({});
        gsCBBZ = 0;
        giSBLX = 0;
        rulestest::RulesTest::TearDown();
    }
    // The name 旧名 and the address 'old' let a test tell an untouched row from one an import
    // rewrote. A failed ASSERT leaves only this helper; the calling test runs on.
    void Person(const QString& zzhm, const QString& gh, int scbz, const QString& sdyf, const QString& bdyf,
                int cbbz = 0)
    {
        TADOQuery q;
        ASSERT_TRUE(ExecADOQuery(
            QStringLiteral("insert into NSRJCXXZB (GH, KJYWRBM, ZZLX, ZZHM, XM, GJ, XB, SFGD, SFGY, SFYZS, NSRZT, "
                           "DRBZ, SCBZ, CBBZ, SDYF, BDYF, ZZ, YZBM, HJSZD) values (:gh, :a, 10, :h, :xm, '156', 1, 0, "
                           "1, 1, 0, 1, :scbz, :cbbz, :s, :e, 'old', '100000', 'old')"),
            q, false,
            TDBParams{{QStringLiteral("gh"), gh}, {QStringLiteral("a"), kAgent}, {QStringLiteral("h"), zzhm},
                      {QStringLiteral("xm"), U("旧名")}, {QStringLiteral("scbz"), scbz},
                      {QStringLiteral("cbbz"), cbbz}, {QStringLiteral("s"), sdyf}, {QStringLiteral("e"), bdyf}}))
            << DBLastError().toStdString();
    }
    // The person's versions as "SDYF-BDYF/SCBZ/CBBZ", in start order.
    QStringList Versions(const QString& zzhm)
    {
        TADOQuery q;
        // Months are six-digit text, so text order is time order, and an end of 000000 sorts
        // before 999999 for the same start. A person removed since 201103 reads
        // "201103-999999/1/0".
        EXPECT_TRUE(ExecADOQuery(QStringLiteral("select sdyf, bdyf, scbz, cbbz from NSRJCXXZB where zzhm = :h "
                                                "order by sdyf, bdyf"),
                                 q, true, TDBParams{{QStringLiteral("h"), zzhm}}));
        QStringList out;
        for (q.First(); !q.Eof(); q.Next())
            out << q.AsString(QStringLiteral("sdyf")) + QLatin1Char('-') + q.AsString(QStringLiteral("bdyf")) +
                       QLatin1Char('/') + q.AsString(QStringLiteral("scbz")) + QLatin1Char('/') +
                       q.AsString(QStringLiteral("cbbz"));
        return out;
    }
    // The thirteen cells follow the column order of kRule; a column added there needs its cell at
    // the same place here.
    QString Line(const QString& gh, const QString& xm, const QString& zzhm, const QString& gj = U("中国"),
                 const QString& yzs = U("是"))
    {
        return gh + QLatin1Char('\t') + xm + U("\t身份证\t") + zzhm + QLatin1Char('\t') + gj + U("\t否\t是\t") + yzs +
               U("\t北京市\t100000\t北京\t男\t1980-01-01");
    }
    const QString kRule = U("1|工号|姓名|*证照类型|*证照号码|*国家或地区|*是否股东|*是否雇员|*是否有住所|*通信地址|*邮政编码|户籍所在地|*性别|*出生年月");
    QString Write(const QString& name, const QStringList& lines)
    {
        // mid(2) drops the leading "1|", so "1|工号|姓名" gives the header "工号", tab, "姓名"; it fits a
        // one-digit prefix only.
        return wexotest::writeFile(dir.path(), name, ToGBK(kRule.mid(2).split(QLatin1Char('|')).join(QLatin1Char('\t')) + QLatin1Char('\n') + lines.join(QLatin1Char('\n'))));
    }
    // The taxpayer import of a text file by the fixture's rule; `messages` gets its list, and the
    // list joined by lines comes back.
    QString Import(TNsrxxImportProcess& run, const QString& file, QStringList& messages)
    {
        TProgressText text;
        TProgressPos pos{0};
        // True does not mean that every line was stored: refused lines only add messages, so tests
        // also check run.Imported.
        EXPECT_TRUE(run.ImportNsrxxFromText(file, kRule, messages, text, pos));
        return messages.join(QLatin1Char('\n'));
    }
    TSelfExamCodes codes;
};

}  // namespace
