#pragma once
// TTaxDataPrevProcess: the rows of one declaration table (one category of the declaration
// bookkeeping) that belong to one declaration, or in back-entry mode to one month, loaded into
// the preview dialog's data set page by page or whole; and the code dictionaries through which
// the dialog shows names instead of codes.
//
// The categories, their tables, paging, report templates and fields are described once here
// (PrevCategoryDesc) for the process and the dialog alike.
#include "tovrin_export.h"
#include "Dorneth.h"
#include "c_bmzd_mgr.h"
#include "c_business_mgr.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <memory>

// Kinds of the preview's fields.
enum class TPrevFieldKind { Text, Integer, Float, Decimal, Date };

struct TPrevField {
    QString Name;      // column of the statement (upper case)
    TPrevFieldKind Kind = TPrevFieldKind::Text;
    QString Caption;   // empty for hidden fields
    bool Visible = true;
};

struct TPrevCategory {
    int Category = -1;
    QString Table;
    bool Paged = false;
    QString Report;            // relative to the working folder
    QList<TPrevField> Fields;  // the visible fields in grid order, then the hidden ones
};

// The description of a category; null for a category outside 1-12, 15, 20-23.
TOVRIN_EXPORT const TPrevCategory* PrevCategoryDesc(int category);
// The category text as a number; -1 when it is none.
int PrevCategoryNumber(const QString& text);

// Rows of one paged load.
inline constexpr int kPrevPageSize = 100;

class TOVRIN_EXPORT TTaxDataPrevProcess {
public:
    TTaxDataPrevProcess(const QString& agent, const QString& month, const QString& category, const QString& number,
                        const QString& cbbzFilter, bool byWorkMonth);
    ~TTaxDataPrevProcess();
    TTaxDataPrevProcess(const TTaxDataPrevProcess&) = delete;
    TTaxDataPrevProcess& operator=(const TTaxDataPrevProcess&) = delete;

    // Keeps the data set (borrowed); true.
    bool SetQuery(TADOQuery* query);
    TADOQuery* Query() const { return query_; }
    // False when no data set is held or the statement fails (or there is none). Paged: the page
    // the paging state asks for; else every row.
    bool LoadData();
    // The statement of the category with its bound values (agent :a, declaration number :n,
    // month :m, CBBZ filter :c) for the database type gdtLocalDBType; empty for a category
    // without one.
    QString BuildSQL(TDBParams* params = nullptr) const;
    // The tree-list key expression (", kjywrbm ... as KeyID, '-1' as ParentID"): kind 1 the agent
    // and postal code, 2 the agent and the ID, 3 the agent and the row id, 4 the detail row's key.
    static QString KeyExpression(int kind, int dbType);

    // A code turned into the name the grid shows (the code itself when a dictionary has none).
    QString DisplayText(const QString& field, const QString& value) const;

    TIncomeBusiness& Business() { return *business_; }
    const TBMZDCtrl& Dictionaries() const { return *dictionaries_; }

    QString Agent;
    QString Month;
    int Category = -1;
    QString Number;
    QString CBBZFilter;   // "1" is kept as "0"
    bool ByWorkMonth = false;
    bool BackEntry = false;   // the run's back-entry mode: taxpayers by the month, not by the number
    TDataDivPageProp PageProp;
    bool Paged = false;

private:
    TADOQuery* query_ = nullptr;
    std::unique_ptr<TIncomeBusiness> business_;
    std::unique_ptr<TBMZDCtrl> dictionaries_;
};
