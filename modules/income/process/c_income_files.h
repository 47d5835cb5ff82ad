#pragma once
// Detail files of the wage-type kinds: the XML detail file (root DZSBB, one element per kind,
// header BTXX, rows under RECORD), tab-separated text and workbooks, read for an import and
// written for an export by the TIncomeProcess members ImportFile, ExportFile and ExportAll.
//
// XML files are written in GBK (the names of people hold characters that GB2312 lacks) and
// declare it; on reading, the declared GBK, GB2312 or GB18030 is read as GB18030. Every export
// goes to a temporary file that replaces the target only when it is complete.
//
// What a kind adds to the family's import (its own checks, a question before the save, its own
// save) its process class sets as the object's import hooks (TIncomeProcess::ImportHooks).
#include "corvane_process_export.h"
#include "c_income_process.h"

#include <QList>
#include <QString>
#include <functional>

// How a ROW attribute is written and read.
enum class TXmlAttrForm {
    Text,      // the column's text
    Amount,    // two decimals
    Rate,      // up to six decimals
    Number,    // shortest form
    Integer,   // whole number
    IdType,    // ID type's name; read as name or code
    Item,      // income item's name; read as name or code
    Date,      // "YYYYMMDD"
    Zero,      // written "0", not read
    Flag,      // written "正常", not read (the process's RunFlag)
    Country,   // country name; read as name or code
    Formula,   // formula short name; read as short name
    Currency,  // currency short name ("无" for none)
};

struct TIncomeXmlAttr {
    QString attr;     // attribute name
    QString column;   // the row column it carries
    TXmlAttrForm form = TXmlAttrForm::Amount;
    bool read = true; // read back by the import
};

// The XML layout of one kind: its element, file number (WJLX) and ROW attributes in order.
struct TIncomeXmlLayout {
    QString element;
    QString wjlx;
    QList<TIncomeXmlAttr> attrs;
};

// The layout of a kind, made from its description (xmlElement, xmlLayout); null when the kind has
// no XML file (the annuity).
CORVANE_PROCESS_EXPORT const TIncomeXmlLayout* IncomeXmlLayout(int kindNo);

// Writes the rows as an XML detail file (through a temporary file). False with the message.
CORVANE_PROCESS_EXPORT bool WriteDetailXml(const QString& file, const TRec_Btxx& header, const TIncomeXmlLayout& layout,
                    const QList<TIncomeRow>& rows, TIncomeBusiness& biz, QString& message);

// One ROW read from a file: the row, or the reasons it was rejected.
struct TXmlReadRow {
    TIncomeRow row;
    QString label;    // "第n条记录 证照类型[...] 证照号码[...]"
    QString reason;   // empty when read
};
// Reads an XML detail file against the page's header. False with the reasons in `messages`
// (file, kind element, header, empty RECORD); true with one entry per ROW otherwise.
CORVANE_PROCESS_EXPORT bool ReadDetailXml(const QString& file, const TRec_Btxx& header, const TIncomeXmlLayout& layout,
                   TIncomeProcess& process, QList<TXmlReadRow>& rows, QStringList& messages);

// ---- Export of text and workbooks ------------------------------------------------------------

// The columns of a kind's text and workbook export, in order: the grid's columns whose field the
// row holds (the special industry's BZSSD included, which its import requires).
QList<TKindColumn> ExportColumns(const TIncomeKindDesc& kind);
// The cell text of one row in an export (ID type's name, periods "YYYYMMDD", amounts "0.00").
QString ExportCell(TIncomeBusiness& biz, const TIncomeRow& row, const TKindColumn& column);
// One field of a kind's text and workbook export: a row column, the income item's name, or a
// literal value, under its caption.
struct TExportField {
    QString caption;
    QString field;     // the row column; empty for the item and the literals
    QString literal;   // written as it stands when there is no field
    bool item = false;     // the name of the kind's income item
    bool shortest = false; // the number in its shortest form (days), else as ExportCell writes it
};
// The fields of a kind's export, in order: the kind's fixed layout where it has one (the identity,
// "所得项目", the period and amounts, the literal "0", "0", "正常" of the declared income, back
// tax and flag, then the tax to withhold), else the grid's columns (ExportColumns).
QList<TExportField> ExportFields(const TIncomeKindDesc& kind);
QString ExportFieldText(TIncomeBusiness& biz, const TIncomeRow& row, const TExportField& field);
// True when each line of the kind's text export, the caption line too, ends with a TAB.
bool ExportEndsWithTab(const TIncomeKindDesc& kind);
// False for a kind without a text or workbook export (the stock options).
CORVANE_PROCESS_EXPORT bool HasTextExport(const TIncomeKindDesc& kind);
// The import mapping ("|"-joined item captions, "不导入" for a field without an item) that reads
// the kind's own export back.
CORVANE_PROCESS_EXPORT QString ExportMapping(const TIncomeKindDesc& kind);

// The family's save of one imported row: the stored row of the person's key is updated, else the
// row inserted (with the dependent rows recomputed for the kinds that have them, unless
// `dependents` says the periods hold no dependent rows). With `monthHasRows` false (the month
// held no row of the kind before the import) the look-up is skipped.
CORVANE_PROCESS_EXPORT bool SaveImportedRow(TIncomeProcess& process, const TIncomeRow& row, QString& message, bool monthHasRows = true,
                     bool dependents = true);
