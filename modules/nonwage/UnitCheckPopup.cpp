// The input dialogs of the non-wage income and the restricted-share transfers.
#include "UnitCheckPopup.h"

#include "IncomeHelpers.h"
#include "Palvere.h"
#include "Tessel.h"
#include "TesselTreeList.h"
#include "c_consterror.h"
#include "f_BusinFunc.h"
#include "f_Encoding.h"
#include "f_SysUnit.h"
#include "f_income_unnormal.h"
#include "f_DateUtils.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QLabel>
#include <QCollator>
#include <QCompleter>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Runs two modal input dialogs, one for non-wage income and one for restricted-share transfers, on
// a shared base. An Open function builds the dialog, its first show loads a blank or a stored row,
// and edits then trigger a recalculation that writes the results back into the controls. Save in
// the base is the common path: preSaveCheck, readRow into FRow, checkInput, beforeStore and
// storeRow, each supplied by the dialog, then a refresh of the page. FMode is 1 for a new row and
// 0 for a stored one. Signal blockers and updating_ keep values set by code from starting
// calculations again.
QString S(const char* s)
{
    return QString::fromUtf8(s);
}

// Process-wide and used by both dialogs through runModal; while it is empty, the dialogs simply
// wait for the operator.
std::function<void(TNonWageInputDlg&)> gInputHook;

// Text that doesn't parse counts as zero, so the live calculation can go on while a number is half
// typed. A caller that has to report bad input must parse the text itself, as readRow of the share
// dialog does.
Currency fieldValue(const TTozzelEdit* e)
{
    Currency c;
    if (!Currency::TryParse(e->text(), c)) return Currency();
    return c;
}

// Signals are blocked because the edits recalculate on textChanged; writing a calculated value
// must not start the next calculation.
void setField(TTozzelEdit* e, Currency c)
{
    QSignalBlocker b(e);
    e->setText(c.Text2());
}

void setLabel(QLabel* l, Currency c)
{
    l->setText(c.Text2());
}

// The calculated amounts are kept only as label text until the row is read, so a value read back
// here has the precision that was shown.
Currency labelValue(const QLabel* l)
{
    Currency c;
    Currency::TryParse(CommaTrim(l->text()), c);
    return c;
}

// exec blocks, so the hook is queued with a zero timer and runs inside the dialog's own event
// loop. The dialog is the timer's context object, so the call is dropped if the dialog is gone
// first.
void runModal(TNonWageInputDlg& dlg)
{
    if (gInputHook) QTimer::singleShot(0, &dlg, [&dlg] { gInputHook(dlg); });
    dlg.exec();
}

}  // namespace

// The hook stays in force for every later dialog until it is replaced; an empty function removes
// it.
void SetNonWageInputHook(std::function<void(TNonWageInputDlg&)> hook)
{
    gInputHook = std::move(hook);
}

// ---- Shared base -----------------------------------------------------------------------------

TNonWageInputDlg::TNonWageInputDlg(TNonWagePage* page, int category, QWidget* parent)
    : Tfrm_CustomDlg(parent ? parent : static_cast<QWidget*>(page)), Page(page), Run(page->Run), Category(category)
{
    auto* body = new QWidget(this);
    Grid = new QGridLayout(body);
    Grid->setHorizontalSpacing(8);
    Grid->setVerticalSpacing(6);
    ClientLayout()->addWidget(body);

    // The shared controls are only created here. Each dialog places them in Grid in its own build,
    // which lets the two arrange them differently.
    CBXM = new TTesselComboBox(this);
    CBXM->setObjectName(QStringLiteral("CBXM"));
    CBXM->SetDropDownList(false);
    // Has to come before the connections below, because lineEdit() is null for a box that can't be
    // edited.
    CBXM->setEditable(true);
    CBZZLX = new TTozzelEdit(this);
    CBZZLX->setObjectName(QStringLiteral("CBZZLX"));
    CBZZLX->setReadOnly(true);
    CBZZLX->setMaxLength(80);
    CBZZHM = new TTesselComboBox(this);
    CBZZHM->setObjectName(QStringLiteral("CBZZHM"));
    CBZZHM->SetDropDownList(false);
    CBZZHM->setEditable(true);
    cbZCID = new TTesselComboBox(this);
    cbZCID->setObjectName(QStringLiteral("cbZCID"));
    // LoadZcidList enables this box later, when there is more than one entry to choose from.
    cbZCID->setEnabled(false);
    EDTQSRQ = new TTesselDTPicker(this);
    EDTQSRQ->setObjectName(QStringLiteral("EDTQSRQ"));
    EDTQSRQ->setEnabled(false);
    EDTZZRQ = new TTesselDTPicker(this);
    EDTZZRQ->setObjectName(QStringLiteral("EDTZZRQ"));
    EDTZZRQ->setEnabled(false);
    edtYSBSRE = numberEdit("edtYSBSRE", 2, 11);
    // Opened for typing by openNewOrStored when the page doesn't know the declaration.
    edtYSBSRE->setEnabled(false);
    edtCBYNSE = numberEdit("edtCBYNSE", 2, 11);
    edtCBYNSE->setEnabled(false);
    BtnSave = new TModalSpeedButton(S("保存"), this);
    BtnSave->setObjectName(QStringLiteral("BtnSave"));
    // In a box layout the save button can stand in front of the existing buttons; any other layout
    // just gets it added.
    if (auto* bl = qobject_cast<QBoxLayout*>(ButtonLayout())) bl->insertWidget(0, BtnSave);
    else ButtonLayout()->addWidget(BtnSave);
    connect(BtnSave, &QPushButton::clicked, this, [this] { Save(); });

    // Typing in one taxpayer box empties the other and the ID type; Enter, a choice from the list
    // or leaving the box looks the taxpayer up.
    connect(CBXM->lineEdit(), &QLineEdit::textEdited, this, [this] {
        // textEdited fires for typing only, not for setEditText, so the two boxes can't keep
        // emptying each other in turn.
        CBZZHM->setEditText(QString());
        CBZZLX->clear();
    });
    connect(CBZZHM->lineEdit(), &QLineEdit::textEdited, this, [this] {
        CBXM->setEditText(QString());
        CBZZLX->clear();
    });
    connect(CBXM, &QComboBox::activated, this, [this] { TaxpayerChosen(true); });
    connect(CBZZHM, &QComboBox::activated, this, [this] { TaxpayerChosen(false); });
    connect(CBXM->lineEdit(), &QLineEdit::editingFinished, this, [this] {
        try {
            if (CBXM->isEnabled()) TaxpayerChosen(true);
        } catch (...) {
        }
    });
    connect(CBZZHM->lineEdit(), &QLineEdit::editingFinished, this, [this] {
        // For a stored row the box is disabled. Leaving it must not start a lookup there, which
        // would replace the row on show.
        if (CBZZHM->isEnabled()) TaxpayerChosen(false);
    });
    // Only the row is loaded again. Going through TaxpayerChosen would refill this very list and
    // lose the entry just picked.
    connect(cbZCID, &QComboBox::activated, this, [this] { loadTaxpayerRow(); });
}

QLabel* TNonWageInputDlg::addLabel(const QString& text, int row, int col)
{
    auto* l = new QLabel(text, this);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    Grid->addWidget(l, row, col);
    return l;
}

void TNonWageInputDlg::addField(QWidget* w, int row, int col, int span)
{
    w->setMinimumWidth(w == CBZZHM ? 170 : 130);
    Grid->addWidget(w, row, col, 1, span);
}

// decimals selects the input style too: 2 gives a currency field, 0 a whole number as for edtZRGS.
// maxLen counts characters, so the decimal point takes one of them.
TTozzelEdit* TNonWageInputDlg::numberEdit(const char* name, int decimals, int maxLen)
{
    auto* e = new TTozzelEdit(this);
    e->setObjectName(QString::fromLatin1(name));
    e->SetInputStyle(decimals > 0 ? IsCurrency : ISNumber);
    e->SetDecimals(decimals);
    e->setMaxLength(maxLen);
    return e;
}

// isModified of both dialogs compares a new row with these same two dates, so a change here has to
// be made there as well, or an untouched dialog would ask about saving.
void TNonWageInputDlg::setMonthDates()
{
    EDTQSRQ->setDate(DateToQt(YMFirstDate(Run.SDYF)));
    EDTZZRQ->setDate(DateToQt(YMLastDate(Run.SDYF)));
}

// Must be called after build, because build sets FMode to 1 for the plain new-row case.
void TNonWageInputDlg::openOn(int id, const QString& agent, int mode, bool canEdit)
{
    FRowID = id;
    FAgentCode = GbkLeft(agent, 32);
    FMode = mode;
    FCanEdit = canEdit;
}

void TNonWageInputDlg::clearTaxpayer()
{
    if (FMode == 1) {   // a new row: every taxpayer of the agent to choose from again
        fillTaxpayerLists();
        return;
    }
    // A stored row only loses its texts; its lists aren't loaded again. The blockers keep this
    // from counting as a choice by the operator.
    QSignalBlocker b1(CBXM), b2(CBZZHM);
    CBXM->setEditText(QString());
    CBZZHM->setEditText(QString());
}

// Offers the agent's taxpayers that are valid in the working month, both ends included: sdyf
// 202401 and bdyf 202405 cover 202403. If the query fails, both lists end up empty. A row without
// a name still contributes its number.
void TNonWageInputDlg::fillTaxpayerLists()
{
    QStringList names, numbers;
    TADOQuery q;
    if (ExecADOQuery(QStringLiteral("SELECT xm, zzhm FROM NSRJCXXZB WHERE kjywrbm = :a and nsrzt = 0 and scbz = 0 "
                                    "and drbz = 1 and sdyf <= :m and bdyf >= :m ORDER BY xm, zzhm"),
                     q, true, {{QStringLiteral("a"), Run.Agent}, {QStringLiteral("m"), Run.SDYF}})) {
        for (q.First(); !q.Eof(); q.Next()) {
            const QString xm = q.AsString(QStringLiteral("xm")).trimmed();
            if (!xm.isEmpty()) names << xm;
            numbers << q.AsString(QStringLiteral("zzhm")).trimmed();
        }
    }
    // names in the order the clerk looks them up (pinyin), numbers as they run
    QCollator pinyin(QLocale(QLocale::Chinese, QLocale::China));
    std::sort(names.begin(), names.end(), [&pinyin](const QString& a, const QString& b) { return pinyin.compare(a, b) < 0; });
    // unique only removes neighbours, so it depends on the sort before it. Two people with the
    // same name give one entry here, and findTaxpayers then offers both numbers.
    names.erase(std::unique(names.begin(), names.end()), names.end());
    numbers.sort();
    QSignalBlocker b1(CBXM), b2(CBZZHM);
    auto fill = [](TTesselComboBox* box, const QStringList& items, Qt::MatchFlag match) {
        box->clear();
        box->addItems(items);
        // Adding items to an empty box makes the first one current. Index -1 and an empty text
        // undo that, otherwise a taxpayer would seem chosen in a blank dialog.
        box->setCurrentIndex(-1);
        box->setEditText(QString());
        if (QCompleter* c = box->completer()) {
            c->setCompletionMode(QCompleter::PopupCompletion);
            c->setFilterMode(match);
            c->setCaseSensitivity(Qt::CaseInsensitive);
        }
    };
    // A name is found by any part of it, a number only from its beginning.
    fill(CBXM, names, Qt::MatchContains);
    fill(CBZZHM, numbers, Qt::MatchStartsWith);
}

QLabel* TNonWageInputDlg::amountLabel(const char* name)
{
    auto* l = new QLabel(QStringLiteral("0.00"), this);
    l->setObjectName(QString::fromLatin1(name));
    return l;
}

void TNonWageInputDlg::addRateField(QComboBox* rate, int row, int col)
{
    auto* w = new QWidget(this);
    auto* h = new QHBoxLayout(w);
    h->setContentsMargins(0, 0, 0, 0);
    h->addWidget(rate, 1);
    h->addWidget(new QLabel(QStringLiteral("%"), w));
    addField(w, row, col);
}

// Common first step when a dialog is shown. It returns true when a new row is ready for input, and
// false when the caller still has to show the stored row. The tax formulas are loaded in both
// cases, before the first calculation on the shown values.
bool TNonWageInputDlg::openNewOrStored()
{
    // Page may be null; the two fields then stay closed.
    if (Page && !Page->FDeclarationKnown) {
        edtYSBSRE->setEnabled(true);
        edtCBYNSE->setEnabled(true);
    }
    LoadTaxFormulas(Run.Agent);
    if (FMode != 1) return false;
    setMonthDates();
    fillTaxpayerLists();
    return true;
}

// Fills the key fields of either row type from the controls; loadDeclared is the loader that fits
// the type. It returns false when both name and number are empty, and the caller then leaves the
// display as it is.
template <class Row>
bool TNonWageInputDlg::takeTaxpayer(Row& row, bool (*loadDeclared)(const TRunState&, Row&))
{
    row.KJYWRBM = Run.Agent;
    row.XM = CBXM->currentText().trimmed();
    row.ZZLX = GetZZLXCode(CBZZLX->text());
    row.ZZHM = CBZZHM->currentText().trimmed();
    row.QSRQ = DateFromQt(EDTQSRQ->date());
    row.ZZRQ = DateFromQt(EDTZZRQ->date());
    // The id picked in cbZCID reaches the loader through the row; it is 0 when there is no
    // declared row.
    row.ID = SelectedZcid();
    if (row.XM.isEmpty() && row.ZZHM.isEmpty()) return false;
    if (Run.CBBZ == 2) {
        loadDeclared(Run, row);
        // The loader had the whole row in its hands, so the taxpayer as shown in the dialog is
        // written into it once more.
        row.XM = CBXM->currentText().trimmed();
        row.ZZLX = GetZZLXCode(CBZZLX->text());
        row.ZZHM = CBZZHM->currentText().trimmed();
    }
    return true;
}

// Looks a taxpayer up by the name or by the number and fills in the ID type and the other box from
// the first match. Without a match, or when the query fails, the controls keep what was typed.
void TNonWageInputDlg::findTaxpayers(bool byName)
{
    const QString name = CBXM->currentText().trimmed();
    const QString number = CBZZHM->currentText().trimmed();
    TDBParams p = {{QStringLiteral("a"), Run.Agent}, {QStringLiteral("m"), Run.SDYF}};
    QString sql = QStringLiteral("SELECT * FROM NSRJCXXZB WHERE kjywrbm = :a and nsrzt = 0 and scbz = 0 and drbz = 1 "
                                 "and sdyf <= :m and bdyf >= :m");
    if (byName) {
        sql += QStringLiteral(" and XM = :x");
        p.append({QStringLiteral("x"), name});
    } else {
        sql += QStringLiteral(" and ZZHM = :h");
        p.append({QStringLiteral("h"), number});
    }
    TADOQuery q;
    if (!ExecADOQuery(sql, q, true, p) || q.IsEmpty()) return;
    QStringList others;
    for (q.First(); !q.Eof(); q.Next()) others << q.AsString(byName ? QStringLiteral("zzhm") : QStringLiteral("xm"));
    // The loop above has run past the last row, so the query goes back to the first before its
    // fields are read.
    q.First();
    const int zzlx = q.FieldByName(QStringLiteral("zzlx")).AsInteger();
    {
        QSignalBlocker b1(CBXM), b2(CBZZHM);
        // a name chosen narrows the numbers to that person's; a number chosen keeps every name
        if (byName) {
            CBZZHM->clear();
            CBZZHM->addItems(others);
        }
        CBZZLX->setText(GetZZLXName(zzlx));
        CBZZHM->setEditText(q.AsString(QStringLiteral("zzhm")));
        if (!byName) CBXM->setEditText(q.AsString(QStringLiteral("xm")));
    }
    // Lets a dialog react to the ID type found; the income dialog ticks its shareholder box for
    // 50.
    afterTaxpayerFound(zzlx);
}

// The order of the three steps matters: the lookup fills in type and number, the id list is
// queried with them, and the row is loaded for the id selected in that list. With both boxes empty
// there is nothing to look up, as when an unused box just loses the focus.
void TNonWageInputDlg::TaxpayerChosen(bool byName)
{
    if (CBXM->currentText().trimmed().isEmpty() && CBZZHM->currentText().trimmed().isEmpty()) return;
    findTaxpayers(byName);
    LoadZcidList();
    loadTaxpayerRow();
}

// Only a run with CBBZ 2 asks for the ids of the taxpayer's declared rows. With ids 7 and 9, 7 is
// selected and the box is enabled; with a single id it stays closed. In any other run, or without
// a match, the list holds just 0.
void TNonWageInputDlg::LoadZcidList()
{
    cbZCID->setEnabled(false);
    cbZCID->clear();
    TDBParams p;
    const QString sql = zcidSql(p);
    TADOQuery q;
    if (Run.CBBZ == 2 && ExecADOQuery(sql, q, true, p) && !q.IsEmpty()) {
        for (q.First(); !q.Eof(); q.Next()) cbZCID->addItem(q.Fields(0).AsString());
        cbZCID->setCurrentIndex(0);
        cbZCID->setEnabled(cbZCID->count() > 1);
    } else {
        cbZCID->addItem(QStringLiteral("0"));
        cbZCID->setCurrentIndex(0);
    }
}

// Empty text converts to 0 as well, the same value as the entry that means no declared row.
int TNonWageInputDlg::SelectedZcid() const
{
    return cbZCID->currentText().trimmed().toInt();
}

// A query that fails counts as not free, so the row is refused rather than risking a duplicate.
bool TNonWageInputDlg::selfCheckRowFree(const QString& sql, const TDBParams& p)
{
    TADOQuery q;
    return ExecADOQuery(sql, q, true, p) && q.IsEmpty();
}

// Common save path of both dialogs, true only once the row is stored. readRow has to come before
// the checks and the storing, since both work on the FRow it fills. Each early return leaves the
// dialog open with its input.
bool TNonWageInputDlg::Save()
{
    if (!preSaveCheck()) return false;
    QString error;
    if (!readRow(error)) {
        if (!error.isEmpty()) ErrorMsgBox(error);
        return false;
    }
    QWidget* focus = nullptr;
    // checkInput gathers every problem in one list and names the control to go to, so the operator
    // sees one message box instead of one after the other.
    const QStringList messages = checkInput(focus);
    if (!messages.isEmpty()) {
        ErrorMsgBox(messages.join(QStringLiteral("\r\n")));
        if (focus) focus->setFocus();
        return false;
    }
    beforeStore();
    QString msg;
    if (!storeRow(msg)) {
        // The text from the store function has priority; the database error is added only when
        // that text is empty.
        ErrorMsgBox(msg.isEmpty() ? S("保存失败！") + DBLastError() : msg);
        return false;
    }
    InfoMsgBox(msg);
    SetSBBUpdateStatus(Run, Category, true);
    // After a new row the dialog stays open, emptied for the next one, while a stored row ends it.
    // Page may be null, hence the tests before each refresh.
    if (FMode == 1) {
        resetFields();   // the taxpayer lists filled anew
        cbZCID->clear();
        if (Page) {
            Page->Search();
            Page->ShowTaxTotal();   // the page's total follows the saved row, the dialog still open
        }
        afterAdd();
        // This save came from the question in reject, which goes on to close the dialog; it must
        // not ask again about the emptied fields.
        if (fromQuestion_) FClosing = true;
    } else {
        if (Page) {
            Page->Search();
            Page->ShowTaxTotal();
        }
        // Set before done, so that a reject arriving from here on doesn't ask about changes that
        // are already stored.
        FClosing = true;
        done(QDialog::Accepted);
    }
    return true;
}

// Escape and the window's close button both end here. The operator is asked only when there are
// unsaved changes; answering no closes the dialog and drops them.
void TNonWageInputDlg::reject()
{
    if (!FClosing && isModified() && ConfirmMsgBoxA(S("是否保存您当前的修改?"))) {
        fromQuestion_ = true;
        const bool saved = Save();
        fromQuestion_ = false;
        // A failed save keeps the dialog open with the operator's input and the error shown.
        if (!saved) return;
        // Saving a stored row has already closed the dialog with Accepted. Returning here keeps
        // that result, which the call below would turn into Rejected. After a new row the dialog
        // is still visible, so it goes on and closes.
        if (result() == QDialog::Accepted && !isVisible()) return;
    }
    FClosing = false;
    QDialog::reject();
}

// The event itself is ignored and reject decides, because accepting it would close the window even
// when a failed save has to keep it open.
void TNonWageInputDlg::closeEvent(QCloseEvent* e)
{
    e->ignore();
    reject();
}

// ---- Non-wage income dialog ---------------------------------------------------------------------

TFrmInPut::TFrmInPut(TNonWagePage* page, QWidget* parent) : TNonWageInputDlg(page, 12, parent)
{
    build();
}

// With mode 0 the row is only kept here, as the source for the display and as the reference for
// isModified; PrepareShow puts it on screen at the first show. The fields that identify a stored
// row are closed, so that an edit can't turn it into another one.
TFrmInPut::TFrmInPut(TNonWagePage* page, bool canEdit, int mode, const TRec_FGZXJ& row, const QString& agent, int id,
                     QWidget* parent)
    : TNonWageInputDlg(page, 12, parent)
{
    build();
    openOn(id, agent, mode, canEdit);
    if (mode == 0) {
        FOrigRow = row;
        for (QWidget* w : std::initializer_list<QWidget*>{CBXM, EdtSDXM, EDTQSRQ, EDTZZRQ, CBZZHM, chkSSGSGDZ})
            w->setEnabled(false);
        SetTitles(S("修改非工资薪金收入"), S("修改详细数据信息"));
    }
}

void TFrmInPut::build()
{
    SetTitles(S("新增非工资薪金收入"), S("新增详细数据信息"));
    EdtSDXM = new TTesselComboBox(this);
    EdtSDXM->setObjectName(QStringLiteral("EdtSDXM"));
    EdtGZDW = new TTozzelEdit(this);
    EdtGZDW->setObjectName(QStringLiteral("EdtGZDW"));
    EdtGZDW->setReadOnly(true);
    chkSSGSGDZ = new TTesselCheckBox(S("是否上市公司股东组"), this);
    chkSSGSGDZ->setObjectName(QStringLiteral("chkSSGSGDZ"));
    EdtSRE = numberEdit("EdtSRE", 2, 12);
    EdtYXKCSF = numberEdit("EdtYXKCSF", 2, 12);
    EdtSJJZE = numberEdit("EdtSJJZE", 2, 12);
    EdtZYKCJZE = numberEdit("EdtZYKCJZE", 2, 12);
    // ChangeEvent opens this field when the calculation allows a value of the operator's own and
    // the dialog may be edited.
    EdtZYKCJZE->setEnabled(false);
    EdtJMSE = numberEdit("EdtJMSE", 2, 12);
    EdtSL = new TTesselComboBox(this);
    EdtSL->setObjectName(QStringLiteral("EdtSL"));
    auto label = [this](const char* name) { return amountLabel(name); };
    EdtFYKCBZ = label("EdtFYKCBZ");
    EdtYNSSDE = label("EdtYNSSDE");
    EdtSSKCS = label("EdtSSKCS");
    EdtYNSE = label("EdtYNSE");
    EdtSJYNSE = label("EdtSJYNSE");
    lbbxyxyhint = new QLabel(S("当保险营销员取得劳务报酬所得时：\n(1)收入额即佣金收入的100%\n"
                               "(2)允许扣除的税费＝收入额×40%+其他允许扣除的税费\n"
                               "除保险营销员取得劳务报酬所得外，其他情况下允许扣除的税费都为0。"),
                             this);
    lbbxyxyhint->setObjectName(QStringLiteral("lbbxyxyhint"));
    lbSSGSGDZ = new QLabel(S("上市公司股东组的应纳税所得额=收入额×50%"), this);
    lbSSGSGDZ->setObjectName(QStringLiteral("lbSSGSGDZ"));

    // r counts the grid rows. Each row holds up to three pairs, with the labels in the even
    // columns and the fields in the odd ones.
    int r = 0;
    addLabel(S("所得项目："), r, 0), addField(EdtSDXM, r, 1);
    addLabel(S("所得起始日期："), r, 2), addField(EDTQSRQ, r, 3);
    addLabel(S("所得终止日期："), r, 4), addField(EDTZZRQ, r, 5);
    ++r;
    addLabel(S("姓名："), r, 0), addField(CBXM, r, 1);
    addLabel(S("工作单位："), r, 2), addField(EdtGZDW, r, 3);
    addLabel(S("自查ID号："), r, 4), addField(cbZCID, r, 5);
    ++r;
    addLabel(S("证照类型："), r, 0), addField(CBZZLX, r, 1);
    addLabel(S("证照号码："), r, 2), addField(CBZZHM, r, 3);
    addField(chkSSGSGDZ, r, 4, 2);
    ++r;
    addLabel(S("收入额："), r, 0), addField(EdtSRE, r, 1);
    addLabel(S("允许扣除的税费："), r, 2), addField(EdtYXKCSF, r, 3);
    addLabel(S("费用扣除标准："), r, 4), addField(EdtFYKCBZ, r, 5);
    ++r;
    addLabel(S("已申报收入额："), r, 0), addField(edtYSBSRE, r, 1);
    addLabel(S("实际捐赠额："), r, 2), addField(EdtSJJZE, r, 3);
    addLabel(S("准予扣除的捐赠额："), r, 4), addField(EdtZYKCJZE, r, 5);
    ++r;
    addLabel(S("应纳税所得额："), r, 0), addField(EdtYNSSDE, r, 1);
    addLabel(S("税率："), r, 2);
    addRateField(EdtSL, r, 3);
    addLabel(S("速算扣除数："), r, 4), addField(EdtSSKCS, r, 5);
    ++r;
    addLabel(S("应纳税额："), r, 0), addField(EdtYNSE, r, 1);
    addLabel(S("减免税额："), r, 2), addField(EdtJMSE, r, 3);
    addLabel(S("查补已纳税额："), r, 4), addField(edtCBYNSE, r, 5);
    ++r;
    addLabel(S("实际应纳税额："), r, 0), addField(EdtSJYNSE, r, 1);
    ++r;
    Grid->addWidget(lbbxyxyhint, r, 0, 1, 6);
    ++r;
    Grid->addWidget(lbSSGSGDZ, r, 0, 1, 6);

    FClosing = false;
    FMode = 1;
    SetXPCtrls(this);
    FInputOK = true;
    // True while EdtSL holds the rates from GetAgreementRates. Recalculate then leaves the list
    // alone, as refilling it would lose the operator's choice.
    FAgreementList = false;
    EdtSDXM->clear();
    // Index 0 is the prompt; Item and isModified both read it as no item chosen.
    EdtSDXM->addItem(S("-请选择-"));
    // The item lists are shared and loaded only while they are still empty. They are read in step
    // below, so the loop stops at the end of the shorter one. Codes beginning with 01 and the code
    // 0904 aren't offered in this dialog.
    if (glsSdxmdm.isEmpty()) LoadSdxmLists(Run.Agent);
    for (int i = 0; i < glsSdxmdm.size() && i < glsSdxmmc.size(); ++i)
        if (!glsSdxmdm[i].startsWith(QLatin1String("01")) && glsSdxmdm[i] != QLatin1String("0904"))
            EdtSDXM->addItem(glsSdxmmc[i]);
    EdtSDXM->setCurrentIndex(0);
    // Connected only after the list is filled, so that filling it doesn't run ItemChanged for each
    // change of the index.
    connect(EdtSDXM, &QComboBox::currentIndexChanged, this, [this] {
        if (!updating_) ItemChanged();
    });
    for (TTozzelEdit* e : {EdtSRE, EdtYXKCSF, EdtJMSE, EdtSJJZE, edtYSBSRE, edtCBYNSE})
        connect(e, &QLineEdit::textChanged, this, [this] {
            if (!updating_) ChangeEvent();
        });
    // This field isn't among those connected to ChangeEvent: that method writes a calculated
    // amount into it, which would overwrite the operator's entry at every key. It is checked when
    // the entry is finished.
    connect(EdtZYKCJZE, &QLineEdit::editingFinished, this, [this] { CheckDonation(); });
    connect(EdtSL, &QComboBox::activated, this, [this] { RateChosen(); });
    connect(chkSSGSGDZ, &QCheckBox::clicked, this, [this] { ShareholderClicked(); });
    EdtSL->installEventFilter(this);
    // No signal has come so far, so the fields and the layout for the prompt are set up by a
    // direct call.
    ItemChanged();
}

bool TFrmInPut::eventFilter(QObject* o, QEvent* e)
{
    // Entering the rate box of a stored row offers the item's whole rate list again.
    if (o == EdtSL && e->type() == QEvent::FocusIn && FMode == 0 && !updating_) {
        // Filling the list again selects its first entry, so the rate shown before is remembered
        // and selected once more if the new list has it.
        const QString current = EdtSL->currentText();
        const TNonWageItem* item = Item();
        if (item && item->Rate == TNonWageRate::Agreement) LoadRateList();
        if (item && item->Rate == TNonWageRate::RentChoice) setRates({QStringLiteral("20.00"), QStringLiteral("10.00")});
        const int i = EdtSL->findText(current);
        if (i >= 0) EdtSL->setCurrentIndex(i);
    }
    return TNonWageInputDlg::eventFilter(o, e);
}

// Null while the prompt is selected, so callers have to test the result. Otherwise it is the
// item's entry, whose settings decide the rate list, the open fields and the hints.
const TNonWageItem* TFrmInPut::Item() const
{
    if (EdtSDXM->currentIndex() <= 0) return nullptr;
    return NonWageItem(GetSdxmCode(EdtSDXM->currentText()));
}

// Listed means that sfss is 0. A failed query, a missing agent and any other value all count as
// not listed.
bool TFrmInPut::agentIsListed() const
{
    TADOQuery q;
    return ExecADOQuery(QStringLiteral("select sfss from KJYWRXXB where kjywrbm = :a"), q, true,
                        {{QStringLiteral("a"), Run.Agent}}) &&
           !q.IsEmpty() && q.Fields(0).AsString() == QLatin1String("0");
}

// Selects the first rate without a signal; an empty list leaves nothing selected. An earlier
// choice is lost, so a caller that wants to keep it has to select it again.
void TFrmInPut::setRates(const QStringList& rates)
{
    QSignalBlocker b(EdtSL);
    EdtSL->clear();
    EdtSL->addItems(rates);
    EdtSL->setCurrentIndex(rates.isEmpty() ? -1 : 0);
}

Currency TFrmInPut::chosenRate() const
{
    Currency c;
    Currency::TryParse(EdtSL->currentText(), c);
    return c;
}

void TFrmInPut::resetFields()
{
    // Held for the whole reset: the changes below would otherwise each run ChangeEvent on
    // half-cleared fields. The chosen item stays, since the layout at the end depends on it.
    updating_ = true;
    clearTaxpayer();
    EdtGZDW->clear();
    CBZZLX->clear();
    cbZCID->clear();
    for (TTozzelEdit* e : {EdtSRE, EdtYXKCSF, EdtSJJZE, EdtZYKCJZE, EdtJMSE, edtYSBSRE, edtCBYNSE}) setField(e, Currency());
    for (QLabel* l : {EdtFYKCBZ, EdtYNSSDE, EdtSSKCS, EdtYNSE, EdtSJYNSE}) l->setText(QStringLiteral("0.00"));
    // The blank dialog shows 20.00, the rate isModified takes as untouched.
    setRates({QStringLiteral("20.00")});
    setMonthDates();
    const TNonWageItem* item = Item();
    EdtYXKCSF->setEnabled(item && item->KeepsFees);
    chkSSGSGDZ->setChecked(false);
    chkSSGSGDZ->setVisible(false);
    // Layout by item: the insurance-agent hint for labour remuneration, the shareholder hint for
    // interest and dividends.
    lbbxyxyhint->setVisible(item && item->Hint == TNonWageHint::InsuranceAgent);
    lbSSGSGDZ->setVisible(item && item->Hint == TNonWageHint::Shareholder);
    setProperty("layoutHeight", item ? item->DialogHeight : 303);
    adjustSize();
    updating_ = false;
}

// A change of item drops the taxpayer and all amounts first, then opens the fields the new item
// keeps. resetFields has to run before the rest, because it hides the shareholder box and puts in
// the default rate that are adjusted here.
void TFrmInPut::ItemChanged()
{
    resetFields();
    const TNonWageItem* item = Item();
    if (!item) return;
    setField(EdtYXKCSF, Currency());
    EdtYXKCSF->setEnabled(item->KeepsFees);
    setField(EdtJMSE, Currency());
    EdtJMSE->setEnabled(item->KeepsRelief);
    // The box needs both an item with the shareholder rule and a listed agent; it can be clicked
    // only for a new row.
    const bool share = item->ShareholderHalf && agentIsListed();
    chkSSGSGDZ->setVisible(share);
    chkSSGSGDZ->setEnabled(share && FMode == 1);
    if (item->Rate == TNonWageRate::RentChoice) setRates({QStringLiteral("20.00"), QStringLiteral("10.00")});
    // The working row is emptied along with the fields, so amounts of the previous item can't come
    // back through it.
    ClearFGZXJAmounts(FRow);
}

// Collects what the calculations need from the controls, so that they work without any widget. The
// standard deduction isn't included: CalcFGZXJDonation determines it, and Recalculate adds it from
// the label.
TFGZXJInput TFrmInPut::input() const
{
    TFGZXJInput in;
    const TNonWageItem* item = Item();
    in.Row.SDXM = item ? item->Code : QString();
    in.Row.ZZLX = GetZZLXCode(CBZZLX->text());
    in.Row.SRE = fieldValue(EdtSRE);
    in.Row.YXKCSF = fieldValue(EdtYXKCSF);
    in.Row.SJJZE = fieldValue(EdtSJJZE);
    in.Row.ZYKCJZE = fieldValue(EdtZYKCJZE);
    in.Row.JMSE = fieldValue(EdtJMSE);
    in.Row.YSBSRE = fieldValue(edtYSBSRE);
    in.Row.CBYNSE = fieldValue(edtCBYNSE);
    in.Row.SL = chosenRate();
    in.AgreementList = FAgreementList;
    in.Shareholder = chkSSGSGDZ->isChecked();
    return in;
}

// Works in two stages. CalcFGZXJDonation gives the standard deduction and the allowed donation,
// which are written into the controls; Recalculate then reads them back for the tax. With the
// order reversed, the tax would rest on the amounts of the previous input.
void TFrmInPut::ChangeEvent()
{
    // Reset before the test for an item, so that no limit of an earlier calculation is left for
    // CheckDonation.
    FDonationLimit = Currency();
    const TNonWageItem* item = Item();
    if (!item) return;
    if (!item->KeepsFees) {
        // An item without fees has to calculate with zero, whatever the field held before.
        setField(EdtYXKCSF, Currency());
        EdtYXKCSF->setEnabled(false);
    }
    TFGZXJInput in = input();
    CalcFGZXJDonation(in);
    FDonationLimit = in.DonationLimit;
    EdtFYKCBZ->setText(in.Row.FYKCBZ.Text2());
    setField(EdtZYKCJZE, in.Row.ZYKCJZE);
    EdtZYKCJZE->setEnabled(in.AllowedEnabled && FCanEdit);
    Recalculate();
}

void TFrmInPut::Recalculate()
{
    const TNonWageItem* item = Item();
    if (!item) return;
    TFGZXJInput in = input();
    // Taken from the label where ChangeEvent put it, since input() leaves this amount out.
    in.Row.FYKCBZ = labelValue(EdtFYKCBZ);
    CalcFGZXJInput(Run, in);
    // The standard rate is noted only while the agreement list isn't in use. readRow compares the
    // chosen rate with it to set XDSL.
    if (item->Rate == TNonWageRate::Agreement && !FAgreementList) FStdRate = in.StdRate;
    // The calculation supplies the rates for these cases. For a rent item, or once the agreement
    // list is loaded, the list and the operator's choice stay as they are.
    if (item->Rate == TNonWageRate::Engine || (item->Rate == TNonWageRate::Agreement && !FAgreementList))
        setRates(in.Rates);
    EdtSL->setEnabled(in.RateEnabled && FCanEdit);
    EdtYNSSDE->setText(in.Row.YNSSDE.Text2());
    EdtSSKCS->setText(in.Row.SSKCS.Text2());
    EdtYNSE->setText(in.Row.YNSE.Text2());
    EdtSJYNSE->setText(in.Row.SJYNSE.Text2());
    if (EdtSL->currentIndex() < 0 && EdtSL->count() > 0) EdtSL->setCurrentIndex(0);
}

// Checks the allowed donation when its entry is finished. With 1000 donated and a limit of 300, an
// entry of 500 is kept and only brings the notice about the 30 % rule. An entry of 1200 exceeds
// the donation itself, so it is set back to 1000 and the tax is calculated again.
void TFrmInPut::CheckDonation()
{
    FInputOK = true;
    Recalculate();
    const Currency allowed = fieldValue(EdtZYKCJZE), actual = fieldValue(EdtSJJZE);
    if (allowed <= actual) {
        const Currency limit = RoundToDigits(-2, FDonationLimit);
        if (!limit.IsNegative() && limit < allowed)
            InfoMsgBox(S("准予扣除的捐赠额超过应纳税所得额30%的部分，只有向税法规定的公益性机构（国家规定的基金会、"
                         "红十字会、慈善总会、青少年活动场所、养老机构及非营利性教育机构等）的捐赠才可以全额扣除！"));
    } else {
        InfoMsgBox(GetErrMsgByCode(6312054));
        setField(EdtZYKCJZE, actual);
        // Leaving the field may be due to a click on the save button. The flag stops that save, so
        // the corrected amount isn't stored before the operator has seen it.
        FInputOK = false;
        Recalculate();
    }
}

void TFrmInPut::RateChosen()
{
    const TNonWageItem* item = Item();
    if (EdtSL->currentIndex() < 0 && EdtSL->count() > 0) EdtSL->setCurrentIndex(0);
    if (!item) return;
    const Currency rate = chosenRate();
    if (item->Rate == TNonWageRate::RentChoice) {
        // 10 is accepted with a notice and 20 without one. Any other rate brings a message, and
        // the first entry is selected again.
        if (rate == Currency::FromInt(10)) {
            InfoMsgBox(GetErrMsgByCode(6312016));
        } else if (rate != Currency::FromInt(20)) {
            InfoMsgBox(GetErrMsgByCode(6700021));
            EdtSL->setCurrentIndex(0);
            EdtSL->setFocus();
            return;
        }
        Recalculate();
        BtnSave->setFocus();
    } else if (item->Rate == TNonWageRate::Agreement) {
        // Calculated before the notice appears, so the amounts behind the message already belong
        // to the new rate.
        Recalculate();
        if (rate != Currency::FromInt(20)) {
            InfoMsgBox(S("按照税法及税收协定的相关规定，只有缔约国对方国家居民才可享受相应协定税率!"));
            BtnSave->setFocus();
        }
    }
}

// Ticking puts the agent's group record in place of a single taxpayer, closes the taxpayer boxes
// and clears the donation; unticking empties and opens them again. Both ways end in ChangeEvent,
// because the tick itself enters the calculation.
void TFrmInPut::ShareholderClicked()
{
    if (chkSSGSGDZ->isChecked()) {
        TADOQuery q;
        if (ExecADOQuery(QStringLiteral("SELECT * FROM nsrjcxxzb WHERE kjywrbm = :a AND zzlx = 50"), q, true,
                         {{QStringLiteral("a"), Run.Agent}}) &&
            !q.IsEmpty()) {
            q.First();
            QSignalBlocker b1(CBXM), b2(CBZZHM);
            EdtGZDW->setText(q.AsString(QStringLiteral("gzdw")));
            CBXM->setEditText(q.AsString(QStringLiteral("xm")));
            CBZZHM->setEditText(q.AsString(QStringLiteral("zzhm")));
            CBZZLX->setText(GetZZLXName(50));
            // The id list is queried with the type and number just set, so it has to be loaded
            // after them.
            LoadZcidList();
        }
        EdtSJJZE->setEnabled(false);
        setField(EdtSJJZE, Currency());
        setField(EdtZYKCJZE, Currency());
        CBXM->setEnabled(false);
        CBZZHM->setEnabled(false);
    } else {
        QSignalBlocker b1(CBXM), b2(CBZZHM);
        EdtGZDW->clear();
        CBXM->setEditText(QString());
        CBZZHM->setEditText(QString());
        CBZZLX->clear();
        EdtSJJZE->setEnabled(true);
        CBXM->setEnabled(true);
        CBZZHM->setEnabled(true);
    }
    ChangeEvent();
}

// Acts only for items with agreement rates and once the type and number are known. A foreign
// taxpayer number gets the agent's agreement rates, any other just 20.00. FAgreementList records
// which list is in the box.
void TFrmInPut::LoadRateList()
{
    const TNonWageItem* item = Item();
    if (!item || item->Rate != TNonWageRate::Agreement) return;
    if (CBZZLX->text().isEmpty() || CBZZHM->currentText().trimmed().isEmpty()) return;
    if (IsForeignTaxpayerNo(Run.Agent, GetZZLXCode(CBZZLX->text()), CBZZHM->currentText().trimmed())) {
        QStringList rates;
        for (const QString& r : GetAgreementRates(Run.Agent)) {
            Currency c;
            // Brings each rate into the form used by every lookup in the box, so that 10 is listed
            // as 10.00. Entries that can't be read are left out.
            if (Currency::TryParse(r, c)) rates << c.Text2();
        }
        setRates(rates);
        FAgreementList = true;
    } else {
        setRates({QStringLiteral("20.00")});
        FAgreementList = false;
    }
    if (EdtSL->currentIndex() < 0 && EdtSL->count() > 0) EdtSL->setCurrentIndex(0);
}

// The income item is part of the key, so one taxpayer may have ids under several items in a month.
// cbbz = 0 limits the list to the rows a self-check run refers to. p is set anew; what the caller
// had in it is lost.
QString TFrmInPut::zcidSql(TDBParams& p) const
{
    p = {{QStringLiteral("a"), Run.Agent},
         {QStringLiteral("i"), GetSdxmCode(EdtSDXM->currentText())},
         {QStringLiteral("m"), Run.SDYF},
         {QStringLiteral("t"), GetZZLXCode(CBZZLX->text())},
         {QStringLiteral("h"), CBZZHM->currentText().trimmed()}};
    return QStringLiteral("SELECT id FROM fgzxjb WHERE kjywrbm = :a AND sdxm = :i AND ffyf = :m AND zzlx = :t AND "
                          "zzhm = :h AND cbbz = 0");
}

void TFrmInPut::afterTaxpayerFound(int zzlx)
{
    const bool group = zzlx == 50;
    chkSSGSGDZ->setVisible(group);
    chkSSGSGDZ->setEnabled(group);
    // setChecked doesn't emit clicked, so ShareholderClicked doesn't run and the taxpayer just
    // found stays in the boxes.
    chkSSGSGDZ->setChecked(group);
}

void TFrmInPut::loadTaxpayerRow()
{
    // The taxpayer's work unit and, for royalties and interest, the rate list.
    if (!CBZZLX->text().isEmpty()) {
        QString unit, name;
        TADOQuery q;
        GetTaxpayerNameUnit(Run, q, GetZZLXCode(CBZZLX->text()), CBZZHM->currentText().trimmed(), unit, name);
        EdtGZDW->setText(unit);
    }
    // The rates have to be in the box before the row is shown, because showWorkingRow can only
    // select a rate that is listed.
    LoadRateList();
    if (!takeTaxpayer(FRow, LoadDeclaredFGZXJRow)) return;
    showWorkingRow();
    Recalculate();
}

// Puts FRow on the screen without calculating, as updating_ is held throughout. The caller decides
// what follows: loadTaxpayerRow recalculates, PrepareShow leaves the stored results as they are.
void TFrmInPut::showWorkingRow()
{
    updating_ = true;
    setField(EdtSRE, FRow.SRE);
    setField(EdtYXKCSF, FRow.YXKCSF);
    setField(EdtSJJZE, FRow.SJJZE);
    setField(EdtZYKCJZE, FRow.ZYKCJZE);
    setField(EdtJMSE, FRow.JMSE);
    setField(edtYSBSRE, FRow.YSBSRE);
    setField(edtCBYNSE, FRow.CBYNSE);
    setLabel(EdtFYKCBZ, FRow.FYKCBZ);
    setLabel(EdtYNSSDE, FRow.YNSSDE);
    setLabel(EdtSSKCS, FRow.SSKCS);
    setLabel(EdtYNSE, FRow.YNSE);
    setLabel(EdtSJYNSE, FRow.SJYNSE);
    // With a rate of zero, or one that isn't in the list, the present selection stays.
    if (!FRow.SL.IsZero()) {
        const int i = EdtSL->findText(FRow.SL.Text2());
        if (i >= 0) EdtSL->setCurrentIndex(i);
    }
    updating_ = false;
}

// Fills the dialog at its first show. For a stored row the item comes first, because ItemChanged
// empties the other fields and sets the layout; taxpayer, amounts and rate follow. The results are
// shown as stored and not calculated again.
void TFrmInPut::PrepareShow()
{
    if (openNewOrStored()) return;
    const TRec_FGZXJ& r = FOrigRow;
    // The signal is held back and ItemChanged is called directly, so it runs exactly once, even
    // when the index doesn't change and no signal would come.
    updating_ = true;
    const int i = EdtSDXM->findText(GetSdxmName(r.SDXM));
    EdtSDXM->setCurrentIndex(qMax(0, i));
    updating_ = false;
    ItemChanged();
    updating_ = true;
    {
        QSignalBlocker b1(CBXM), b2(CBZZHM);
        CBXM->setEditText(r.XM);
        CBZZHM->setEditText(r.ZZHM);
    }
    CBZZLX->setText(GetZZLXName(r.ZZLX));
    EdtGZDW->setText(r.GZDW);
    EDTQSRQ->setDate(DateToQt(r.QSRQ));
    EDTZZRQ->setDate(DateToQt(r.ZZRQ));
    FRow = r;
    showWorkingRow();
    // A stored rate that the list doesn't offer is added, so that the row shows its own rate and
    // not the first of the list.
    if (EdtSL->findText(r.SL.Text2()) < 0) EdtSL->addItem(r.SL.Text2());
    EdtSL->setCurrentIndex(EdtSL->findText(r.SL.Text2()));
    EdtSL->setEnabled(r.XDSL == 1);
    // With XDSL 1 the stored rate was a choice of its own, and the standard rate isn't known here.
    // Zero makes readRow see a difference, so a row with rate 10 and XDSL 1 keeps its 1 when it is
    // saved. Otherwise the stored rate is the standard.
    FStdRate = r.XDSL == 1 ? Currency() : r.SL;
    cbZCID->clear();
    cbZCID->addItem(QString::number(r.ZCID));
    if (r.ZZLX == 50) {
        chkSSGSGDZ->setVisible(true);
        chkSSGSGDZ->setChecked(true);
        EdtSJJZE->setEnabled(false);
    }
    chkSSGSGDZ->setEnabled(false);
    updating_ = false;
    // Comes last, since the lines above open some of the controls again.
    if (!FCanEdit) LockDialogInputs(this, false, BtnSave);
}

void TFrmInPut::showEvent(QShowEvent* e)
{
    Tfrm_CustomDlg::showEvent(e);
    // Qt sends further show events, for instance when the window is shown again; loading once more
    // would overwrite the operator's input.
    if (!shown_) {
        shown_ = true;
        PrepareShow();
    }
}

bool TFrmInPut::preSaveCheck()
{
    // Stops a single save after CheckDonation has corrected the amount. The flag is set back at
    // once, so the next attempt goes through.
    if (!FInputOK) {
        EdtZYKCJZE->setFocus();
        FInputOK = true;
        return false;
    }
    return true;
}

// Inputs are read from the edits and results from the labels, so the stored row is the one the
// operator saw. It has no failure of its own: unreadable amounts count as zero, and checkInput
// judges the row afterwards.
bool TFrmInPut::readRow(QString& error)
{
    (void)error;
    TRec_FGZXJ r;
    InitFGZXJRow(Run, r);
    // A stored row keeps the agent it was opened with; a new one belongs to the agent of the run.
    r.KJYWRBM = FMode == 0 ? FAgentCode : Run.Agent;
    r.XM = CBXM->currentText().trimmed();
    r.ZZLX = GetZZLXCode(CBZZLX->text());
    r.ZZHM = CBZZHM->currentText().trimmed();
    r.GZDW = EdtGZDW->text();
    r.SDXM = GetSdxmCode(EdtSDXM->currentText());
    r.QSRQ = DateFromQt(EDTQSRQ->date());
    r.ZZRQ = DateFromQt(EDTZZRQ->date());
    r.FFYF = Run.SDYF;
    r.SRE = fieldValue(EdtSRE);
    r.YXKCSF = fieldValue(EdtYXKCSF);
    r.SJJZE = fieldValue(EdtSJJZE);
    r.ZYKCJZE = fieldValue(EdtZYKCJZE);
    r.JMSE = fieldValue(EdtJMSE);
    r.YSBSRE = fieldValue(edtYSBSRE);
    r.CBYNSE = fieldValue(edtCBYNSE);
    r.FYKCBZ = labelValue(EdtFYKCBZ);
    r.YNSSDE = labelValue(EdtYNSSDE);
    r.SSKCS = labelValue(EdtSSKCS);
    r.YNSE = labelValue(EdtYNSE);
    r.SJYNSE = labelValue(EdtSJYNSE);
    r.SL = chosenRate();
    const TNonWageItem* item = Item();
    // 1 marks a rate other than the standard, and only for agreement items: standard 20.00 and
    // chosen 10.00 give 1, both 20.00 give 0.
    r.XDSL = item && item->Rate == TNonWageRate::Agreement && r.SL != FStdRate ? 1 : 0;
    r.GXBZ = 1;
    r.CBBZ = Run.CBBZ;
    r.ZCID = SelectedZcid();
    FRow = r;
    return true;
}

QStringList TFrmInPut::checkInput(QWidget*& focus)
{
    QStringList m;
    auto add = [&](const QString& text, QWidget* w) {
        m << text;
        // The first problem whose control is enabled gets the focus; a null control adds the
        // message only.
        if (!focus && w && w->isEnabled()) focus = w;
    };
    const TRec_FGZXJ& r = FRow;
    // For a new row only: a taxpayer may have one row with cbbz 2 for the same item, month and
    // ZCID. A stored row would find itself here.
    if (FMode == 1 && !r.SDXM.isEmpty() &&
        !selfCheckRowFree(QStringLiteral("SELECT 1 FROM fgzxjb WHERE kjywrbm = :a AND cbbz = 2 AND sdxm = :i AND ffyf = "
                                         ":m AND zcid = :z AND ZZLX = :t AND ZZHM = :h"),
                          {{QStringLiteral("a"), Run.Agent},
                           {QStringLiteral("i"), r.SDXM},
                           {QStringLiteral("m"), Run.SDYF},
                           {QStringLiteral("z"), r.ZCID},
                           {QStringLiteral("t"), r.ZZLX},
                           {QStringLiteral("h"), r.ZZHM}}))
        add(S("纳税人") + YMToChnText(Run.SDYF) + S("数据已经存在！"), nullptr);
    if (CBZZLX->text().trimmed().isEmpty()) add(GetErrMsgByCode(6312041), CBXM);
    if (r.ZZHM.isEmpty()) add(GetErrMsgByCode(6312018), CBZZHM);
    if (r.XM.isEmpty()) add(GetErrMsgByCode(6312019), CBXM);
    if (r.SDXM.isEmpty()) add(GetErrMsgByCode(6312020), EdtSDXM);
    if (r.SRE.IsZero()) add(GetErrMsgByCode(6312049), EdtSRE);
    // Fees equal to the income are still accepted, only more than the income is not.
    if (r.YXKCSF > r.SRE) add(GetErrMsgByCode(6312062), EdtYXKCSF);
    if (EdtSL->currentIndex() < 0) add(GetErrMsgByCode(6312058), EdtSL);
    if (r.SJYNSE.IsNegative()) add(GetErrMsgByCode(6700045), EdtJMSE);
    if (r.ZZRQ < r.QSRQ) add(GetErrMsgByCode(6312046), nullptr);
    if (r.SJJZE > r.SRE) add(GetErrMsgByCode(6312056), EdtSJJZE);
    // The relief may use up the tax but not exceed it: with a tax of 100, a relief of 100 passes
    // and 120 is refused.
    if (r.YNSE < r.JMSE) add(GetErrMsgByCode(6312015), EdtJMSE);
    return m;
}

// Just a notice for rent items, it can't stop the save. The amount comes from gcXSFZGED when that
// is above zero, otherwise the text with 800 is used.
void TFrmInPut::beforeStore()
{
    const TNonWageItem* item = Item();
    if (item && item->Rate == TNonWageRate::RentChoice)
        InfoMsgBox(gcXSFZGED > Currency() ? S("允许扣除的修缮费用每次以") + gcXSFZGED.Shortest() + S("元为限!")
                                          : S("允许扣除的修缮费用每次以800元为限!"));
}

bool TFrmInPut::storeRow(QString& message)
{
    if (FMode == 1) return InsertFGZXJRow(Run, Query, FRow, message, 0);
    // The row is addressed by the id and agent it was opened with, independent of what the
    // controls show.
    return UpdateFGZXJRow(Run, Query, FRowID, FAgentCode, message, FRow);
}

// The reset in Save keeps the chosen item, so the item goes back to the prompt here. As in
// PrepareShow, the signal is held back in favour of one direct call.
void TFrmInPut::afterAdd()
{
    updating_ = true;
    EdtSDXM->setCurrentIndex(0);
    updating_ = false;
    ItemChanged();
    EdtSDXM->setFocus();
    ClearFGZXJAmounts(FRow);
}

bool TFrmInPut::isModified()
{
    if (EdtSL->currentIndex() < 0 && EdtSL->count() > 0) EdtSL->setCurrentIndex(0);
    if (FMode == 0) {
        // Only amounts, item and rate are compared; the fields that identify a stored row are
        // closed and can't differ.
        return GetSdxmCode(EdtSDXM->currentText()) != FOrigRow.SDXM || fieldValue(EdtSRE) != FOrigRow.SRE ||
               fieldValue(EdtYXKCSF) != FOrigRow.YXKCSF || fieldValue(EdtSJJZE) != FOrigRow.SJJZE ||
               fieldValue(EdtZYKCJZE) != FOrigRow.ZYKCJZE || chosenRate() != FOrigRow.SL ||
               fieldValue(EdtJMSE) != FOrigRow.JMSE;
    }
    // Measured against the blank state that resetFields leaves behind. The first and last day of
    // the month and the rate of 20 are defaults there and don't count as input.
    return EdtSDXM->currentIndex() > 0 || !CBXM->currentText().trimmed().isEmpty() ||
           EDTQSRQ->date() != DateToQt(YMFirstDate(Run.SDYF)) || EDTZZRQ->date() != DateToQt(YMLastDate(Run.SDYF)) ||
           !fieldValue(EdtSRE).IsZero() || !fieldValue(EdtYXKCSF).IsZero() || !fieldValue(EdtSJJZE).IsZero() ||
           !fieldValue(EdtZYKCJZE).IsZero() || !fieldValue(EdtJMSE).IsZero() || chosenRate() != Currency::FromInt(20);
}

// ---- Restricted-share dialog --------------------------------------------------------------------

TFrm_XSGInPut::TFrm_XSGInPut(TNonWagePage* page, QWidget* parent) : TNonWageInputDlg(page, 22, parent)
{
    build();
}

TFrm_XSGInPut::TFrm_XSGInPut(TNonWagePage* page, int id, const QString& agent, const TRec_XSGZR& row, int mode,
                             bool editable, QWidget* parent)
    : TNonWageInputDlg(page, 22, parent)
{
    build();
    openOn(id, agent, mode, editable);
    if (mode == 0) {
        FOrigRow = row;
        // Lets preSaveCheck recognise the row's own stock code, which is allowed to exist already.
        FLoadedStockCode = row.GPDM;
        for (QWidget* w : std::initializer_list<QWidget*>{CBXM, EDTQSRQ, EDTZZRQ, CBZZHM}) w->setEnabled(false);
        SetTitles(S("修改限售股转让所得"), S("修改详细数据信息"));
    }
}

void TFrm_XSGInPut::build()
{
    SetTitles(S("新增限售股转让所得"), S("新增详细数据信息"));
    auto text = [this](const char* name, int maxLen) {
        auto* e = new TTozzelEdit(this);
        e->setObjectName(QString::fromLatin1(name));
        e->setMaxLength(maxLen);
        return e;
    };
    auto label = [this](const char* name) { return amountLabel(name); };
    edtZQZH = text("edtZQZH", 20);
    edtGPDM = text("edtGPDM", 6);
    edtGPMC = text("edtGPMC", 20);
    edtMGJSJG = numberEdit("edtMGJSJG", 2, 12);
    edtZRGS = numberEdit("edtZRGS", 0, 9);
    lblSJZRSRE = label("lblSJZRSRE");
    edtXSGYZ = numberEdit("edtXSGYZ", 2, 12);
    edtHLSF = numberEdit("edtHLSF", 2, 12);
    edtYZSFHJ = numberEdit("edtYZSFHJ", 2, 11);
    edtYZSFHJ->setEnabled(false);
    lblYNSSDE = label("lblYNSSDE");
    cbxSL = new TTesselComboBox(this);
    cbxSL->setObjectName(QStringLiteral("cbxSL"));
    cbxSL->addItem(QStringLiteral("20.00"));
    // There is just this one rate, and readRow takes it from the box.
    cbxSL->setEnabled(false);
    lblYNSE = label("lblYNSE");
    edtJMSE = numberEdit("edtJMSE", 2, 11);
    edtJMSE->setEnabled(false);
    lblSJYNSE = label("lblSJYNSE");
    // The ID type comes from the taxpayer lookup and can't be typed.
    CBZZLX->setEnabled(false);

    int r = 0;
    addLabel(S("姓名："), r, 0), addField(CBXM, r, 1);
    addLabel(S("证照类型："), r, 2), addField(CBZZLX, r, 3);
    addLabel(S("证照号码："), r, 4), addField(CBZZHM, r, 5);
    ++r;
    addLabel(S("自查ID号："), r, 0), addField(cbZCID, r, 1);
    addLabel(S("所得起始日期："), r, 2), addField(EDTQSRQ, r, 3);
    addLabel(S("所得终止日期："), r, 4), addField(EDTZZRQ, r, 5);
    ++r;
    addLabel(S("证券帐户号："), r, 0), addField(edtZQZH, r, 1);
    addLabel(S("股票代码："), r, 2), addField(edtGPDM, r, 3);
    addLabel(S("股票名称："), r, 4), addField(edtGPMC, r, 5);
    ++r;
    addLabel(S("每股计税价格："), r, 0), addField(edtMGJSJG, r, 1);
    addLabel(S("转让股数："), r, 2), addField(edtZRGS, r, 3);
    addLabel(S("实际转让收入额："), r, 4), addField(lblSJZRSRE, r, 5);
    ++r;
    addLabel(S("限售股原值："), r, 0), addField(edtXSGYZ, r, 1);
    addLabel(S("合理税费："), r, 2), addField(edtHLSF, r, 3);
    addLabel(S("小计："), r, 4), addField(edtYZSFHJ, r, 5);
    ++r;
    addLabel(S("应纳税所得额："), r, 0), addField(lblYNSSDE, r, 1);
    addLabel(S("税率："), r, 2);
    addRateField(cbxSL, r, 3);
    addLabel(S("应纳税额："), r, 4), addField(lblYNSE, r, 5);
    ++r;
    addLabel(S("减免税额："), r, 0), addField(edtJMSE, r, 1);
    addLabel(S("已申报收入额："), r, 2), addField(edtYSBSRE, r, 3);
    addLabel(S("查补已纳税额："), r, 4), addField(edtCBYNSE, r, 5);
    ++r;
    addLabel(S("实际应纳税额："), r, 0), addField(lblSJYNSE, r, 1);

    FClosing = false;
    FRejectedExit = false;
    FMode = 1;
    SetXPCtrls(this);
    cbxSL->setCurrentIndex(0);
    // edtYZSFHJ is connected although Recalculate writes into it. That makes no loop, because
    // setField blocks the signal.
    for (TTozzelEdit* e : {edtZQZH, edtZRGS, edtMGJSJG, edtGPDM, edtGPMC, edtXSGYZ, edtHLSF, edtYZSFHJ, edtYSBSRE,
                           edtCBYNSE, edtJMSE})
        connect(e, &QLineEdit::textChanged, this, [this] { Recalculate(); });
    // Only these five are checked when they are left: the two codes for their characters, the
    // three amounts for their size.
    for (TTozzelEdit* e : {edtZQZH, edtGPDM, edtMGJSJG, edtXSGYZ, edtHLSF}) e->installEventFilter(this);
}

// The text at entry is remembered so that a rejected input can be put back on leaving. The event
// is passed on in every case, so the focus moves as usual.
bool TFrm_XSGInPut::eventFilter(QObject* o, QEvent* e)
{
    auto* edit = qobject_cast<TTozzelEdit*>(o);
    if (edit && e->type() == QEvent::FocusIn) entered_[o] = edit->text();
    if (edit && e->type() == QEvent::FocusOut) {
        if (edit == edtZQZH || edit == edtGPDM) CodeFieldLeft(edit);
        else AmountFieldLeft(edit);
    }
    return Tfrm_CustomDlg::eventFilter(o, e);
}

// Checks the securities account and the stock code. Each exit sets the flag anew, so only the
// latest one counts. A rejected entry returns to the text from before, and the flag then makes
// preSaveCheck drop the save whose click caused the exit.
void TFrm_XSGInPut::CodeFieldLeft(TTozzelEdit* edit)
{
    FRejectedExit = false;
    if (IsLettersDigits(edit->text())) return;
    ErrorMsgBox(edit == edtZQZH ? S("证券帐户号不能含有除英文字母和数字外的字符！")
                                : S("股票代码不能含有除英文字母和数字外的字符！"));
    edit->setText(entered_.value(edit));
    FRejectedExit = true;
}

// 999999999 itself is still allowed. Text that can't be read counts as zero and passes here;
// readRow reports it when the row is saved.
void TFrm_XSGInPut::AmountFieldLeft(TTozzelEdit* edit)
{
    FRejectedExit = false;
    if (fieldValue(edit) <= Currency::FromInt(999999999)) return;
    ErrorMsgBox(S("您输入的数值超出范围，请重新输入！"));
    edit->setText(entered_.value(edit));
    FRejectedExit = true;
}

// Holds only the amounts that enter the calculation, with the taxpayer and the codes left at their
// defaults. An unreadable share count becomes 0 here, so typing is never interrupted.
TRec_XSGZR TFrm_XSGInPut::fieldsRow() const
{
    TRec_XSGZR r;
    r.MGJSJG = fieldValue(edtMGJSJG);
    r.ZRGS = edtZRGS->text().trimmed().toInt();
    r.XSGYZ = fieldValue(edtXSGYZ);
    r.HLSF = fieldValue(edtHLSF);
    r.JMSE = fieldValue(edtJMSE);
    r.YSBSRE = fieldValue(edtYSBSRE);
    r.CBYNSE = fieldValue(edtCBYNSE);
    return r;
}

// Runs at every change of a field. The result of CalcXSGZRRow isn't used here, since a half-typed
// number may be out of range for a moment; readRow is where it is reported.
void TFrm_XSGInPut::Recalculate()
{
    TRec_XSGZR r = fieldsRow();
    CalcXSGZRRow(Run, r);
    lblSJZRSRE->setText(r.SJZRSRE.Text2());
    setField(edtYZSFHJ, r.YZSFHJ);
    lblYNSSDE->setText(r.YNSSDE.Text2());
    lblYNSE->setText(r.YNSE.Text2());
    lblSJYNSE->setText(r.SJYNSE.Text2());
}

void TFrm_XSGInPut::showRow(const TRec_XSGZR& r)
{
    QSignalBlocker b1(CBXM), b2(CBZZHM);
    CBXM->setEditText(r.XM);
    // A negative ZZLX means that no type is known and is shown as an empty text.
    CBZZLX->setText(r.ZZLX < 0 ? QString() : GetZZLXName(r.ZZLX));
    CBZZHM->setEditText(r.ZZHM);
    EDTQSRQ->setDate(DateToQt(r.QSRQ));
    EDTZZRQ->setDate(DateToQt(r.ZZRQ));
    edtZQZH->setText(r.ZQZH);
    edtGPDM->setText(r.GPDM);
    edtGPMC->setText(r.GPMC);
    setField(edtMGJSJG, r.MGJSJG);
    edtZRGS->setText(QString::number(r.ZRGS));
    setField(edtYSBSRE, r.YSBSRE);
    setField(edtXSGYZ, r.XSGYZ);
    setField(edtHLSF, r.HLSF);
    setField(edtJMSE, r.JMSE);
    setField(edtCBYNSE, r.CBYNSE);
    // The texts set above have already started calculations on partly filled fields. This last run
    // sees all of them, so the labels hold calculated results and not the stored ones.
    Recalculate();
}

void TFrm_XSGInPut::showEvent(QShowEvent* e)
{
    Tfrm_CustomDlg::showEvent(e);
    if (shown_) return;
    shown_ = true;
    if (openNewOrStored()) return;
    showRow(FOrigRow);
    cbZCID->clear();
    cbZCID->addItem(QString::number(FOrigRow.ZCID));
    // Locked after the row is on screen; the save button is handed over along with the dialog.
    if (!FCanEdit) LockDialogInputs(this, false, BtnSave);
}

// The key has no income item, unlike in the income dialog, so every declared transfer of this
// taxpayer in the month is offered.
QString TFrm_XSGInPut::zcidSql(TDBParams& p) const
{
    p = {{QStringLiteral("a"), Run.Agent},
         {QStringLiteral("m"), Run.SDYF},
         {QStringLiteral("t"), GetZZLXCode(CBZZLX->text())},
         {QStringLiteral("h"), CBZZHM->currentText().trimmed()}};
    return QStringLiteral("SELECT id FROM XSGZRSDB WHERE kjywrbm = :a AND ffyf = :m AND zzlx = :t AND zzhm = :h AND "
                          "cbbz = 0");
}

// Only a run with CBBZ 2 has loaded a declared row that is worth showing. In other runs FRow
// doesn't hold the share data just typed, and showing it would overwrite them, so only the results
// are refreshed.
void TFrm_XSGInPut::loadTaxpayerRow()
{
    if (!takeTaxpayer(FRow, LoadDeclaredXSGZRRow)) return;
    if (Run.CBBZ == 2) showRow(FRow);
    else Recalculate();
}

// Enforces one row for each taxpayer, month, stock code and CBBZ. Before that it drops one save
// after a rejected exit, so that a value just put back isn't stored unseen.
bool TFrm_XSGInPut::preSaveCheck()
{
    if (FRejectedExit) {
        FRejectedExit = false;
        return false;
    }
    const QString code = edtGPDM->text().trimmed();
    // A stored row whose code is unchanged would find itself in the query, so only a different
    // code is looked up.
    if (code != FLoadedStockCode) {
        TADOQuery q;
        if (ExecADOQuery(QStringLiteral("SELECT 1 FROM XSGZRSDB WHERE kjywrbm = :a AND cbbz = :c AND ffyf = :m AND "
                                        "ZZLX = :t AND ZZHM = :h AND GPDM = :g"),
                         q, true,
                         {{QStringLiteral("a"), Run.Agent},
                          {QStringLiteral("c"), Run.CBBZ},
                          {QStringLiteral("m"), Run.SDYF},
                          {QStringLiteral("t"), GetZZLXCode(CBZZLX->text())},
                          {QStringLiteral("h"), CBZZHM->currentText().trimmed()},
                          {QStringLiteral("g"), code}}) &&
            !q.IsEmpty()) {
            ErrorMsgBox(S("当前纳税人本发放月份已经生成了股票号码为") + code + S("的记录，不能再生成。"));
            return false;
        }
    }
    return true;
}

bool TFrm_XSGInPut::readRow(QString& error)
{
    TRec_XSGZR r;
    InitXSGZRRow(Run, r);
    r.KJYWRBM = FMode == 0 ? FAgentCode : Run.Agent;
    r.XM = CBXM->currentText().trimmed();
    r.ZZLX = GetZZLXCode(CBZZLX->text());
    // Overrides the code for an empty type with -1, the value that showRow turns back into an
    // empty text.
    if (CBZZLX->text().trimmed().isEmpty()) r.ZZLX = -1;
    r.ZZHM = CBZZHM->currentText().trimmed();
    r.QSRQ = DateFromQt(EDTQSRQ->date());
    r.ZZRQ = DateFromQt(EDTZZRQ->date());
    r.FFYF = Run.SDYF;
    r.ZQZH = edtZQZH->text().trimmed();
    r.GPDM = edtGPDM->text().trimmed();
    r.GPMC = edtGPMC->text().trimmed();
    bool whole = false;
    // An empty field fails here too, because toInt then reports no number; this is why resetFields
    // writes 0 instead of clearing it.
    r.ZRGS = edtZRGS->text().trimmed().toInt(&whole);
    if (!whole) {
        error = S("“%1”不是有效的整数值").arg(edtZRGS->text());
        return false;
    }
    // Reads an amount strictly: empty text is zero, anything unreadable ends the save with the
    // given message. This differs from fieldValue, which would quietly store a zero.
    auto amount = [&](TTozzelEdit* e, Currency& out, const char* msg) {
        if (e->text().trimmed().isEmpty()) {
            out = Currency();
            return true;
        }
        if (Currency::TryParse(e->text(), out)) return true;
        error = S(msg);
        return false;
    };
    if (!amount(edtMGJSJG, r.MGJSJG, "实际转让收入额超出范围。") || !amount(edtXSGYZ, r.XSGYZ, "实际转让收入额超出范围。") ||
        !amount(edtHLSF, r.HLSF, "实际转让收入额超出范围。") || !amount(edtJMSE, r.JMSE, "应纳税额超出范围。") ||
        !amount(edtYSBSRE, r.YSBSRE, "实际转让收入额超出范围。") ||
        !amount(edtCBYNSE, r.CBYNSE, "实际应纳税额超出范围。"))
        return false;
    // The rate is the one shown; income, subtotal, taxable income and tax as the row rules give them.
    Currency::TryParse(cbxSL->currentText(), r.SL);
    // Here a failed calculation does count: the income is out of range and the row is refused.
    // FRow is assigned only at the end, so it keeps its former contents after any failure.
    if (!CalcXSGZRRow(Run, r)) {
        error = S("实际转让收入额超出范围。");
        return false;
    }
    r.GXBZ = 1;
    r.CBBZ = Run.CBBZ;
    r.ZCID = SelectedZcid();
    FRow = r;
    return true;
}

QStringList TFrm_XSGInPut::checkInput(QWidget*& focus)
{
    QStringList m;
    const TRec_XSGZR& r = FRow;
    // Allows one row with cbbz 2 for a taxpayer, month and ZCID. The stock code isn't part of this
    // key, in contrast to the check in preSaveCheck.
    if (FMode == 1 &&
        !selfCheckRowFree(QStringLiteral("SELECT 1 FROM XSGZRSDB WHERE kjywrbm = :a AND cbbz = 2 AND ffyf = :m AND zcid = "
                                         ":z AND ZZLX = :t AND ZZHM = :h"),
                          {{QStringLiteral("a"), Run.Agent},
                           {QStringLiteral("m"), Run.SDYF},
                           {QStringLiteral("z"), r.ZCID},
                           {QStringLiteral("t"), r.ZZLX},
                           {QStringLiteral("h"), r.ZZHM}}))
        m << S("纳税人") + YMToChnText(Run.SDYF) + S("数据已经存在！");
    if (CBZZLX->text().trimmed().isEmpty()) m << GetErrMsgByCode(6312041);
    if (r.ZZHM.isEmpty()) m << GetErrMsgByCode(6312018);
    if (r.XM.isEmpty()) m << GetErrMsgByCode(6312019);
    // Problems with the taxpayer are reported without a focus. When there are such messages, an
    // empty share field must not draw the focus away from them.
    const bool earlier = !m.isEmpty();
    auto need = [&](const QString& v, const char* text, QWidget* w) {
        if (!v.isEmpty()) return;
        if (!focus && !earlier) focus = w;
        m << S(text);
    };
    need(r.ZQZH, "证券帐户号不能为空！", edtZQZH);
    need(r.GPDM, "股票代码不能为空！", edtGPDM);
    need(r.GPMC, "股票名称不能为空！", edtGPMC);
    const bool beforeTax = !m.isEmpty();
    if (r.SJYNSE.IsNegative()) m << GetErrMsgByCode(6700045);
    if (r.ZZRQ < r.QSRQ) m << GetErrMsgByCode(6312046);
    if (r.YNSE < r.JMSE) {
        m << GetErrMsgByCode(6312015);
        // The relief gets the focus only when nothing came before the tax checks, as those
        // problems have to be put right first.
        if (!beforeTax && !focus) focus = edtJMSE;
    }
    return m;
}

bool TFrm_XSGInPut::storeRow(QString& message)
{
    // FRowID and FAgentCode come from openOn, so the update reaches the row that was opened.
    if (FMode == 0) return UpdateXSGZRRow(Run, Query, FRowID, FAgentCode, FRow, message);
    return InsertXSGZRRow(Run, Query, FRow, message, false);
}

void TFrm_XSGInPut::afterAdd()
{
    ClearXSGZRShareFields(FRow);
}

void TFrm_XSGInPut::resetFields()
{
    clearTaxpayer();
    CBZZLX->clear();
    for (TTozzelEdit* e : {edtZQZH, edtGPDM, edtGPMC}) e->clear();
    for (TTozzelEdit* e : {edtMGJSJG, edtYSBSRE, edtXSGYZ, edtHLSF, edtYZSFHJ, edtCBYNSE, edtJMSE}) setField(e, Currency());
    edtZRGS->setText(QStringLiteral("0"));
    // The labels come after the edits, because clearing those runs Recalculate, which writes into
    // the labels as well.
    for (QLabel* l : {lblSJZRSRE, lblYNSSDE, lblYNSE, lblSJYNSE}) l->setText(QStringLiteral("0.00"));
    setMonthDates();
    cbZCID->setEditText(QString());
}

bool TFrm_XSGInPut::isModified()
{
    if (FMode == 0) {
        const TRec_XSGZR& o = FOrigRow;
        // The fields show two decimals, while a stored amount may be finer. Differences of up to
        // 90 units therefore don't count as a change by the operator.
        const Currency tol = Currency::FromUnits(90);
        auto differs = [&](TTozzelEdit* e, Currency v) {
            const Currency d = fieldValue(e) - v;
            return d > tol || -d > tol;
        };
        return edtZQZH->text() != o.ZQZH || edtGPDM->text() != o.GPDM || edtGPMC->text() != o.GPMC ||
               differs(edtMGJSJG, o.MGJSJG) || differs(edtYSBSRE, o.YSBSRE) || differs(edtXSGYZ, o.XSGYZ) ||
               differs(edtHLSF, o.HLSF) || differs(edtYZSFHJ, o.YZSFHJ) || differs(edtCBYNSE, o.CBYNSE) ||
               edtZRGS->text().trimmed().toInt() != o.ZRGS;
    }
    // A new row counts as touched as soon as one of these fields differs from the blank state set
    // by resetFields, with its month dates and a share count of 0.
    return !CBXM->currentText().trimmed().isEmpty() || EDTQSRQ->date() != DateToQt(YMFirstDate(Run.SDYF)) ||
           EDTZZRQ->date() != DateToQt(YMLastDate(Run.SDYF)) || !edtZQZH->text().isEmpty() || !edtGPDM->text().isEmpty() ||
           !edtGPMC->text().isEmpty() || !fieldValue(edtMGJSJG).IsZero() || edtZRGS->text().trimmed().toInt() != 0 ||
           !fieldValue(edtYSBSRE).IsZero() || !fieldValue(edtXSGYZ).IsZero() || !fieldValue(edtHLSF).IsZero() ||
           !fieldValue(edtYZSFHJ).IsZero() || !fieldValue(edtCBYNSE).IsZero();
}

// ---- Opening ------------------------------------------------------------------------------------

void OpenFGZXJInput(TNonWagePage* page, int row, bool editable)
{
    // A negative row asks for a new entry. The dialog lives on the stack and runs modally, so it
    // is gone when this function returns.
    if (row < 0) {
        TFrmInPut dlg(page);
        runModal(dlg);
        return;
    }
    TRec_FGZXJ r;
    NodeToFGZXJRow(page->TL, row, r);
    // Mode 0 opens a stored row. Its id comes from the row read out of the list, its agent from
    // the page's agent column.
    TFrmInPut dlg(page, editable, 0, r, page->TL->Model()->Text(row, page->Kind.AgentColumn), r.ID);
    runModal(dlg);
}

void OpenXSGZRInput(TNonWagePage* page, int row, bool editable)
{
    if (row < 0) {
        TFrm_XSGInPut dlg(page);
        runModal(dlg);
        return;
    }
    TRec_XSGZR r;
    NodeToXSGZRRow(page->TL, row, r);
    // The constructor takes id and agent before the row here, in another order than the income
    // dialog; mode 0 again stands for a stored row.
    TFrm_XSGInPut dlg(page, r.ID, page->TL->Model()->Text(row, page->Kind.AgentColumn), r, 0, editable);
    runModal(dlg);
}
