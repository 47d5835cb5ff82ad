#pragma once
// Tovrin's exports: what the declaration page, the query module, the self-examination import
// and the non-wage module call in the tax-data module. They are ordinary functions with the
// system's own string type, linked when the calling library is loaded (link `tovrin`).
//
//   CheckCZTF         the fiscal unified-payroll check (the declaration build's own routine)
//   ShowImportExcel   the import wizard's column mapping for a workbook
//   ShowImportConfig  the same for a tab-separated text file
//   CheckZCGZXJBBZC   related-income checks of a supplementary or self-check wage row
//   OpenPrevSBB       the modal declaration-table preview
//   BuildTaxData      the empty build entry (the build itself is the income module's)
//   CheckTaxData      the declaration-state check
//
// All of them run on the caller's thread, which must be the interface thread for the two
// wizards and the preview.
#include "tovrin_export.h"
#include <QString>
#include <QStringList>

// 0 passed; 1 the month has no regular-wage rows although tax was paid through the fiscal
// payroll; 2 the paid tax exceeds the month's regular-wage tax; 3 a query failed. The message
// tells the operator why. The export keeps these numbers for its callers; they are the build's
// TFiscalPayrollCheck (Passed, NoRegularWage, TaxExceeded, QueryFailed) of CheckFiscalPayroll.
int CheckCZTF(const QString& agent, const QString& month, QString& message);

// The modal column wizards: true when the operator saved the mapping of the rule key (the
// workbook rule under the key followed by "EXCEL"); false when the file cannot be previewed or
// the window is closed otherwise.
bool ShowImportConfig(const QString& caption, const QString& businessName, const QString& templateKey,
                      const QString& fileName);
bool ShowImportExcel(const QString& caption, const QString& businessName, const QString& templateKey,
                     const QString& fileName);

// Related-income checks of a supplementary (cbbz 1) or self-check (cbbz 2) regular-wage row
// (isForeign false) or foreigners' wage row: 0 no related row needs adding, 1 at least one does
// (flags: five characters "1xxxx", one per related kind: back pay, annual bonus, internal
// retirement, special industry; messages: what to add by hand, CR LF between them), 2 the wage
// row is not valid (flags "11111", the reason in messages).
TOVRIN_EXPORT int CheckZCGZXJBBZC(bool isForeign, const QString& agent, const QString& payMonth, int zzlx, const QString& zzhm,
                    double qsrq, double zzrq, double wage, double declaredIncome, int cbbz, QString& flags,
                    QString& messages);

// The declaration-table preview of one category of one declaration. byWorkMonth: the month is
// the rows' declaration month (zcyf) rather than their payment month (ffyf). No result; every
// refusal is shown to the operator.
TOVRIN_EXPORT void OpenPrevSBB(const QString& agent, const QString& month, const QString& category, const QString& number,
                 const QString& caption, const QString& label, const QString& cbbzFilter, bool byWorkMonth);

// True for any agent and month; changes nothing.
TOVRIN_EXPORT bool BuildTaxData(const QString& agent, const QString& month, int unused);

// True when the month's data are built and unchanged (state 3), or, with `ignoreNumber` false
// and a number given, when that declaration is declared and waits for its feedback. Otherwise
// false with the reason added to `messages` (created when the caller passes none; the caller
// owns it afterwards).
TOVRIN_EXPORT bool CheckTaxData(const QString& agent, const QString& month, const QString& number, bool ignoreNumber,
                  QStringList*& messages);
