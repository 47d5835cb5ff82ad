#pragma once
// The rules of the non-wage list pages without their widgets: what the page's buttons change in
// the database and the figures it shows, for the kind of page it is given.
#include "Palvere.h"

#include <QString>
#include <QStringList>

struct TNonWagePageKind;

class TNonWagePresenter {
public:
    explicit TNonWagePresenter(const TNonWagePageKind& kind) : Kind(kind) {}

    const TNonWagePageKind& Kind;

    // Deletes the rows of the ids (the kind's id column) of the run's agent and mode in one
    // transaction, in batches of 500, and marks the kind's declaration category as changed. True
    // with the kind's message; false with the database's message, nothing deleted.
    bool DeleteRows(const TRunState& run, const QStringList& ids, QString& message) const;
    // True when rows of the run's income month may be added, changed and deleted.
    bool CanEditMonth(const TRunState& run) const;
    // The month's withheld tax of the run's agent, income month and mode (0 when it cannot be read).
    double MonthTax(const TRunState& run) const;
};
