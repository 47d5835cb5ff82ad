#pragma once
// Taxpayer values of the self-examination import as names and codes: the fixed vocabularies,
// the code lists of three configuration documents (countries 1007, education levels 1013,
// occupations 1014), and the small date and ID-number helpers of the taxpayer import.
//
// A conversion from a name to a code gives "9" when the value is neither a known name nor a
// known code; a conversion from a code to a name gives "9" for an unknown code. Arguments are
// trimmed, codes compared as texts ("10", not "010").
#include "pellin_export.h"
#include "c_bmzd_mgr.h"
#include "c_taxdata_build.h"   // ReplaceFirst, PrevMonthText of the declaration build
#include "f_SysUnit.h"          // IdCheckChar

#include <QDate>
#include <QString>
#include <memory>

// The code lists of one page (or one import run): created empty, filled by the loaders; each
// page holds its own, so two pages never share or free each other's lists.
class PELLIN_EXPORT TSelfExamCodes {
public:
    TSelfExamCodes();
    ~TSelfExamCodes();
    TSelfExamCodes(const TSelfExamCodes&) = delete;
    TSelfExamCodes& operator=(const TSelfExamCodes&) = delete;

    // The loaders (the agent's documents); false for an empty or unreadable document, whose lists
    // then stay as far as they were filled.
    bool LoadCountryCodes(const QString& agent);
    bool LoadEducationCodes(const QString& agent);
    bool LoadOccupationCodes(const QString& agent);
    void LoadAll(const QString& agent);   // all three, failures silent

    QString CountryCode(const QString& text) const;
    QString EducationCode(const QString& text) const;
    QString OccupationCode(const QString& text) const;
    QString CountryName(const QString& code) const;
    QString EducationName(const QString& code) const;
    QString OccupationName(const QString& code) const;
    // As CountryName, but an empty text for an unknown code (the page's list).
    QString CountryDisplayName(const QString& code) const;

    // Entries of the lists (code, name), the dictionaries' prompt entry left out.
    int CountryCount() const;
    int OccupationCount() const;

private:
    std::unique_ptr<TBMZD> countries_, education_, occupations_;
};

// ---- Fixed vocabularies ------------------------------------------------------------------------
PELLIN_EXPORT QString IdTypeCode(const QString& text);     // 10 30 40 99 (50 is not accepted)
QString StatusCode(const QString& text);     // 0 正常, 1 非正常
PELLIN_EXPORT QString YesNoCode(const QString& text);      // 1 有/是, 0 无/否
QString SexCode(const QString& text);        // 1 男, 2 女
QString PostLevelCode(const QString& text);  // 1 高层, 2 中层, 3 普通
QString PermitCode(const QString& text);     // 1 居留证, 2 回乡证, 3 台胞证

PELLIN_EXPORT QString IdTypeName(const QString& code);     // 50 "特别证件" included
QString StatusName(const QString& code);
QString YesNoName(const QString& code);      // 否/是
QString DomicileName(const QString& code);   // 无/有
PELLIN_EXPORT QString SexName(const QString& code);        // "女" for 2, "男" for everything else
QString PostLevelName(const QString& code);
QString PermitName(const QString& code);     // "-请选择-" for 4

// ---- Helpers -------------------------------------------------------------------------------
// True unless the country is "156" and the domicile's yes/no code is 1.
bool IsForeignOrNoDomicile(const TSelfExamCodes& codes, const QString& gj, const QString& sfyzs);
// The value QStringView::toInt gives (base 10), read directly when the text is a few plain digits.
int TextToInt(QStringView text, bool* ok = nullptr);
// The date parser (year-month-day, "-" as separator) accepts the text.
PELLIN_EXPORT bool IsValidDate(const QString& text);
QDate ParseDateText(const QString& text);
// "." or "/" (the first two) become "-"; eight characters without "-" are split 4-2-2.
PELLIN_EXPORT QString NormalizeDateText(const QString& text);
// The normalised text when it is a valid date, else empty.
QString ValidDateText(const QString& text);
QDate MonthToDate(const QString& ym);
PELLIN_EXPORT QString NextMonthText(const QDate& date);
// GB 11643: 15 digits to 18 characters ("19" after the 6th, the check character appended);
// empty for another length or a non-digit.
PELLIN_EXPORT QString WidenIdNumber(const QString& id15);
PELLIN_EXPORT QString NarrowIdNumber(const QString& id18);
QString IdNumberBirthDate(const QString& id18);
// A text longer than 18 GBK bytes loses its full-width forms: row A3 becomes ASCII, row A1 goes.
PELLIN_EXPORT QString FoldFullWidth(const QString& text);
