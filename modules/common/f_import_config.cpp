/*
 * Runs a two-page import dialog as a view over its State member, which takes the decisions.
 * Handlers pass the operator's choices to State and then copy the outcome back to the widgets,
 * mainly through SyncFromState and FillGrid. While widgets are being filled, filling_ is set so
 * that their signals do not write back into State. The entry functions at the end set State up
 * first, fill the dialog, run it modally, and count the result only when it was accepted.
 */
#include "f_import_config.h"

#include "BalloonTip.h"
#include "Fendry.h"
#include "IncomeHelpers.h"
#include "IncomeUiHelpers.h"
#include "Morvid.h"
#include "Palvere.h"
#include "Tessel.h"
#include "c_consterror.h"
#include "f_income_data.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <exception>

namespace {

// A function-local static is built on first use, so the hook can be set whatever the order in
// which static objects are initialised. The reference lets SetImportWizardHook replace it in
// place.
std::function<void(Tfrm_import_config&)>& wizardHook()
{
    static std::function<void(Tfrm_import_config&)> h;
    return h;
}

// Handlers run under a local guard: an error is logged and reported, never swallowed.
template <class F>
void guarded(Tfrm_import_config* dlg, F&& f)
{
    // Qt does not support an exception passing through its event loop, so it has to end here,
    // inside the slot. What f had already changed in State or the widgets is not rolled back.
    try {
        f();
    } catch (const std::exception& e) {
        Error("Error", QStringLiteral("Tfrm_import_config: %1").arg(QString::fromUtf8(e.what())));
        ErrorMsgBox(QStringLiteral("操作未能完成：") + QString::fromUtf8(e.what()));
    } catch (...) {
        Error("Error", QStringLiteral("Tfrm_import_config: unknown exception"));
        ErrorMsgBox(QStringLiteral("操作未能完成：发生了未知错误。"));
    }
    (void)dlg;
}

int runDialog(Tfrm_import_config& dlg)
{
    if (wizardHook()) {
        // The zero timer cannot fire before exec() has started the event loop, so the hook meets a
        // running dialog. The copy keeps the callable alive even if another hook is set meanwhile,
        // and &dlg as context drops the call if the dialog is gone.
        auto hook = wizardHook();
        QTimer::singleShot(0, &dlg, [&dlg, hook] { hook(dlg); });
    }
    return dlg.exec();
}

}  // namespace

// An empty function switches the hook off, because runDialog tests it before use.
void SetImportWizardHook(std::function<void(Tfrm_import_config&)> hook) { wizardHook() = std::move(hook); }

// Builds both pages and the buttons first, then connects, then syncs. SyncFromState uses controls
// of both pages and the button row, so it must stay behind the creation of all of them.
Tfrm_import_config::Tfrm_import_config(QWidget* parent) : Tfrm_CustomDlg(parent)
{
    setObjectName(QStringLiteral("frm_import_config"));
    resize(557, 273);
    pnlTop->setVisible(false);

    Notebook1 = new QStackedWidget(this);
    Notebook1->setObjectName(QStringLiteral("Notebook1"));

    // Page "pg_Type": the source.
    auto* pgType = new QWidget(Notebook1);
    pgType->setObjectName(QStringLiteral("pg_Type"));
    auto* g = new QGridLayout(pgType);
    lbTitle = new QLabel(pgType);
    lbTitle->setObjectName(QStringLiteral("lbTitle"));
    lbTitle->setVisible(false);
    Label3 = new QLabel(QStringLiteral("所得月份："), pgType);
    Label3->setObjectName(QStringLiteral("Label3"));
    Label3->setVisible(false);
    cbSDYF = new TTesselComboBox(pgType);
    cbSDYF->setObjectName(QStringLiteral("cbSDYF"));
    // Hidden, and SyncFromState does not show it, yet the combo still matters: FillMonths fills
    // it, and index changes reach State.TargetIndex.
    cbSDYF->setVisible(false);
    RBtnYQYF = new TTesselRadioButton(QStringLiteral(" 从已录入数据月份导入生成"), pgType);
    RBtnYQYF->setObjectName(QStringLiteral("RBtnYQYF"));
    RBtnYQYF->setChecked(true);
    Label1 = new QLabel(QStringLiteral("当前已录入数据的月份："), pgType);
    Label1->setObjectName(QStringLiteral("Label1"));
    cbExistsYF = new TTesselComboBox(pgType);
    cbExistsYF->setObjectName(QStringLiteral("cbExistsYF"));
    RBtnWBSJ = new TTesselRadioButton(QStringLiteral(" 从外部数据文件导入生成"), pgType);
    RBtnWBSJ->setObjectName(QStringLiteral("RBtnWBSJ"));
    Label2 = new QLabel(QStringLiteral("数据文件："), pgType);
    Label2->setObjectName(QStringLiteral("Label2"));
    edtImpFile = new QLineEdit(pgType);
    edtImpFile->setObjectName(QStringLiteral("edtImpFile"));
    // A path typed here would bypass State.ChooseFile, so the field only displays what State
    // holds.
    edtImpFile->setReadOnly(true);
    edtImpFile->setEnabled(false);
    BtnBrowser = new TModalSpeedButton(QStringLiteral("浏览 .."), pgType);
    BtnBrowser->setObjectName(QStringLiteral("BtnBrowser"));
    BtnBrowser->setEnabled(false);
    RBtnYGXX = new TTesselRadioButton(QStringLiteral(" 生成零工资记录，用户手工修改"), pgType);
    RBtnYGXX->setObjectName(QStringLiteral("RBtnYGXX"));
    g->addWidget(lbTitle, 0, 0, 1, 3);
    g->addWidget(Label3, 1, 0);
    g->addWidget(cbSDYF, 1, 1);
    g->addWidget(RBtnYQYF, 2, 0, 1, 3);
    g->addWidget(Label1, 3, 0);
    g->addWidget(cbExistsYF, 3, 1);
    g->addWidget(RBtnWBSJ, 4, 0, 1, 3);
    g->addWidget(Label2, 5, 0);
    g->addWidget(edtImpFile, 5, 1);
    g->addWidget(BtnBrowser, 5, 2);
    g->addWidget(RBtnYGXX, 6, 0, 1, 3);
    g->setRowStretch(7, 1);
    // The order of the two addWidget calls on Notebook1 counts: SyncFromState picks the page by
    // index, 0 for this one and 1 for the mapping.
    Notebook1->addWidget(pgType);

    // Page "pg_confige": the column mapping.
    auto* pgMap = new QWidget(Notebook1);
    pgMap->setObjectName(QStringLiteral("pg_confige"));
    auto* v = new QVBoxLayout(pgMap);
    auto* h = new QHBoxLayout;
    Label4 = new QLabel(QStringLiteral("当前文件："), pgMap);
    Label4->setObjectName(QStringLiteral("Label4"));
    edImpFile = new QLineEdit(pgMap);
    edImpFile->setObjectName(QStringLiteral("edImpFile"));
    edImpFile->setReadOnly(true);
    edImpFile->setFrame(false);
    h->addWidget(Label4);
    h->addWidget(edImpFile, 1);
    v->addLayout(h);
    cbtnHasTitleLine = new QCheckBox(QStringLiteral("导入的数据文件有标题行"), pgMap);
    cbtnHasTitleLine->setObjectName(QStringLiteral("cbtnHasTitleLine"));
    v->addWidget(cbtnHasTitleLine);
    TLMain = new QTableWidget(pgMap);
    TLMain->setObjectName(QStringLiteral("TLMain"));
    // Sorting would move rows, but row 0 must remain the row of combos and the preview must stay
    // below it.
    TLMain->setSortingEnabled(false);
    TLMain->verticalHeader()->setDefaultSectionSize(20);
    TLMain->setEditTriggers(QAbstractItemView::NoEditTriggers);
    v->addWidget(TLMain, 1);
    Notebook1->addWidget(pgMap);
    ClientLayout()->addWidget(Notebook1, 1);

    btnPrevForm = new TModalSpeedButton(QStringLiteral("上一步"), this);
    btnPrevForm->setObjectName(QStringLiteral("btnPrevForm"));
    btnPrevForm->setVisible(false);
    btnClear = new TModalSpeedButton(QStringLiteral("重新设置"), this);
    btnClear->setObjectName(QStringLiteral("btnClear"));
    btnClear->setVisible(false);
    btnOK = new TModalSpeedButton(QStringLiteral("确定"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    for (QPushButton* b : {static_cast<QPushButton*>(btnClear), static_cast<QPushButton*>(btnPrevForm),
                           static_cast<QPushButton*>(btnOK)}) {
        b->setFixedSize(67, 22);
        // Push buttons in a QDialog are auto-default, so without this Enter could press one of
        // them unasked.
        b->setAutoDefault(false);
    }
    if (auto* bl = qobject_cast<QBoxLayout*>(ButtonLayout())) {
        // All three go in at the same index, each pushing the earlier ones right, so they are
        // inserted in reverse. With A and B in the layout, at is 1 and the result is A, btnClear,
        // btnPrevForm, btnOK, B.
        const int at = bl->count() - 1;
        bl->insertWidget(at, btnOK);
        bl->insertWidget(at, btnPrevForm);
        bl->insertWidget(at, btnClear);
    }
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    // ShowImportPrompt starts the timer before the dialog runs, so it can time out only when the
    // event loop is going. It fires once per start.
    Timer1->setSingleShot(true);
    Timer1->setInterval(300);

    // A change of choice emits toggled twice, off for the old button and on for the new one; only
    // the second is handled. The filling_ test keeps the setChecked calls of SyncFromState from
    // starting the handler again.
    for (TTesselRadioButton* r : {RBtnYQYF, RBtnWBSJ, RBtnYGXX})
        connect(r, &QRadioButton::toggled, this, [this](bool on) { if (on && !filling_) guarded(this, [this] { RBtnYQYFClick(); }); });
    connect(BtnBrowser, &QPushButton::clicked, this, [this] { guarded(this, [this] { BtnBrowserClick(); }); });
    connect(btnOK, &QPushButton::clicked, this, [this] { guarded(this, [this] { btnOKClick(); }); });
    connect(btnPrevForm, &QPushButton::clicked, this, [this] { guarded(this, [this] { btnPrevFormClick(); }); });
    connect(btnClear, &QPushButton::clicked, this, [this] { guarded(this, [this] { btnClearClick(); }); });
    connect(cbtnHasTitleLine, &QCheckBox::toggled, this, [this] { if (!filling_) guarded(this, [this] { cbtnHasTitleLineClick(); }); });
    // Refilling a combo emits index changes of its own: -1 from clear(), then 0 when the first
    // item arrives. Without the filling_ test these would overwrite the index in State that
    // FillMonths is about to select.
    connect(cbSDYF, qOverload<int>(&QComboBox::currentIndexChanged), this, [this](int i) { if (!filling_) State.TargetIndex = i; });
    // Qt emits activated only for a choice made by the operator, so filling the combo does not
    // touch the labels.
    connect(cbSDYF, qOverload<int>(&QComboBox::activated), this, [this] { guarded(this, [this] { cbSDYFSelect(); }); });
    connect(cbExistsYF, qOverload<int>(&QComboBox::currentIndexChanged), this, [this](int i) { if (!filling_) State.EnteredIndex = i; });
    connect(Timer1, &QTimer::timeout, this, [this] { guarded(this, [this] { Timer1Timer(); }); });

    SyncFromState();
    Tfrm_import_config::SetXPControls();
}

Tfrm_import_config::~Tfrm_import_config() = default;

void Tfrm_import_config::showMessage(const QString& text)
{
    // State's methods hand back their message as text, empty when there is nothing to say, so
    // callers can pass it on without a test.
    if (!text.isEmpty()) InfoMsgBox(text);
}

void Tfrm_import_config::SyncFromState()
{
    // From here to the reset below, the slots connected in the constructor ignore changes, so data
    // flows only from State to the widgets.
    filling_ = true;
    const bool month = State.Choice == TImportSource::EnteredMonth;
    const bool file = State.Choice == TImportSource::File;
    // Only checking one unchecks the others: an exclusive radio button cannot be unchecked.
    if (month) RBtnYQYF->setChecked(true);
    else if (file) RBtnWBSJ->setChecked(true);
    else if (State.Choice == TImportSource::ZeroRows) RBtnYGXX->setChecked(true);
    RBtnYGXX->setText(State.ZeroRowsText);
    // Without an entered month to offer, the button, its label and the combo disappear together.
    // Nothing in this method makes them visible again.
    for (QWidget* w : {static_cast<QWidget*>(RBtnYQYF), static_cast<QWidget*>(Label1), static_cast<QWidget*>(cbExistsYF)})
        if (!State.EnteredMonthOffered) {
            w->setEnabled(false);
            w->setVisible(false);
        }
    if (State.EnteredMonthOffered) cbExistsYF->setEnabled(month);
    edtImpFile->setEnabled(file);
    BtnBrowser->setEnabled(file);
    edtImpFile->setText(State.ChosenFile);
    const bool mapping = State.Step == TImportWizardState::TStep::Mapping;
    Notebook1->setCurrentIndex(mapping ? 1 : 0);
    if (mapping) hideTip();   // the question the tip spoke of is answered
    btnClear->setVisible(mapping);
    // Only prompt mode has a source page to return to; mapping mode starts on the mapping page.
    btnPrevForm->setVisible(mapping && State.ModeName == kImportPromptMode);
    btnOK->setText(State.OkCaption());
    filling_ = false;
}

// ---- Source page -------------------------------------------------------------------------

void Tfrm_import_config::FillMonths(const QString& agent, const QString& incomeMonth, const QStringList& selectable,
                                    const QStringList& entered, const QString& currentYM)
{
    QString msg;
    // State works out the lists and the indexes first. The combos below only copy them, so this
    // call has to come before the fill.
    State.FillMonths(agent, incomeMonth, selectable, entered, currentYM, msg);
    filling_ = true;
    cbSDYF->clear();
    cbSDYF->addItems(State.TargetMonths);
    cbSDYF->setCurrentIndex(State.TargetIndex);
    cbExistsYF->clear();
    cbExistsYF->addItems(State.EnteredMonths);
    cbExistsYF->setCurrentIndex(State.EnteredIndex);
    filling_ = false;
    showMessage(msg);
}

void Tfrm_import_config::RBtnYQYFClick()
{
    // One handler serves all three radio buttons, so it looks at which is checked and not at the
    // sender. The sync that follows enables the controls belonging to the new choice.
    if (RBtnYQYF->isChecked()) State.Choice = TImportSource::EnteredMonth;
    else if (RBtnWBSJ->isChecked()) State.Choice = TImportSource::File;
    else if (RBtnYGXX->isChecked()) State.Choice = TImportSource::ZeroRows;
    SyncFromState();
}

void Tfrm_import_config::BtnBrowserClick()
{
    const QString file = ChooseOpenFile(this, GetImportFileFilter(), gsAppPath);
    // An empty name means no file was picked; the earlier choice then stays.
    if (file.isEmpty()) return;
    QString msg;
    State.ChooseFile(file, msg);
    // The edit is set from State.ChosenFile and not from the picked name, so it shows what State
    // has kept even when a message follows.
    SyncFromState();
    showMessage(msg);
}

void Tfrm_import_config::btnOKClick()
{
    QString msg;
    // The same button serves both pages, and State decides what it means. Accept ends exec() with
    // QDialog::Accepted, the condition under which the entry functions take the result; Stay
    // leaves the dialog open.
    const TImportWizardState::TOkResult r = State.Ok(msg);
    showMessage(msg);
    switch (r) {
    case TImportWizardState::TOkResult::Accept:
        accept();
        break;
    case TImportWizardState::TOkResult::ShowMapping:
        edImpFile->setText(State.FileName);
        // The grid is filled before SyncFromState turns the page, so the mapping page does not
        // appear with the columns of an earlier file.
        FillGrid();
        SyncFromState();
        break;
    case TImportWizardState::TOkResult::Stay:
        break;
    }
}

void Tfrm_import_config::btnPrevFormClick()
{
    State.Back();
    SyncFromState();
}

void Tfrm_import_config::btnClearClick()
{
    // A refusal returns before State is touched, so the present mapping stays.
    if (!ConfirmMsgBoxA(GetErrMsgByCode(6300017))) return;
    State.ClearMapping();
    FillGrid();
}

void Tfrm_import_config::cbSDYFSelect()
{
    // Only labels change here. The chosen index is already in State, because Qt emits
    // currentIndexChanged before activated.
    const QString ym = ChnTextToYM(cbSDYF->currentText());
    const QString period = DateToQt(YMFirstDate(ym)).toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 至 ")
                           + DateToQt(YMLastDate(ym)).toString(QStringLiteral("yyyy-MM-dd"));
    lbBusinessName->setText(GetErrMsgByCode(6303015, period));
    lbTitle->setText(QStringLiteral("发放月份：") + cbSDYF->currentText());
}

void Tfrm_import_config::Timer1Timer()
{
    Timer1->stop();
    // The dialog may have been hidden or moved on to the mapping within the delay; the tip would
    // then point at a button that is not in view.
    if (!isVisible() || State.Step == TImportWizardState::TStep::Mapping) return;
    ShowBalloonTipBeside(this, RBtnWBSJ, 4);
    tipShown_ = true;
}

void Tfrm_import_config::hideTip()
{
    // Stopped even when no tip is up yet, so that a pending one cannot appear later. The tipShown_
    // test below makes repeated calls harmless and leaves alone a tip that this dialog did not
    // show.
    Timer1->stop();
    if (!tipShown_) return;
    tipShown_ = false;
    HideBalloonTip();
}

void Tfrm_import_config::hideEvent(QHideEvent* e)
{
    hideTip();   // the tip goes with its question
    Tfrm_CustomDlg::hideEvent(e);
}

// ---- Mapping page ------------------------------------------------------------------------

bool Tfrm_import_config::PrepareMapping(const QString& tmpl, const QString& file)
{
    QString msg;
    const bool ok = State.PrepareMapping(tmpl, file, msg);
    // The page is filled even if State could not prepare the mapping, so the dialog still opens on
    // it. Disabling btnOK then blocks the path through btnOKClick to accept().
    edImpFile->setText(file);
    FillGrid();
    SyncFromState();
    if (!ok) {
        btnOK->setEnabled(false);
        showMessage(msg);
    }
    return ok;
}

void Tfrm_import_config::FillGrid()
{
    // Setting the check box emits toggled, whose handler calls FillGrid again; filling_ breaks
    // that loop.
    filling_ = true;
    cbtnHasTitleLine->setChecked(State.HasTitleLine());
    filling_ = false;
    const int cols = State.ColumnCount();
    TLMain->clear();
    TLMain->setColumnCount(cols);
    // One row of combos and five of preview. Preview row r goes to table row r + 1, so only five
    // preview rows have a place.
    TLMain->setRowCount(6);
    // Each column headed by the file's own caption when it has a title line, else by its number.
    const QStringList captions = State.TitleCaptions();
    QStringList headers;
    // value(c) yields an empty string beyond the end, so captions may be shorter than the columns;
    // captions[c] is read only once it is known to exist. An empty caption at c = 2 gives 项目3.
    for (int c = 0; c < cols; ++c)
        headers << (captions.value(c).isEmpty() ? QStringLiteral("项目") + QString::number(c + 1) : captions[c]);
    TLMain->setHorizontalHeaderLabels(headers);
    for (int c = 0; c < cols; ++c) {
        auto* combo = new QComboBox(TLMain);
        combo->setObjectName(QStringLiteral("TLMainCol") + QString::number(c + 1));
        TLMain->setCellWidget(0, c, combo);
        // Listens to activated, so refilling the combos does not feed back into State. The text is
        // passed, not the index, because each column may have a different list and the same index
        // can mean another item.
        connect(combo, qOverload<int>(&QComboBox::activated), this, [this, c, combo] {
            guarded(this, [&] {
                State.SetMappingCell(c, combo->currentText());
                refreshChoices();
            });
        });
    }
    const QList<QStringList> rows = State.PreviewRows();
    for (int r = 0; r < rows.size(); ++r)
        for (int c = 0; c < cols; ++c) {
            // A row with fewer fields than columns gives empty cells. The table takes ownership of
            // each item.
            auto* it = new QTableWidgetItem(rows[r].value(c));
            it->setTextAlignment(Qt::AlignCenter);
            TLMain->setItem(r + 1, c, it);
        }
    // The combos are empty up to this point. The fitting comes last because it measures the
    // headers and cells placed above.
    refreshChoices();
    fitColumns();
}

void Tfrm_import_config::fitColumns()
{
    const int cols = TLMain->columnCount();
    auto* first = cols > 0 ? qobject_cast<QComboBox*>(TLMain->cellWidget(0, 0)) : nullptr;
    if (!first) return;
    // a combo takes its longest choice of them all, so that it does not change as items are taken
    const QFontMetrics fm(first->font());
    int longest = fm.horizontalAdvance(kNotImported);
    for (const QString& item : State.ItemList) longest = std::max(longest, fm.horizontalAdvance(item));
    QStyleOptionComboBox opt;
    opt.initFrom(first);
    // The style adds the frame and arrow to the bare text width, so the result fits the current
    // platform's look. The first column's combo stands for all of them.
    const int combo = first->style()->sizeFromContents(QStyle::CT_ComboBox, &opt, QSize(longest, fm.height()), first).width();
    const QFontMetrics cells(TLMain->font());
    // Room beside the text on both sides plus 4 spare pixels. With a focus margin of 2 it is 2 *
    // (2 + 1) + 4 = 10.
    const int margin = 2 * (TLMain->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, TLMain) + 1) + 4;
    int total = 0;
    for (int c = 0; c < cols; ++c) {
        // The widest of combo, header and cells wins: 90, 60 and a text of 100 with margin 10 give
        // 110. The cell loop starts at row 1, since row 0 holds widgets and no items.
        int w = std::max(combo, TLMain->horizontalHeader()->sectionSizeHint(c));
        for (int r = 1; r < TLMain->rowCount(); ++r)
            if (const QTableWidgetItem* it = TLMain->item(r, c)) w = std::max(w, cells.horizontalAdvance(it->text()) + margin);
        TLMain->setColumnWidth(c, w);
        total += w;
    }
    // the dialog grows to show the columns, within the screen, and stays on it
    const QRect room = screen() ? screen()->availableGeometry() : QRect(0, 0, 1024, 768);
    if (layout()) layout()->activate();   // the grid's place in the dialog, shown or not yet
    // The part of the dialog's width that columns cannot use. With a dialog of 557, a table of
    // 535, a frame of 1 and a row header of 20 it is 22 + 2 + 20 = 44, so columns totalling 700
    // want 744.
    const int outside = width() - TLMain->width() + 2 * TLMain->frameWidth() + TLMain->verticalHeader()->sizeHint().width();
    const int wanted = std::min(room.width() - 20, total + outside);
    // The dialog only grows; narrower columns do not shrink it.
    if (wanted > width()) {
        QRect g = geometry();
        g.setWidth(wanted);
        // The cap of 20 below the screen width leaves 10 pixels at each side. On a screen from 0
        // to 1919 with a width of 1900, the right edge goes to 1909 and the left edge to 10, so
        // the second test does not undo the first.
        if (g.right() > room.right()) g.moveRight(room.right() - 10);
        if (g.left() < room.left()) g.moveLeft(room.left() + 10);
        setGeometry(g);
    }
}

void Tfrm_import_config::cbtnHasTitleLineClick()
{
    State.SetHasTitleLine(cbtnHasTitleLine->isChecked());
    FillGrid();
}

QStringList Tfrm_import_config::MappingRow() const
{
    QStringList r;
    for (int c = 0; c < TLMain->columnCount(); ++c) {
        auto* combo = qobject_cast<QComboBox*>(TLMain->cellWidget(0, c));
        // A column without a combo still adds an entry, so the list has one per column and indexes
        // match the grid.
        r << (combo ? combo->currentText() : kNotImported);
    }
    return r;
}

bool Tfrm_import_config::SetMappingCell(int column, const QString& item)
{
    auto* combo = qobject_cast<QComboBox*>(TLMain->cellWidget(0, column));
    if (!combo) return false;
    const int i = combo->findText(item);
    if (i < 0) return false;
    combo->setCurrentIndex(i);
    // setCurrentIndex does not emit activated, and that signal is what carries the choice to
    // State. The slot runs at once and refills the combos, so i may no longer fit the list
    // afterwards.
    emit combo->activated(i);
    return true;
}

void Tfrm_import_config::refreshChoices()
{
    // Each column's combo offers the items the state allows it and shows the column's item.
    const QStringList& mapping = State.Mapping();
    // Every column is asked again after each pick, because an item taken in one can change what
    // State offers in another.
    for (int c = 0; c < TLMain->columnCount(); ++c) {
        auto* combo = qobject_cast<QComboBox*>(TLMain->cellWidget(0, c));
        if (!combo) continue;
        QSignalBlocker block(combo);
        combo->clear();
        combo->addItems(State.ChoicesForColumn(c));
        // findText gives -1 for an item not in the list, which max turns into 0, the first choice.
        combo->setCurrentIndex(std::max(0, int(combo->findText(mapping.value(c, kNotImported)))));
    }
}

// ---- Entries -----------------------------------------------------------------------------

bool ShowImportPrompt(const TRunState& run, const QString& kindTitle, const QString& businessName, const QString& prompt,
                      const QStringList& selectableMonths, const QStringList& enteredMonths, QString& source,
                      QString& fileName, QString& month)
{
    // These values stand if the dialog is cancelled, while month keeps what the caller passed. As
    // the function returns true either way, a cancel shows only in source.
    source = QStringLiteral("0");
    fileName.clear();
    Tfrm_import_config dlg;
    dlg.State.ModeName = kImportPromptMode;
    dlg.State.SetKind(kindTitle);
    dlg.State.TargetYM = month;
    dlg.setWindowTitle(kindTitle);
    dlg.lbBusinessName->setText(businessName);
    dlg.lbTitle->setText(prompt);
    dlg.FillMonths(run.Agent, run.SDYF, selectableMonths, enteredMonths, month);
    dlg.cbExistsYF->SetDisableColor(QColor(Qt::white));
    // The constructor has already synced once, but from a fresh State; this repeats it with the
    // mode, kind and months now set.
    dlg.SyncFromState();
    // With the entered-month controls hidden the dialog gives up 63 pixels; from the constructor's
    // height of 273 that leaves 210.
    if (!dlg.State.EnteredMonthOffered) dlg.resize(dlg.width(), dlg.height() - 63);
    if (dlg.State.ShowNavigationTip) dlg.Timer1->start();
    if (runDialog(dlg) == QDialog::Accepted) {
        month = dlg.State.TargetYM;
        fileName = dlg.State.FileName;
        source = dlg.State.Source;
    }
    return true;
}

namespace {
bool showMapping(const QString& caption, const QString& businessName, const QString& tmpl, const QString& file, int kind)
{
    Tfrm_import_config dlg;
    dlg.State.ModeName = kImportConfigMode;
    dlg.State.FileKind = kind;
    dlg.setWindowTitle(caption);
    dlg.lbBusinessName->setText(businessName);
    // The result can be ignored: after a failure btnOK is disabled. The kind and mode are set
    // before this call, as it already hands the work to State.
    dlg.PrepareMapping(tmpl, file);
    return runDialog(dlg) == QDialog::Accepted;
}
}  // namespace

bool ShowImportConfig(const QString& caption, const QString& businessName, const QString& templateKey, const QString& fileName)
{
    // The two entries differ only in this number: 2 for text files, 1 for workbooks.
    return showMapping(caption, businessName, templateKey, fileName, 2);
}

bool ShowImportExcel(const QString& caption, const QString& businessName, const QString& templateKey, const QString& fileName)
{
    return showMapping(caption, businessName, templateKey, fileName, 1);
}
