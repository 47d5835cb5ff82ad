#pragma once
// A working folder with a desktop database, a system configuration file and the simulated
// authority on loopback, with the globals of one current agent.
#include "AuthorityServer.h"
#include "TestSupport.h"
#include "f_HttpInvoker.h"

#include <QMap>
#include <QString>
#include <QVariant>

#include <gtest/gtest.h>

class ExchangeTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Writes a key of the system configuration file.
    void setIni(const QString& section, const QString& key, const QString& value);
    // The host's communication configuration: first server and time-out.
    void pointHostAt(const QString& address, int port, const QString& path, int timeoutSeconds = 5);
    // Runs statements of the fixture (fails the test on error).
    void exec(const QString& sql, const QVariantList& values = {});
    QVariant scalar(const QString& sql, const QVariantList& values = {});
    // A declaration of the current agent: sbzb row (sbyf = accounting month) and bookkeeping rows.
    void seedDeclaration(const QString& wysbh, const QList<int>& categories);
    // A configuration document of the current agent.
    void storeDocument(const QString& typeId, const QString& xml);

    QByteArray readTemp(const QString& name) const;
    QStringList tempFiles() const;

    wexotest::TempWorkDir work;
    wexoauth::AuthorityServer server;
    const QString agent = QStringLiteral("A0001");
};

// The text of a file with today's dates replaced by "TODAY" (and "TODAY-" for the hyphen form).
QString normalisedDates(const QString& text);
QString fixture(const QString& name); // text of tests/data/<name> (UTF-8)
