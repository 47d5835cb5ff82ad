#pragma once
// Name-to-code look-ups of the code dictionaries that the imports need (ID types, income items,
// countries, formulas, currencies). By default they ask Calvet's dictionary globals; a caller
// (or a test) may install its own resolver.
#include "modcommon_export.h"
#include <QString>
#include <functional>

enum class TCodeKind { IdType, IncomeItem, Country, Formula, Currency };

// The code of a name (or code, or short name) in the dictionary of that kind; "" when unknown.
// Throws std::runtime_error with the dictionary's reason when its document could not be read.
QString LookupCode(TCodeKind kind, const QString& name);

// What a refused value of the kind may be instead, for the refusal ("" where the list is long).
MODCOMMON_EXPORT QString AcceptedCodes(TCodeKind kind);

using TCodeResolver = std::function<QString(TCodeKind kind, const QString& name)>;
// Installs a resolver (an empty function restores the dictionaries).
MODCOMMON_EXPORT void SetCodeResolver(TCodeResolver resolver);
