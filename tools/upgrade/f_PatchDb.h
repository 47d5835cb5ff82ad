#pragma once
// The upgrade program's plumbing: where the installation lies, its database connection (a
// settings list whose tagged values are expanded), statements, and the embedded archive.
#include <QString>
#include <QStringList>

#include "Dorneth.h"

inline constexpr const char* kTamselConnection = "TamselCon";

// The installation folder (ends with "/"), or empty: `programFolder` when it holds Data/Data.db,
// else the value "InstalledPath" of the user's settings file `settingsFile` (default: the
// settings of "Rurodere"/"VURAV"), blank giving empty.
QString ReadInstallPath(const QString& programFolder, const QString& settingsFile = QString());

// Every "name=value" line rewritten by its value's tag: "(*)" decrypted, "(f)" the program's
// folder in front, "(r)" the value named between "<" and ">" in `base` (empty when missing).
QStringList ExpandSettingValues(const QStringList& list, const QString& base, const QString& programFolder);

// The connection text of the installation's database: seven "name=value" entries, each followed
// by ";". Empty when installFolder + "Data/Data.db" does not exist. The database password of the
// new version is a setting (`password`); the desktop database has none, so it is applied to
// nothing.
QString BuildAccessConnection(const QString& installFolder, const QString& base, const QString& programFolder,
                              const QString& password = QStringLiteral("TRWQNPX4731Vkmo6942"));

// Opens the database named by the connection text's "Data Source" as kTamselConnection.
bool OpenPatchDatabase(const QString& connectionText, QString& err);
void ClosePatchDatabase();
TDBConnection* PatchConnection();

// The placeholder "&$@!~" replaced by "#" when `type` is in the "|"-list `hashTypes`, else "'".
QString QuoteForDbType(const QString& type, const QString& sql, const QString& hashTypes = QStringLiteral("msaccess"));
// Runs a statement on the patch connection (placeholders quoted for this program's database
// type, "sqlite"), with bound parameters.
bool RunQuery(const QString& sql, TADOQuery& query, bool open, const TDBParams& params = {}, QString* err = nullptr);

// The program's resource of that name written to `file`; true when the file exists afterwards.
bool ExtractResourceFile(const QString& resource, const QString& file);
bool UnzipArchive(const QString& archive, const QString& folder);
