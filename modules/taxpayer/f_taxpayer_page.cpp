/*
 * Shows the taxpayers of the run's month in a searchable grid and lets the operator add, change,
 * remove or import them. The page passes every register operation to TaxpayerRules together with
 * its Run, and lists again after a change so that the grid and rows_ stay in step. The edit dialog
 * works on its own copy of an entry, checks and stores it itself, and hands the stored form back
 * in Saved. ShowTaxpayerInfo is the way in: it keeps a single page alive and lists only when the
 * page is new or its run has changed.
 */
#include "f_taxpayer_page.h"

#include "IncomeUiHelpers.h"
#include "ModuleGlue.h"
#include "Palvere.h"
#include "ScriptedAnswers.h"
#include "Tessel.h"
#include "TesselTreeList.h"
#include "c_consterror.h"
#include "f_BusinFunc.h"
#include "f_income_data.h"
#include "f_income_promt.h"

#include <QAction>
#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QToolBar>

namespace {

QString S(const char* text)
{
    return QString::fromUtf8(text);
}

// When set, it is called with the finished dialog in place of exec(), so no modal loop runs;
// edit() still judges the outcome by the dialog's result.
std::function<void(Tfrm_TaxpayerEdit&)> g_editHook;
// A QPointer turns null by itself when the page is destroyed, which is how ShowTaxpayerInfo knows
// that it has to build a new one.
QPointer<Tfrm_TaxpayerPage> gPage;

enum { colGH, colXM, colZZLX, colZZHM, colGJ, colXB, colCSNY, colSFGY, colSFYZS, colDH };

// Searches the list from the front and falls back to the code itself, so with an empty country
// list a row with GJ "156" shows "156" instead of a blank cell.
QString CountryName(const QList<QPair<QString, QString>>& countries, const QString& code)
{
    for (const auto& c : countries)
        if (c.first == code) return c.second;
    return code;
}

}  // namespace

void SetTaxpayerEditHook(std::function<void(Tfrm_TaxpayerEdit&)> hook)
{
    g_editHook = std::move(hook);
}

// ---- the edit dialog --------------------------------------------------------------------------

Tfrm_TaxpayerEdit::Tfrm_TaxpayerEdit(const TTaxpayerEntry& entry, const QList<QPair<QString, QString>>& countries,
                                     const TRunState& run, QWidget* parent)
    : Tfrm_CustomDlg(parent), entry_(entry), run_(run), countries_(countries)
{
    setObjectName(QStringLiteral("frm_TaxpayerEdit"));
    SetTitles(S("纳税人信息"), entry.ID == 0 ? S("增加纳税人") : S("修改纳税人"));
    auto* form = new QFormLayout();
    auto edit = [&](const char* name, const QString& text) {
        auto* e = new TTozzelEdit(this);
        e->setObjectName(QLatin1String(name));
        e->setText(text);
        return e;
    };
    edtGH = edit("edtGH", entry.GH);
    edtXM = edit("edtXM", entry.XM);
    cbxZZLX = new TTesselComboBox(this);
    cbxZZLX->setObjectName(QStringLiteral("cbxZZLX"));
    // The item text is the name and the item data the code; Entry() reads the data back, so the
    // order of the items doesn't matter.
    for (const auto& t : TaxpayerRules::IdTypes()) cbxZZLX->addItem(t.second, t.first);
    // findData gives -1 for a code that is not in the list; max turns that into the first item, so
    // the box always has a selection to read.
    cbxZZLX->setCurrentIndex(std::max(0, cbxZZLX->findData(entry.ZZLX)));
    edtZZHM = edit("edtZZHM", entry.ZZHM);
    cbxGJ = new TTesselComboBox(this);
    cbxGJ->setObjectName(QStringLiteral("cbxGJ"));
    for (const auto& c : countries) cbxGJ->addItem(c.second, c.first);
    // Set before the currentIndexChanged handler below is connected: loading a foreigner who was
    // stored with a domicile must not clear the SFYZS tick.
    cbxGJ->setCurrentIndex(std::max(0, cbxGJ->findData(entry.GJ)));
    cbxXB = new TTesselComboBox(this);
    cbxXB->setObjectName(QStringLiteral("cbxXB"));
    cbxXB->addItem(S("男"), 1);
    cbxXB->addItem(S("女"), 2);
    cbxXB->setCurrentIndex(entry.XB == 2 ? 1 : 0);
    edtCSNY = edit("edtCSNY", entry.CSNY);
    edtCSNY->setPlaceholderText(S("yyyy-mm-dd，身份证可不填"));
    chkSFGY = new QCheckBox(S("雇员"), this);
    chkSFGY->setObjectName(QStringLiteral("chkSFGY"));
    chkSFGY->setChecked(entry.SFGY == 1);
    chkSFYZS = new QCheckBox(S("在中国境内有住所"), this);
    chkSFYZS->setObjectName(QStringLiteral("chkSFYZS"));
    chkSFYZS->setChecked(entry.SFYZS == 1);
    edtDH = edit("edtDH", entry.DH);
    edtZZ = edit("edtZZ", entry.ZZ);
    form->addRow(S("工号："), edtGH);
    form->addRow(S("姓名："), edtXM);
    form->addRow(S("证照类型："), cbxZZLX);
    form->addRow(S("证照号码："), edtZZHM);
    form->addRow(S("国籍："), cbxGJ);
    form->addRow(S("性别："), cbxXB);
    form->addRow(S("出生日期："), edtCSNY);
    form->addRow(QString(), chkSFGY);
    form->addRow(QString(), chkSFYZS);
    form->addRow(S("联系电话："), edtDH);
    form->addRow(S("地址："), edtZZ);
    ClientLayout()->addLayout(form);
    btnSave = new TModalSpeedButton(S("保存(&S)"), this);
    btnSave->setObjectName(QStringLiteral("btnSave"));
    // insertWidget exists on QBoxLayout only, hence the cast; index 0 puts the save button in
    // front of the others.
    if (auto* row = qobject_cast<QBoxLayout*>(ButtonLayout())) row->insertWidget(0, btnSave);
    connect(btnSave, &QPushButton::clicked, this, &Tfrm_TaxpayerEdit::SaveClick);
    // A foreigner has no domicile unless the operator says so.
    connect(cbxGJ, &QComboBox::currentIndexChanged, this, [this] {
        if (cbxGJ->currentData().toString() != QLatin1String("156")) chkSFYZS->setChecked(false);
    });
    resize(420, sizeHint().height());
    // Has to come after all fields are filled, because reject() compares against this state to
    // find the operator's changes.
    snapshot_ = GetDlgSnapshot(this);
}

// Answering yes to the question goes through SaveClick, which closes the dialog on success and
// leaves it open with the message when the entry is refused. Answering no, or having changed
// nothing, closes it without storing.
void Tfrm_TaxpayerEdit::reject()
{
    if (IsDlgChanged(this, snapshot_) && ConfirmMsgBoxA(S("数据已修改，是否保存？"))) {
        SaveClick();
        return;
    }
    Tfrm_CustomDlg::reject();
}

// Starts from a copy of the entry the dialog was opened with, so the ID survives and decides
// between insert (0) and update. CSNY, DH and ZZ are trimmed here; GH, XM and ZZHM are passed on
// as typed.
TTaxpayerEntry Tfrm_TaxpayerEdit::Entry() const
{
    TTaxpayerEntry e = entry_;
    e.GH = edtGH->text();
    e.XM = edtXM->text();
    e.ZZLX = cbxZZLX->currentData().toInt();
    e.ZZHM = edtZZHM->text();
    e.GJ = cbxGJ->currentData().toString();
    e.XB = cbxXB->currentData().toInt();
    e.CSNY = edtCSNY->text().trimmed();
    e.SFGY = chkSFGY->isChecked() ? 1 : 0;
    e.SFYZS = chkSFYZS->isChecked() ? 1 : 0;
    e.DH = edtDH->text().trimmed();
    e.ZZ = edtZZ->text().trimmed();
    return e;
}

// Check runs first and may fill in the date of birth and sex from a resident ID; Save follows only
// when its message is empty, and writes its own failure into the same variable. Saved takes the
// entry after both, with the ID it was stored under.
void Tfrm_TaxpayerEdit::SaveClick()
{
    TTaxpayerEntry e = Entry();
    QString message = TaxpayerRules::Check(e, run_, countries_);
    if (message.isEmpty() && TaxpayerRules::Save(e, run_, message)) {
        Saved = e;
        accept();
        return;
    }
    WarningMsgBox(message);
}

// ---- the page ---------------------------------------------------------------------------------

Tfrm_TaxpayerPage::Tfrm_TaxpayerPage(const TRunState& run, QWidget* parent) : Tfrm_Custom(parent)
{
    Run = run;
    setObjectName(QStringLiteral("frm_TaxpayerPage"));
    if (QToolBar* bar = ModuleToolbar()) {
        auto action = [&](const char* name, const QString& caption, void (Tfrm_TaxpayerPage::*slot)()) {
            QAction* a = bar->addAction(caption);
            a->setObjectName(QLatin1String(name));
            connect(a, &QAction::triggered, this, slot);
        };
        action("actAdd", S("增加(&A)"), &Tfrm_TaxpayerPage::AddClick);
        action("actModify", S("修改(&M)"), &Tfrm_TaxpayerPage::ModifyClick);
        action("actDelete", S("删除(&D)"), &Tfrm_TaxpayerPage::DeleteClick);
        action("actImport", S("导入(&I)"), &Tfrm_TaxpayerPage::ImportClick);
        QAction* close = bar->addAction(S("关闭(&X)"));
        close->setObjectName(QStringLiteral("actClose"));
        connect(close, &QAction::triggered, this, [this] { CloseModuleForm(this); });
    }
    auto* top = new QHBoxLayout();
    top->addWidget(new QLabel(S("查找（工号、姓名或证照号码）："), this));
    edtSearch = new QLineEdit(this);
    edtSearch->setObjectName(QStringLiteral("edtSearch"));
    edtSearch->setClearButtonEnabled(true);
    top->addWidget(edtSearch, 1);
    lblCount = new QLabel(this);
    lblCount->setObjectName(QStringLiteral("lblCount"));
    top->addWidget(lblCount);
    PageLayout()->addLayout(top);
    // The search text takes effect on Enter, not while typing; Reload reads it from the edit each
    // time.
    connect(edtSearch, &QLineEdit::returnPressed, this, &Tfrm_TaxpayerPage::Reload);

    TL = new TTreeListGrid(this);
    TL->setObjectName(QStringLiteral("TL"));
    TL->setRootIsDecorated(false);
    TL->SetMultiSelect(true);
    auto column = [](const QString& caption, int width) {
        TTreeListColumn c;
        c.Caption = caption;
        c.Kind = TColumnKind::Text;
        c.Width = width;
        return c;
    };
    TL->Model()->SetColumns({column(S("工号"), 80), column(S("姓名"), 100), column(S("证照类型"), 90),
                             column(S("证照号码"), 170), column(S("国籍"), 100), column(S("性别"), 50),
                             column(S("出生日期"), 100), column(S("是否雇员"), 70), column(S("是否有住所"), 80),
                             column(S("联系电话"), 120)});
    TL->ApplyColumns();
    PageLayout()->addWidget(TL, 1);
    // The row of the signal is ignored, since ModifyClick works on the focused row.
    connect(TL, &TTreeListGrid::rowDoubleClicked, this, [this](int) { ModifyClick(); });
}

void Tfrm_TaxpayerPage::Reload()
{
    QString err;
    if (!TaxpayerRules::List(Run.Agent, Run.SDYF, edtSearch->text(), rows_, err)) {
        ErrorMsgBox(err);
        // Emptied so that a failed listing leaves an empty grid and a count of 0, not persons from
        // the previous run or search.
        rows_.clear();
    }
    const auto countries = TaxpayerRules::Countries(Run.Agent);
    TTreeListModel* m = TL->Model();
    m->BeginUpdate();
    m->Clear();
    // Rows are appended in the order of rows_, because ModifyClick and DeleteClick use the grid's
    // row number as an index into it. The ID goes along as the row's tag, for finding a person
    // again after a reload.
    for (const TTaxpayerEntry& e : rows_)
        m->AppendRow({e.GH, e.XM, TaxpayerRules::IdTypeName(e.ZZLX), e.ZZHM, CountryName(countries, e.GJ),
                      e.XB == 2 ? S("女") : S("男"), e.CSNY, e.SFGY == 1 ? S("是") : S("否"),
                      e.SFYZS == 1 ? S("有") : S("无"), e.DH},
                     e.ID);
    m->EndUpdate();
    lblCount->setText(S("共%1人").arg(rows_.size()));
}

// Takes the entry by value, so a Reload that refills rows_ cannot change it. Returns true only
// when the dialog ended accepted.
bool Tfrm_TaxpayerPage::edit(TTaxpayerEntry entry)
{
    const auto countries = TaxpayerRules::Countries(Run.Agent);
    if (countries.isEmpty()) {
        ErrorMsgBox(S("国家地区配置信息不存在，请先下载配置信息！"));
        return false;
    }
    Tfrm_TaxpayerEdit dlg(entry, countries, Run, this);
    if (g_editHook) g_editHook(dlg);
    else dlg.exec();
    if (dlg.result() != QDialog::Accepted) return false;
    Reload();
    // Looks for the ID in Saved, not the one passed in: a new person had 0, and a self-check run
    // may store under another ID. The row can be missing when the search text doesn't match the
    // saved person, and then the focus is left alone.
    const int row = TL->Model()->FindRowByTag(dlg.Saved.ID);
    if (row >= 0) TL->SetFocusedRow(row);
    return true;
}

void Tfrm_TaxpayerPage::AddClick()
{
    edit(TTaxpayerEntry());
}

void Tfrm_TaxpayerPage::ModifyClick()
{
    const int row = TL->FocusedRow();
    if (row < 0 || row >= rows_.size()) {
        InfoMsgBox(S("请选择要修改的纳税人！"));
        return;
    }
    edit(rows_[row]);
}

void Tfrm_TaxpayerPage::DeleteClick()
{
    QList<int> ids;
    QList<int> rows = TL->SelectedRows();
    // Without a selection the focused row counts as the one to delete.
    if (rows.isEmpty() && TL->FocusedRow() >= 0) rows << TL->FocusedRow();
    for (int r : rows)
        if (r < rows_.size()) ids << rows_[r].ID;
    if (ids.isEmpty()) {
        InfoMsgBox(S("请选择要删除的纳税人！"));
        return;
    }
    if (!ConfirmMsgBoxA(S("确定要删除选中的%1个纳税人吗？").arg(ids.size()))) return;
    QString err;
    if (!TaxpayerRules::Remove(ids, Run, err)) ErrorMsgBox(err);
    // Lists again after a failure too, so the grid shows what the register holds now.
    Reload();
}

void Tfrm_TaxpayerPage::ImportClick()
{
    const QString file = ChooseOpenFile(this, S("文本文件|*.txt|Excel文件|*.xls;*.xlsx"), QString());
    if (file.isEmpty()) return;
    // Refused lines are listed in the window of the income imports, each reason wrapped to the
    // window's width: the good lines go in when the operator goes on.
    const QString caption = S("纳税人信息"), subtitle = S("纳税人信息导入结果");
    auto reasons = [](const TaxpayerRules::TImportResult& r) {
        return QStringList{GetErrMsgByCode(6301051)} + r.Errors;
    };
    TaxpayerRules::TImportResult result;
    QString err;
    // Called during Import, and only when some lines are refused and others good; the answer
    // decides whether the good ones are stored.
    const auto goOn = [&](const TaxpayerRules::TImportResult& r) {
        return AskContinueImport(caption, subtitle, GetErrMsgByCode(6301056, QString::number(r.Errors.size())),
                                 reasons(r));
    };
    if (!TaxpayerRules::Import(file, Run, result, err, goOn)) {
        // The operator has already seen the refused lines and declined, so no second message
        // follows.
        if (result.Cancelled) return;
        // No refused lines means the import failed as a whole, for example on an unreadable file,
        // and err says why. Otherwise the reasons are listed under err.
        if (result.Errors.isEmpty()) ErrorMsgBox(err);
        else ShowIncomeMsgList(caption, subtitle, err, reasons(result));
        return;
    }
    Reload();
    InfoMsgBox(S("共读取%1行，成功导入%2个纳税人。").arg(result.Read).arg(result.Imported));
}

void Tfrm_TaxpayerPage::RunChanged(const TRunState&)
{
    Reload();
}

// Returns 1 when the page was shown and 0 on an exception, none of which leaves this function.
int ShowTaxpayerInfo(intptr_t appHandle, intptr_t parentWindow, char* params)
{
    try {
        SetModuleAppHandle(appHandle);
        const TRunState run = TRunState::Current();   // the run the page is shown in
        // A page kept open lists again when the run changed since it last listed.
        const bool list = gPage.isNull() || gPage->Run != run;
        // The comparison above must precede this assignment; once Run is replaced, the old and new
        // run could no longer be told apart and a kept page would go on showing the former month.
        if (gPage.isNull()) gPage = new Tfrm_TaxpayerPage(run);
        else gPage->Run = run;
        ShowFormInMainFrame(parentWindow, gPage.data(), params ? QString::fromUtf8(params) : QString());
        if (list) gPage->Reload();
        return 1;
    } catch (...) {
        return 0;
    }
}
