#pragma once
// Pundle: zip archives (libzip). Entries are stored by the files' bare names; on unpacking, an
// entry whose name is absolute, carries a drive, or climbs out of the target folder with ".."
// refuses the whole archive before anything is written.
#include <QString>
#include <QStringList>

// Zips the listed files (full paths, one per line; blank lines are skipped) into zipFile,
// replacing an older archive. Each file is stored under its bare name. False when a file is
// missing or unreadable, two files share a bare name, or the archive cannot be written; the
// half-written archive is then removed.
bool ZipFileList(const QString& fileList, const QString& zipFile);
bool ZipFileList(const QStringList& files, const QString& zipFile);

// Unpacks every entry of zipFile into folder (created when missing), keeping the entries'
// sub-folders. extracted receives the full paths of the unpacked files, one per line, in
// archive order. False when the archive cannot be read, an entry name is unsafe, or a file
// cannot be written (files written before such a failure are removed again).
bool UnZipFileList(const QString& zipFile, const QString& folder, QString& extracted);
bool UnZipFileList(const QString& zipFile, const QString& folder, QStringList& extracted);

// As UnZipFileList without the list.
bool UnZipFile(const QString& zipFile, const QString& folder);

// The reason of the calling thread's last failure ("" after a success).
QString PundleLastError();
