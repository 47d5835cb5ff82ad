#pragma once
// Builds small .xlsx packages part by part, so that tests control every detail of the XML.
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

namespace exceltest {

using Parts = QList<QPair<QString, QByteArray>>;

// Writes a zip file of the given parts; returns false when libzip refuses.
bool writeZip(const QString& file, const Parts& parts);

// A minimal package around one sheet: the sheet's <sheetData> content, optional shared-string
// items (<si>...</si>...), optional styles part, and extra attributes of <workbookPr>.
Parts minimalXlsx(const QByteArray& sheetData, const QByteArray& sharedItems = QByteArray(),
                  const QByteArray& styles = QByteArray(), const QByteArray& workbookPr = QByteArray());

}  // namespace exceltest
