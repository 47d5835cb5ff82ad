#pragma once
// TDrGZSZ: import column rules of section DRXXGZ of the system configuration file.
//
// A template (kind of data) has fixed items (caption, type, field number, required when the
// caption begins with "*"). A rule tells which item each file column holds and whether the file
// has a title line; it is stored under the template name (text files) or the template name +
// "EXCEL" (workbooks) as "1|" or "0|" followed by the captions joined by "|" ("不导入" for a
// column that is not imported). ImportCell converts one file cell into a field of a row.
#include "modcommon_export.h"
#include "IncomeRecords.h"
#include "f_DataVO.h"  // TObject

#include <QString>
#include <QStringList>
#include <QVariant>
#include <type_traits>
#include <vector>

const QString kNotImported = QStringLiteral("不导入");
const QString kRuleSection = QStringLiteral("DRXXGZ");

// One item of a template.
struct TDrItem {
    QString Caption;   // "*证照号码"
    QString Type;      // "string", "int", "float", "date"
    int FieldNo = 0;   // selects the field of the template's row
    QString Column;    // the row record column it fills (wage kinds); empty: no field here
    bool Required() const { return Caption.startsWith(QLatin1Char('*')); }
};

// Where ImportCell puts a converted value. The wage kinds use TRecordImportTarget; the
// non-wage and taxpayer imports supply their own target keyed by field number.
class TImportTarget {
public:
    virtual ~TImportTarget() = default;
    // Longest text the field holds, in GBK bytes (0: no limit).
    virtual int MaxTextBytes(int fieldNo, const QString& column) const
    {
        (void)fieldNo;
        (void)column;
        return 0;
    }
    virtual void SetField(int fieldNo, const QString& column, const QVariant& value) = 0;
};

template <class R>
class TRecordImportTarget : public TImportTarget {
public:
    explicit TRecordImportTarget(R& row) : row_(row) {}
    int MaxTextBytes(int, const QString& column) const override
    {
        const int i = R::layout().indexOf(column);
        return i < 0 ? 0 : R::layout().fields[size_t(i)].maxLen;
    }
    void SetField(int, const QString& column, const QVariant& value) override
    {
        if (!column.isEmpty()) R::layout().set(row_, column, value);
    }
private:
    R& row_;
};

// A number as typed in an import file: an optional sign, digits, a point, an exponent, nothing
// else; false for any other text and for a value out of the double's range.
MODCOMMON_EXPORT bool ParseImportNumber(const QString& text, double& out);

class MODCOMMON_EXPORT TDrGZSZ : public TObject {
public:
    TDrGZSZ() = default;
    ~TDrGZSZ() override;   // out of line: the type information lives in this library

    // The loaded rule.
    QString Template;     // template name
    QString Mapping;      // captions of the file's columns joined by "|"
    bool HasTitleLine = false;

    // ---- Templates ----
    static QStringList Templates();
    int ItemCount(const QString& tmpl = QString()) const;         // 0 for no template
    static QString GetTemplateByTitle(const QString& title);     // "" when none has that title
    static QString GetTemplateTitle(const QString& tmpl);
    // Item number 1-based; false (four empty texts) for an unknown template or number.
    bool GetItem(int itemNo, QString& type, QString& fieldNo, QString& required, QString& caption,
                 const QString& tmpl = QString()) const;
    QList<TDrItem> Items(const QString& tmpl = QString()) const;
    QString GetItemCaptions(const QString& tmpl);       // CR LF joined; the template becomes the object's
    QString GetRequiredCaptions(const QString& tmpl);   // CR LF joined; the template becomes the object's
    // 0 "字符型", 1 "整数型", 2 "数值型", 3 "日期型"; an unknown caption: 0 and the name unchanged.
    int GetItemType(const QString& caption, const QString& tmpl, QString& typeName) const;
    int GetItemType(const QString& caption, const QString& tmpl = QString()) const;
    QString GetItemFieldNo(const QString& caption, const QString& tmpl = QString()) const;   // "-1" when none
    QString GetItemColumn(const QString& caption, const QString& tmpl = QString()) const;

    // ---- Rules in the system configuration file (gsSysConfigFile) ----
    // Loads the rule and returns the raw stored value ("" when absent); an empty template does nothing.
    QString LoadTextRule(const QString& tmpl);
    QString LoadExcelRule(const QString& tmpl);
    void LoadTextRule(const QString& tmpl, QString& value) { value = LoadTextRule(tmpl); }
    void LoadExcelRule(const QString& tmpl, QString& value) { value = LoadExcelRule(tmpl); }
    // An empty mapping saves nothing (false); false also when the file does not exist.
    bool SaveTextRule(bool hasTitleLine, const QString& mapping, const QString& tmpl);
    bool SaveExcelRule(bool hasTitleLine, const QString& mapping, const QString& tmpl);
    void SetRule(const QString& tmpl, const QString& mapping, bool hasTitleLine);
    QString GetRuleText() const;            // "1|..." / "0|..."; "" when the mapping is empty
    int ColumnCount() const;                // entries of the mapping; 0 when empty
    QString GetColumnItem(int column) const;  // 1-based; "" past the end

    // ---- Cells ----
    // Code items (ID type, income item, country, formula, currencies) become their codes through
    // the code dictionaries; an unknown name gives false. Other captions leave the value alone.
    bool ConvertCodeCell(const QString& caption, QVariant& value) const;
    // Writes the value into the field that the field number selects for the template.
    void SetRowField(TImportTarget& target, int fieldNo, const QString& tmpl, const QVariant& value) const;
    // Converts the cell of a file column (1-based) by its mapped item and stores it. False with a
    // numbered message (6301023 … 6301028) when it does not convert: no rule loaded, a number
    // above 999 999 999.99, a text longer than its field, an unknown code, an unreadable date.
    bool ImportCell(int column, const QString& cell, const QString& tmpl, QString& msg, TImportTarget& target) const;
    template <class R>
        requires(!std::is_base_of_v<TImportTarget, R>)
    bool ImportCell(int column, const QString& cell, const QString& tmpl, QString& msg, R& row) const
    {
        TRecordImportTarget<R> t(row);
        return ImportCell(column, cell, tmpl, msg, static_cast<TImportTarget&>(t));
    }

private:
    QString tmplOr(const QString& t) const { return t.isEmpty() ? Template : t; }
    QString loadRule(const QString& key, const QString& tmpl);
    bool saveRule(const QString& key, bool hasTitleLine, const QString& mapping, const QString& tmpl);
    struct ColumnPlan {
        QString item;
        QString column;       // the column number as text
        const TDrItem* def = nullptr;
        int type = 0;
        QString typeName;     // as message 6301028 names it ("数值")
        bool skip = false;
        bool rate = false;
        int codeKind = -1;
    };
    const ColumnPlan& plan(int column, const QString& tmpl) const;
    void ensureSplit() const;
    mutable std::vector<ColumnPlan> plans_;
    mutable QString planFrom_;
    mutable QString planTemplate_;
    mutable QString splitFrom_;
    mutable QStringList mappingEntries_;
};
