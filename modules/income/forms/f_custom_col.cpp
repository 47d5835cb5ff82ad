/*
 * Lets the user choose which grid columns show, and describe one change to be made to a whole
 * column. Each dialog fills its choices from the grid's model when it is built and finds the
 * column again by caption on confirmation. The chooser changes the grid itself, while the editor
 * only checks the input and hands back a record for the caller to carry out. Both run through one
 * helper, which lets an installed hook act on the open dialog.
 */
#include "f_custom_col.h"

#include "f_Encoding.h"
#include "Tessel.h"
#include "TesselTreeList.h"
#include "c_consterror.h"
#include "f_BusinFunc.h"

#include <QAction>
#include <QDate>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
std::function<void(Tfrm_CustomDlg&)> g_hook;

int runDialog(Tfrm_CustomDlg& dlg)
{
    if (g_hook) {
        auto hook = g_hook;
        // The zero timer fires inside the event loop that exec() starts, so the hook meets a
        // running dialog. The hook is copied, so replacing g_hook meanwhile does no harm, and dlg
        // as context drops the call if the dialog is gone.
        QTimer::singleShot(0, &dlg, [hook, &dlg] { hook(dlg); });
    }
    return dlg.exec();
}

// The first entry of the editor's column list; its text is compared on confirmation to tell that
// no column was chosen.
const QString kNone = QStringLiteral("－请选择－");

// The limit is in bytes, not characters: a Chinese character takes two in GBK, so 20 bytes hold
// ten of them.
QString cutBytes(const QString& s, int bytes)
{
    return GbkLeft(s, bytes);
}
}  // namespace

// An empty function turns the hook off again.
void SetColumnDialogHook(std::function<void(Tfrm_CustomDlg&)> hook)
{
    g_hook = std::move(hook);
}

// ---- Column chooser ----------------------------------------------------------------------------

Tfrm_Custom_col::Tfrm_Custom_col(TTreeListGrid* grid, QWidget* parent) : Tfrm_CustomDlg(parent), grid_(grid)
{
    setObjectName(QStringLiteral("frm_Custom_col"));
    resize(320, 420);
    RzCheckList1 = new QListWidget(this);
    RzCheckList1->setObjectName(QStringLiteral("RzCheckList1"));
    ClientLayout()->addWidget(RzCheckList1);
    ModalSpeedButton2 = new TModalSpeedButton(QStringLiteral("全选"), this);
    ModalSpeedButton2->setObjectName(QStringLiteral("ModalSpeedButton2"));
    ModalSpeedButton3 = new TModalSpeedButton(QStringLiteral("全不选"), this);
    ModalSpeedButton3->setObjectName(QStringLiteral("ModalSpeedButton3"));
    ModalSpeedButton1 = new TModalSpeedButton(QStringLiteral("确定"), this);
    ModalSpeedButton1->setObjectName(QStringLiteral("ModalSpeedButton1"));
    sBtnClose->setText(QStringLiteral("取消"));
    auto* bl = qobject_cast<QBoxLayout*>(ButtonLayout());
    if (bl) {
        // Inserting at 0 to 3 pushes the buttons already in the layout to the right of these.
        bl->insertWidget(0, ModalSpeedButton2);
        bl->insertWidget(1, ModalSpeedButton3);
        bl->insertStretch(2);
        bl->insertWidget(3, ModalSpeedButton1);
    }
    // A click on an item's text ticks or unticks it as a click on its box does.
    connect(RzCheckList1, &QListWidget::itemChanged, this, [this] {
        ChangedFlag = true;
        // Ticks set by the dialog itself also raise itemChanged; ticking_ keeps them from passing
        // for a click on the box.
        if (!ticking_) boxClicked_ = true;
    });
    connect(RzCheckList1, &QListWidget::itemClicked, this, [this](QListWidgetItem* it) {
        // A click on the box has already changed the tick by the time itemClicked arrives.
        // Toggling again would undo it, so the mark is used up and nothing else happens.
        if (boxClicked_ || !it) {
            boxClicked_ = false;
            return;
        }
        ticking_ = true;
        it->setCheckState(it->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
        ticking_ = false;
        ChangedFlag = true;
    });
    // The mouse events of a scrolling list go to its viewport, so the filter has to sit there and
    // not on the list.
    RzCheckList1->viewport()->installEventFilter(this);
    auto tickAll = [this](bool on) {
        ticking_ = true;
        for (int i = 0; i < RzCheckList1->count(); ++i) RzCheckList1->item(i)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
        ticking_ = false;
        ChangedFlag = true;
    };
    connect(ModalSpeedButton2, &QPushButton::clicked, this, [tickAll] { tickAll(true); });
    connect(ModalSpeedButton3, &QPushButton::clicked, this, [tickAll] { tickAll(false); });
    connect(ModalSpeedButton1, &QPushButton::clicked, this, &QDialog::accept);
    FillList();
}

bool Tfrm_Custom_col::eventFilter(QObject* watched, QEvent* event)
{
    // Each click starts afresh: a tick set by the keyboard does not swallow the next click.
    if (watched == RzCheckList1->viewport() && event->type() == QEvent::MouseButtonPress) boxClicked_ = false;
    return Tfrm_CustomDlg::eventFilter(watched, event);
}

void Tfrm_Custom_col::FillList()
{
    // Without the blocker, filling the list would raise itemChanged and leave boxClicked_ set.
    const QSignalBlocker b(RzCheckList1);
    RzCheckList1->clear();
    if (!grid_) return;
    const TTreeListModel* m = grid_->Model();
    for (int c = 0; c < m->ColumnCount(); ++c) {
        const TTreeListColumn& col = m->Column(c);
        if (col.FixedLeft || col.Tag < 0) continue;
        auto* it = new QListWidgetItem(col.Caption, RzCheckList1);
        it->setFlags(it->flags() | Qt::ItemIsUserCheckable);
        it->setCheckState(col.Visible ? Qt::Checked : Qt::Unchecked);
    }
    // A freshly filled list counts as unchanged, so confirming it at once leaves the grid alone.
    ChangedFlag = false;
}

void Tfrm_Custom_col::ApplyChoice()
{
    if (!grid_) return;
    TTreeListModel* m = grid_->Model();
    for (int i = 0; i < RzCheckList1->count(); ++i) {
        const QString text = RzCheckList1->item(i)->text().trimmed();
        for (int c = 0; c < m->ColumnCount(); ++c) {
            // The items carry no column number, so the caption finds the column, under the same
            // exclusions as in FillList.
            if (m->Column(c).Caption.trimmed() != text || m->Column(c).FixedLeft || m->Column(c).Tag < 0) continue;
            const bool on = RzCheckList1->item(i)->checkState() == Qt::Checked;
            m->ColumnRef(c).Visible = on;
            grid_->SetColumnVisible(c, on);
            break;
        }
    }
    grid_->viewport()->update();
}

void ShowCustomCol(TTreeListGrid* grid, const QString& title)
{
    Tfrm_Custom_col dlg(grid);
    dlg.SetTitles(title, QStringLiteral("设置可显示的列"));
    // Cancelling discards the ticks, since nothing reaches the grid before ApplyChoice.
    if (runDialog(dlg) == QDialog::Accepted && dlg.ChangedFlag) dlg.ApplyChoice();
}

// ---- Whole-column editor ---------------------------------------------------------------------

Tfrm_edit_col::Tfrm_edit_col(TTreeListGrid* grid, QWidget* parent) : Tfrm_CustomDlg(parent), grid_(grid)
{
    setObjectName(QStringLiteral("frm_edit_col"));
    resize(420, 230);
    auto* form = new QGridLayout;
    auto* l1 = new QLabel(QStringLiteral("需要编辑的列："), this);
    CBoxCol = new TTesselComboBox(this);
    CBoxCol->setObjectName(QStringLiteral("CBoxCol"));
    CBoxCol->setMinimumWidth(200);
    auto* l2 = new QLabel(QStringLiteral("修改为："), this);
    BtnOperater = new QToolButton(this);
    BtnOperater->setObjectName(QStringLiteral("BtnOperater"));
    BtnOperater->setPopupMode(QToolButton::InstantPopup);
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    const char* ops[] = {"＝ ", "＋ ", "－ ", "× ", "÷ "};
    for (int i = 0; i < 5; ++i) {
        QAction* a = PopupMenu1->addAction(QString::fromUtf8(ops[i]));
        a->setObjectName(QStringLiteral("N%1").arg(i + 1));
        // The operation code is the menu position counted from 1, so the last entry, division, is
        // 5; the zero check on confirmation relies on that.
        a->setData(i + 1);
        connect(a, &QAction::triggered, this, [this, i] { SetOperation(i + 1); });
    }
    BtnOperater->setMenu(PopupMenu1);
    EditValue = new TTozzelEdit(this);
    EditValue->setObjectName(QStringLiteral("EditValue"));
    EditValue->SetInputStyle(ISNumber);
    EditValue->SetDecimals(2);
    EditValue->setMaxLength(12);
    CKBoxMutiLines = new TTesselCheckBox(QStringLiteral("只修改所选行"), this);
    CKBoxMutiLines->setObjectName(QStringLiteral("CKBoxMutiLines"));
    form->addWidget(l1, 0, 0);
    form->addWidget(CBoxCol, 0, 1, 1, 2);
    form->addWidget(l2, 1, 0);
    form->addWidget(BtnOperater, 1, 1);
    form->addWidget(EditValue, 1, 2);
    form->addWidget(CKBoxMutiLines, 2, 1, 1, 2);
    ClientLayout()->addLayout(form);
    ClientLayout()->addStretch();
    ModalSpeedButton1 = new TModalSpeedButton(QStringLiteral("确定"), this);
    ModalSpeedButton1->setObjectName(QStringLiteral("ModalSpeedButton1"));
    sBtnClose->setText(QStringLiteral("取消"));
    // Goes in just before the layout's last item.
    if (auto* bl = qobject_cast<QBoxLayout*>(ButtonLayout())) bl->insertWidget(bl->count() - 1, ModalSpeedButton1);
    connect(ModalSpeedButton1, &QPushButton::clicked, this, [this] {
        if (ModalSpeedButton1Click()) accept();
    });
    connect(CBoxCol, qOverload<int>(&QComboBox::activated), this, [this] { CBoxColSelect(); });
    SetOperation(1);
    FillColumns();
}

void Tfrm_edit_col::SetOperation(int op)
{
    Operation = op;
    const char* ops[] = {"＝ ", "＋ ", "－ ", "× ", "÷ "};
    // Codes start at 1 and the array at 0: operation 3 shows ops[2], the minus sign. The bound
    // keeps the index inside the array.
    BtnOperater->setText(QString::fromUtf8(ops[qBound(1, op, 5) - 1]));
}

void Tfrm_edit_col::FillColumns()
{
    CBoxCol->clear();
    CBoxCol->addItem(kNone);
    if (!grid_) return;
    const TTreeListModel* m = grid_->Model();
    for (int c = 0; c < m->ColumnCount(); ++c) {
        const TTreeListColumn& col = m->Column(c);
        // Only visible, scrollable columns that are neither text nor read-only can be edited as a
        // whole.
        if (!col.Visible || col.FixedLeft || col.Kind == TColumnKind::Text || col.ReadOnly) continue;
        CBoxCol->addItem(col.Caption);
    }
    const int fc = grid_->FocusedColumn();
    int idx = fc >= 0 && fc < m->ColumnCount() ? CBoxCol->findText(m->Column(fc).Caption) : -1;
    // The focused column is preselected if it is on offer. A result of -1 (not found) or 0 (the
    // prompt itself) selects the prompt.
    CBoxCol->setCurrentIndex(idx > 0 ? idx : 0);
    // The activated signal comes only from the user's own choice, so the input field must be set
    // up by hand here.
    CBoxColSelect();
    // Several selected rows suggest an edit of just those; with one or none the box starts
    // unticked.
    CKBoxMutiLines->setChecked(grid_->SelectedRows().size() > 1);
}

void Tfrm_edit_col::CBoxColSelect()
{
    const QString cap = CBoxCol->currentText();
    // Back to plain assignment first: dates and whole numbers disable the operator button, and a
    // multiplication picked for an earlier column would otherwise stay in force unseen.
    SetOperation(1);
    if (cap.contains(QStringLiteral("日期"))) {
        BtnOperater->setEnabled(false);
        EditValue->SetInputStyle(ISText);
        // Ten characters are the length of yyyy-MM-dd, the form checked on confirmation.
        EditValue->setMaxLength(10);
        EditValue->clear();
    } else if (cap.contains(QStringLiteral("实际工作年限")) || cap.contains(QStringLiteral("份数")) ||
               cap.contains(QStringLiteral("天数"))) {
        BtnOperater->setEnabled(false);
        EditValue->SetInputStyle(ISNumber);
        EditValue->SetDecimals(0);
        EditValue->setMaxLength(9);
        EditValue->SetValue(0);
    } else {
        BtnOperater->setEnabled(true);
        EditValue->SetInputStyle(ISNumber);
        EditValue->SetDecimals(2);
        EditValue->setMaxLength(12);
        EditValue->SetValue(0);
    }
}

bool Tfrm_edit_col::ModalSpeedButton1Click()
{
    const QString cap = CBoxCol->currentText().trimmed();
    if (cap.isEmpty() || cap == kNone) {
        InfoMsgBox(GetErrMsgByCode(6300018));
        return false;
    }
    const QString value = EditValue->text().trimmed();
    if (cap.contains(QStringLiteral("日期"))) {
        // The date must exist in the calendar: 2024-02-30 is refused. An empty field is refused
        // too.
        if (!QDate::fromString(value, QStringLiteral("yyyy-MM-dd")).isValid()) {
            InfoMsgBox(GetErrMsgByCode(6300019));
            return false;
        }
        return true;
    }
    bool ok = false;
    const double v = value.toDouble(&ok);
    // Empty text does not convert either, so a cleared field ends here.
    if (!ok) {
        InfoMsgBox(GetErrMsgByCode(6300021));
        return false;
    }
    // Zero is refused only as a divisor; assigning, adding, subtracting or multiplying by it
    // passes.
    if (v == 0 && Operation == 5) {
        InfoMsgBox(GetErrMsgByCode(6300020));
        return false;
    }
    return true;
}

TEditColRec Tfrm_edit_col::Record() const
{
    TEditColRec r;
    r.ColCaption = cutBytes(CBoxCol->currentText(), 20);
    // Stays 0 when there is no grid or no caption matches; the whole-year page's EditColumn
    // refuses such a record.
    r.ColIndex = 0;
    if (grid_) {
        const TTreeListModel* m = grid_->Model();
        // The comparison uses the full caption, not the shortened one in the record. The tag loses
        // its sign, so a column tagged -7 gives 7.
        for (int c = 0; c < m->ColumnCount(); ++c)
            if (m->Column(c).Caption.trimmed() == CBoxCol->currentText().trimmed()) r.ColIndex = qAbs(m->Column(c).Tag);
    }
    r.Value = cutBytes(EditValue->text(), 20);
    r.Operation = quint8(Operation);
    r.OnlySelected = CKBoxMutiLines->isChecked() ? 1 : 0;
    return r;
}

bool ShowEditCol(TTreeListGrid* grid, const QString& title, TEditColRec& rec)
{
    // Cleared before the dialog runs, so a cancelled call leaves no column from an earlier edit in
    // the record; its other fields keep their values.
    rec.ColCaption.clear();
    rec.ColIndex = 0;
    Tfrm_edit_col dlg(grid);
    dlg.SetTitles(title, GetErrMsgByCode(6300024));
    if (runDialog(dlg) != QDialog::Accepted) return false;
    rec = dlg.Record();
    return true;
}
