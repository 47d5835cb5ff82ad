#include "f_import_config.h"

#include "BalloonTip.h"
#include "Dorneth.h"
#include "ExcelBook.h"
#include "ImportRunner.h"
#include "Fendry.h"
#include "IncomeHelpers.h"
#include "IncomeUiHelpers.h"
#include "Morvid.h"
#include "Palvere.h"
#include "Tessel.h"
#include "c_consterror.h"
#include "f_Encoding.h"
#include "f_income_data.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <exception>

namespace {

std::function<void(Tfrm_import_config&)>& wizardHook()
{
    static std::function<void(Tfrm_import_config&)> h;
    return h;
}

const QString kChoose = QStringLiteral("－请选择－");

QString lowerExt(const QString& file) { return QFileInfo(file).suffix().toLower(); }

// Handlers run under a local guard: an error is logged and reported, never swallowed.
template <class F>
void guarded(Tfrm_import_config* dlg, F&& f)
{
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
        auto hook = wizardHook();
        QTimer::singleShot(0, &dlg, [&dlg, hook] { hook(dlg); });
    }
    return dlg.exec();
}

}  // namespace

void SetImportWizardHook(std::function<void(Tfrm_import_config&)> hook) { wizardHook() = std::move(hook); }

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
        b->setAutoDefault(false);
    }
    if (auto* bl = qobject_cast<QBoxLayout*>(ButtonLayout())) {
        const int at = bl->count() - 1;
        bl->insertWidget(at, btnOK);
        bl->insertWidget(at, btnPrevForm);
        bl->insertWidget(at, btnClear);
    }
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setSingleShot(true);
    Timer1->setInterval(300);

    for (TTesselRadioButton* r : {RBtnYQYF, RBtnWBSJ, RBtnYGXX})
        connect(r, &QRadioButton::toggled, this, [this](bool on) { if (on) guarded(this, [this] { RBtnYQYFClick(); }); });
    connect(BtnBrowser, &QPushButton::clicked, this, [this] { guarded(this, [this] { BtnBrowserClick(); }); });
    connect(btnOK, &QPushButton::clicked, this, [this] { guarded(this, [this] { btnOKClick(); }); });
    connect(btnPrevForm, &QPushButton::clicked, this, [this] { guarded(this, [this] { btnPrevFormClick(); }); });
    connect(btnClear, &QPushButton::clicked, this, [this] { guarded(this, [this] { btnClearClick(); }); });
    connect(cbtnHasTitleLine, &QCheckBox::toggled, this, [this] { if (!filling_) guarded(this, [this] { cbtnHasTitleLineClick(); }); });
    connect(cbSDYF, qOverload<int>(&QComboBox::activated), this, [this] { guarded(this, [this] { cbSDYFSelect(); }); });
    connect(Timer1, &QTimer::timeout, this, [this] { guarded(this, [this] { Timer1Timer(); }); });

    RBtnYQYFClick();
    Tfrm_import_config::SetXPControls();
}

Tfrm_import_config::~Tfrm_import_config() = default;

void Tfrm_import_config::showMessage(const QString& text) { InfoMsgBox(text); }

// ---- Source page -------------------------------------------------------------------------

void Tfrm_import_config::FillMonths(const QStringList& selectable, const QStringList& entered, const QString& currentYM)
{
    QStringList months = selectable;
    {
        TADOQuery q;
        const bool declared = ExecADOQuery(QStringLiteral("SELECT 1 FROM SBZB WHERE kjywrbm=:agent AND sbyf=:month AND sbbz=1 AND sblx <> 2"),
                                           q, true, TDBParams{{QStringLiteral("agent"), gsCurrentEnterpriseId},
                                                              {QStringLiteral("month"), gsSDYF}})
                              && !q.Eof();
        if (declared) months.removeAll(YMToChnText(gsSDYF));
    }
    cbSDYF->clear();
    cbSDYF->addItems(months);
    const int cur = cbSDYF->findText(YMToChnText(currentYM));
    cbSDYF->setCurrentIndex(cur >= 0 ? cur : (months.isEmpty() ? -1 : 0));

    QStringList e = entered;
    e.removeAll(YMToChnText(currentYM));
    e.removeAll(currentYM);
    cbExistsYF->clear();
    cbExistsYF->addItem(kChoose);
    cbExistsYF->addItems(e);
    cbExistsYF->setCurrentIndex(e.isEmpty() ? 0 : 1);
}

void Tfrm_import_config::RBtnYQYFClick()
{
    const bool month = RBtnYQYF->isChecked();
    const bool file = RBtnWBSJ->isChecked();
    cbExistsYF->setEnabled(month);
    edtImpFile->setEnabled(file);
    BtnBrowser->setEnabled(file);
    if (!file) btnOK->setText(QStringLiteral("确定"));
    else if (!edtImpFile->text().isEmpty()) {
        const QString ext = lowerExt(edtImpFile->text());
        btnOK->setText(ext == QLatin1String("txt") || ext == QLatin1String("xls") || ext == QLatin1String("xlsx")
                           ? QStringLiteral("下一步")
                           : QStringLiteral("确定"));
    }
}

void Tfrm_import_config::BtnBrowserClick()
{
    const QString file = ChooseOpenFile(this, GetImportFileFilter(), gsAppPath);
    if (file.isEmpty()) return;
    if (!QFileInfo::exists(file)) {
        showMessage(GetErrMsgByCode(6300010, file));
        edtImpFile->clear();
        return;
    }
    edtImpFile->setText(file);
    const QString ext = lowerExt(file);
    btnOK->setText(ext == QLatin1String("txt") || ext == QLatin1String("xls") || ext == QLatin1String("xlsx")
                       ? QStringLiteral("下一步")
                       : QStringLiteral("确定"));
}

bool Tfrm_import_config::checkChosenFile(const QString& file)
{
    if (file.isEmpty()) {
        showMessage(QStringLiteral("没有指定要导入的数据文件！"));
        return false;
    }
    if (!QFileInfo::exists(file)) {
        showMessage(GetErrMsgByCode(6300010, file));
        return false;
    }
    const QString ext = lowerExt(file);
    if (ext != QLatin1String("txt") && ext != QLatin1String("xml") && ext != QLatin1String("xls") && ext != QLatin1String("xlsx")) {
        showMessage(GetFileErrMsg(6300011, file));
        return false;
    }
    return true;
}

void Tfrm_import_config::btnOKClick()
{
    if (ModeName == QLatin1String("ImportPromt")) {
        if (cbSDYF->currentIndex() < 0 || cbSDYF->currentText().isEmpty()) {
            showMessage(GetErrMsgByCode(6300015));
            return;
        }
        TargetYM = ChnTextToYM(cbSDYF->currentText());
    }
    const QString caption = btnOK->text();
    if (caption == QStringLiteral("确定")) {
        if (RBtnYQYF->isChecked()) {
            if (cbExistsYF->currentText() == kChoose || cbExistsYF->currentIndex() < 0) {
                showMessage(GetErrMsgByCode(6300009));
                return;
            }
            FileName = cbExistsYF->currentText();
            Source = QStringLiteral("1");
            accept();
        } else if (RBtnWBSJ->isChecked()) {
            const QString file = edtImpFile->text();
            if (!checkChosenFile(file)) return;
            FileName = file;
            Source = QStringLiteral("2");
            accept();
        } else if (RBtnYGXX->isChecked()) {
            Source = QStringLiteral("3");
            accept();
        }
        return;
    }
    if (caption == QStringLiteral("下一步")) {
        if (!RBtnWBSJ->isChecked()) return;
        const QString file = edtImpFile->text();
        if (!checkChosenFile(file)) return;
        const QString ext = lowerExt(file);
        FileKind = ext == QLatin1String("xml") ? 0 : (ext == QLatin1String("txt") ? 2 : 1);
        FileName = file;
        Source = QStringLiteral("2");
        const bool read = FileKind == 1 ? ReadExcelPreview(file) : CheckTextFile(file);
        if (!read) return;
        btnClear->setVisible(true);
        btnPrevForm->setVisible(true);
        btnOK->setText(QStringLiteral("导入"));
        PrepareMapping(TemplateKey, file);
        Notebook1->setCurrentIndex(1);
        return;
    }
    if (caption == QStringLiteral("导入")) {
        const QStringList row = MappingRow();
        for (const TDrItem& i : Rule.Items(TemplateKey))
            if (i.Required() && !row.contains(i.Caption)) {
                // The numbered text names the ID number; it is said of whichever item is missing.
                showMessage(GetErrMsgByCode(6300012).replace(QStringLiteral("*证照号码"), i.Caption));
                return;
            }
        const QString mapping = row.join(QLatin1Char('|'));
        const bool title = cbtnHasTitleLine->isChecked();
        const bool ok = FileKind == 1 ? Rule.SaveExcelRule(title, mapping, TemplateKey) : Rule.SaveTextRule(title, mapping, TemplateKey);
        if (ok) accept();
        else showMessage(GetErrMsgByCode(6300013));
    }
}

void Tfrm_import_config::btnPrevFormClick()
{
    btnOK->setText(QStringLiteral("下一步"));
    btnClear->setVisible(false);
    btnPrevForm->setVisible(false);
    Notebook1->setCurrentIndex(0);
}

void Tfrm_import_config::btnClearClick()
{
    if (!ConfirmMsgBoxA(GetErrMsgByCode(6300017))) return;
    for (int c = 0; c < TLMain->columnCount(); ++c) SetMappingCell(c, kNotImported);
    refreshChoices();
}

void Tfrm_import_config::cbSDYFSelect()
{
    const QString ym = ChnTextToYM(cbSDYF->currentText());
    const QString period = DateToQt(YMFirstDate(ym)).toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 至 ")
                           + DateToQt(YMLastDate(ym)).toString(QStringLiteral("yyyy-MM-dd"));
    lbBusinessName->setText(GetErrMsgByCode(6303015, period));
    lbTitle->setText(QStringLiteral("发放月份：") + cbSDYF->currentText());
}

void Tfrm_import_config::Timer1Timer()
{
    Timer1->stop();
    const QPoint p = RBtnWBSJ->mapToGlobal(QPoint(100, 20));
    ShowBalloonTip(p.x(), p.y(), 4);
}

// ---- Mapping page ------------------------------------------------------------------------

bool Tfrm_import_config::CheckTextFile(const QString& file)
{
    if (!QFileInfo::exists(file)) {
        showMessage(GetErrMsgByCode(6300010, file));
        return false;
    }
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) {
        showMessage(GetFileErrMsg(6300016, file));
        return false;
    }
    const QByteArray bytes = f.readAll();
    if (bytes.contains('\0')) {
        showMessage(GetFileErrMsg(6300016, file));
        return false;
    }
    QStringList lines = DecodeTextBytes(bytes).split(QLatin1Char('\n'));
    for (QString& l : lines)
        if (l.endsWith(QLatin1Char('\r'))) l.chop(1);
    DeleteEmptyLines(&lines);
    if (lines.isEmpty()) {
        showMessage(GetFileErrMsg(6300014, file));
        return false;
    }
    textLines_ = lines;
    return true;
}

bool Tfrm_import_config::ReadExcelPreview(const QString& file)
{
    ExcelPreview.clear();
    TWorkbookSheet sheet;
    QString msg;
    TWorkbookReadOptions opt;
    opt.maxRows = 50;
    if (!ReadImportWorkbook(file, sheet, msg, opt)) {
        showMessage(msg);
        return false;
    }
    ExcelRowCount = sheet.rowCount;
    for (const QStringList& r : sheet.rows) {
        if (ExcelPreview.size() >= 6) break;
        bool blank = true;
        for (const QString& c : r)
            if (!c.trimmed().isEmpty()) { blank = false; break; }
        if (!blank) ExcelPreview << r.join(QLatin1Char('\t'));
    }
    if (ExcelPreview.isEmpty()) {
        showMessage(GetFileErrMsg(6300014, file));
        return false;
    }
    return true;
}

bool Tfrm_import_config::PrepareMapping(const QString& tmpl, const QString& file)
{
    TemplateKey = tmpl;
    edImpFile->setText(file);
    btnClear->setVisible(true);
    btnOK->setText(QStringLiteral("导入"));
    if (FileKind == 1) Rule.LoadExcelRule(tmpl);
    else Rule.LoadTextRule(tmpl);
    filling_ = true;
    cbtnHasTitleLine->setChecked(Rule.HasTitleLine);
    filling_ = false;
    ItemList = QStringList{kNotImported};
    for (const TDrItem& i : Rule.Items(tmpl)) ItemList << i.Caption;
    if (!gbYyyshy && tmpl != QLatin1String("FGZXJ") && tmpl != QLatin1String("TSHYGZXJ"))
        ItemList.removeAll(QStringLiteral("费用扣除标准"));
    if (ModeName == QLatin1String("ImportConfig")) {
        const bool read = FileKind == 1 ? ReadExcelPreview(file) : CheckTextFile(file);
        if (!read) {
            btnOK->setEnabled(false);
            return false;
        }
    }
    FillGrid();
    return true;
}

void Tfrm_import_config::FillGrid()
{
    QStringList data = FileKind == 1 ? ExcelPreview : textLines_;
    if (FileKind != 1) DeleteEmptyLines(&data);
    if (cbtnHasTitleLine->isChecked() && !data.isEmpty()) data.removeFirst();
    int cols = 0;
    for (int i = 0; i < std::min<int>(5, int(data.size())); ++i) cols = std::max<int>(cols, int(data[i].split(QLatin1Char('\t')).size()));
    const QStringList keep = MappingRow();

    TLMain->clear();
    TLMain->setColumnCount(cols);
    TLMain->setRowCount(6);
    QStringList headers;
    for (int c = 0; c < cols; ++c) headers << QStringLiteral("项目") + QString::number(c + 1);
    TLMain->setHorizontalHeaderLabels(headers);
    const QStringList rule = Rule.Mapping.isEmpty() ? QStringList() : Rule.Mapping.split(QLatin1Char('|'));
    for (int c = 0; c < cols; ++c) {
        auto* combo = new QComboBox(TLMain);
        combo->setObjectName(QStringLiteral("TLMainCol") + QString::number(c + 1));
        TLMain->setCellWidget(0, c, combo);
        QString item = kNotImported;
        if (!keep.isEmpty()) item = keep.value(c, kNotImported);
        else if (c < rule.size() && ItemList.contains(rule[c])) item = rule[c];
        if (!ItemList.contains(item)) item = kNotImported;
        combo->addItem(item);
        connect(combo, qOverload<int>(&QComboBox::activated), this, [this] { refreshChoices(); });
    }
    for (int r = 0; r < 5; ++r) {
        const QStringList cells = r < data.size() ? data[r].split(QLatin1Char('\t')) : QStringList();
        for (int c = 0; c < cols; ++c) {
            auto* it = new QTableWidgetItem(cells.value(c).trimmed());
            it->setTextAlignment(Qt::AlignCenter);
            TLMain->setItem(r + 1, c, it);
        }
    }
    refreshChoices();
}

void Tfrm_import_config::cbtnHasTitleLineClick()
{
    FillGrid();   // keeps the current mapping row
}

QStringList Tfrm_import_config::MappingRow() const
{
    QStringList r;
    for (int c = 0; c < TLMain->columnCount(); ++c) {
        auto* combo = qobject_cast<QComboBox*>(TLMain->cellWidget(0, c));
        r << (combo ? combo->currentText() : kNotImported);
    }
    return r;
}

QStringList Tfrm_import_config::ChoicesForColumn(int column) const
{
    const QStringList row = MappingRow();
    QStringList choices = ItemList;
    for (int c = 0; c < row.size(); ++c)
        if (c != column && row[c] != kNotImported && row[c] != row.value(column)) choices.removeAll(row[c]);
    return choices;
}

void Tfrm_import_config::SetMappingCell(int column, const QString& item)
{
    auto* combo = qobject_cast<QComboBox*>(TLMain->cellWidget(0, column));
    if (!combo) return;
    if (combo->findText(item) < 0) combo->addItem(item);
    combo->setCurrentIndex(combo->findText(item));
    refreshChoices();
}

void Tfrm_import_config::refreshChoices()
{
    // One item maps to one column only: each column offers what the others have not taken.
    for (int c = 0; c < TLMain->columnCount(); ++c) {
        auto* combo = qobject_cast<QComboBox*>(TLMain->cellWidget(0, c));
        if (!combo) continue;
        const QString cur = combo->currentText();
        const QStringList choices = ChoicesForColumn(c);
        QSignalBlocker block(combo);
        combo->clear();
        combo->addItems(choices);
        combo->setCurrentIndex(std::max(0, int(combo->findText(cur))));
    }
}

// ---- Entries -----------------------------------------------------------------------------

bool ShowImportPrompt(const QString& kindTitle, const QString& businessName, const QString& prompt,
                      const QStringList& selectableMonths, const QStringList& enteredMonths, QString& source,
                      QString& fileName, QString& month)
{
    source = QStringLiteral("0");
    fileName.clear();
    Tfrm_import_config dlg;
    dlg.ModeName = QStringLiteral("ImportPromt");
    dlg.setWindowTitle(kindTitle);
    dlg.lbBusinessName->setText(businessName);
    dlg.lbTitle->setText(prompt);
    dlg.FillMonths(selectableMonths, enteredMonths, month);
    dlg.Notebook1->setCurrentIndex(0);
    dlg.TargetYM = month;
    dlg.TemplateKey = TDrGZSZ::GetTemplateByTitle(kindTitle);
    dlg.cbExistsYF->SetDisableColor(QColor(Qt::white));
    if (kindTitle == QStringLiteral("正常工资薪金收入明细表")) dlg.Timer1->start();
    if (kindTitle == QStringLiteral("全年一次性奖金收入明细表")) {
        for (QWidget* w : {static_cast<QWidget*>(dlg.RBtnYQYF), static_cast<QWidget*>(dlg.Label1),
                           static_cast<QWidget*>(dlg.cbExistsYF)}) {
            w->setEnabled(false);
            w->setVisible(false);
        }
        dlg.RBtnWBSJ->setChecked(true);
        dlg.RBtnYGXX->setText(QStringLiteral("生成零奖金记录，用户手工修改"));
        dlg.resize(dlg.width(), dlg.height() - 63);
    }
    if (runDialog(dlg) == QDialog::Accepted) {
        month = dlg.TargetYM;
        fileName = dlg.FileName;
        source = dlg.Source;
    }
    return true;
}

namespace {
bool showMapping(const QString& caption, const QString& businessName, const QString& tmpl, const QString& file, int kind)
{
    Tfrm_import_config dlg;
    dlg.ModeName = QStringLiteral("ImportConfig");
    dlg.FileKind = kind;
    dlg.setWindowTitle(caption);
    dlg.lbBusinessName->setText(businessName);
    dlg.FileName = file;
    dlg.Notebook1->setCurrentIndex(1);
    dlg.btnPrevForm->setVisible(false);
    dlg.PrepareMapping(tmpl, file);
    return runDialog(dlg) == QDialog::Accepted;
}
}  // namespace

bool ShowImportConfig(const QString& caption, const QString& businessName, const QString& templateKey, const QString& fileName)
{
    return showMapping(caption, businessName, templateKey, fileName, 2);
}

bool ShowImportExcel(const QString& caption, const QString& businessName, const QString& templateKey, const QString& fileName)
{
    return showMapping(caption, businessName, templateKey, fileName, 1);
}
