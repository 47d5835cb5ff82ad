#pragma once
// Regional difference files: below the working folder, AppComs/difference/ holds one common file
// SysDifference.xml and any number of region folders, each named by a prefix of the region codes
// it serves (the name up to the first "-"). Every start applies the common file and then each
// folder whose prefix begins the agent's region code, shortest prefix first, so the most
// specific folder wins. A file puts named parameters into a bag (every start) and copies files
// or folders into the working folder (only when the region or the sub-application version
// changed since the last fully successful run, remembered in cookie.ini).
//
// Copies never leave the working folder: a source that climbs out of the difference folder or a
// target outside the working folder is refused and counts as a failed copy.
//
// Failures go to the diagnostic log; no message box is shown.
#include "quenda_export.h"
#include <QString>

class TDataVO;

struct TXml_Difference {
    QString NAME, TYPE, VALUE;
};
struct TXml_Difference_file {
    QString NAME, TYPE, TARGETDIR;
};

// 0 when every file applied succeeded, 1 otherwise. wholeCode 0 matches the region code without
// its first character. Without a bag the host's sub-application bag receives the parameters.
QUENDA_EXPORT int ApplyRegionDifferences(const QString& regionCode, int wholeCode, TDataVO* bag);

// One difference file: the common one for an empty folder name, else that region folder's.
// A missing file is a success.
bool ParseDifferenceFile(TDataVO* bag, bool copyFiles, const QString& folderName);

// "&lt;", "&gt;", "&quot;", "&apos;" and "&amp;" in this order, each over the whole text.
QUENDA_EXPORT QString XmlEntityDecode(const QString& text);

// Folder helpers (paths with '/'; "\" in names from files is read as '/').
bool CopyFolder(const QString& source, const QString& target, bool failIfExists);
bool CopyFolderChecked(const QString& source, const QString& target, bool failIfExists);
QString IncludeTrailingBackslash(const QString& path);
bool DirectoryExists(const QString& path);
bool ForceDirectories(const QString& path);

// The difference root of the working folder: gsAppPath-like folder + "AppComs/difference/".
QString DifferenceRoot();
