#pragma once
// Packages built from an input, for the harnesses of readers that take a zip of XML files: the
// input is a list of entries, each its name on a line of its own and then its bytes, the entries
// parted by a line "@@". The zip format itself is attacked by zip_fuzz; here the fuzzer works on
// what the entries say.
#include "FuzzSupport.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <list>
#include <zip.h>

namespace wexofuzz {

using Entries = QList<QPair<QString, QByteArray>>;

inline Entries splitEntries(const QByteArray& input)
{
    Entries out;
    static const QByteArray kSeparator("\n@@\n");
    qsizetype from = 0;
    while (from <= input.size() && out.size() < 64) {
        qsizetype end = input.indexOf(kSeparator, from);
        if (end < 0) end = input.size();
        const QByteArray part = input.mid(from, end - from);
        const qsizetype nl = part.indexOf('\n');
        const QString name = QString::fromUtf8(nl < 0 ? part : part.left(nl)).trimmed();
        if (!name.isEmpty()) out.append({name, nl < 0 ? QByteArray() : part.mid(nl + 1)});
        from = end + kSeparator.size();
    }
    return out;
}

// Writes the entries as a zip file at `path` (stored in order; a name libzip refuses is left out).
inline void writeZip(const QString& path, const Entries& entries)
{
    int err = 0;
    zip_t* z = zip_open(path.toUtf8().constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    if (!z) fail("zip_open", __FILE__, __LINE__);
    std::list<QByteArray> keep;
    for (const auto& [name, bytes] : entries) {
        keep.push_back(bytes);
        zip_source_t* s = zip_source_buffer(z, keep.back().constData(), zip_uint64_t(keep.back().size()), 0);
        if (!s) continue;
        if (zip_file_add(z, name.toUtf8().constData(), s, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8) < 0) zip_source_free(s);
    }
    if (zip_close(z) != 0) {
        zip_discard(z);
        fail("zip_close", __FILE__, __LINE__);
    }
}

}  // namespace wexofuzz
