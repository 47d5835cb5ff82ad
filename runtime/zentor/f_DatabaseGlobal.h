#pragma once
// The registry of the host's database connections, opened from the encrypted database
// configuration of each sub-application (XML DBCONFIG/DATABASES/DATABASE), and the reading and
// writing of that configuration. The decryption runs in memory: the decrypted configuration
// (which holds database passwords) never touches the disk.
#include "zentor_export.h"
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

namespace pugi {
class xml_node;
}

// An opened connection: its string and, for a desktop (MSACCESS) database, the connection of the
// database package it opened under the registered name.
struct TADOConnection {
    QString Name;
    QString ConnectionString;
    QString DataSource;
    bool Connected = false;
};

struct TCon {
    QString SubAppCode;
    QString Name;
    QString DBType;     // as written in the file
    QString ConType;
    std::unique_ptr<TADOConnection> Connection;   // none for a connection kind other than ADO
};

// The three lists kept in step (null until the first successful parse; freed by FreeADOCon).
extern ZENTOR_EXPORT std::vector<std::unique_ptr<TCon>>* gADOConList;
extern ZENTOR_EXPORT QStringList* gADONameStrList;
extern ZENTOR_EXPORT QStringList* gADODisplayStrList;

ZENTOR_EXPORT TADOConnection* GetADOCon(const QString& name, QString& msg);
ZENTOR_EXPORT QString GetDBType(const QString& name, QString& msg);

bool FileDecrypt(const QString& file, QString& text, QString& msg);
ZENTOR_EXPORT bool FileEncrypt(const QString& file, const QString& text, QString& msg);
ZENTOR_EXPORT bool LoadFileToStr(const QString& file, QByteArray& text);
bool SaveStrToFile(const QString& file, const QByteArray& text);

// Opens a connection for a connection string (the database kind decides how). The default
// opener opens MSACCESS data sources as SQLite files through the database package under the
// connection's name; other kinds have no driver here and fail. Tests and hosts may replace it.
using TConnectionOpener = std::function<bool(const TCon& con, TADOConnection& connection, QString& err)>;
ZENTOR_EXPORT void SetConnectionOpener(TConnectionOpener opener);   // null: back to the default
std::unique_ptr<TADOConnection> AssignADOCon(const TCon& con, const QString& connectionString,
                                             const QString& dataSource, QString& msg);

bool AnalyzeADODETAILS(const QString& file, const pugi::xml_node& database, TCon& con, const QString& basePath,
                       QString& msg);

// The message of a Grenwal result code.
QString GetEncryptDecryptRetMsg(int code);
