#pragma once
// Builds small .xlsx packages entry by entry, so that tests control every detail of the XML.
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <functional>

namespace exceltest {

using Entries = QList<QPair<QString, QByteArray>>;

// An entry written while the zip is written: `head`, then `count` units (the text `unit` gives
// for each index), then `tail`. Only one unit is held in memory at a time, so tests can make
// entries far larger than they could keep.
struct GeneratedEntry {
    QString name;
    QByteArray head;
    qint64 count = 0;
    std::function<QByteArray(qint64)> unit;
    QByteArray tail;
};

// Writes a zip file of the given entries (and generated ones); false when libzip refuses.
bool writeZip(const QString& file, const Entries& entries, const QList<GeneratedEntry>& generated = {});

// A minimal package around one sheet: the sheet's <sheetData> content, optional shared-string
// items (<si>...</si>...), optional styles entry, and extra attributes of <workbookPr>.
Entries minimalXlsx(const QByteArray& sheetData, const QByteArray& sharedItems = QByteArray(),
                    const QByteArray& styles = QByteArray(), const QByteArray& workbookPr = QByteArray());

// Removes the named entry of a package and gives its content.
QByteArray takeEntry(Entries& entries, const QString& name);

}  // namespace exceltest
