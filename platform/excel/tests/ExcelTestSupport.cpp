/*
 * Turns lists of named byte arrays into zip files through libzip, and builds the parts of a
 * one-sheet .xlsx package to put in them. A test usually takes the entries from minimalXlsx, may
 * pull one out with takeEntry, and passes the rest to writeZip. Entries held in memory are lent to
 * libzip, while generated ones are pulled piece by piece through a callback whose state libzip
 * frees. The entry data is packed only when the archive is closed, so every buffer and callback
 * must stay valid until then.
 */
#include "ExcelTestSupport.h"

#include <QFile>
#include <cstring>
#include <zip.h>

namespace exceltest {

using Entry = QPair<QString, QByteArray>;

namespace {

struct Generator {
    GeneratedEntry entry;
    qint64 next = 0;     // index of the next unit
    QByteArray pending;  // bytes produced and not yet handed over
    bool headDone = false, tailDone = false;
    zip_error_t error;
};

// The source callback libzip drives: open rewinds to the head, and each read continues where the
// last one stopped. Its state lives until ZIP_SOURCE_FREE, which deletes it.
zip_int64_t generate(void* userdata, void* data, zip_uint64_t len, zip_source_cmd_t cmd)
{
    auto* g = static_cast<Generator*>(userdata);
    switch (cmd) {
    case ZIP_SOURCE_OPEN:
        g->next = 0;
        g->pending.clear();
        g->headDone = g->tailDone = false;
        return 0;
    case ZIP_SOURCE_READ: {
        // Units need not match the size asked for, so whole pieces are added until there is
        // enough. With a head of 100 bytes, units of 1000 and len 8192, nine units make 9100
        // bytes; 8192 go out and 908 wait for the next read.
        while (g->pending.size() < qsizetype(len) && !g->tailDone) {
            if (!g->headDone) {
                g->pending += g->entry.head;
                g->headDone = true;
            } else if (g->next < g->entry.count) {
                g->pending += g->entry.unit(g->next++);
            } else {
                g->pending += g->entry.tail;
                g->tailDone = true;
            }
        }
        // Once the tail is handed over this is 0, which libzip takes as the end of the data.
        const qsizetype n = qMin(qsizetype(len), g->pending.size());
        std::memcpy(data, g->pending.constData(), size_t(n));
        g->pending.remove(0, n);
        return n;
    }
    case ZIP_SOURCE_CLOSE:
        return 0;
    case ZIP_SOURCE_STAT: {
        auto* st = static_cast<zip_stat_t*>(data);
        // No field is marked valid, so the size stays unknown and libzip finds it by reading to
        // the end.
        zip_stat_init(st);
        return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_ERROR:
        return zip_error_to_data(&g->error, data, len);
    case ZIP_SOURCE_FREE:
        zip_error_fini(&g->error);
        delete g;
        return 0;
    case ZIP_SOURCE_SUPPORTS:
        return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                              ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
    default:
        // libzip fetches this error with ZIP_SOURCE_ERROR after seeing -1.
        zip_error_set(&g->error, ZIP_ER_OPNOTSUPP, 0);
        return -1;
    }
}

}  // namespace

bool writeZip(const QString& file, const Entries& entries, const QList<GeneratedEntry>& generated)
{
    int err = 0;
    zip_t* z = zip_open(QFile::encodeName(file).constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    if (!z)
        return false;
    for (const auto& p : entries) {
        // The last argument 0 leaves the bytes with the caller: libzip neither copies nor frees
        // them, so `entries` must outlive zip_close.
        zip_source_t* src = zip_source_buffer(z, p.second.constData(), zip_uint64_t(p.second.size()), 0);
        if (!src || zip_file_add(z, p.first.toUtf8().constData(), src, ZIP_FL_ENC_UTF_8) < 0) {
            // zip_file_add takes over the source only when it succeeds; after a failure it is
            // still ours to free.
            zip_source_free(src);
            zip_discard(z);
            return false;
        }
    }
    for (const GeneratedEntry& e : generated) {
        auto* g = new Generator{e, 0, {}, false, false, {}};
        zip_error_init(&g->error);
        zip_source_t* src = zip_source_function(z, generate, g);
        if (!src) {
            // No source exists yet to send ZIP_SOURCE_FREE, so the state is deleted by hand.
            delete g;
            zip_discard(z);
            return false;
        }
        const zip_int64_t idx = zip_file_add(z, e.name.toUtf8().constData(), src, ZIP_FL_ENC_UTF_8);
        if (idx < 0) {
            // This makes the callback delete `g`; deleting it here as well would free it twice.
            zip_source_free(src);
            zip_discard(z);
            return false;
        }
        zip_set_file_compression(z, zip_uint64_t(idx), ZIP_CM_DEFLATE, 1);   // large entries: fast packing
    }
    return zip_close(z) == 0;
}

// Takes the first match; an unknown name gives a null array and leaves the list as it was. Taking
// a part out lets a generated one use its name, since writeZip adds without overwriting and a
// duplicate name fails.
QByteArray takeEntry(Entries& entries, const QString& name)
{
    for (qsizetype i = 0; i < entries.size(); ++i)
        if (entries.at(i).first == name)
            return entries.takeAt(i).second;
    return QByteArray();
}

// The arguments go into the XML unescaped.
Entries minimalXlsx(const QByteArray& sheetData, const QByteArray& sharedItems, const QByteArray& styles,
                    const QByteArray& workbookPr)
{
    const QByteArray ns = "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
                          "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"";
    const QByteArray rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
    Entries entries;
    entries.append(Entry{"[Content_Types].xml", "<?xml version=\"1.0\"?><Types/>"});
    entries.append(Entry{"_rels/.rels",
                  "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                  "<Relationship Id=\"rId1\" Type=\"" + rel + "officeDocument\" Target=\"xl/workbook.xml\"/>"
                  "</Relationships>"});
    entries.append(Entry{"xl/workbook.xml", "<?xml version=\"1.0\"?><workbook " + ns + "><workbookPr " + workbookPr +
                                         "/><sheets><sheet name=\"S1\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>"});
    QByteArray rels = "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                      "<Relationship Id=\"rId1\" Type=\"" + rel + "worksheet\" Target=\"worksheets/sheet1.xml\"/>";
    // Null, not empty, means no such part: QByteArray("") still gives a shared-strings part, with
    // no items in it.
    if (!sharedItems.isNull())
        rels += "<Relationship Id=\"rId2\" Type=\"" + rel + "sharedStrings\" Target=\"sharedStrings.xml\"/>";
    if (!styles.isNull())
        rels += "<Relationship Id=\"rId3\" Type=\"" + rel + "styles\" Target=\"styles.xml\"/>";
    rels += "</Relationships>";
    entries.append(Entry{"xl/_rels/workbook.xml.rels", rels});
    entries.append(Entry{"xl/worksheets/sheet1.xml",
                  "<?xml version=\"1.0\"?><worksheet " + ns + "><sheetData>" + sheetData + "</sheetData></worksheet>"});
    if (!sharedItems.isNull())
        entries.append(Entry{"xl/sharedStrings.xml", "<?xml version=\"1.0\"?><sst " + ns + ">" + sharedItems + "</sst>"});
    if (!styles.isNull())
        entries.append(Entry{"xl/styles.xml", "<?xml version=\"1.0\"?><styleSheet " + ns + ">" + styles + "</styleSheet>"});
    return entries;
}

}  // namespace exceltest
