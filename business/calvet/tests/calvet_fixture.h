/*
 * Gives each test a database file of its own in a work folder, with A001 as the current agent, and
 * closes it afterwards. Tests build XML with rows, store it with putDocument and then construct
 * dictionaries, which find it through the database. The run-state globals and shared dictionaries
 * outlive a single test, so they are set or freed around each one.
 */
#pragma once
// A desktop database with the configuration table and the agent table, documents put in by
// type id and agent, and the run-state globals the dictionaries read.
#include "Calvet.h"

#include "Dorneth.h"
#include "Palvere.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

class CalvetDb : public ::testing::Test {
protected:
    void SetUp() override
    {
        QString err;
        // A fatal failure here makes GoogleTest skip the test body.
        ASSERT_TRUE(DBOpenDatabase(work.file(QStringLiteral("Data.db")), err)) << err.toStdString();
        ASSERT_TRUE(DBExecScript(QStringLiteral(
                                     "CREATE TABLE pzb (LXID TEXT COLLATE NOCASE, LXSM TEXT, KJYWRBM TEXT COLLATE NOCASE,"
                                     " GXSJ TEXT, XMLWJ BLOB, sylx INTEGER, MD5BM TEXT);"
                                     "CREATE TABLE kjywrxxb (kjywrbm TEXT COLLATE NOCASE, kjywrmc TEXT, dz TEXT, yzbm TEXT,"
                                     " dh TEXT, dzxx TEXT, cwfzr TEXT, frdb TEXT, zgswjg TEXT, nsrsbh TEXT, hy TEXT,"
                                     " djzclx TEXT, gsgbze REAL, zgswjgmc TEXT, sfss TEXT);"),
                                 err))
            << err.toStdString();
        // The income month is one later than the accounting month, so code that takes the wrong
        // one can give a different result.
        gsCurrentEnterpriseId = QStringLiteral("A001");
        gsSDYF = QStringLiteral("201109");
        gsAccountantYM = QStringLiteral("201108");
        // Drops shared dictionaries left by an earlier test, which would still hold that test's
        // documents.
        FreeBMZDGlobals();
    }
    void TearDown() override
    {
        FreeBMZDGlobals();
        DBCloseDatabase();
    }

    // Stores a document as a new version of the type for the agent.
    void putDocument(const QString& typeId, const QByteArray& xml, const QString& agent = QStringLiteral("A001"),
                     const QString& gxsj = QStringLiteral("2011-09-01 00:00:00"))
    {
        // Rows are only added, so storing a type twice leaves two versions, and gxsj tells which
        // is the later.
        TADOQuery q;
        ASSERT_TRUE(ExecADOQuery(QStringLiteral("INSERT INTO pzb (LXID, KJYWRBM, GXSJ, XMLWJ, sylx) VALUES (:l, :a, :g, :x, 1)"),
                                 q, false,
                                 TDBParams{{QStringLiteral("l"), typeId}, {QStringLiteral("a"), agent},
                                           {QStringLiteral("g"), gxsj}, {QStringLiteral("x"), xml}}))
            << DBLastError().toStdString();
    }
    void putDocument(const QString& typeId, const QString& xml, const QString& agent = QStringLiteral("A001"))
    {
        // Uses the default time stamp; a test that needs a later version calls the byte-array form
        // with its own.
        putDocument(typeId, xml.toUtf8(), agent);
    }

    // A document of `Record/Row` entries with the two attributes.
    static QString rows(const char* nameAttr, const char* codeAttr, const QList<QPair<QString, QString>>& entries)
    {
        // Names and codes go into the attributes unescaped, so entries must not contain a quote,
        // an ampersand or a less-than sign.
        QString s = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><ROOT><HEAD><LxID>0</LxID></HEAD><Record>");
        for (const auto& [mc, bm] : entries)
            s += QStringLiteral("<Row %1=\"%2\" %3=\"%4\"/>")
                     .arg(QLatin1String(nameAttr), mc, QLatin1String(codeAttr), bm);
        return s + QStringLiteral("</Record></ROOT>");
    }

    // As a member it outlives TearDown, so the database is closed before its folder object is
    // destroyed.
    wexotest::TempWorkDir work;
};
