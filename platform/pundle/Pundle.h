#pragma once
// Pundle: zip archives (libzip). Entries are stored by the files' bare names; on unpacking, an
// entry whose name is absolute, carries a drive, or climbs out of the target folder with ".."
// refuses the whole archive before anything is written.
#include "pundle_export.h"
#include <QString>
#include <QStringList>

// Zips the listed files (full paths, one per line; blank lines are skipped) into zipFile,
// replacing an older archive. Each file is stored under its bare name. False when a file is
// missing or unreadable, two files share a bare name, or the archive cannot be written; the
// half-written archive is then removed.
PUNDLE_EXPORT bool ZipFileList(const QString& fileList, const QString& zipFile);
PUNDLE_EXPORT bool ZipFileList(const QStringList& files, const QString& zipFile);

// Unpacks every entry of zipFile into folder (created when missing; a trailing "/" is fine),
// keeping the entries' sub-folders. The entries are unpacked into a fresh folder beside the
// target and moved in only when all of them were read whole, so a failure leaves the target as
// it was. A link already in the target is never written through: one where a file lands is
// replaced by the file, one where a folder is needed refuses the archive. extracted receives the
// full paths of the unpacked files, one per line, in archive order. False when the archive
// cannot be read, an entry name is unsafe, the archive unpacks to more than 256 MB (or, above
// 8 MB, to more than 100 times its own size), or a file cannot be written.
PUNDLE_EXPORT bool UnZipFileList(const QString& zipFile, const QString& folder, QString& extracted);
PUNDLE_EXPORT bool UnZipFileList(const QString& zipFile, const QString& folder, QStringList& extracted);

// As UnZipFileList without the list.
PUNDLE_EXPORT bool UnZipFile(const QString& zipFile, const QString& folder);

// The reason of the calling thread's last failure ("" after a success).
PUNDLE_EXPORT QString PundleLastError();
