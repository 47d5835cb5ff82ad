#pragma once
// Tax computation library: rate tables and formulas of configuration document 1002.
//
// The calls the tax rules make (one after another on one thread):
//   Get_Xml_Jsgs_Pchar_Ready(xml)        load document 1002 (at start and after the documents changed)
//   set_jsgs_sdyf("201109")              choose the income month for the following look-ups
//   Get_YouSe(item, level, amount, params, r5..r10)
//                                        rate, quick deduction and tax of one taxable amount
//   get_jsgs_sl(month, item, answer)     rate-table version and rate list of a month
//
// The engine itself is reentrant: the income month set by set_jsgs_sdyf is kept per thread and
// travels with each look-up, and a document loaded while other threads compute replaces the
// tables for the next look-up only. Vashel_Compute is the same look-up with the month as an
// argument and numeric results, for callers that prefer it.
//
// Formula grammar and document layout: see README.md in this folder.

#include "vashel_export.h"
#include <QByteArray>
#include <QString>

// Loads the tax formula document (its text, or its stored bytes: a GBK/GB2312/GB18030 declaration
// is honoured). True when the document was read and every formula compiled; on false the tables
// loaded before stay in force and Vashel_LastError() tells why.
VASHEL_EXPORT bool Get_Xml_Jsgs_Pchar_Ready(const QString& xml);
VASHEL_EXPORT bool Get_Xml_Jsgs_Pchar_Ready(const QByteArray& xmlBytes);
VASHEL_EXPORT bool Get_Xml_Jsgs_Pchar_Ready(const char* xml);

// Sets the income month ("YYYYMM", a "YYYYMMDD" or "YYYY-MM..." text is accepted too) of the
// calling thread. False (and the month cleared) when the text is no month.
VASHEL_EXPORT bool set_jsgs_sdyf(const QString& month);
VASHEL_EXPORT bool set_jsgs_sdyf(const char* month);

// The look-up for the month set by set_jsgs_sdyf on this thread.
//   item    income item code ("0101") or formula code ("010201")
//   level   the level text ("1"; "19" for 0106 and 0108): chooses an item's variant by its `case`
//   amount  the taxable amount as a number text
//   params  parameter text "name,value/name,value/..." for the formula (empty for most items)
// Results (each rewritten): r5 bracket number (1-based) on success, the reason on failure;
//   r6 the amount the bracket was chosen by; r7 the tax ("0.00" form); r8 the bracket's
//   deduction (jsgs_kce); r9 the rate as a fraction ("0.2" for 20 %); r10 the quick deduction.
// False when no document is loaded, the month is not set, the amount is no number, no period
// list covers the month, no bracket holds the amount or the bracket has no formula; a positive
// amount never yields a tax 0 "success" for want of a table. An amount of 0 or less is no
// taxable income: true with rate, quick deduction and tax 0 (r5 "0").
VASHEL_EXPORT bool Get_YouSe(const QString& item, const QString& level, const QString& amount, const QString& params,
               QString& r5, QString& r6, QString& r7, QString& r8, QString& r9, QString& r10);

// The rate table in force in a month for an item: answer := "bb=<qsrq>-<zzrq>;sl=<rates>" where
// bb identifies the table (two months with the same bb use the same table) and sl lists the
// rates in percent, one a line ("3\n10\n20..."). False (answer emptied) when there is none.
VASHEL_EXPORT bool get_jsgs_sl(const QString& month, const QString& item, QString& answer);
// Same, written as a zero-ended text into a caller's zero-filled buffer of `capacity` bytes;
// false when the answer does not fit.
VASHEL_EXPORT bool get_jsgs_sl(const char* month, const char* item, char* buffer, int capacity);

// Numeric form of one look-up.
struct VashelResult {
    int bracket = 0;            // 1-based index in the period's bracket list
    double amount = 0;          // the amount the bracket was chosen by
    double tax = 0;             // the formula's value, rounded to cents (half away from zero)
    double rate = 0;            // fraction
    double quickDeduction = 0;
    double deduction = 0;       // jsgs_kce of the bracket
};

// Reentrant look-up with the month given ("YYYYMM"). False with `reason` filled on any refusal.
VASHEL_EXPORT bool Vashel_Compute(const QString& month, const QString& item, const QString& level, double amount,
                    const QString& params, VashelResult& out, QString& reason);

// The reason of the last refused call on the calling thread (empty after a success).
VASHEL_EXPORT QString Vashel_LastError();

// True once a document has been loaded.
bool Vashel_IsReady();
