#pragma once
// The rules of the agent's taxpayer register (NSRJCXXZB), without widgets: the persons the
// income pages take their rows for. A person is registered from the income month on (SDYF =
// month, BDYF = 999912), employed, normal and marked changed (GXBZ 1), so that the next
// declaration reports the person. Removing a person marks the row removed (SCBZ 1) and
// changed; a person who has income rows cannot be removed, nor get another ID.
//
// The register keeps each person as versions, each in force from its SDYF to its BDYF. In a
// self-check run (CBBZ 2) the register is that of the self-check month alone: a person added
// there, or taken over from a later registration, gets a self-check version of that month
// (SDYF = BDYF = the month, CBBZ 2, DQYF the current month gsDQYF), and a person changed or
// removed there keeps the data of the other months in versions of their own while the version
// in force is held back (BDYF "000000", DQYF gsDQYF) beside a self-check version that takes
// the change. Cancelling the self-check removes its versions and puts the held-back ones back;
// its merge makes them final. The run's other months are never touched from there.
#include "tolvane_export.h"
#include "Palvere.h"
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

struct TTaxpayerEntry {
    int ID = 0;            // 0: not stored yet
    QString GH;            // work number
    QString XM;            // name
    int ZZLX = 10;         // ID type
    QString ZZHM;          // ID number
    QString GJ = QStringLiteral("156");   // country code
    int XB = 1;            // 1 male, 2 female
    QString CSNY;          // date of birth "yyyy-MM-dd" (may be empty)
    int SFGY = 1;          // employed
    int SFYZS = 1;         // has a domicile in China
    QString DH;            // telephone
    QString ZZ;            // address
};

namespace TaxpayerRules {

// The fixed vocabularies: ID types and their names.
QList<QPair<int, QString>> IdTypes();
QString IdTypeName(int zzlx);
// Name or code to code; 0 when neither.
int IdTypeCode(const QString& text);

// The countries of configuration document 1007 (code, name), in the document's order; empty
// when the document is missing or unreadable.
TOLVANE_EXPORT QList<QPair<QString, QString>> Countries(const QString& agent);
// Name or code of a country to its code; empty when neither.
QString CountryCode(const QList<QPair<QString, QString>>& countries, const QString& text);

// An 18-character resident ID number's check character is right, or 15 digits.
bool IsValidResidentId(const QString& zzhm);
// Date of birth ("yyyy-MM-dd") and sex (1/2) of a resident ID number; false when it holds none.
bool ResidentIdBirthAndSex(const QString& zzhm, QString& csny, int& xb);

// The agent's taxpayers not removed whose registration covers the month, by work number;
// `search` (may be empty) matches work number, name or ID number.
TOLVANE_EXPORT bool List(const QString& agent, const QString& month, const QString& search, QList<TTaxpayerEntry>& out,
          QString& err);

// Checks one entry (the values alone, then against the register): empty when it may be saved,
// else the message. A resident ID gives the entry its date of birth and sex. The register it is
// checked against is every version in force in the run's income month or later; in a
// self-check run the versions in force in the self-check month alone (a person registered
// later is taken over, not refused).
TOLVANE_EXPORT QString Check(TTaxpayerEntry& e, const TRunState& run, const QList<QPair<QString, QString>>& countries);

// Stores a checked entry in the run's income month (insert when ID is 0, else update; in a
// self-check run as the month's self-check version, whose ID the entry then carries): false
// with the message, nothing stored.
TOLVANE_EXPORT bool Save(TTaxpayerEntry& e, const TRunState& run, QString& err);

// Marks the persons removed (in a self-check run for the self-check month alone), in one
// transaction; none when one of them has income rows.
TOLVANE_EXPORT bool Remove(const QList<int>& ids, const TRunState& run, QString& err);

// The run of a normal month of the agent, for the callers that work in one.
inline TRunState NormalRun(const QString& agent, const QString& month)
{
    return TRunState{agent, month, month, 0, 0};
}
inline QString Check(TTaxpayerEntry& e, const QString& agent, const QString& month,
                     const QList<QPair<QString, QString>>& countries)
{
    return Check(e, NormalRun(agent, month), countries);
}
inline bool Save(TTaxpayerEntry& e, const QString& agent, const QString& month, QString& err)
{
    return Save(e, NormalRun(agent, month), err);
}
inline bool Remove(const QList<int>& ids, const QString& agent, QString& err)
{
    return Remove(ids, NormalRun(agent, QString()), err);
}

struct TImportResult {
    int Read = 0;
    int Imported = 0;
    QStringList Errors;      // "第N行：message"
    bool Cancelled = false;  // lines were refused and the good ones were not to be stored
};
// Imports a tab-separated text file (a quoted field read without its quotes) or a workbook whose
// first line names the columns (工号, 姓名, 证照类型, 证照号码, 国籍, 性别, 出生日期, 是否雇员,
// 是否有住所, 联系电话, 地址; the first five are needed). Every line is checked first; when some
// are refused and others are good, `goOn` is asked with the result so far (Read, Errors): true
// stores the good lines, false or no `goOn` none (Cancelled). The lines stored are stored in one
// transaction, as Save stores them in the run. False with `err` when the file cannot be read or
// no line is stored.
TOLVANE_EXPORT bool Import(const QString& file, const TRunState& run, TImportResult& result, QString& err,
                           const std::function<bool(const TImportResult&)>& goOn = {});
inline bool Import(const QString& file, const QString& agent, const QString& month, TImportResult& result, QString& err,
                   const std::function<bool(const TImportResult&)>& goOn = {})
{
    return Import(file, NormalRun(agent, month), result, err, goOn);
}

}  // namespace TaxpayerRules
