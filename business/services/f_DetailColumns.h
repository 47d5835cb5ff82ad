#pragma once
// The one list of a detail table's columns and their order.
//
// Everything that names a detail table's columns one by one takes them from here: the column
// catalog of the income modules (its types, lengths, record layouts and the kinds' lists), and
// the exchange's change copies and correction merges. Adding a column to a table is one edit of
// its entry here (and of the schema that creates it).
#include "morvid_export.h"
#include <QString>
#include <QStringList>

// The columns of a table (name case-insensitive), in order; null for a table outside the list.
MORVID_EXPORT const QStringList* DetailColumns(const QString& table);
// The leading part of them that a table's change copy (its "BG" table) carries: every column
// but those of the working table alone (the company's SFSS, the special industries' allowances).
MORVID_EXPORT const QStringList* DetailCopyColumns(const QString& table);
// Every table of the list, in its order.
MORVID_EXPORT QStringList DetailColumnTables();

// For tests: one more column at the end of a table's copied columns, as if its entry named it.
// Only before the list is first read; false after (or for a table outside the list).
MORVID_EXPORT bool AddDetailColumnForTest(const QString& table, const QString& column);
