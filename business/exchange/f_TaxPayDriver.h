#pragma once
// The shape the payment-side exchanges share (penalty decision, late fee, payment): request
// built, posted, answer handled inside one transaction, each step with its progress text and
// its message prefix.
#include "f_HttpInvoker.h"

#include <functional>

#include <pugixml.hpp>

struct TPayExchangeTexts {
    QString start;          // progress text before the request is built
    QString buildFailed;    // progress text when the build fails
    QString buildPrefix;    // first line of the message when the build fails
    QString built;          // progress text once the request is ready
    QString errorPrefix;    // first line of the message of a failed post or answer
    QString handling;       // progress text while the answer is handled
    QString done;           // progress text of success
    QString donePrefix;     // first line of the message of success
    QString handlingFailed; // progress text when the answer could not be handled
};

// The texts of an exchange named by its operation (“获取滞纳金”) and by the information its answer
// carries (“滞纳金”).
TPayExchangeTexts PayExchangeTexts(const QString& operation, const QString& information);

bool RunPayExchange(TComBuisin& com, const TPayExchangeTexts& texts, const std::function<bool(QString&)>& build,
    const std::function<bool(QString&)>& deal, QString& message);

// Answer attributes and values as the payment-side handlers read them.
namespace paydetail {
// The first child element of a node (pugi's first_child may be a comment or text).
pugi::xml_node firstElement(const pugi::xml_node& parent);
QString attr(const pugi::xml_node& node, const char* name);
// A whole number as the authority writes it (blanks around allowed, decimal digits only).
bool parseWhole(const QString& text, int& out);
// An amount rounded to the cent (half away from zero on its decimal value).
double cents(double amount);
// An answer file opened: its first element (head) and the head's BTXX block.
enum class TAnswerFile { Read, Unreadable, Headless };
TAnswerFile openAnswerFile(const QString& path, pugi::xml_document& doc, pugi::xml_node& head, pugi::xml_node& btxx);

// A payment row of JKMXXX is keyed by declaration, agent, tax item, sub-item and tax period.
struct TPaymentRowKey {
    QString wysbh, agent, zsxm, zspm, from, to;
};
// A column of the row and its value (the names are ours, the values bound).
using TPaymentColumns = QList<QPair<QString, QVariant>>;
enum class TRowWrite { Inserted, Updated, ReadFailed, WriteFailed };
// Writes the row of the key: when it is not there, inserted with `columns` and `insertOnly`;
// else its `columns` updated and the rest left as they are.
TRowWrite writePaymentRow(const TPaymentRowKey& key, const TPaymentColumns& columns,
    const TPaymentColumns& insertOnly = {});
} // namespace paydetail
