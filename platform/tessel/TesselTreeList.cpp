/*
 * Shows an editable table as a tree view over a flat model of rows and column settings, with two
 * optional extras: a frozen band of left columns and a footer of counts and sums. An edit runs
 * from the cell's editor through the delegate into setData, which stores it and then reports
 * cellEdited. The band is a second tree view laid over the grid; it shares the model and the
 * selection, while widths, scroll position and sort indicator are copied across. Band and footer
 * are created on first request, after ensureExtras has put in a header that keeps the footer's
 * room.
 */
#include "TesselTreeList.h"

#include <cmath>

#include <QComboBox>
#include <QContextMenuEvent>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyledItemDelegate>

#include <algorithm>
#include <set>

namespace {

// A number with `decimals` digits and thousands separators; what rounds to nothing shows no sign.
QString grouped(double v, int decimals)
{
    // Scaled by the decimals before the test: with 2 digits, -0.004 gives 0.4 and becomes 0, while
    // -0.006 gives 0.6 and is shown as -0.01.
    if (std::fabs(v) * std::pow(10.0, decimals) < 0.5)
        v = 0;
    // The English locale fixes the comma and the point, whatever the locale of the machine.
    return QLocale(QLocale::English).toString(v, 'f', decimals);
}

// Takes a date, a date-time or text. Of a text the first ten characters are read, so a time behind
// the date is dropped; what cannot be read gives an invalid date, which the callers test for.
QDate toDate(const QVariant& v)
{
    if (v.metaType().id() == QMetaType::QDate)
        return v.toDate();
    if (v.metaType().id() == QMetaType::QDateTime)
        return v.toDateTime().date();
    return QDate::fromString(v.toString().left(10), QStringLiteral("yyyy-MM-dd"));
}

// The text of an amount cell's editor: the first click after the editor opened selects the
// amount, as in the forms' amount fields, so that what the clerk types replaces it.
class TAmountCellText : public QLineEdit {
public:
    using QLineEdit::QLineEdit;

protected:
    void focusInEvent(QFocusEvent* e) override
    {
        QLineEdit::focusInEvent(e);
        // Selecting has to wait for the release: the press that follows places the cursor and
        // would drop a selection made here.
        selectOnRelease_ = true;
    }
    void focusOutEvent(QFocusEvent* e) override
    {
        QLineEdit::focusOutEvent(e);
        selectOnRelease_ = false;
    }
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        QLineEdit::mouseReleaseEvent(e);
        if (selectOnRelease_ && e->button() == Qt::LeftButton) {
            // Spent by the first left release, even one that ends a drag, so the next click can
            // place the cursor inside the amount.
            selectOnRelease_ = false;
            if (!hasSelectedText())   // a drag that marked a part keeps it
                selectAll();
        }
    }

private:
    bool selectOnRelease_ = false;
};

class TAmountCellEditor : public QDoubleSpinBox {
public:
    // The spin box takes ownership of the line edit handed to it.
    explicit TAmountCellEditor(QWidget* parent) : QDoubleSpinBox(parent) { setLineEdit(new TAmountCellText(this)); }
};

// Editors per column kind.
class ColumnDelegate : public QStyledItemDelegate {
public:
    explicit ColumnDelegate(TTreeListModel* model, QObject* parent) : QStyledItemDelegate(parent), model_(model) {}

    // The column's kind picks the editor here; setEditorData and setModelData go by the editor's
    // class instead. A new class of editor therefore needs a branch in all three.
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const TTreeListColumn& c = model_->Column(index.column());
        switch (c.Kind) {
        case TColumnKind::Number: {
            auto* e = new TAmountCellEditor(parent);
            // The spin box rounds to these decimals, and committing stores what it holds: 1.239
            // edited in a column of 2 decimals comes back as 1.24.
            e->setDecimals(c.Decimals);
            // A QDoubleSpinBox starts with the range 0 to 99.99 and forces values into it, so
            // without this a larger or negative amount would change on opening.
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
            // With a MaxLength of 0 or less the line edit keeps its own default limit.
            if (c.MaxLength > 0)
                e->setMaxLength(c.MaxLength);
            return e;
        }
        default:
            // Integer columns come here too and get the editor Qt chooses by the type of the
            // stored value.
            return QStyledItemDelegate::createEditor(parent, option, index);
        }
    }

    // A combo text missing from Items gives -1, which is raised to 0 and shows the first item; a
    // date that cannot be read shows today's. Committing stores what the editor shows.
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

    // The value goes back in the editor's own type, so a readable date kept as text turns into a
    // QDate once committed. Text and toDate take both forms, and the cell reads the same.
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
    // Not owned; it is the grid's model and has to outlive the delegate's use of it.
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
    // Every row must hold at least one value per column before the views hear of the new one,
    // because SetValue and sort reach into the list without checking its length.
    for (Row& r : rows_)
        r.values.append(QVariant());
    endInsertColumns();
    return at;
}

// The rows go together with the old columns, as their values are placed by column position. Fill
// the model after this call, not before.
void TTreeListModel::SetColumns(const QList<TTreeListColumn>& columns)
{
    beginResetModel();
    columns_.assign(columns.begin(), columns.end());
    rows_.clear();
    endResetModel();
}

// Upper and lower case are the same and the first match wins. An unknown name gives -1, which the
// by-name forms of Value and SetValue pass to their range checks, so they answer with an empty
// value or false.
int TTreeListModel::ColumnIndex(const QString& name) const
{
    for (int i = 0; i < ColumnCount(); ++i)
        if (columns_[i].Name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

void TTreeListModel::Clear()
{
    // An empty model sends no reset, which spares the grid another measuring of its columns.
    if (rows_.empty())
        return;
    beginResetModel();
    rows_.clear();
    endResetModel();
}

// The position is clamped: -1 inserts at the top, anything past the end appends. A list shorter
// than the columns is filled up with empty values.
void TTreeListModel::InsertRow(int row, const QVariantList& values, qint64 tag)
{
    row = std::clamp(row, 0, RowCount());
    Row r;
    r.values = values;
    while (r.values.size() < ColumnCount())
        r.values.append(QVariant());
    r.tag = tag;
    // Between BeginUpdate and EndUpdate a model reset is already open, after which the views read
    // everything again, so signals for single rows have no place here.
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
    // Ordered from the highest row down and without duplicates. Each removal moves the rows below
    // it up, so going upwards through 1 and 3 would take out rows 1 and 4. Rows out of range are
    // ignored by RemoveRow.
    std::set<int, std::greater<int>> order(rows.begin(), rows.end());
    for (int r : order)
        RemoveRow(r);
}

// Calls nest, and the outermost pair alone opens and closes the reset. Each call needs its
// EndUpdate, or the views are left waiting; until then InsertRow and SetValue change the data
// without a signal.
void TTreeListModel::BeginUpdate()
{
    if (updateDepth_++ == 0)
        beginResetModel();
}

// A call without a BeginUpdate before it does nothing. Closing the reset makes the grid apply its
// columns again, and as after any model reset the views lose their current cell and selection.
void TTreeListModel::EndUpdate()
{
    if (updateDepth_ > 0 && --updateDepth_ == 0)
        endResetModel();
}

QVariant TTreeListModel::Value(int row, int col) const
{
    // A cell out of range reads as an empty value, so callers may pass on a -1 from ColumnIndex or
    // FocusedRow unchecked.
    if (row < 0 || row >= RowCount() || col < 0 || col >= ColumnCount())
        return QVariant();
    return rows_[row].values.value(col);
}

QVariant TTreeListModel::Value(int row, const QString& columnName) const
{
    return Value(row, ColumnIndex(columnName));
}

// The text a cell shows, which textsWidth measures as well. An empty cell gives an empty text
// whatever the kind, so a missing amount is not shown as 0.00.
QString TTreeListModel::Text(int row, int col) const
{
    const QVariant v = Value(row, col);
    if (!v.isValid() || v.isNull())
        return QString();
    // Value gives an invalid variant for a cell out of range, so past the test above col is a real
    // column.
    const TTreeListColumn& c = columns_[col];
    switch (c.Kind) {
    case TColumnKind::Number: {
        bool ok = false;
        const double d = v.toDouble(&ok);
        // Text that is no number is shown as it stands rather than as 0.
        if (!ok)
            return v.toString();
        // With 2 decimals 1234.5 reads 1,234.50 with Thousands and 1234.50 without.
        return c.Thousands ? grouped(d, c.Decimals) : QString::number(d, 'f', c.Decimals);
    }
    case TColumnKind::Integer:
        return c.Thousands ? QLocale(QLocale::English).toString(v.toLongLong()) : QString::number(v.toLongLong());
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

// The way for code to change a cell: it looks neither at ReadOnly nor at editable_ and does not
// emit cellEdited. A handler of cellEdited can therefore set other cells without being called
// again for them.
bool TTreeListModel::SetValue(int row, int col, const QVariant& v)
{
    if (row < 0 || row >= RowCount() || col < 0 || col >= ColumnCount())
        return false;
    rows_[row].values[col] = v;
    // Held back during an update, since the reset at its end covers the change.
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

// The 0 for a row out of range cannot be told from a row whose tag is 0.
qint64 TTreeListModel::RowTag(int row) const
{
    return row >= 0 && row < RowCount() ? rows_[row].tag : 0;
}

// No signal is sent, as data() does not give out the tag and no cell looks different.
void TTreeListModel::SetRowTag(int row, qint64 tag)
{
    if (row >= 0 && row < RowCount())
        rows_[row].tag = tag;
}

// Searches from the top, so of several rows with one tag the first is found.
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

// With both FooterSum and FooterCount set the sum wins; with neither the text is empty, even when
// a format is given.
QString TTreeListModel::FooterText(int col) const
{
    if (col < 0 || col >= ColumnCount())
        return QString();
    const TTreeListColumn& c = columns_[col];
    QString value;
    if (c.FooterSum) {
        double sum = ColumnSum(col);
        // What rounds to nothing is shown as nothing, not as "-0.00".
        if (std::fabs(sum) * std::pow(10.0, c.Decimals) < 0.5)
            sum = 0;
        value = c.FooterThousands ? grouped(sum, c.Decimals) : QString::number(sum, 'f', c.Decimals);
    } else if (c.FooterCount) {
        value = QString::number(RowCount());
    } else {
        return QString();
    }
    // The format takes the value at its place marker: "Rows: %1" with 12 rows gives "Rows: 12".
    return c.FooterFormat.isEmpty() ? value : c.FooterFormat.arg(value);
}

int TTreeListModel::rowCount(const QModelIndex& parent) const
{
    // A valid parent means the view asks for the children of a row; the table is flat, so there
    // are none.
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
        // A check cell gives no text here, so that it shows its box alone.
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

// The way of a user's edit, for editors and check boxes alike. SetValue stores the value before
// cellEdited goes out, so a handler reads the new one from the model.
bool TTreeListModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    // flags() gives a cell at most one of the two bits, by its kind, so either one means that the
    // cell may be changed.
    if (!index.isValid() || !(flags(index) & (Qt::ItemIsEditable | Qt::ItemIsUserCheckable)))
        return false;
    QVariant v = value;
    if (role == Qt::CheckStateRole)
        v = value.toInt() == Qt::Checked;
    else if (role != Qt::EditRole)
        return false;
    // An unchanged value counts as success but not as an edit, so closing an editor without a
    // change does not emit cellEdited.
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
    // Both the model's switch and the column's own setting must allow the change.
    if (editable_ && !c.ReadOnly)
        f |= c.Kind == TColumnKind::Check ? Qt::ItemIsUserCheckable : Qt::ItemIsEditable;
    return f;
}

void TTreeListModel::sort(int column, Qt::SortOrder order)
{
    // A column of -1, with which Qt asks for no sorting, leaves the rows as they stand.
    if (column < 0 || column >= ColumnCount())
        return;
    const TTreeListColumn& c = columns_[column];
    const bool numeric = c.Kind == TColumnKind::Number || c.Kind == TColumnKind::Integer;
    Q_EMIT layoutAboutToBeChanged();
    // Number and integer cells compare as numbers, so 9 comes before 10, and what does not convert
    // counts as 0. Other kinds compare as text in the order of the locale.
    auto less = [numeric](const QVariant& x, const QVariant& y) {
        return numeric ? x.toDouble() < y.toDouble() : x.toString().localeAwareCompare(y.toString()) < 0;
    };
    // The sort is stable: rows sorted by name and then by date stay in name order within a date.
    // Descending swaps the two operands instead of negating the result, because a comparison must
    // be false for equal values.
    std::stable_sort(rows_.begin(), rows_.end(), [&](const Row& a, const Row& b) {
        const QVariant& x = a.values.at(column);
        const QVariant& y = b.values.at(column);
        return order == Qt::DescendingOrder ? less(y, x) : less(x, y);
    });
    Q_EMIT layoutChanged();
}

// ---- Frozen band and footer helpers --------------------------------------------------------

// The grid's header once the band or the footer is asked for: after the header's geometries it
// keeps the footer's room under the rows (the tree view sets the viewport's margins just before).
class TTreeListHeader : public QHeaderView {
public:
    explicit TTreeListHeader(TTreeListGrid* grid) : QHeaderView(Qt::Horizontal, grid), grid_(grid) {}

protected:
    void updateGeometries() override
    {
        QHeaderView::updateGeometries();
        grid_->reserveFooter();
    }

private:
    TTreeListGrid* grid_;
};

namespace {

// The band's editors; rows as high as the grid lays them out, so both views keep in step.
class BandDelegate : public ColumnDelegate {
public:
    BandDelegate(TTreeListGrid* grid, QObject* parent) : ColumnDelegate(grid->Model(), parent), grid_(grid) {}

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QSize s = ColumnDelegate::sizeHint(option, index);
        // The band shows fewer columns than the grid and could settle on lower rows by itself; the
        // two views would then drift apart while scrolling. A height of 0 means the grid has none
        // to give, and the delegate's own stays.
        const int h = grid_->RowHeight(index.row());
        if (h > 0)
            s.setHeight(h);
        return s;
    }

private:
    TTreeListGrid* grid_;
};

// The view of the frozen band, laid over the left of the grid's rows and header.
class BandView : public QTreeView {
public:
    explicit BandView(TTreeListGrid* grid) : QTreeView(grid), grid_(grid)
    {
        setObjectName(QStringLiteral("TLFrozenBand"));
        setFrameStyle(QFrame::NoFrame);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setRootIsDecorated(false);
        // The order matters: setModel gives the view a selection model of its own, which the
        // grid's then replaces. From there on both views have one current cell and one selection.
        setModel(grid->Model());
        setSelectionModel(grid->selectionModel());
        setItemDelegate(new BandDelegate(grid, this));
        header()->setStretchLastSection(false);
        // The band's columns have to stay in model order, since the frozen ones are counted from
        // column 0.
        header()->setSectionsMovable(false);
    }

    // Opens the protected edit() to TTreeListGrid::edit, which sends the cells of the band here.
    bool EditCell(const QModelIndex& index, EditTrigger trigger, QEvent* event) { return edit(index, trigger, event); }

protected:
    void mouseDoubleClickEvent(QMouseEvent* e) override
    {
        // Found before the base class handles the click, as a handler it calls may scroll and
        // bring another row under the same point.
        const QModelIndex i = indexAt(e->pos());
        QTreeView::mouseDoubleClickEvent(e);
        if (i.isValid())
            Q_EMIT grid_->rowDoubleClicked(i.row());
    }
    void keyPressEvent(QKeyEvent* e) override
    {
        // Sideways keys scroll the grid, as they do in the grid itself.
        if (e->key() == Qt::Key_Left || e->key() == Qt::Key_Right) {
            QCoreApplication::sendEvent(grid_, e);
            return;
        }
        QTreeView::keyPressEvent(e);
    }
    void paintEvent(QPaintEvent* e) override
    {
        QTreeView::paintEvent(e);
        // The band's edge, so the scrolling columns are seen to pass under it.
        QPainter p(viewport());
        p.setPen(palette().color(QPalette::Mid));
        p.drawLine(viewport()->width() - 1, 0, viewport()->width() - 1, viewport()->height());
    }
    void wheelEvent(QWheelEvent* e) override
    {
        // A mostly sideways turn goes to the grid's scroll bar, since the band has no sideways
        // movement of its own. Any other turn scrolls the band, and the linked bars take the grid
        // along.
        if (std::abs(e->angleDelta().x()) > std::abs(e->angleDelta().y())) {
            QCoreApplication::sendEvent(grid_->horizontalScrollBar(), e);
            return;
        }
        QTreeView::wheelEvent(e);
    }

private:
    TTreeListGrid* grid_;
};

// The footer row: one cell per shown column under it, the band's cells fixed at the left.
class FooterRow : public QWidget {
public:
    explicit FooterRow(TTreeListGrid* grid) : QWidget(grid), grid_(grid)
    {
        setObjectName(QStringLiteral("TLFooter"));
        setAutoFillBackground(true);
    }

    // Rows or values changed: the texts are made again when next shown or asked for, so a
    // page that sets many values one by one sums the rows once, not once a value.
    void Refresh()
    {
        dirty_ = true;
        update();
    }
    QString Text(int col) const
    {
        texts();
        return texts_.value(col);
    }

protected:
    // The scrolling cells are painted first, clipped to the right of the band; then the band's
    // background and cells go over the left. A column partly scrolled under the band thus does not
    // show through it.
    void paintEvent(QPaintEvent*) override
    {
        texts();
        QPainter p(this);
        const QColor back = palette().color(QPalette::Button);
        const QColor line = palette().color(QPalette::Mid);
        p.fillRect(rect(), back);
        const TTreeListModel* m = grid_->Model();
        const int band = grid_->FrozenColumnCount();
        // Held to the footer's width for a grid that is narrower than its band.
        const int bandWidth = band > 0 ? std::min(grid_->FrozenWidth(), width()) : 0;
        auto cell = [&](int col) {
            const QRect r = grid_->FooterCellRect(col);
            // Hidden columns come back as an empty rectangle and are passed over.
            if (r.isEmpty())
                return;
            p.setPen(line);
            p.drawLine(r.topRight(), r.bottomRight());
            const QString t = texts_.value(col);
            if (t.isEmpty())
                return;
            const QRect inner = r.adjusted(3, 0, -4, 0);
            // Sums stand at the right, under the numbers they add; a count text stands at the
            // left.
            const Qt::Alignment align = (m->Column(col).FooterSum ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter;
            p.setPen(palette().color(QPalette::ButtonText));
            p.drawText(inner, int(align), fontMetrics().elidedText(t, Qt::ElideRight, inner.width()));
        };
        p.save();
        if (bandWidth > 0)
            p.setClipRect(QRect(bandWidth, 0, width() - bandWidth, height()));
        for (int c = band; c < m->ColumnCount(); ++c)
            cell(c);
        // The clip has to go before the band is painted, or it would cut off the very cells at the
        // left.
        p.restore();
        if (bandWidth > 0) {
            p.fillRect(QRect(0, 0, bandWidth, height()), back);
            for (int c = 0; c < band; ++c)
                cell(c);
            p.setPen(line);
            p.drawLine(bandWidth - 1, 0, bandWidth - 1, height());
        }
        p.setPen(line);
        // Drawn last, or the band's background would cover its left part.
        p.drawLine(0, 0, width(), 0);
    }

private:
    // Makes all texts in one pass if something has changed since the last time. Painting and the
    // const Text() both come through here, hence the mutable cache.
    void texts() const
    {
        if (!dirty_)
            return;
        texts_.clear();
        const TTreeListModel* m = grid_->Model();
        for (int c = 0; c < m->ColumnCount(); ++c)
            texts_ << m->FooterText(c);
        dirty_ = false;
    }
    TTreeListGrid* grid_;
    mutable QStringList texts_;
    mutable bool dirty_ = true;
};

}  // namespace

// ---- Column settings ------------------------------------------------------------------------

void SetAmountCells(TTreeListColumn& column)
{
    // The kind also decides the editor, so such a cell is typed into a TAmountCellEditor.
    column.Kind = TColumnKind::Number;
    column.Decimals = 2;
    column.Thousands = true;
}

void SetFooterCount(TTreeListColumn& column, const QString& format)
{
    // FooterText looks at the sum first, so it has to be off for the count to appear.
    column.FooterSum = false;
    column.FooterCount = true;
    column.FooterFormat = format;
}

void SetFooterSum(TTreeListColumn& column)
{
    // Set the column's kind before calling this, as it decides the form: 1234 for an integer
    // column, 1,234.00 for another. Decimals counts for the cells as well, so a number column of 4
    // digits shows 2 from here on.
    const bool whole = column.Kind == TColumnKind::Integer;
    column.FooterSum = true;
    column.FooterCount = false;
    column.FooterThousands = !whole;
    column.Decimals = whole ? 0 : 2;
}

// ---- TTreeListGrid ---------------------------------------------------------------------------

TTreeListGrid::TTreeListGrid(QWidget* parent) : QTreeView(parent), model_(new TTreeListModel(this))
{
    setModel(model_);
    setRootIsDecorated(false);
    // One height then holds for all rows, which keeps long lists quick to lay out.
    setUniformRowHeights(true);
    setAlternatingRowColors(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                    | QAbstractItemView::SelectedClicked);
    setItemDelegate(new ColumnDelegate(model_, this));
    header()->setStretchLastSection(false);
    connect(model_, &TTreeListModel::cellEdited, this, &TTreeListGrid::cellEdited);
    // A reset or a new column can bring other settings and longer texts, so visibility and widths
    // are worked out again.
    connect(model_, &QAbstractItemModel::modelReset, this, &TTreeListGrid::ApplyColumns);
    connect(model_, &QAbstractItemModel::columnsInserted, this, &TTreeListGrid::ApplyColumns);
}

void TTreeListGrid::ApplyColumns()
{
    // A Width of 80 with a heading of 95 and texts of 120 gives 120. A Width of 0 leaves the
    // column at the size the header has for it.
    for (int i = 0; i < model_->ColumnCount(); ++i) {
        const TTreeListColumn& c = model_->Column(i);
        setColumnHidden(i, !c.Visible);
        // a column is never narrower than its heading, nor a text column than its widest text
        // (an ID number, a name, a date): neither is cut
        if (c.Width > 0)
            setColumnWidth(i, std::max({c.Width, headingWidth(i), textsWidth(i)}));
    }
    // The band's columns and its place follow from the grid's widths, so it comes after all of
    // them are set.
    if (frozen_) {
        syncBand();
        layoutExtras();
    }
}

int TTreeListGrid::textsWidth(int col)
{
    const TTreeListColumn& c = model_->Column(col);
    // For the other kinds 0 leaves the width to the column's setting and its heading.
    if (c.Kind != TColumnKind::Text && c.Kind != TColumnKind::Combo && c.Kind != TColumnKind::Date)
        return 0;
    const QFont f = font();
    // All the widths kept here are pixels of one font, so another font empties them together. The
    // -1 marks a character not measured yet.
    if (!advancesKept_ || advancesFont_ != f) {
        advancesKept_ = true;
        advancesFont_ = f;
        asciiAdvances_.fill(-1);
        advances_.clear();
        laidOut_.clear();
    }
    const QFontMetrics fm(f);
    // A page's reload resets the model, and laying out every cell's text with the font costs more
    // than reading the page's rows. A text's width is first told from the advances of its
    // characters (kept per font); only the few widest by that reckoning are laid out as the
    // delegate lays them out (kerning and shaping move a text by a pixel or two, never by a
    // character, so the widest text is among them).
    const auto advance = [&](char16_t ch) {
        if (ch < asciiAdvances_.size()) {
            int& a = asciiAdvances_[ch];
            if (a < 0) a = fm.horizontalAdvance(QChar(ch));
            return a;
        }
        // A character outside the basic plane comes as two units, and half a pair has no width of
        // its own. The high unit counts as wide as a Chinese character and the low one as 0, so
        // the pair is counted once.
        if (QChar::isLowSurrogate(ch))
            return 0;
        auto it = advances_.constFind(ch);
        if (it == advances_.constEnd())
            it = advances_.insert(ch, QChar::isHighSurrogate(ch) ? fm.horizontalAdvance(QChar(0x4E00))
                                                                 : fm.horizontalAdvance(QChar(ch)));
        return it.value();
    };
    struct Candidate {
        int estimate = -1;
        QString text;
    };
    // Unfilled places hold -1, so even an empty text with its estimate of 0 ranks before them.
    std::array<Candidate, kLaidOutTexts> widest;   // by estimate, widest first
    // The limit bounds the work on a long list; a wider text below the measured rows does not
    // widen the column.
    const int rows = std::min(model_->RowCount(), kMeasuredRows);
    for (int r = 0; r < rows; ++r) {
        QString text = model_->Text(r, col);
        int estimate = 0;
        for (const QChar ch : std::as_const(text))
            estimate += advance(ch.unicode());
        // Most texts are meant to drop out here at the price of adding up a few numbers. On a tie
        // with the last place the earlier text stays.
        if (estimate <= widest.back().estimate)
            continue;
        // A text that repeats down the column would otherwise take several places and push out
        // others that may prove wider.
        bool known = false;
        for (const Candidate& k : widest)
            if (k.estimate == estimate && k.text == text) { known = true; break; }
        if (known)
            continue;
        // The new text goes before the first smaller estimate and the last place falls out: with
        // three places, 80 put into 90, 70, 50 gives 90, 80, 70. The test against the last place
        // above ensures that a smaller one is found.
        auto at = std::find_if(widest.begin(), widest.end(), [&](const Candidate& k) { return estimate > k.estimate; });
        std::move_backward(at, widest.end() - 1, widest.end());
        *at = {estimate, std::move(text)};
    }
    int measured = 0;
    for (const Candidate& k : widest) {
        // Passes over unfilled places and empty texts.
        if (k.estimate <= 0)
            continue;
        auto it = laidOut_.constFind(k.text);
        if (it == laidOut_.constEnd()) {
            // The store is emptied as a whole when full, which bounds its memory. The iterator is
            // set anew by the insert below, so the clearing does no harm to it.
            if (laidOut_.size() >= kKeptWidths)
                laidOut_.clear();
            it = laidOut_.insert(k.text, fm.horizontalAdvance(k.text));
        }
        measured = std::max(measured, it.value());
    }
    if (measured == 0)
        return 0;
    // the item's text margins, as the delegate lays a cell out
    const int margin = style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1;
    // The margin counts on both sides, with 2 pixels to spare: a text of 100 and a margin of 3
    // give 108.
    return measured + 2 * margin + 2;
}

// The header's size hint is asked for again just when the caption, the font or the showing of the
// sort arrow has changed, as each of them changes the room needed. ApplyColumns comes here for its
// columns at every reset.
int TTreeListGrid::headingWidth(int col)
{
    QHeaderView* h = header();
    const QString caption = model_->headerData(col, Qt::Horizontal, Qt::DisplayRole).toString();
    const QFont font = h->font();
    const bool sortShown = h->isSortIndicatorShown() && h->sortIndicatorSection() == col;
    if (headingWidths_.size() <= col) headingWidths_.resize(col + 1);
    THeadingWidth& w = headingWidths_[col];
    if (w.width <= 0 || w.caption != caption || w.font != font || w.sortShown != sortShown)
        w = {caption, font, sortShown, h->sectionSizeHint(col)};
    return w.width;
}

void TTreeListGrid::SetColumnVisible(int col, bool visible)
{
    if (col < 0 || col >= model_->ColumnCount())
        return;
    // Kept in the column's settings too, or the next ApplyColumns would bring back the former
    // state.
    model_->ColumnRef(col).Visible = visible;
    setColumnHidden(col, !visible);
    if (frozen_) {
        syncBand();
        layoutExtras();
    }
}

int TTreeListGrid::FocusedRow() const
{
    const QModelIndex i = currentIndex();
    return i.isValid() ? i.row() : -1;
}

void TTreeListGrid::SetFocusedRow(int row)
{
    // Any row out of range, -1 among them, clears the focus. The selection is held apart from the
    // current cell, so it is cleared as well.
    if (row < 0 || row >= model_->RowCount()) {
        setCurrentIndex(QModelIndex());
        clearSelection();
        return;
    }
    // Stays in the focused column, or takes the first when no cell has the focus.
    const int col = std::max(0, FocusedColumn());
    setCurrentIndex(model_->index(row, col));
}

int TTreeListGrid::FocusedColumn() const
{
    const QModelIndex i = currentIndex();
    return i.isValid() ? i.column() : -1;
}

// Needs a focused row; without one, or with a column out of range, nothing changes.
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
    // Qt promises no order for the selected rows; callers get them from top to bottom.
    std::sort(rows.begin(), rows.end());
    return rows;
}

void TTreeListGrid::SetMultiSelect(bool on)
{
    setSelectionMode(on ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
    if (frozen_)
        frozen_->setSelectionMode(selectionMode());
}

void TTreeListGrid::SelectAll()
{
    selectAll();
}

void TTreeListGrid::SetHeaderColor(const QColor& c)
{
    // An invalid colour takes the style sheet away, which gives the header back its usual look. A
    // band created later gets the sheet from syncBand.
    header_ = c;
    if (c.isValid())
        header()->setStyleSheet(QStringLiteral("QHeaderView::section{background-color:%1;padding:2px;"
                                               "border:1px solid #a0a0a0;}")
                                    .arg(c.name()));
    else
        header()->setStyleSheet(QString());
    if (frozen_)
        frozen_->header()->setStyleSheet(header()->styleSheet());
}

void TTreeListGrid::SetSortingAllowed(bool on)
{
    setSortingEnabled(on);
    // Sorting changes whether the header can be clicked and shows its indicator, and syncBand
    // copies both to the band.
    if (frozen_)
        syncBand();
}

void TTreeListGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    QTreeView::currentChanged(current, previous);
    if (current.row() != previous.row() || current.isValid() != previous.isValid())
        Q_EMIT focusedRowChanged(current.isValid() ? current.row() : -1);
    if (current.column() != previous.column())
        Q_EMIT focusedColumnChanged(current.isValid() ? current.column() : -1);
    // The keyboard follows the focused cell between the band and the scrolling columns.
    if (bandActive() && current.isValid()) {
        // The focus moves only if one of the two views already has it, so a cell focused from code
        // does not take the keyboard away from another widget.
        const bool inBand = current.column() < FrozenColumnCount();
        if (inBand && hasFocus())
            frozen_->setFocus();
        else if (!inBand && frozen_->hasFocus())
            setFocus();
    }
}

void TTreeListGrid::mouseDoubleClickEvent(QMouseEvent* e)
{
    const QModelIndex i = indexAt(e->pos());
    QTreeView::mouseDoubleClickEvent(e);
    if (i.isValid())
        Q_EMIT rowDoubleClicked(i.row());
}

// ---- Frozen band and footer ----------------------------------------------------------------

void TTreeListGrid::ensureExtras()
{
    // Band and footer both rest on the new header, so whichever is asked for first puts it in,
    // once.
    if (extras_)
        return;
    extras_ = true;
    // A header that keeps the footer's room; it takes over the old one's state.
    QHeaderView* old = header();
    const QByteArray state = old->saveState();
    const QString style = old->styleSheet();
    auto* h = new TTreeListHeader(this);
    h->setSectionsMovable(old->sectionsMovable());
    h->setStretchLastSection(old->stretchLastSection());
    h->setDefaultAlignment(old->defaultAlignment());
    // setHeader deletes the old header, which is why its state and style were read before. It also
    // gives the new header the model, and with it the sections whose sizes and order restoreState
    // then sets.
    setHeader(h);
    h->restoreState(state);
    h->setStyleSheet(style);
    // While syncBand is at work its own copying would otherwise start it again through these
    // signals.
    auto changed = [this] {
        if (syncing_)
            return;
        syncBand();
        layoutExtras();
    };
    connect(h, &QHeaderView::sectionResized, this, changed);
    connect(h, &QHeaderView::sectionMoved, this, changed);
    // The footer's cells take their places from the header's scroll offset, so it has to be
    // painted again after each sideways step.
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] {
        if (footer_)
            footer_->update();
    });
}

void TTreeListGrid::SetFrozenBand(bool on)
{
    if (on == bandOn_)
        return;
    bandOn_ = on;
    if (on) {
        // Has to come before the connections below: they are made to the grid's header, and the
        // one in place until now is deleted here.
        ensureExtras();
        // The band is created once and kept. Switched off, it counts no frozen columns and
        // layoutExtras hides it.
        if (!frozen_) {
            auto* f = new BandView(this);
            frozen_ = f;
            // Rows scroll together; the band's own scroll bar stays hidden.
            connect(f->verticalScrollBar(), &QScrollBar::valueChanged, verticalScrollBar(), &QScrollBar::setValue);
            // The two bars set each other without going round for ever, since setting an unchanged
            // value sends no signal.
            connect(verticalScrollBar(), &QScrollBar::valueChanged, f->verticalScrollBar(), &QScrollBar::setValue);
            // The grid's position may lie beyond the band's range while the band has yet to lay
            // out new rows, and would be cut short. Once the range has grown it is set again.
            connect(f->verticalScrollBar(), &QScrollBar::rangeChanged, this,
                    [this] { frozen_->verticalScrollBar()->setValue(verticalScrollBar()->value()); });
            // A column resized in the band's header resizes the grid's column.
            connect(f->header(), &QHeaderView::sectionResized, this, [this](int col, int, int size) {
                // A size of 0 tells of a section being hidden and must not reach the grid as a
                // width; what syncBand itself sets is not a user's resize.
                if (syncing_ || size <= 0 || col >= FrozenColumnCount() || frozen_->isColumnHidden(col))
                    return;
                setColumnWidth(col, size);
            });
            // Sorting from the band's header sorts the grid; the indicator is shown in both.
            connect(f->header(), &QHeaderView::sortIndicatorChanged, this, [this](int col, Qt::SortOrder order) {
                // Setting the indicator on the grid's header is what sorts, as the tree view
                // listens to it while sorting is enabled. The band does not sort by itself.
                if (!syncing_ && isSortingEnabled())
                    header()->setSortIndicator(col, order);
            });
            connect(header(), &QHeaderView::sortIndicatorChanged, this, [this](int col, Qt::SortOrder order) {
                // Blocked, so that the copied indicator does not come back as a new request to
                // sort. The repaint is asked for explicitly below.
                const QSignalBlocker block(frozen_->header());
                frozen_->header()->setSortIndicator(col, order);
                frozen_->header()->viewport()->update();
            });
            // The item signals of the band are the grid's; so is a context menu asked for in it.
            connect(f, &QAbstractItemView::pressed, this, &QAbstractItemView::pressed);
            connect(f, &QAbstractItemView::clicked, this, &QAbstractItemView::clicked);
            connect(f, &QAbstractItemView::doubleClicked, this, &QAbstractItemView::doubleClicked);
            connect(f, &QAbstractItemView::activated, this, &QAbstractItemView::activated);
            f->setContextMenuPolicy(Qt::CustomContextMenu);
            connect(f, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
                // The position goes up from the band's viewport to the grid and down into the
                // grid's viewport, the coordinates in which the grid's own menu requests arrive.
                const QPoint at = viewport()->mapFrom(this, frozen_->viewport()->mapTo(this, pos));
                if (contextMenuPolicy() == Qt::CustomContextMenu) {
                    Q_EMIT customContextMenuRequested(at);
                } else if (contextMenuPolicy() == Qt::DefaultContextMenu) {
                    // Under the default policy the viewport gets an event of its own, so the
                    // grid's contextMenuEvent runs as if the click had been on its rows.
                    QContextMenuEvent e(QContextMenuEvent::Mouse, at, viewport()->mapToGlobal(at));
                    QCoreApplication::sendEvent(viewport(), &e);
                }
            });
            // The band's header sections come back with every new set of columns.
            auto columnsChanged = [this] {
                syncBand();
                layoutExtras();
            };
            // Connected after the band has taken the model, so its own header has dealt with the
            // change by the time syncBand hides and sizes the sections.
            connect(model_, &QAbstractItemModel::modelReset, f, columnsChanged);
            connect(model_, &QAbstractItemModel::columnsInserted, f, columnsChanged);
            connect(model_, &QAbstractItemModel::columnsRemoved, f, columnsChanged);
        }
        // Moving a section could carry a frozen column away from the left edge, so it is barred
        // while the band is on. The former setting is kept for switching it off.
        movableBeforeBand_ = header()->sectionsMovable();
        header()->setSectionsMovable(false);
    } else if (frozen_) {
        header()->setSectionsMovable(movableBeforeBand_);
    }
    syncBand();
    // Ends in layoutExtras, which shows or hides the band, so the columns have to be in step
    // before.
    updateGeometries();
}

void TTreeListGrid::SetFooterVisible(bool on)
{
    if (on == footerOn_)
        return;
    footerOn_ = on;
    if (on) {
        ensureExtras();
        if (!footer_) {
            auto* f = new FooterRow(this);
            footer_ = f;
            auto refresh = [f] { f->Refresh(); };
            // These signals cover a change of a value, of the number of rows and of the columns;
            // each just marks the texts as old.
            connect(model_, &QAbstractItemModel::dataChanged, f, refresh);
            connect(model_, &QAbstractItemModel::rowsInserted, f, refresh);
            connect(model_, &QAbstractItemModel::rowsRemoved, f, refresh);
            connect(model_, &QAbstractItemModel::modelReset, f, refresh);
            connect(model_, &QAbstractItemModel::layoutChanged, f, refresh);
            connect(model_, &QAbstractItemModel::columnsInserted, f, refresh);
            connect(model_, &QAbstractItemModel::columnsRemoved, f, refresh);
        }
        // Footer settings written straight into a column send no signal, so the texts are made
        // anew when the footer is switched on.
        static_cast<FooterRow*>(footer_)->Refresh();
    }
    // Through the header this gives or takes back the room under the rows, and layoutExtras then
    // places or hides the footer.
    updateGeometries();
}

// The given column gets the row count even if it had a sum; columns already marked for a sum get
// the usual form for their kind, and the others stay as they are. A countColumn of -1 sets no
// count. Call it once the columns are in place.
void TTreeListGrid::ShowUsualFooter(int countColumn, const QString& format)
{
    for (int c = 0; c < model_->ColumnCount(); ++c) {
        TTreeListColumn& col = model_->ColumnRef(c);
        if (c == countColumn)
            SetFooterCount(col, format);
        else if (col.FooterSum)
            SetFooterSum(col);
    }
    // Needed for a footer that is already shown, as SetFooterVisible(true) then returns at once.
    if (footer_)
        static_cast<FooterRow*>(footer_)->Refresh();
    SetFooterVisible(true);
}

int TTreeListGrid::FrozenColumnCount() const
{
    if (!bandOn_)
        return 0;
    int n = 0;
    // Counts the unbroken run from column 0: with FixedLeft on columns 0, 1 and 3 the band has 2.
    // Hidden columns within the run count here, though FrozenWidth leaves them out.
    while (n < model_->ColumnCount() && model_->Column(n).FixedLeft)
        ++n;
    return n;
}

int TTreeListGrid::FrozenWidth() const
{
    int w = 0;
    for (int c = 0, n = FrozenColumnCount(); c < n; ++c)
        if (!isColumnHidden(c))
            w += columnWidth(c);
    return w;
}

bool TTreeListGrid::bandActive() const
{
    return frozen_ && FrozenColumnCount() > 0;
}

QString TTreeListGrid::FooterCellText(int col) const
{
    return footer_ ? static_cast<FooterRow*>(footer_)->Text(col) : QString();
}

// The rectangle is in the footer's coordinates and empty for a column that is hidden or out of
// range.
QRect TTreeListGrid::FooterCellRect(int col) const
{
    if (!footerOn_ || !footer_ || col < 0 || col >= model_->ColumnCount() || isColumnHidden(col))
        return QRect();
    // The band's header does not scroll, so its cells stay put; the position of the others comes
    // from the grid's header and turns negative once scrolled out to the left.
    if (bandActive() && col < FrozenColumnCount())
        return QRect(frozen_->header()->sectionViewportPosition(col), 0, frozen_->columnWidth(col), footer_->height());
    return QRect(header()->sectionViewportPosition(col), 0, columnWidth(col), footer_->height());
}

int TTreeListGrid::RowHeight(int row) const
{
    return row >= 0 && row < model_->RowCount() ? rowHeight(model_->index(row, 0)) : 0;
}

void TTreeListGrid::syncBand()
{
    if (!frozen_)
        return;
    // Setting the band's widths below makes its header report resizes, which this flag keeps from
    // being taken for the user's and sent back to the grid.
    syncing_ = true;
    const int n = FrozenColumnCount();
    for (int c = 0; c < model_->ColumnCount(); ++c) {
        // A column being hidden is reported resized to 0 before it counts as hidden.
        const bool hidden = c >= n || isColumnHidden(c) || columnWidth(c) == 0;
        // The band has the whole model behind it, so every column outside the frozen run has to be
        // hidden in it.
        frozen_->setColumnHidden(c, hidden);
        if (!hidden && frozen_->columnWidth(c) != columnWidth(c))
            frozen_->setColumnWidth(c, columnWidth(c));
    }
    frozen_->setSelectionMode(selectionMode());
    frozen_->setSelectionBehavior(selectionBehavior());
    frozen_->setEditTriggers(editTriggers());
    frozen_->setAlternatingRowColors(alternatingRowColors());
    frozen_->setUniformRowHeights(uniformRowHeights());
    frozen_->setVerticalScrollMode(verticalScrollMode());
    frozen_->header()->setStyleSheet(header()->styleSheet());
    frozen_->header()->setSectionsClickable(header()->sectionsClickable());
    frozen_->header()->setSortIndicatorShown(header()->isSortIndicatorShown());
    {
        const QSignalBlocker block(frozen_->header());
        frozen_->header()->setSortIndicator(header()->sortIndicatorSection(), header()->sortIndicatorOrder());
    }
    syncing_ = false;
}

void TTreeListGrid::reserveFooter()
{
    // A font 16 pixels high reserves 24.
    const int want = footerOn_ ? fontMetrics().height() + 8 : 0;
    const QMargins m = viewportMargins();
    // New margins move the viewport, which can lead to another updateGeometries and back here.
    // Leaving equal margins alone ends that round.
    if (m.bottom() != want)
        setViewportMargins(m.left(), m.top(), m.right(), want);
}

void TTreeListGrid::updateGeometries()
{
    QTreeView::updateGeometries();
    // Band and footer are placed by the viewport, whose geometry is settled by the call above.
    layoutExtras();
}

void TTreeListGrid::layoutExtras()
{
    const QRect vg = viewport()->geometry();
    if (frozen_) {
        if (bandActive()) {
            const bool noHeader = header()->isHidden();
            const int hh = noHeader ? 0 : header()->height();
            frozen_->header()->setHidden(noHeader);
            // Header heights must be equal, or the band's first row would not lie level with the
            // grid's.
            if (!noHeader && frozen_->header()->height() != hh)
                frozen_->header()->setFixedHeight(hh);
            // Starts higher by the header's height, so the band covers the header as well: a
            // viewport at 25 under a header of 24 puts it at 1. Its width is held to the
            // viewport's.
            frozen_->setGeometry(vg.x(), vg.y() - hh, std::min(FrozenWidth(), vg.width()), vg.height() + hh);
            frozen_->show();
        } else {
            frozen_->hide();
        }
    }
    if (footer_) {
        if (footerOn_) {
            // Fills exactly the bottom margin that reserveFooter has set aside.
            footer_->setGeometry(vg.x(), vg.y() + vg.height(), vg.width(), viewportMargins().bottom());
            footer_->show();
            footer_->update();
        } else {
            footer_->hide();
        }
    }
}

bool TTreeListGrid::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event)
{
    // A cell of the band is edited in the band's view, which lies over it; the band follows
    // its own focused cell.
    if (bandActive() && index.isValid() && index.column() < FrozenColumnCount()) {
        // The shared selection model tells the band of the new current cell directly; passing it
        // on from here would ask for the same edit twice.
        if (trigger == CurrentChanged)
            return false;
        if (!static_cast<BandView*>(frozen_)->EditCell(index, trigger, event))
            return false;
        return true;
    }
    return QTreeView::edit(index, trigger, event);
}

void TTreeListGrid::scrollTo(const QModelIndex& index, ScrollHint hint)
{
    if (!bandActive() || !index.isValid()) {
        QTreeView::scrollTo(index, hint);
        return;
    }
    QScrollBar* h = horizontalScrollBar();
    // The tree view may scroll both ways to show a cell. For a cell of the band the sideways
    // position is put back, while the scrolling to its row stays.
    const int before = h->value();
    QTreeView::scrollTo(index, hint);
    if (index.column() < FrozenColumnCount()) {
        h->setValue(before);   // the band never scrolls sideways
        return;
    }
    // A column partly under the band is brought out beside it.
    const int x = header()->sectionViewportPosition(index.column());
    const int band = FrozenWidth();
    // The tree view takes a column under the band for visible. With the column at 30 and a band of
    // 120 the bar goes back by 90, which puts the column at 120, just beside the band.
    if (x < band)
        h->setValue(h->value() - (band - x));
}
