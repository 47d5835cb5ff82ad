#include "ExcelTestSupport.h"

#include <QFile>
#include <zip.h>

namespace exceltest {

using Part = QPair<QString, QByteArray>;

bool writeZip(const QString& file, const Parts& parts)
{
    int err = 0;
    zip_t* z = zip_open(QFile::encodeName(file).constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    if (!z)
        return false;
    for (const auto& p : parts) {
        zip_source_t* src = zip_source_buffer(z, p.second.constData(), zip_uint64_t(p.second.size()), 0);
        if (!src || zip_file_add(z, p.first.toUtf8().constData(), src, ZIP_FL_ENC_UTF_8) < 0) {
            zip_source_free(src);
            zip_discard(z);
            return false;
        }
    }
    return zip_close(z) == 0;
}

Parts minimalXlsx(const QByteArray& sheetData, const QByteArray& sharedItems, const QByteArray& styles,
                  const QByteArray& workbookPr)
{
    const QByteArray ns = "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
                          "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"";
    const QByteArray rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
    Parts parts;
    parts.append(Part{"[Content_Types].xml", "<?xml version=\"1.0\"?><Types/>"});
    parts.append(Part{"_rels/.rels",
                  "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                  "<Relationship Id=\"rId1\" Type=\"" + rel + "officeDocument\" Target=\"xl/workbook.xml\"/>"
                  "</Relationships>"});
    parts.append(Part{"xl/workbook.xml", "<?xml version=\"1.0\"?><workbook " + ns + "><workbookPr " + workbookPr +
                                         "/><sheets><sheet name=\"S1\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>"});
    QByteArray rels = "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                      "<Relationship Id=\"rId1\" Type=\"" + rel + "worksheet\" Target=\"worksheets/sheet1.xml\"/>";
    if (!sharedItems.isNull())
        rels += "<Relationship Id=\"rId2\" Type=\"" + rel + "sharedStrings\" Target=\"sharedStrings.xml\"/>";
    if (!styles.isNull())
        rels += "<Relationship Id=\"rId3\" Type=\"" + rel + "styles\" Target=\"styles.xml\"/>";
    rels += "</Relationships>";
    parts.append(Part{"xl/_rels/workbook.xml.rels", rels});
    parts.append(Part{"xl/worksheets/sheet1.xml",
                  "<?xml version=\"1.0\"?><worksheet " + ns + "><sheetData>" + sheetData + "</sheetData></worksheet>"});
    if (!sharedItems.isNull())
        parts.append(Part{"xl/sharedStrings.xml", "<?xml version=\"1.0\"?><sst " + ns + ">" + sharedItems + "</sst>"});
    if (!styles.isNull())
        parts.append(Part{"xl/styles.xml", "<?xml version=\"1.0\"?><styleSheet " + ns + ">" + styles + "</styleSheet>"});
    return parts;
}

}  // namespace exceltest
