/*
 * Builds the common frame of a query page and runs its month range, column widths, loading state
 * and closing. The constructor creates toolbar, filter row and grid; the derived page then adds
 * its own filters and columns and ends with FinishCreate, which needs those columns to exist.
 * Searches take their bounds from CheckMonthRange, while a host reload or a changed run goes
 * straight to RefreshList. A TLoading object brackets each load, and the first close event stores
 * the widths that the next page reads back.
 */
#include "f_QueryBase.h"

#include "IncomeSQL.h"
#include "Kestrine.h"
#include "ModuleGlue.h"
#include "Obrisk.h"
#include "Palvere.h"
#include "Tessel.h"
#include "TesselTreeList.h"
#include "UnitBar.h"
#include "Yarrel.h"
#include "c_consterror.h"
#include "c_query_rules.h"
#include "f_BusinFunc.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QStyledItemDelegate>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

// The grid's styles of the form resource (BGR colours 14215386, 16118255, 8618883).
const QColor kHeaderStyle(0xDA, 0xE8, 0xD8);
// The resource number carries blue in its high byte: 16118255 is 0xF5F1EF, which gives red 0xEF,
// green 0xF1 and blue 0xF5.
const QColor kBackgroundStyle(0xEF, 0xF1, 0xF5);
const QColor kGridLines(0x83, 0x83, 0x83);

// Draws the cells of one column as text in the look of a link.
class TLinkLook : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        // The base call fills font and palette from the model, so the link look has to be set
        // after it or it would be overwritten.
        QStyledItemDelegate::initStyleOption(option, index);
        option->font.setUnderline(true);
        option->palette.setColor(QPalette::Text, QColor(0, 0, 0xCC));
    }
};

}  // namespace

// Both search buttons are created and connected here but join the row only in FinishCreate, so
// filters a page adds through FilterLayout end up between the month lists and the buttons. The
// lambdas call the virtual handlers at click time and so reach the derived page's overrides.
TFrm_QueryBase::TFrm_QueryBase(const TRunState& run, const QString& closeCaption, const QString& settingsKey,
                               const QString& table, const QString& monthColumn, QWidget* parent)
    : Tfrm_Custom(parent), settingsKey_(settingsKey), table_(table), monthColumn_(monthColumn)
{
    Run = run;
    find = ModuleToolbar()->addAction(QStringLiteral("查找"));
    find->setObjectName(QStringLiteral("find"));
    find->setCheckable(true);
    tbtnClose = ModuleToolbar()->addAction(closeCaption);
    tbtnClose->setObjectName(QStringLiteral("tbtnClose"));
    connect(find, &QAction::triggered, this, [this] { FindClick(); });
    connect(tbtnClose, &QAction::triggered, this, [this] { TbtnCloseClick(); });

    Panel_serach = new QWidget(this);
    Panel_serach->setObjectName(QStringLiteral("Panel_serach"));
    Panel_serach->setAutoFillBackground(true);
    QPalette pal = Panel_serach->palette();
    pal.setColor(QPalette::Window, Qt::white);
    Panel_serach->setPalette(pal);
    filters_ = new QHBoxLayout(Panel_serach);
    filters_->setContentsMargins(8, 6, 8, 6);
    filters_->setSpacing(6);
    filters_->addWidget(new QLabel(QStringLiteral("申报月份："), Panel_serach));
    cboFFYF1 = new TTesselComboBox(Panel_serach);
    cboFFYF1->setObjectName(QStringLiteral("cboFFYF1"));
    cboFFYF1->SetDropDownList(true);
    cboFFYF1->setMinimumWidth(110);
    filters_->addWidget(cboFFYF1);
    filters_->addWidget(new QLabel(QStringLiteral("到"), Panel_serach));
    cboFFYF2 = new TTesselComboBox(Panel_serach);
    cboFFYF2->setObjectName(QStringLiteral("cboFFYF2"));
    cboFFYF2->SetDropDownList(true);
    cboFFYF2->setMinimumWidth(110);
    filters_->addWidget(cboFFYF2);
    filters_->addSpacing(12);
    btnSearch = new TModalSpeedButton(QStringLiteral("查 找"), Panel_serach);
    btnSearch->setObjectName(QStringLiteral("btnSearch"));
    btnClear = new TModalSpeedButton(QStringLiteral("清 除"), Panel_serach);
    btnClear->setObjectName(QStringLiteral("btnClear"));
    Panel_serach->hide();
    PageLayout()->addWidget(Panel_serach);
    connect(btnSearch, &QPushButton::clicked, this, [this] { BtnSearchClick(); });
    connect(btnClear, &QPushButton::clicked, this, [this] { BtnClearClick(); });

    grid_ = new QVBoxLayout;
    grid_->setContentsMargins(0, 0, 0, 0);
    grid_->setSpacing(0);
    PageLayout()->addLayout(grid_, 1);
    TL = new TTreeListGrid(this);
    TL->setObjectName(QStringLiteral("TL"));
    TL->SetMultiSelect(true);
    TL->Model()->SetEditable(false);
    TL->setStyleSheet(QStringLiteral("QTreeView#TL { background: %1; gridline-color: %2; }")
                          .arg(kBackgroundStyle.name(), kGridLines.name()));
    // The footer row sits under the rows, white, each text under its own column.
    TL->SetFooterVisible(true);
    QPalette footer = TL->Footer()->palette();
    footer.setColor(QPalette::Button, Qt::white);
    TL->Footer()->setPalette(footer);
    grid_->addWidget(TL, 1);
}

TFrm_QueryBase::~TFrm_QueryBase() = default;

// The widths are restored by walking the model's columns, so a page must have added its columns
// before this call. A false result has already been reported to the user.
bool TFrm_QueryBase::FinishCreate()
{
    // The buttons close the filters' row.
    filters_->addSpacing(12);
    filters_->addWidget(btnSearch);
    filters_->addWidget(btnClear);
    filters_->addStretch();
    restoreWidths();
    SetXPCtrls(this);
    TL->SetHeaderColor(IsHostColor(gclModuleToolBarColor) ? HostColor(gclModuleToolBarColor) : kHeaderStyle);
    bool ran = true;
    if (InitMonthList(ran)) return true;
    // 6500001 covers both an agent without rows and a range that yields no month entries; 6500007
    // is kept for a statement that did not run.
    InfoMsgBox(ran ? GetErrMsgByCode(6500001) : GetErrMsgByCode(6500007));
    return false;
}

void TFrm_QueryBase::SetXPControls()
{
    Tfrm_Custom::SetXPControls();
    // TL is null until the constructor has made the grid; a call before that does only the base
    // part.
    if (TL) TL->SetHeaderColor(IsHostColor(gclModuleToolBarColor) ? HostColor(gclModuleToolBarColor) : kHeaderStyle);
}

bool TFrm_QueryBase::InitMonthList(bool& ran)
{
    for (TTesselComboBox* c : {cboFFYF1, cboFFYF2}) {
        c->clear();
        c->addItem(QueryNoChoice());
        // Qt selects the first item added to an empty combo box, so the selection is taken back;
        // on a failed return neither list has a current entry.
        c->setCurrentIndex(-1);
    }
    QString min, max;
    if (!ReadQueryMonthRange(table_, monthColumn_, QStringLiteral("Min") + monthColumn_,
                             QStringLiteral("Max") + monthColumn_, Run.Agent, min, max, ran))
        return false;
    // With 202311 and 202402 the entries run 2024年02月, 2024年01月, 2023年12月, 2023年11月 and take the
    // indexes 1 to 4 behind the no-choice entry.
    const QStringList entries = QueryMonthEntries(min, max);
    if (entries.isEmpty()) return false;
    cboFFYF1->addItems(entries);
    cboFFYF2->addItems(entries);
    // Both lists start on the accounting month, so an untouched search covers that single month. A
    // month outside the range gives -1 from findText and falls back to index 0, the open choice.
    const int i = cboFFYF1->findText(QueryMonthText(Run.AccountantYM));
    cboFFYF1->setCurrentIndex(i > 0 ? i : 0);
    cboFFYF2->setCurrentIndex(i > 0 ? i : 0);
    return true;
}

int TFrm_QueryBase::CheckMonthRange(QString& lower, QString& upper)
{
    const int code = CheckQueryMonthRange(cboFFYF1->currentIndex(), cboFFYF1->currentText(), cboFFYF2->currentIndex(),
                                          cboFFYF2->currentText(), lower, upper);
    if (code) InfoMsgBox(GetErrMsgByCode(code));
    return code;
}

void TFrm_QueryBase::BtnClearClick()
{
    cboFFYF1->setCurrentIndex(0);
    cboFFYF2->setCurrentIndex(0);
}

void TFrm_QueryBase::FindClick()
{
    // Qt has already toggled the checkable action when this runs, so its check mark is set again
    // from the panel's real state.
    Panel_serach->setVisible(!Panel_serach->isVisible());
    find->setChecked(Panel_serach->isVisible());
}

void TFrm_QueryBase::TbtnCloseClick()
{
    // Only this button runs the back-entry functions; closeEvent does not call them. The parameter
    // text is declared inside the loop so that each call starts with an empty one.
    if (Run.SFBL) {
        // The back-entry functions report nothing here, whatever they return.
        for (const char* code : {"03000-08-01-00-00", "03000-08-02-00-00"}) {
            QString params;
            ExecFuncByCode(GetCurParentForm(), QString::fromLatin1(code), params);
        }
    }
    CloseModuleForm(this);
}

void TFrm_QueryBase::TiaojieZt(int flag)
{
    const bool on = flag == 1;
    tbtnClose->setEnabled(on);
    btnSearch->setEnabled(on);
    btnClear->setEnabled(on);
}

void TFrm_QueryBase::HandlePageMessage(TWinMessage& msg)
{
    if (msg.msg == WEXO_MSG_RELOADLIST) {
        // The new run must be in place before RefreshList, which lists by Run. Other messages
        // leave msg untouched.
        msg.handled = true;
        Run = TRunState::Current();   // the host's reload starts the page's run anew
        RefreshList();
    }
}

void TFrm_QueryBase::RunChanged(const TRunState& before)
{
    if (before.Agent != Run.Agent || before.AccountantYM != Run.AccountantYM) RefreshList();
}

void TFrm_QueryBase::closeEvent(QCloseEvent* e)
{
    // A repeated close event must not save the widths or release the module reference a second
    // time; it goes only to the base class.
    if (!closed_) {
        closed_ = true;
        saveWidths();
        Query.Close();
        ClearModuleReference();
    }
    Tfrm_Custom::closeEvent(e);
}

void TFrm_QueryBase::restoreWidths()
{
    TTreeListModel* m = TL->Model();
    QList<int> widths;
    for (int c = 0; c < m->ColumnCount(); ++c) widths << m->Column(c).Width;
    QString saved;
    if (ReadIniValueStr(gsSysConfigFile, QStringLiteral("TLConfig"), settingsKey_, QString(), saved)) {
        // Pieces belong to columns by position: own widths 300, 80, 200 with the saved text
        // "120||90|" become 120, 80, 90, because the empty piece changes nothing. Reordering a
        // page's columns would therefore hand saved widths to the wrong ones.
        ApplyColumnWidths(saved, widths);
        for (int c = 0; c < m->ColumnCount(); ++c) m->ColumnRef(c).Width = widths[c];
    }
    // Runs without a saved value too, so that the page's own widths reach the view.
    TL->ApplyColumns();
}

void TFrm_QueryBase::saveWidths()
{
    QList<int> widths;
    const TTreeListModel* m = TL->Model();
    // The view reports width 0 for a hidden column, so the model's width is written instead;
    // otherwise the column would come back with no width.
    for (int c = 0; c < m->ColumnCount(); ++c)
        widths << (TL->isColumnHidden(c) ? m->Column(c).Width : TL->columnWidth(c));
    WriteIniValueString(gsSysConfigFile, QStringLiteral("TLConfig"), settingsKey_, FormatColumnWidths(widths));
}

void TFrm_QueryBase::ShowColumnAsAmount(int col)
{
    SetAmountCells(TL->Model()->ColumnRef(col));
    TL->viewport()->update();
}

void TFrm_QueryBase::ShowColumnAsLink(int col)
{
    // A Qt view does not take ownership of its delegate; the grid as parent deletes it.
    TL->setItemDelegateForColumn(col, new TLinkLook(TL));
}

// ---- Loading frame --------------------------------------------------------------------------

TFrm_QueryBase::TLoading::TLoading(TFrm_QueryBase* page) : page_(page)
{
    // The buttons are disabled before events are processed, so the repaint shows them grey. User
    // input is left out and stays queued, which keeps a click from starting a second load in the
    // middle of this one.
    page_->TiaojieZt(0);
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    bar_ = new TFrmBar(nullptr, 1);
}

TFrm_QueryBase::TLoading::~TLoading()
{
    // As a local object of the loading method this also runs on an early return or an exception,
    // so the buttons are enabled again on those paths.
    delete bar_;
    page_->TiaojieZt(1);
}

void TFrm_QueryBase::TLoading::Start(int rowCount)
{
    bar_->show();
    // The bar counts zero-based rows: 50 rows give 0 to 49. With no rows the maximum is left
    // alone, as it would become -1.
    if (rowCount > 0) bar_->SetMax(rowCount - 1);
    bar_->SetMin(0);
}
