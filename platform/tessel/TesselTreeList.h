#pragma once
// The tree-list grid of the list pages and dialogs: a QTreeView over a row model with named,
// typed columns (captions, widths, editors, footer sums), focused row and column, multi-select,
// and the header colour the host's tool-bar colour goes to.
//
// Rows are flat (a list of rows of values in column order); each row carries a 64-bit tag for
// the caller (a key id, an index into the page's records).
//
// Two opt-in parts: the frozen band (the leading FixedLeft columns stay in place while the rest
// scrolls sideways) and the footer row (each column's FooterText under its column).
#include "tessel_export.h"
#include <QAbstractTableModel>
#include <QFont>
#include <QHash>
#include <QColor>
#include <QList>
#include <QRect>
#include <QStringList>
#include <QTreeView>
#include <QVariant>
#include <array>
#include <vector>

enum class TColumnKind {
    Text,       // free text
    Number,     // double, shown with `Decimals` digits, right-aligned
    Integer,    // whole number, right-aligned
    Check,      // bool shown as a check box
    Combo,      // text chosen from `Items`
    Date        // QDate (or "YYYY-MM-DD" text), shown as "yyyy-MM-dd"
};

struct TTreeListColumn {
    QString Name;               // component name of the column ("TLColumnZZHM"), unique, no case
    QString Caption;
    int Width = 80;
    bool Visible = true;
    bool ReadOnly = true;
    TColumnKind Kind = TColumnKind::Text;
    int Decimals = 2;
    QStringList Items;          // pick list of Combo columns
    int Tag = 0;                // caller's tag (a field index, a computation tag)
    bool FixedLeft = false;     // belongs to the left-fixed identity band
    bool FooterSum = false;     // summed in the footer
    int MaxLength = 0;          // text editors: at most this many characters (0: no limit)
    bool FooterCount = false;   // the number of rows in the footer
    QString FooterFormat;       // footer pattern, "%1" takes the sum or the count; empty: the value alone
    bool FooterThousands = false;  // footer sums with thousands separators ("1,234.50")
    bool Thousands = false;     // Number and Integer cells shown with thousands separators ("1,234.50")
};

// The usual settings of the list pages' columns.
// Amount cells: two decimals, grouped by thousands ("#,##0.00;-#,##0.00").
TESSEL_EXPORT void SetAmountCells(TTreeListColumn& column);
// The footer counts the rows under the column ("记录数：n" unless another pattern is given).
TESSEL_EXPORT void SetFooterCount(TTreeListColumn& column, const QString& format = QStringLiteral("记录数：%1"));
// The footer sums the column: Integer columns as a whole number ("0"), the others as amounts
// with two decimals grouped by thousands ("#,##0.00;-#,##0.00").
TESSEL_EXPORT void SetFooterSum(TTreeListColumn& column);

class TESSEL_EXPORT TTreeListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit TTreeListModel(QObject* parent = nullptr);

    // Columns.
    int AddColumn(const TTreeListColumn& column);       // returns its index
    void SetColumns(const QList<TTreeListColumn>& columns);  // replaces columns, clears rows
    int ColumnCount() const { return int(columns_.size()); }
    const TTreeListColumn& Column(int col) const { return columns_.at(col); }
    TTreeListColumn& ColumnRef(int col) { return columns_[col]; }
    int ColumnIndex(const QString& name) const;         // -1 when unknown (case-insensitive)

    // Rows.
    void Clear();
    int AppendRow(const QVariantList& values = {}, qint64 tag = 0);  // returns the new row
    void InsertRow(int row, const QVariantList& values = {}, qint64 tag = 0);
    void RemoveRow(int row);
    void RemoveRows(QList<int> rows);                   // any order, duplicates ignored
    int RowCount() const { return int(rows_.size()); }
    // Bulk loading: rows appended between BeginUpdate and EndUpdate signal one reset.
    void BeginUpdate();
    void EndUpdate();

    QVariant Value(int row, int col) const;             // invalid for a cell out of range
    QVariant Value(int row, const QString& columnName) const;
    QString Text(int row, int col) const;               // as displayed
    bool SetValue(int row, int col, const QVariant& v); // false for a cell out of range
    bool SetValue(int row, const QString& columnName, const QVariant& v);
    qint64 RowTag(int row) const;
    void SetRowTag(int row, qint64 tag);
    int FindRowByTag(qint64 tag) const;                 // -1 when none

    double ColumnSum(int col) const;                    // sum of the numeric values of a column
    // The footer of a column: its sum (FooterSum) or the row count (FooterCount) through the
    // column's FooterFormat; "" for other columns.
    QString FooterText(int col) const;

    // QAbstractItemModel.
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    void sort(int column, Qt::SortOrder order) override;

    void SetEditable(bool on) { editable_ = on; }       // grid-wide switch over the columns' ReadOnly
    bool Editable() const { return editable_; }

Q_SIGNALS:
    // A cell's value changed through editing (not through SetValue).
    void cellEdited(int row, int col);

private:
    struct Row {
        QVariantList values;
        qint64 tag = 0;
    };
    std::vector<TTreeListColumn> columns_;
    std::vector<Row> rows_;
    bool editable_ = false;
    int updateDepth_ = 0;
};

class TESSEL_EXPORT TTreeListGrid : public QTreeView {
    Q_OBJECT
public:
    explicit TTreeListGrid(QWidget* parent = nullptr);

    TTreeListModel* Model() const { return model_; }

    // Applies column widths, visibility and captions from the model (after columns changed, and
    // after each reset of its rows): a column is never narrower than its heading, nor a text,
    // pick-list or date column than its widest text.
    void ApplyColumns();
    void SetColumnVisible(int col, bool visible);

    int FocusedRow() const;                  // -1 when none
    void SetFocusedRow(int row);             // -1 clears the focus
    int FocusedColumn() const;
    void SetFocusedColumn(int col);
    QList<int> SelectedRows() const;         // ascending
    void SetMultiSelect(bool on);
    void SelectAll();

    // The column-header style colour (the host's tool-bar colour goes here).
    void SetHeaderColor(const QColor& c);
    QColor HeaderColor() const { return header_; }
    void SetSortingAllowed(bool on);

Q_SIGNALS:
    void focusedRowChanged(int row);
    void focusedColumnChanged(int col);
    void rowDoubleClicked(int row);
    void cellEdited(int row, int col);

public:
    // The frozen band: the leading FixedLeft columns are shown by a second view over the same
    // model and selection, laid over the left of the rows, so they stay in place while the other
    // columns scroll sideways. Off by default. The first of SetFrozenBand(true) and
    // SetFooterVisible(true) gives the grid a new header (with the old one's state): connect to
    // header() after it.
    void SetFrozenBand(bool on);
    bool FrozenBand() const { return bandOn_; }
    int FrozenColumnCount() const;           // leading FixedLeft columns (0 when the band is off)
    int FrozenWidth() const;                 // their shown width in pixels
    QTreeView* FrozenView() const { return frozen_; }   // null until the band is first switched on
    // The footer row under the rows: each column's FooterText, aligned with the column. Off by default.
    void SetFooterVisible(bool on);
    bool FooterVisible() const { return footerOn_; }
    QWidget* Footer() const { return footer_; }         // null until the footer is first switched on
    QString FooterCellText(int col) const;  // the text the footer shows for a column
    // The usual footer of the list pages, shown: the row count under `countColumn` (SetFooterCount
    // with `format`), every FooterSum column's sum as SetFooterSum gives it. For columns set up
    // before; ApplyColumns is not needed for it.
    void ShowUsualFooter(int countColumn, const QString& format = QStringLiteral("记录数：%1"));
    QRect FooterCellRect(int col) const;    // where, in the footer's coordinates; empty when not shown
    int RowHeight(int row) const;           // the height of a row as laid out

protected:
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void updateGeometries() override;
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;

public:
    using QTreeView::edit;
    // A cell of a scrolling column is never left under the frozen band.
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;

private:
    TTreeListModel* model_;
    QColor header_;

    friend class TTreeListHeader;
    int headingWidth(int col);
    // The widest text of a text, pick-list or date column among its first kMeasuredRows rows.
    static constexpr int kMeasuredRows = 1000;
    static constexpr int kLaidOutTexts = 4;   // of those, laid out with the font
    int textsWidth(int col);
    bool advancesKept_ = false;
    QFont advancesFont_;
    std::array<int, 128> asciiAdvances_{};
    QHash<char16_t, int> advances_;
    // The widths of the texts laid out with the font, kept with the advances: a reload of the
    // same page, or the next page of the same months, items and types, lays out few of them
    // again. Emptied once it holds kKeptWidths texts.
    static constexpr int kKeptWidths = 4096;
    QHash<QString, int> laidOut_;
    // The width a column's heading needs, kept per column with what it was measured for: a
    // page's reload resets the model, and measuring every caption again each time costs more
    // than the page's own rows.
    struct THeadingWidth {
        QString caption;
        QFont font;
        bool sortShown = false;
        int width = 0;
    };
    QList<THeadingWidth> headingWidths_;
    void ensureExtras();
    void syncBand();
    void layoutExtras();
    void reserveFooter();
    bool bandActive() const;
    bool bandOn_ = false;
    bool footerOn_ = false;
    bool extras_ = false;
    bool movableBeforeBand_ = true;
    bool syncing_ = false;
    QTreeView* frozen_ = nullptr;
    QWidget* footer_ = nullptr;
};
