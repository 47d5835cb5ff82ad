#pragma once
// The structure of an .xls file checked before it is handed to FreeXL, which trusts it: the
// compound document (header, sector sizes, FAT, DIFAT and mini FAT chains, directory entries,
// stream lengths within the file) and, in the Workbook stream, the BIFF records (lengths, the
// strings of sheet names, labels, formats and the shared-string table, sheet dimensions and the
// places of cells).
#include <QByteArray>
#include <QString>

enum class TXlsCheck {
    Sound,       // FreeXL may read it
    Damaged,     // `reason` says what is wrong (a short Chinese text)
    Encrypted,   // the workbook is protected by a password (or is an encrypted .xlsx)
};

// Cells a sheet may declare (rows x columns of its dimensions record).
constexpr long long kXlsMaxDeclaredCells = 10LL * 1000 * 1000;

TXlsCheck CheckXlsStructure(const QByteArray& file, QString& reason);
