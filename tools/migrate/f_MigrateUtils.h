#pragma once
// Folder and path helpers of the migration tool and the removal of an older installation's
// folder (its database stays).
#include <QString>

// The text trimmed, with "/" appended unless it is empty or ends in "/" already.
QString AddTrailingBackslash(const QString& text);

// Deletes every file and sub-folder of `folder` (each sub-folder after its contents); the folder
// itself goes only when it was empty to begin with. False when it does not exist or cannot be
// listed.
bool RemoveDirTree(const QString& folder);
// RemoveDirTree, then the (now empty) folder itself.
bool DeleteFolder(const QString& folder);
// DeleteFolder with errors ignored, then the folder made again (parents included). Always true.
bool ClearFolder(const QString& folder);

// The first free backup name in `folder` (ends with "/"): 000.bk, 001.bk, ... 009.bk, 00A.bk, ...
QString NextBackupFileName(const QString& folder);

// Removes the older installation in `oldFolder` (ends with "/") except its database `oldDatabase`
// (its Data/ file; a -wal file beside it is kept too). The database is parked in a folder of the
// tool's own under the temporary folder and the folder tree is only emptied once the parked copy
// reads back equal; the copy is then put back and checked again. Refused: a folder that holds no
// such database, the root, the home folder, and a folder that holds or lies inside
// `newInstallFolder`. False with the reason in `err`.
bool RemoveOldInstallation(const QString& oldFolder, const QString& oldDatabase,
                           const QString& newInstallFolder, QString& err);
