#include "TesselTreeList.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QMouseEvent>
#include <QStyledItemDelegate>

#include <algorithm>
#include <set>

namespace {

QDate toDate(const QVariant& v)
{
    if (v.metaType().id() == QMetaType::QDate)
        return v.toDate();
    if (v.metaType().id() == QMetaType::QDateTime)
        return v.toDateTime().date();
    return QDate::fromString(v.toString().left(10), QStringLiteral("yyyy-MM-dd"));
}

// Editors per column kind.
class ColumnDelegate : public QStyledItemDelegate {
public:
    explicit ColumnDelegate(TTreeListModel* model, QObject* parent) : QStyledItemDelegate(parent), model_(model) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const TTreeListColumn& c = model_->Column(index.column());
        switch (c.Kind) {
        case TColumnKind::Number: {
            auto* e = new QDoubleSpinBox(parent);
            e->setDecimals(c.Decimals);
            e->setRange(-1e15, 1e15);
            e->setButtonSymbols(QAbstractSpinBox::NoButtons);
            return e;
        }
        case TColumnKind::Combo: {
            auto* e = new QComboBox(parent);
            e->addItems(c.Items);
            return e;
        }
        case TColumnKind::Date: {
            auto* e = new QDateEdit(parent);
            e->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
            e->setCalendarPopup(true);
            return e;
        }
        case TColumnKind::Text: {
            auto* e = new QLineEdit(parent);
            if (c.MaxLength > 0)
                e->setMaxLength(c.MaxLength);
            return e;
        }
        default:
            return QStyledItemDelegate::createEditor(parent, option, index);
        }
    }

    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        const QVariant v = index.data(Qt::EditRole);
        if (auto* e = qobject_cast<QDoubleSpinBox*>(editor))
            e->setValue(v.toDouble());
        else if (auto* e = qobject_cast<QComboBox*>(editor))
            e->setCurrentIndex(std::max(0, e->findText(v.toString())));
        else if (auto* e = qobject_cast<QDateEdit*>(editor))
            e->setDate(toDate(v).isValid() ? toDate(v) : QDate::currentDate());
        else if (auto* e = qobject_cast<QLineEdit*>(editor))
            e->setText(v.toString());
        else
            QStyledItemDelegate::setEditorData(editor, index);
    }

    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override
    {
        if (auto* e = qobject_cast<QDoubleSpinBox*>(editor))
            model->setData(index, e->value(), Qt::EditRole);
        else if (auto* e = qobject_cast<QComboBox*>(editor))
            model->setData(index, e->currentText(), Qt::EditRole);
        else if (auto* e = qobject_cast<QDateEdit*>(editor))
            model->setData(index, e->date(), Qt::EditRole);
        else if (auto* e = qobject_cast<QLineEdit*>(editor))
            model->setData(index, e->text(), Qt::EditRole);
        else
            QStyledItemDelegate::setModelData(editor, model, index);
    }

private:
    TTreeListModel* model_;
};

}  // namespace

// ---- TTreeListModel --------------------------------------------------------------------------

TTreeListModel::TTreeListModel(QObject* parent) : QAbstractTableModel(parent) {}

int TTreeListModel::AddColumn(const TTreeListColumn& column)
{
    const int at = ColumnCount();
    beginInsertColumns(QModelIndex(), at, at);
    columns_.push_back(column);
    for (Row& r : rows_)
        r.values.append(QVariant());
    endInsertColumns();
    return at;
}

void TTreeListModel::SetColumns(const QList<TTreeListColumn>& columns)
{
    beginResetModel();
    columns_.assign(columns.begin(), columns.end());
    rows_.clear();
    endResetModel();
}

int TTreeListModel::ColumnIndex(const QString& name) const
{
    for (int i = 0; i < ColumnCount(); ++i)
        if (columns_[i].Name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

void TTreeListModel::Clear()
{
    if (rows_.empty())
        return;
    beginResetModel();
    rows_.clear();
    endResetModel();
}

void TTreeListModel::InsertRow(int row, const QVariantList& values, qint64 tag)
{
    row = std::clamp(row, 0, RowCount());
    Row r;
    r.values = values;
    while (r.values.size() < ColumnCount())
        r.values.append(QVariant());
    r.tag = tag;
    if (updateDepth_ > 0) {
        rows_.insert(rows_.begin() + row, std::move(r));
        return;
    }
    beginInsertRows(QModelIndex(), row, row);
    rows_.insert(rows_.begin() + row, std::move(r));
    endInsertRows();
}

int TTreeListModel::AppendRow(const QVariantList& values, qint64 tag)
{
    const int at = RowCount();
    InsertRow(at, values, tag);
    return at;
}

void TTreeListModel::RemoveRow(int row)
{
    if (row < 0 || row >= RowCount())
        return;
    beginRemoveRows(QModelIndex(), row, row);
    rows_.erase(rows_.begin() + row);
    endRemoveRows();
}

void TTreeListModel::RemoveRows(QList<int> rows)
{
    std::set<int, std::greater<int>> order(rows.begin(), rows.end());
    for (int r : order)
        RemoveRow(r);
}

void TTreeListModel::BeginUpdate()
{
    if (updateDepth_++ == 0)
        beginResetModel();
}

void TTreeListModel::EndUpdate()
{
    if (updateDepth_ > 0 && --updateDepth_ == 0)
        endResetModel();
}

QVariant TTreeListModel::Value(int row, int col) const
{
    if (row < 0 || row >= RowCount() || col < 0 || col >= ColumnCount())
        return QVariant();
    return rows_[row].values.value(col);
}

QVariant TTreeListModel::Value(int row, const QString& columnName) const
{
    return Value(row, ColumnIndex(columnName));
}

QString TTreeListModel::Text(int row, int col) const
{
    const QVariant v = Value(row, col);
    if (!v.isValid() || v.isNull())
        return QString();
    const TTreeListColumn& c = columns_[col];
    switch (c.Kind) {
    case TColumnKind::Number: {
        bool ok = false;
        const double d = v.toDouble(&ok);
        return ok ? QString::number(d, 'f', c.Decimals) : v.toString();
    }
    case TColumnKind::Integer:
        return QString::number(v.toLongLong());
    case TColumnKind::Check:
        return v.toBool() ? QStringLiteral("是") : QStringLiteral("否");
    case TColumnKind::Date: {
        const QDate d = toDate(v);
        return d.isValid() ? d.toString(QStringLiteral("yyyy-MM-dd")) : v.toString();
    }
    default:
        return v.toString();
    }
}

bool TTreeListModel::SetValue(int row, int col, const QVariant& v)
{
    if (row < 0 || row >= RowCount() || col < 0 || col >= ColumnCount())
        return false;
    rows_[row].values[col] = v;
    if (updateDepth_ == 0) {
        const QModelIndex i = index(row, col);
        Q_EMIT dataChanged(i, i);
    }
    return true;
}

bool TTreeListModel::SetValue(int row, const QString& columnName, const QVariant& v)
{
    return SetValue(row, ColumnIndex(columnName), v);
}

qint64 TTreeListModel::RowTag(int row) const
{
    return row >= 0 && row < RowCount() ? rows_[row].tag : 0;
}

void TTreeListModel::SetRowTag(int row, qint64 tag)
{
    if (row >= 0 && row < RowCount())
        rows_[row].tag = tag;
}

int TTreeListModel::FindRowByTag(qint64 tag) const
{
    for (int i = 0; i < RowCount(); ++i)
        if (rows_[i].tag == tag)
            return i;
    return -1;
}

double TTreeListModel::ColumnSum(int col) const
{
    if (col < 0 || col >= ColumnCount())
        return 0;
    double sum = 0;
    for (const Row& r : rows_) {
        bool ok = false;
        const double d = r.values.value(col).toDouble(&ok);
        if (ok)
            sum += d;
    }
    return sum;
}

QString TTreeListModel::FooterText(int col) const
{
    if (col < 0 || col >= ColumnCount() || !columns_[col].FooterSum)
        return QString();
    return QString::number(ColumnSum(col), 'f', columns_[col].Decimals);
}

int TTreeListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : RowCount();
}

int TTreeListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount();
}

QVariant TTreeListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return QVariant();
    const TTreeListColumn& c = columns_[index.column()];
    switch (role) {
    case Qt::DisplayRole:
        return c.Kind == TColumnKind::Check ? QVariant() : QVariant(Text(index.row(), index.column()));
    case Qt::EditRole:
        return Value(index.row(), index.column());
    case Qt::CheckStateRole:
        if (c.Kind == TColumnKind::Check)
            return Value(index.row(), index.column()).toBool() ? Qt::Checked : Qt::Unchecked;
        return QVariant();
    case Qt::TextAlignmentRole:
        if (c.Kind == TColumnKind::Number || c.Kind == TColumnKind::Integer)
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    default:
        return QVariant();
    }
}

bool TTreeListModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || !(flags(index) & (Qt::ItemIsEditable | Qt::ItemIsUserCheckable)))
        return false;
    QVariant v = value;
    if (role == Qt::CheckStateRole)
        v = value.toInt() == Qt::Checked;
    else if (role != Qt::EditRole)
        return false;
    if (Value(index.row(), index.column()) == v)
        return true;
    SetValue(index.row(), index.column(), v);
    Q_EMIT cellEdited(index.row(), index.column());
    return true;
}

QVariant TTreeListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < ColumnCount())
        return columns_[section].Caption;
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags TTreeListModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    const TTreeListColumn& c = columns_[index.column()];
    if (editable_ && !c.ReadOnly)
        f |= c.Kind == TColumnKind::Check ? Qt::ItemIsUserCheckable : Qt::ItemIsEditable;
    return f;
}

void TTreeListModel::sort(int column, Qt::SortOrder order)
{
    if (column < 0 || column >= ColumnCount())
        return;
    const TTreeListColumn& c = columns_[column];
    const bool numeric = c.Kind == TColumnKind::Number || c.Kind == TColumnKind::Integer;
    Q_EMIT layoutAboutToBeChanged();
    auto less = [numeric](const QVariant& x, const QVariant& y) {
        return numeric ? x.toDouble() < y.toDouble() : x.toString().localeAwareCompare(y.toString()) < 0;
    };
    std::stable_sort(rows_.begin(), rows_.end(), [&](const Row& a, const Row& b) {
        const QVariant& x = a.values.at(column);
        const QVariant& y = b.values.at(column);
        return order == Qt::DescendingOrder ? less(y, x) : less(x, y);
    });
    Q_EMIT layoutChanged();
}

// ---- TTreeListGrid ---------------------------------------------------------------------------

TTreeListGrid::TTreeListGrid(QWidget* parent) : QTreeView(parent), model_(new TTreeListModel(this))
{
    setModel(model_);
    setRootIsDecorated(false);
    setUniformRowHeights(true);
    setAlternatingRowColors(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                    | QAbstractItemView::SelectedClicked);
    setItemDelegate(new ColumnDelegate(model_, this));
    header()->setStretchLastSection(false);
    connect(model_, &TTreeListModel::cellEdited, this, &TTreeListGrid::cellEdited);
    connect(model_, &QAbstractItemModel::modelReset, this, &TTreeListGrid::ApplyColumns);
    connect(model_, &QAbstractItemModel::columnsInserted, this, &TTreeListGrid::ApplyColumns);
}

void TTreeListGrid::ApplyColumns()
{
    for (int i = 0; i < model_->ColumnCount(); ++i) {
        const TTreeListColumn& c = model_->Column(i);
        setColumnHidden(i, !c.Visible);
        if (c.Width > 0)
            setColumnWidth(i, c.Width);
    }
}

void TTreeListGrid::SetColumnVisible(int col, bool visible)
{
    if (col < 0 || col >= model_->ColumnCount())
        return;
    model_->ColumnRef(col).Visible = visible;
    setColumnHidden(col, !visible);
}

int TTreeListGrid::FocusedRow() const
{
    const QModelIndex i = currentIndex();
    return i.isValid() ? i.row() : -1;
}

void TTreeListGrid::SetFocusedRow(int row)
{
    if (row < 0 || row >= model_->RowCount()) {
        setCurrentIndex(QModelIndex());
        clearSelection();
        return;
    }
    const int col = std::max(0, FocusedColumn());
    setCurrentIndex(model_->index(row, col));
}

int TTreeListGrid::FocusedColumn() const
{
    const QModelIndex i = currentIndex();
    return i.isValid() ? i.column() : -1;
}

void TTreeListGrid::SetFocusedColumn(int col)
{
    const int row = FocusedRow();
    if (row >= 0 && col >= 0 && col < model_->ColumnCount())
        setCurrentIndex(model_->index(row, col));
}

QList<int> TTreeListGrid::SelectedRows() const
{
    QList<int> rows;
    if (!selectionModel())
        return rows;
    for (const QModelIndex& i : selectionModel()->selectedRows())
        rows.append(i.row());
    std::sort(rows.begin(), rows.end());
    return rows;
}

void TTreeListGrid::SetMultiSelect(bool on)
{
    setSelectionMode(on ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
}

void TTreeListGrid::SelectAll()
{
    selectAll();
}

void TTreeListGrid::SetHeaderColor(const QColor& c)
{
    header_ = c;
    if (c.isValid())
        header()->setStyleSheet(QStringLiteral("QHeaderView::section{background-color:%1;padding:2px;"
                                               "border:1px solid #a0a0a0;}")
                                    .arg(c.name()));
    else
        header()->setStyleSheet(QString());
}

void TTreeListGrid::SetSortingAllowed(bool on)
{
    setSortingEnabled(on);
}

void TTreeListGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    QTreeView::currentChanged(current, previous);
    if (current.row() != previous.row() || current.isValid() != previous.isValid())
        Q_EMIT focusedRowChanged(current.isValid() ? current.row() : -1);
    if (current.column() != previous.column())
        Q_EMIT focusedColumnChanged(current.isValid() ? current.column() : -1);
}

void TTreeListGrid::mouseDoubleClickEvent(QMouseEvent* e)
{
    const QModelIndex i = indexAt(e->pos());
    QTreeView::mouseDoubleClickEvent(e);
    if (i.isValid())
        Q_EMIT rowDoubleClicked(i.row());
}
