#pragma once
// The tree-list grid of the list pages and dialogs: a QTreeView over a row model with named,
// typed columns (captions, widths, editors, footer sums), focused row and column, multi-select,
// and the header colour the host's tool-bar colour goes to.
//
// Rows are flat (a list of rows of values in column order); each row carries a 64-bit tag for
// the caller (a key id, an index into the page's records).
#include <QAbstractTableModel>
#include <QColor>
#include <QList>
#include <QStringList>
#include <QTreeView>
#include <QVariant>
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
};

class TTreeListModel : public QAbstractTableModel {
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
    QString FooterText(int col) const;                  // the sum (FooterSum columns) or ""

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

class TTreeListGrid : public QTreeView {
    Q_OBJECT
public:
    explicit TTreeListGrid(QWidget* parent = nullptr);

    TTreeListModel* Model() const { return model_; }

    // Applies column widths, visibility and captions from the model (after columns changed).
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

protected:
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;

private:
    TTreeListModel* model_;
    QColor header_;
};
