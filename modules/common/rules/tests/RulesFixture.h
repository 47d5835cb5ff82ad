#pragma once
// A working folder with a new desktop database, the default tax formulas loaded into the tax
// engine and comprehensive parameters of our own for agent "A1":
//   local average wage 4000 in 2011 (housing-fund cap 4000 × 3 × 0.12 = 1440 a month), 4500 from 2012;
//   deduction standard 2000 until 2011-08, 3500 from 2011-09; foreigners 4800;
//   ocean-shipping extra 2800 until 2011-08, 1300 from 2011-09.
#include "Dorneth.h"
#include "IncomeHelpers.h"
#include "IncomeRecords.h"
#include "c_consterror.h"
#include "Palvere.h"
#include "TestSupport.h"
#include "Vashel.h"
#include "c_business_mgr.h"
#include "c_kind_rules.h"
#include "f_DBUpgrade.h"

#include <gtest/gtest.h>

#include <QStringList>
#include <memory>

namespace rulestest {

const QString kAgent = QStringLiteral("A1");
const QString kPerson = QStringLiteral("110101198001010011");

inline const char* kParams1016 = R"(<?xml version="1.0" encoding="UTF-8"?>
<ZHCS>
  <BZSSD>0.00</BZSSD>
  <DDZGPJGZ>3000</DDZGPJGZ>
  <YZSFYKCS>3500.00</YZSFYKCS>
  <WZSFYKCS>4800.00</WZSFYKCS>
  <YYCYFYFJJCS>1300.00</YYCYFYFJJCS>
  <DDZGPJGZ_LIST DEFAULT="4000">
    <ROW QSRQ="20110101" ZZRQ="20111231" VALUE="4000"/>
    <ROW QSRQ="20120101" ZZRQ="99999999" VALUE="4500"/>
  </DDZGPJGZ_LIST>
  <YZSFYKCS_LIST DEFAULT="3500">
    <ROW QSRQ="00000000" ZZRQ="20110831" VALUE="2000"/>
    <ROW QSRQ="20110901" ZZRQ="99999999" VALUE="3500"/>
  </YZSFYKCS_LIST>
  <WZSFYKCS_LIST DEFAULT="4800">
    <ROW QSRQ="00000000" ZZRQ="99999999" VALUE="4800"/>
  </WZSFYKCS_LIST>
  <YYCYFYFJJCS_LIST DEFAULT="1300">
    <ROW QSRQ="00000000" ZZRQ="20110831" VALUE="2800"/>
    <ROW QSRQ="20110901" ZZRQ="99999999" VALUE="1300"/>
  </YYCYFYFJJCS_LIST>
</ZHCS>
)";

inline TDateTime D(int y, int m, int d)
{
    return EncodeDate(y, m, d);
}

// Tax formulas that know item 0101 only (one 3 % bracket): every other item is refused.
inline bool LoadRegularWageFormulasOnly()
{
    return Get_Xml_Jsgs_Pchar_Ready(QStringLiteral(
        "<vurav_gs><individual_income_tax id=\"1\" sdxm=\"x\" sdxm_bm=\"0101\" sf_hs=\"0\" qzd=\"0\" case=\"1\">"
        "<formulas_v2 qsrq=\"00000000\" zzrq=\"99999999\"><design_formulas low=\"0\" max=\"99999999999\" "
        "jsgs=\"ynssde*sl-sskcs\" jsgs_kce=\"0\" jsgs_sl=\"0.03\" jsgs_sskcs=\"0\"/></formulas_v2>"
        "</individual_income_tax></vurav_gs>"));
}

// Stores a configuration document for an agent.
inline void StoreDocument(const QString& typeId, const QString& agent, const QString& xml)
{
    TADOQuery q;
    ASSERT_TRUE(ExecADOQuery(QStringLiteral("insert into pzb (LXID, KJYWRBM, GXSJ, XMLWJ) values (:t, :a, :g, :x)"),
                             q, false,
                             TDBParams{{QStringLiteral("t"), typeId}, {QStringLiteral("a"), agent},
                                       {QStringLiteral("g"), QStringLiteral("2099-01-01 00:00:00")},
                                       {QStringLiteral("x"), xml.toUtf8()}}))
        << DBLastError().toStdString();
}

// Inserts a record into its table (every column of the record; dates as ISO texts).
template <class R>
void InsertRecord(const R& row)
{
    const RecordLayout<R>& l = R::layout();
    QStringList names, places;
    TDBParams p;
    for (int i = 0; i < l.size(); ++i) {
        const auto& f = l.fields[size_t(i)];
        names << QLatin1String(f.name);
        places << QStringLiteral(":p%1").arg(i);
        QVariant v = l.get(row, i);
        if (f.type == FieldType::Date) v = DateToIso(v.toDouble());
        if (f.type == FieldType::Text && v.toString().isNull()) v = QString(QLatin1String(""));
        p.append({QStringLiteral("p%1").arg(i), v});
    }
    TADOQuery q;
    ASSERT_TRUE(ExecADOQuery(QStringLiteral("insert into %1 (%2) values (%3)")
                                 .arg(QLatin1String(l.table), names.join(QStringLiteral(", ")),
                                      places.join(QStringLiteral(", "))),
                             q, false, p))
        << DBLastError().toStdString();
}

// One registered, employed taxpayer of agent A1 valid from 2009 on.
inline void InsertTaxpayer(const QString& zzhm, const QString& gh, const QString& gj = QStringLiteral("156"),
                           int sfyzs = 1)
{
    TADOQuery q;
    ASSERT_TRUE(ExecADOQuery(
        QStringLiteral("insert into NSRJCXXZB (GH, KJYWRBM, ZZLX, ZZHM, XM, GJ, SFGY, SFYZS, NSRZT, DRBZ, SCBZ, CBBZ, "
                       "SDYF, BDYF) values (:gh, :a, 10, :h, :xm, :gj, 1, :yzs, 0, 1, 0, 0, '200901', '999912')"),
        q, false,
        TDBParams{{QStringLiteral("gh"), gh}, {QStringLiteral("a"), kAgent}, {QStringLiteral("h"), zzhm},
                  {QStringLiteral("xm"), QStringLiteral("张三")}, {QStringLiteral("gj"), gj},
                  {QStringLiteral("yzs"), sfyzs}}))
        << DBLastError().toStdString();
}

// Key fields of a row of A1's taxpayer for one month.
template <class R>
R Row(const QString& item, const QString& ffyf, TDateTime qsrq, TDateTime zzrq)
{
    R r;
    r.KJYWRBM = kAgent;
    r.GH = QStringLiteral("001");
    r.XM = QStringLiteral("张三");
    r.ZZLX = 10;
    r.ZZHM = kPerson;
    r.SDXM = item;
    r.FFYF = ffyf;
    r.QSRQ = qsrq;
    r.ZZRQ = zzrq;
    r.ZCYF = ffyf;
    r.GXBZ = 1;
    return r;
}

// The same key fields on a generic row of the kind of an income item.
inline TIncomeRow KindRow(const QString& item, const QString& ffyf, TDateTime qsrq, TDateTime zzrq)
{
    TIncomeRow r(*IncomeKindByItem(item));
    r.SetValue(QStringLiteral("KJYWRBM"), kAgent);
    r.SetValue(QStringLiteral("GH"), QStringLiteral("001"));
    r.SetValue(QStringLiteral("XM"), QStringLiteral("张三"));
    r.SetValue(QStringLiteral("ZZLX"), 10);
    r.SetValue(QStringLiteral("ZZHM"), kPerson);
    r.SetValue(QStringLiteral("SDXM"), item);
    r.SetValue(QStringLiteral("FFYF"), ffyf);
    r.SetValue(QStringLiteral("QSRQ"), qsrq);
    r.SetValue(QStringLiteral("ZZRQ"), zzrq);
    r.SetValue(QStringLiteral("ZCYF"), ffyf);
    r.SetValue(QStringLiteral("GXBZ"), 1);
    return r;
}

// Column values of a table case: "YFGZ=8000 FYKCBZ=3500".
inline void SetColumns(TIncomeRow& r, const char* assignments)
{
    for (const QString& a : QString::fromLatin1(assignments).split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QStringList kv = a.split(QLatin1Char('='));
        ASSERT_EQ(kv.size(), 2) << a.toStdString();
        ASSERT_TRUE(r.SetValue(kv[0], kv[1].toDouble())) << a.toStdString();
    }
}

class RulesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        gsAppPath = dir.path();
        QString err;
        ASSERT_TRUE(CreateDesktopDatabase(dir.path(), err, wexotest::installSourceDir())) << err.toStdString();
        const QString formulas = GetConfigXML(QStringLiteral("1002"), QStringLiteral("999"));
        ASSERT_TRUE(Get_Xml_Jsgs_Pchar_Ready(formulas)) << Vashel_LastError().toStdString();
        StoreDocument(QStringLiteral("1016"), kAgent, QString::fromUtf8(kParams1016));
        gsCurrentEnterpriseId = kAgent;
        gsSDYF = QStringLiteral("201112");
        gsAccountantYM = QStringLiteral("201112");
        gsCBBZ = 0;
        gbYyyshy = false;
        biz = std::make_unique<TIncomeBusiness>(kAgent, QStringLiteral("201112"), QStringLiteral("201112"),
                                                TRunState::Current());
    }
    void TearDown() override
    {
        biz.reset();
        DBCloseDatabase();
        gsCBBZ = 0;
        gbYyyshy = false;
    }

    // Switches the run's mode or income month for the globals and for the rules object made in
    // SetUp (which otherwise keeps the run it was made in).
    void SetMode(int cbbz)
    {
        gsCBBZ = cbbz;
        biz->Run.CBBZ = cbbz;
    }
    void SetIncomeMonth(const QString& month)
    {
        gsSDYF = month;
        biz->Run.SDYF = month;
    }

    wexotest::TempWorkDir dir;
    std::unique_ptr<TIncomeBusiness> biz;
};

}  // namespace rulestest
