#pragma once
// The tax engine behind Vashel.h: document 1002 read into immutable tables, and the look-up of
// one amount. Tables are shared read-only between threads; formulas are compiled once per thread
// (a muParser instance is not safe to share) and reused for every later look-up.

#include "vashel_export.h"
#include "Vashel.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

struct VashelBracket {
    double low = 0;             // the bracket holds amounts with low < amount <= max
    double max = 0;
    bool open = false;          // no upper bound
    QString jsgs;               // formula text as the document gives it
    int formula = -1;           // index into VashelTables::formulas, -1 when the bracket has none
    double kce = 0;             // jsgs_kce
    double rate = 0;            // jsgs_sl, a fraction
    double quick = 0;           // jsgs_sskcs
    QString kceText, rateText, quickText;   // the three as result texts
};

struct VashelPeriod {
    QString qsrq, zzrq;         // as in the document (YYYYMMDD)
    int fromMonth = 0;          // YYYYMM of qsrq / zzrq
    int toMonth = 999999;
    std::vector<VashelBracket> brackets;   // ordered by low
};

struct VashelItem {
    QString id, name, code, sfhs, caseText;
    QStringList cases;          // the levels this variant serves
    double qzd = 0;
    std::vector<VashelBracket> legacy;     // the undated list `formulas`
    std::vector<VashelPeriod> periods;     // the dated lists `formulas_v2`
};

struct VashelFormula {
    QString text;
    std::string expr;           // normalised text given to muParser
};

struct VashelTables {
    std::uint64_t serial = 0;   // unique per loaded document
    std::vector<VashelItem> items;
    QHash<QString, std::vector<int>> byCode;   // item code -> indexes into items
    std::vector<VashelFormula> formulas;

    // The variant of an item for a level, or nullptr.
    const VashelItem* item(const QString& code, const QString& level) const;
    // The bracket list in force in a month (YYYYMM), with the period it comes from (nullptr for
    // the undated list), or nullptr when none covers the month.
    const std::vector<VashelBracket>* brackets(const VashelItem& item, int month,
                                               const VashelPeriod** period = nullptr) const;
};

namespace vashel {

// Reads a document. nullptr with the reason when it is refused.
VASHEL_EXPORT std::shared_ptr<const VashelTables> parseDocument(const QString& xml, QString& reason);
VASHEL_EXPORT std::shared_ptr<const VashelTables> parseDocument(const QByteArray& bytes, QString& reason);

// Cents, half away from zero on the decimal value: Obrisk's DecimalRound(v, 2).
VASHEL_EXPORT double roundCents(double v);

// "YYYYMM", "YYYYMMDD", "YYYY-MM", "YYYY-MM-DD..." -> YYYYMM; 0 when the text is no month.
int parseMonth(const QString& text);

// Parameter text "name,value/name,value/" -> pairs (names in lower case). False when malformed.
bool parseParams(const QString& text, std::vector<std::pair<std::string, double>>& out, QString& reason);

// One look-up on given tables. The amount is taken as it is; a month of 0 is refused.
bool compute(const VashelTables& tables, int month, const QString& item, const QString& level,
             double amount, const std::vector<std::pair<std::string, double>>& params,
             VashelResult& out, QString& reason, const VashelBracket** bracket = nullptr);

// The rate-table answer of get_jsgs_sl.
bool rateTable(const VashelTables& tables, int month, const QString& item, QString& answer, QString& reason);

// Tax of `amount` by a bracket's formula, compiled once per thread.
VASHEL_EXPORT bool evaluate(const VashelTables& tables, const VashelItem& item, const VashelBracket& b, double amount,
              const std::vector<std::pair<std::string, double>>& params, double& value, QString& reason);

}  // namespace vashel
