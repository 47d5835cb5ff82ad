#pragma once
// Rembow: printing of our report templates (files under report/ of the working folder) with a
// data set and a parameter list, to the print preview, a printer or a PDF file.
//
// A template is an XML file:
//   <REPORT title="正常工资薪金收入明细表" orientation="landscape">
//     <HEADER text="扣缴义务人编码：{kjywrbm}    扣缴义务人名称：{kjywrmc}"/>
//     <COLUMN field="gh" caption="工号" width="8" format="text"/>
//     <COLUMN field="yfgz" caption="应发工资" width="10" format="amount" sum="1"/>
//     <FOOTER text="制表日期：{today}"/>
//   </REPORT>
// {name} in a HEADER, FOOTER or the title is replaced by the parameter of that name ("today" is
// the date of printing when no parameter gives it). Columns take the data set's field of the
// same name (no letter case); format "amount" shows two decimals with thousands separators,
// "rate" a percentage, anything else the text as it stands. sum="1" adds the column to the
// total line. The REPORT's fontsize (points, 9 unless given) is the report's font.
//
// The pages are laid out by rembow itself: each column is as wide as its widest text (its caption
// may take two lines), and the room left over goes to the columns by their width attributes. A
// portrait template whose columns do not fit a portrait page prints landscape; where the columns
// need more than the page's width the font shrinks, and only past its smallest size do texts
// that may wrap (names, not numbers, dates or codes) take more lines; a number is never cut. A
// row never breaks across two pages, and every page repeats the title, the header lines and the
// columns' captions; a report of several pages numbers them.
//
// Tests answer the output through ScriptedAnswers (kind "PrintReport", the template file): the
// answer is the PDF file to write; an empty answer cancels.
#include "rembow_export.h"
#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>

// The rows to print, as texts, and the names of their fields.
struct REMBOW_EXPORT TReportData {
    QStringList Fields;
    QList<QStringList> Rows;
    int FieldIndex(const QString& name) const;   // -1 when the data set has no such field
};

// The message of a failure of the print component itself (callers do not show it).
const QString kReportComponentError = QStringLiteral("报表打印控件调用出错!");

// Renders the template with the data and parameters ("name=value" entries). `preview`: the
// print preview (else the printer dialog); `silent`: straight to the default printer without a
// dialog. The project and settings files are accepted for the callers' form; a missing project
// file is not an error. False with the message on failure or when the operator cancels.
REMBOW_EXPORT bool PrintReport(const QString& projectFile, const QString& templateFile, const QString& settingsFile, bool preview,
                 bool silent, intptr_t appHandle, const TReportData& data, const QStringList& params,
                 QString& message);

// Whether the template can be printed before anything is shown: it must be a readable report
// template. A machine without an installed printer still prints through the preview to a PDF
// file, so that alone refuses nothing. False with the message that tells why.
REMBOW_EXPORT bool CheckPrinter(const QString& templateFile, QString& message);

// Renders the template straight to a PDF file.
REMBOW_EXPORT bool PrintReportToPdf(const QString& templateFile, const TReportData& data, const QStringList& params,
                      const QString& pdfFile, QString& message);
