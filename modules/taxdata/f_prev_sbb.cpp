/*
 * Shows the rows of one declaration table in a modal grid, pages through them, sums the amounts
 * and hands the result to the report package. OpenPrevSBB checks its arguments, creates the
 * dialog, gives it a preview process and runs it; the show event then starts the load. A load
 * lends the data set Data to the process, builds the columns from the category description and
 * fills the grid, footer and paging bar. Cells, sums and report values are read by moving Data's
 * record position, so a reader sets the position first and must not rely on where another left it.
 * editorOf steers how a field is formatted, aligned, summed and printed.
 */
#include "f_prev_sbb.h"

#include "IncomeHelpers.h"
#include "ModuleGlue.h"
#include "Palvere.h"
#include "Rembow.h"
#include "Tessel.h"
#include "TesselTreeList.h"
#include "Tovrin.h"
#include "Yarrel.h"
#include "c_consterror.h"
#include "f_BusinFunc.h"

#include <QApplication>
#include <QFile>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPointer>
#include <QSet>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>

namespace {

// A function-local static is constructed on first use, so the hook can be set even while other
// static objects are still being initialised.
std::function<void(Tfrm_prev_sbb&)>& prevHook()
{
    static std::function<void(Tfrm_prev_sbb&)> hook;
    return hook;
}

// The one dialog of the module while OpenPrevSBB runs.
QPointer<Tfrm_prev_sbb> gPrevSbb;

// The C locale fixes "." and "," whatever the system language is, but it leaves out group
// separators by default. Resetting the number options turns them on, so 1234567.5 with two
// decimals becomes "1,234,567.50".
QLocale groupedLocale()
{
    QLocale l(QLocale::C);
    l.setNumberOptions(QLocale::DefaultNumberOptions);
    return l;
}

// "#,##0.00;-#,##0.00"
QString moneyText(double v)
{
    return groupedLocale().toString(v, 'f', 2);
}

// Two to `maxDecimals` decimals, trailing zeros beyond two dropped ("#,##0.00##").
QString trimmedDecimals(double v, int minDecimals, int maxDecimals, bool grouped)
{
    // Both branches format with "." as the decimal point, which the search below depends on. With
    // 2 to 4 decimals, 6.5 starts as "6.5000" and is cut to "6.50", while 6.1234 keeps all four.
    QString s = grouped ? groupedLocale().toString(v, 'f', maxDecimals) : QString::number(v, 'f', maxDecimals);
    const int dot = s.indexOf(QLatin1Char('.'));
    if (dot < 0) return s;
    int keep = s.size();
    while (keep > dot + 1 + minDecimals && s.at(keep - 1) == QLatin1Char('0')) --keep;
    // With no minimum, the loop can strip the whole fraction and would leave a bare point:
    // "3.0000" shrinks to "3." and this step makes it "3".
    if (keep == dot + 1) --keep;
    return s.left(keep);
}

// The editor the grid uses for a field (name rules first, then its kind).
enum class TCellEditor { Text, Name, Money, Rate, ExchangeRate, Days, FractionalDays, Integer, Date, Plain };

// The order of the tests matters: SL, the name captions and the three-character PJ and JE names
// win over the field's kind, so a text field called JE1 is still handled as money. Names are
// compared in upper case and captions without surrounding blanks.
TCellEditor editorOf(const TPrevField& f)
{
    const QString n = f.Name.toUpper();
    if (n == QLatin1String("SL")) return TCellEditor::Rate;
    const QString cap = f.Caption.trimmed();
    if (cap == QStringLiteral("姓名") || cap == QStringLiteral("中文姓名") || cap == QStringLiteral("扣缴义务人名称"))
        return TCellEditor::Name;
    if (n.size() == 3 && n.startsWith(QLatin1String("PJ"))) return TCellEditor::ExchangeRate;
    if (n.size() == 3 && n.startsWith(QLatin1String("JE"))) return TCellEditor::Money;
    // An integer without one of the known endings is treated as text, because it may be a code
    // rather than a quantity. Decimal fields that reach this point count as money, which also
    // makes them candidates for the footer sums.
    switch (f.Kind) {
    case TPrevFieldKind::Integer:
        if (n.endsWith(QLatin1String("TS"))) return TCellEditor::Days;
        if (n.endsWith(QLatin1String("NX")) || n.endsWith(QLatin1String("YFS"))) return TCellEditor::Integer;
        return TCellEditor::Text;
    case TPrevFieldKind::Float:
        return n.endsWith(QLatin1String("TS")) ? TCellEditor::FractionalDays : TCellEditor::Plain;
    case TPrevFieldKind::Decimal: return TCellEditor::Money;
    case TPrevFieldKind::Date: return TCellEditor::Date;
    default: return TCellEditor::Text;
    }
}

// Besides the alignment, this decides whether BuildColumns declares the column as a number or as
// text.
bool rightAligned(TCellEditor e)
{
    switch (e) {
    case TCellEditor::Money:
    case TCellEditor::Rate:
    case TCellEditor::ExchangeRate:
    case TCellEditor::Days:
    case TCellEditor::FractionalDays:
    case TCellEditor::Integer:
    case TCellEditor::Plain: return true;
    default: return false;
    }
}

// Display widths of the fields that have one (pixels); 0 keeps the editor's usual width.
int displayWidth(const QString& field)
{
    // Keys must be in upper case, since the name is converted before the lookup. A width found
    // here takes precedence over usualWidth.
    static const QHash<QString, int> w{
        {QStringLiteral("GH"), 50},     {QStringLiteral("XM"), 80},    {QStringLiteral("ZZHM"), 120},
        {QStringLiteral("BS"), 80},     {QStringLiteral("CBBZ"), 80},  {QStringLiteral("SL"), 40},
        {QStringLiteral("SYGS"), 160},  {QStringLiteral("XB"), 50},    {QStringLiteral("HJSZD"), 150},
        {QStringLiteral("GZDW"), 150},  {QStringLiteral("SFGD"), 90},  {QStringLiteral("SFGY"), 90},
        {QStringLiteral("SFYZS"), 90},  {QStringLiteral("NSRZT"), 80},
    };
    const QString n = field.toUpper();
    if (n.size() == 3 && n.startsWith(QLatin1String("BZ"))) return 80;
    return w.value(n, 0);
}

// Text columns grow with their caption, at 14 pixels a character plus 12 and never below 80: four
// characters give 68 and so 80, six give 96.
int usualWidth(TCellEditor e, const TPrevField& f)
{
    switch (e) {
    case TCellEditor::Money: return 100;
    case TCellEditor::Rate: return 60;
    case TCellEditor::ExchangeRate: return 90;
    case TCellEditor::Days:
    case TCellEditor::FractionalDays:
    case TCellEditor::Integer:
    case TCellEditor::Plain: return 80;
    case TCellEditor::Date: return 90;
    default: return std::max(80, int(f.Caption.size()) * 14 + 12);
    }
}

// Fields whose codes the grid shows by name.
bool hasDisplayHandler(const QString& field)
{
    static const QSet<QString> s{QStringLiteral("ZGSWJG"), QStringLiteral("DJZCLX"), QStringLiteral("HY"),
                                 QStringLiteral("ZZLX"),   QStringLiteral("GJ"),     QStringLiteral("SDXM"),
                                 QStringLiteral("BS"),     QStringLiteral("CBBZ"),   QStringLiteral("SYGS"),
                                 QStringLiteral("XDSL"),   QStringLiteral("XB"),     QStringLiteral("SFGD"),
                                 QStringLiteral("SFGY"),   QStringLiteral("SFYZS"),  QStringLiteral("XDGJM"),
                                 QStringLiteral("NSRZT")};
    // A match takes precedence over the editor's format: CellText asks the process for the name,
    // and ReportData prints the shown text instead of the raw value.
    const QString n = field.toUpper();
    return s.contains(n) || (n.size() == 3 && n.startsWith(QLatin1String("BZ")));
}

// The hint becomes the tool tip, and for the paging buttons it is also the command that
// sbtnFirstClick evaluates.
TModalSpeedButton* button(QWidget* parent, const char* name, const QString& caption, const QString& hint = QString())
{
    auto* b = new TModalSpeedButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    if (!hint.isEmpty()) b->setToolTip(hint);
    return b;
}

}  // namespace

// Replaces the previous hook. An empty function switches it off, as showEvent tests the hook
// before using it.
void SetPrevSbbHook(std::function<void(Tfrm_prev_sbb&)> hook)
{
    prevHook() = std::move(hook);
}

// Only builds and connects the controls. No data is touched here, because the preview process is
// handed over later through SetProcess.
Tfrm_prev_sbb::Tfrm_prev_sbb(QWidget* parent) : Tfrm_CustomDlg(parent)
{
    setObjectName(QStringLiteral("frm_prev_sbb"));
    resize(1000, 620);

    ToolBar = new QFrame(this);
    ToolBar->setObjectName(QStringLiteral("ToolBar"));
    ToolBar->setAutoFillBackground(true);
    auto* tb = new QHBoxLayout(ToolBar);
    tb->setContentsMargins(4, 2, 4, 2);
    BtnPrev = button(ToolBar, "BtnPrev", QStringLiteral("打印预览"));
    BtnPrint = button(ToolBar, "BtnPrint", QStringLiteral("打印"));
    BtnClose = button(ToolBar, "BtnClose", QStringLiteral("关闭(&X)"));
    tb->addWidget(BtnPrev);
    tb->addWidget(BtnPrint);
    tb->addWidget(BtnClose);
    tb->addStretch();
    ClientLayout()->addWidget(ToolBar);

    TLMain = new TTreeListGrid(this);
    TLMain->setObjectName(QStringLiteral("TLMain"));
    TLMain->SetMultiSelect(true);
    ClientLayout()->addWidget(TLMain, 1);

    lbFooter = new QLabel(this);
    lbFooter->setObjectName(QStringLiteral("lbFooter"));
    // The sums line may be longer than the dialog: it wraps instead of widening the window.
    lbFooter->setWordWrap(true);
    lbFooter->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    ClientLayout()->addWidget(lbFooter);

    ToolBar1 = new QFrame(this);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setAutoFillBackground(true);
    auto* pb = new QHBoxLayout(ToolBar1);
    pb->setContentsMargins(4, 2, 4, 2);
    // The hints "1" to "5" tell the paging buttons apart in sbtnFirstClick, so changing or
    // translating these tool tips would break paging.
    sbtnFirst = button(ToolBar1, "sbtnFirst", QStringLiteral("首页"), QStringLiteral("1"));
    sbtnPrior = button(ToolBar1, "sbtnPrior", QStringLiteral("上页"), QStringLiteral("2"));
    sbtnNext = button(ToolBar1, "sbtnNext", QStringLiteral("下页"), QStringLiteral("3"));
    sbtnLast = button(ToolBar1, "sbtnLast", QStringLiteral("末页"), QStringLiteral("4"));
    lbPage = new QLabel(QStringLiteral("0/0"), ToolBar1);
    lbPage->setObjectName(QStringLiteral("lbPage"));
    sePage = new QSpinBox(ToolBar1);
    sePage->setObjectName(QStringLiteral("sePage"));
    // A placeholder until refreshPagingBar sets the real page count.
    sePage->setRange(1, 1);
    sbtnGoto = button(ToolBar1, "sbtnGoto", QStringLiteral("跳转"), QStringLiteral("5"));
    lbCount = new QLabel(QStringLiteral("总共0条记录"), ToolBar1);
    lbCount->setObjectName(QStringLiteral("lbCount"));
    for (QWidget* w : std::initializer_list<QWidget*>{sbtnFirst, sbtnPrior, sbtnNext, sbtnLast, lbPage, sePage,
                                                       sbtnGoto, lbCount})
        pb->addWidget(w);
    pb->addStretch();
    ClientLayout()->addWidget(ToolBar1);

    // The base dialog's own close button gives way to the tool bar's.
    if (sBtnClose) sBtnClose->setVisible(false);

    // Retries the load every 50 ms for as long as the dialog is visible or waiting without a
    // process; InitTimerTimer starts and stops it.
    InitTimer = new QTimer(this);
    InitTimer->setObjectName(QStringLiteral("InitTimer"));
    InitTimer->setInterval(50);
    InitTimer->stop();
    connect(InitTimer, &QTimer::timeout, this, &Tfrm_prev_sbb::InitTimerTimer);

    // reject ends in done, so closing with this button also frees the preview process.
    connect(BtnClose, &QPushButton::clicked, this, &QDialog::reject);
    connect(BtnPrev, &QPushButton::clicked, this, &Tfrm_prev_sbb::BtnPrevClick);
    connect(BtnPrint, &QPushButton::clicked, this, &Tfrm_prev_sbb::BtnPrintClick);
    // The tool tip is read at the time of the click and passed on as the command.
    for (TModalSpeedButton* b : {sbtnFirst, sbtnPrior, sbtnNext, sbtnLast, sbtnGoto})
        connect(b, &QPushButton::clicked, this, [this, b] { sbtnFirstClick(b->toolTip()); });

    // Tool bars and the grid's header take the host's tool-bar colour.
    if (gclModuleToolBarColor) {
        SetWidgetBackColor(ToolBar, gclModuleToolBarColor);
        SetWidgetBackColor(ToolBar1, gclModuleToolBarColor);
        TLMain->SetHeaderColor(QColor::fromRgb(gclModuleToolBarColor));
    }
}

Tfrm_prev_sbb::~Tfrm_prev_sbb() = default;

// A process held before is freed. Nothing is loaded here: the next show event or timer tick picks
// the process up.
void Tfrm_prev_sbb::SetProcess(std::unique_ptr<TTaxDataPrevProcess> process)
{
    process_ = std::move(process);
}

// The description is shared and not owned by the caller. Null also stands for a category without a
// description, so callers test the result before use.
const TPrevCategory* Tfrm_prev_sbb::Category() const
{
    return process_ ? PrevCategoryDesc(process_->Category) : nullptr;
}

void Tfrm_prev_sbb::showEvent(QShowEvent* e)
{
    Tfrm_CustomDlg::showEvent(e);
    // Loads synchronously, so the rows are already in the grid when the hook below gets its turn.
    // Each further show event loads the first page again.
    InitTimerTimer();
    if (prevHook()) {
        QPointer<Tfrm_prev_sbb> self(this);
        // Deferred to the event loop so that the hook runs after this show event has finished and
        // may operate or close the dialog. By then the dialog may be gone or the hook cleared,
        // hence the second test.
        QTimer::singleShot(0, this, [self] {
            if (self && prevHook()) prevHook()(*self);
        });
    }
}

void Tfrm_prev_sbb::done(int r)
{
    // Closing frees the preview process.
    Tfrm_CustomDlg::done(r);
    // From here on Category() returns null, so LoadCategory and print return early. Data belongs
    // to the dialog and outlives the process that borrowed it.
    process_.reset();
}

// Called directly by showEvent and by the timer. Stopping first means that a successful hand-over
// leads to one load, while a missing process restarts the wait.
void Tfrm_prev_sbb::InitTimerTimer()
{
    InitTimer->stop();
    if (process_)
        LoadCategory();
    else
        InitTimer->start();
}

// The steps depend on each other: the paging flag and the data set must be in place before the
// columns are built, and the paging state must be reset before LoadData reads it.
bool Tfrm_prev_sbb::LoadCategory()
{
    const TPrevCategory* desc = Category();
    if (!desc) return false;
    process_->Paged = desc->Paged;
    ToolBar1->setVisible(desc->Paged);
    // Has to come before BuildColumns, which fails while the process holds no data set.
    process_->SetQuery(&Data);
    if (!BuildColumns()) {
        InfoMsgBox(GetErrMsgByCode(6315019));
        process_->Paged = false;
        return false;
    }
    // Starts over at page 1, dropping any position left from earlier paging.
    SetDataDivPageProp(process_->PageProp, ddNew, 1, kPrevPageSize, QStringLiteral("id"));
    const bool ok = process_->LoadData();
    if (ok) {
        fillGrid();
        if (process_->Paged) refreshPagingBar();
    } else {
        // With Data closed, fillGrid only clears the grid, so rows of an earlier load do not stay
        // on screen beside the error message.
        Data.Close();
        fillGrid();
        InfoMsgBox(GetErrMsgByCode(6315020));
    }
    // The flag is set only for the duration of a load; sbtnFirstClick raises it again for its own.
    // Code that needs to know whether the table is paged asks the category description.
    process_->Paged = false;
    return ok;
}

// Columns and shown_ are cleared before the checks, so a failure leaves an empty grid layout. On
// success, column c of the grid is shown_.at(c), which fillGrid and ReportData rely on.
bool Tfrm_prev_sbb::BuildColumns()
{
    TTreeListModel* m = TLMain->Model();
    m->SetColumns({});
    shown_.clear();
    const TPrevCategory* desc = Category();
    if (!desc || !process_ || !process_->Query()) return false;
    QList<TTreeListColumn> cols;
    for (const TPrevField& f : desc->Fields) {
        if (!f.Visible) continue;
        const TCellEditor e = editorOf(f);
        TTreeListColumn c;
        // The grid's object name is put in front, so field XM becomes column TLMainXM.
        c.Name = TLMain->objectName() + f.Name;
        c.Caption = f.Caption.isEmpty() ? f.Name : f.Caption;
        c.Kind = rightAligned(e) ? TColumnKind::Number : TColumnKind::Text;
        c.MaxLength = e == TCellEditor::Text ? 40 : 0;
        const int w = displayWidth(f.Name);
        c.Width = w > 0 ? w : usualWidth(e, f);
        c.ReadOnly = true;
        cols << c;
        shown_ << f;
    }
    m->SetColumns(cols);
    TLMain->ApplyColumns();
    return true;
}

QString Tfrm_prev_sbb::CellText(int row, const TPrevField& field)
{
    // Rows count from 0, records from 1.
    Data.SetRecNo(row + 1);
    // The running number is computed, not read from a column, so it must be handled before the
    // field lookup. It continues across pages: on page 3 with 100 rows a page the base is 200, and
    // the first row shows 201.
    if (field.Name == QLatin1String("rowcount")) {
        int base = 0;
        if (Category() && Category()->Paged && process_ && process_->PageProp.CurrentPage > 1)
            base = (process_->PageProp.CurrentPage - 1) * process_->PageProp.PageSize;
        return QString::number(base + std::abs(Data.RecNo()));
    }
    TField fld = Data.FieldByName(field.Name);
    const QString raw = fld.AsString();
    // Codes are translated before any formatting by kind. Without a process the raw code is shown.
    if (hasDisplayHandler(field.Name)) return process_ ? process_->DisplayText(field.Name, raw) : raw;
    switch (editorOf(field)) {
    case TCellEditor::Rate:
        // A missing rate shows as "0" without a percent sign, unlike the other numeric formats,
        // which leave the cell empty. A stored 20 shows as "20%", 3.5 as "3.5%".
        if (fld.IsNull() || raw.trimmed().isEmpty()) return QStringLiteral("0");
        return trimmedDecimals(fld.AsFloat(), 0, 4, false) + QLatin1Char('%');
    case TCellEditor::Money: return fld.IsNull() ? QString() : moneyText(fld.AsFloat());
    case TCellEditor::ExchangeRate: return fld.IsNull() ? QString() : trimmedDecimals(fld.AsFloat(), 2, 4, true);
    case TCellEditor::Days: return fld.IsNull() ? QString() : QString::number(fld.AsInteger()) + QStringLiteral("  天");
    case TCellEditor::FractionalDays:
        return fld.IsNull() ? QString() : QString::number(fld.AsFloat(), 'f', 1) + QStringLiteral("  天");
    case TCellEditor::Integer: return fld.IsNull() ? QString() : QString::number(fld.AsInteger());
    // Ten characters hold a date written as yyyy-mm-dd and cut off a time that follows it.
    case TCellEditor::Date: return fld.IsNull() ? QString() : raw.left(10);
    default: return raw;
    }
}

// Rebuilds the grid from the records now in Data, then the footer. An inactive data set gives an
// empty grid.
void Tfrm_prev_sbb::fillGrid()
{
    TTreeListModel* m = TLMain->Model();
    m->BeginUpdate();
    m->Clear();
    if (Data.Active()) {
        for (int r = 0; r < Data.RecordCount(); ++r) {
            QVariantList values;
            for (const TPrevField& f : shown_) values << CellText(r, f);
            // The record index is stored as the row's tag, through which ReportData finds the
            // record again.
            m->AppendRow(values, r);
        }
    }
    m->EndUpdate();
    if (m->RowCount() > 0) TLMain->SetFocusedRow(0);
    refreshFooter();
}

// Count and sums cover the loaded records, so for a paged table they describe the current page;
// the total over all pages stands in lbCount.
void Tfrm_prev_sbb::refreshFooter()
{
    const int rows = TLMain->Model()->RowCount();
    QStringList parts{QStringLiteral("记录数：%1").arg(rows)};
    for (const TPrevField& f : shown_) {
        // Both tests are needed: the kind excludes fields that are money by name only, and the
        // editor excludes decimal rates such as SL, whose sum would mean nothing.
        if (f.Kind != TPrevFieldKind::Decimal || editorOf(f) != TCellEditor::Money) continue;
        if (f.Name.size() == 3 && f.Name.startsWith(QLatin1String("JE"))) continue;   // currency amounts differ
        double sum = 0;
        for (int r = 0; r < Data.RecordCount(); ++r) {
            Data.SetRecNo(r + 1);
            sum += Data.FieldByName(f.Name).AsFloat();
        }
        parts << f.Caption + QStringLiteral("：") + moneyText(sum);
    }
    lbFooter->setText(parts.join(QStringLiteral("    ")));
}

// Also runs after a failed load, because it restores the buttons that sbtnFirstClick disabled.
void Tfrm_prev_sbb::refreshPagingBar()
{
    if (!process_) return;
    const TDataDivPageProp& p = process_->PageProp;
    // The paging state marks the ends in its keys: a special first key means no earlier page, a
    // special last key no later one.
    const bool first = p.FirstKey == kNoEarlierPageMark;
    const bool last = p.LastKey == kNoLaterPageMark;
    sbtnFirst->setEnabled(!first);
    sbtnPrior->setEnabled(!first);
    sbtnNext->setEnabled(!last);
    sbtnLast->setEnabled(!last);
    // An empty table has page count 0, but the spin box still needs a valid range, so both ends
    // are kept at 1 or above.
    sePage->setRange(1, std::max(1, p.PageCount));
    sePage->setValue(std::max(1, p.CurrentPage));
    sePage->setEnabled(p.PageCount > 1);
    sbtnGoto->setEnabled(p.PageCount > 1);
    lbCount->setText(QStringLiteral("总共%1条记录").arg(p.RecordCount));
    lbPage->setText(QStringLiteral("%1/%2").arg(p.CurrentPage).arg(p.PageCount));
}

// Turns the hint into a paging direction, loads that page and refreshes the view. An unknown hint
// loads page 1 afresh. The page number matters for the jump; the other directions pass 1.
void Tfrm_prev_sbb::sbtnFirstClick(const QString& hint)
{
    if (!process_) return;
    int direction = ddNew;
    int page = 1;
    if (hint == QLatin1String("1")) direction = ddFirst;
    else if (hint == QLatin1String("2")) {
        direction = ddPrior;
        // Stays disabled during the load; refreshPagingBar then decides from the new state whether
        // it is usable again.
        sbtnPrior->setEnabled(false);
    } else if (hint == QLatin1String("3")) {
        direction = ddNext;
        sbtnNext->setEnabled(false);
    } else if (hint == QLatin1String("4")) direction = ddLast;
    else if (hint == QLatin1String("5")) {
        direction = ddGoto;
        page = sePage->value();
    }
    SetDataDivPageProp(process_->PageProp, direction, page, kPrevPageSize, QStringLiteral("id"));
    process_->Paged = true;
    const bool ok = process_->LoadData();
    process_->Paged = false;
    // After a failed load the grid keeps the rows it showed before.
    if (ok) fillGrid();
    refreshPagingBar();
    if (!ok) InfoMsgBox(GetErrMsgByCode(6315020));
}

// Collects general values first, then those of the category, and finally removes repeated names.
// The order is significant because the later entry wins.
QStringList Tfrm_prev_sbb::ReportParams()
{
    QStringList p;
    if (!process_) return p;
    TAgentInfoRec agent;
    agent.Code = process_->Agent;
    // The code goes in with the record, and the tax number and name used below are read from it
    // afterwards.
    process_->Business().GetAgentInfo(agent);
    // The month text is taken as yyyymm: "202403" gives year=2024 and month=03.
    p << QStringLiteral("kjywrbm=") + process_->Agent.left(20) << QStringLiteral("year=") + process_->Month.left(4)
      << QStringLiteral("month=") + process_->Month.mid(4, 2) << QStringLiteral("nsrsbh=") + agent.NSRSBH
      << QStringLiteral("kjywrmc=") + agent.Name;
    // Without a focused row the first one is used.
    const int row = std::max(0, TLMain->FocusedRow());
    // Reads a field of the focused record and gives an empty text when there is no data, so the
    // parameters are still produced. It takes the grid row as the record index, which holds while
    // rows stay in the order fillGrid added them.
    auto current = [&](const char* field) {
        if (!Data.Active() || Data.IsEmpty()) return QString();
        Data.SetRecNo(row + 1);
        return Data.FieldByName(QString::fromLatin1(field)).AsString();
    };
    switch (process_->Category) {
    case 1:
        // These entries repeat kjywrbm and kjywrmc from above, so the values of the table row
        // replace the general ones.
        p << QStringLiteral("kjywrbm=") + current("KJYWRBM") << QStringLiteral("kjywrmc=") + current("KJYWRMC")
          << QStringLiteral("kjywrdz=") + current("DZ") << QStringLiteral("yzbm=") + current("YZBM")
          << QStringLiteral("swdjh=") + current("NSRSBH") << QStringLiteral("dzyx=") + current("DZXX")
          << QStringLiteral("lxdh=") + current("DH") << QStringLiteral("cwfzr=") + current("CWFZR")
          << QStringLiteral("frdb=") + current("FRDB")
          << QStringLiteral("hy=") + process_->DisplayText(QStringLiteral("HY"), current("HY"))
          << QStringLiteral("zgswjg=") + process_->DisplayText(QStringLiteral("ZGSWJG"), current("ZGSWJG"))
          << QStringLiteral("jjlx=") + process_->DisplayText(QStringLiteral("DJZCLX"), current("DJZCLX"))
          << QStringLiteral("gsgbze=") + moneyText(current("GSGBZE").toDouble());
        break;
    case 2:
    case 20: p << QStringLiteral("rowcount=%1").arg(TLMain->Model()->RowCount()); break;
    case 3: p << QStringLiteral("wysbh=") + current("WYSBH"); break;
    default: break;
    }
    // A later entry of a name wins in the report: keep the last one only.
    QStringList out;
    QSet<QString> seen;
    // Walking backwards meets the last entry of a name first; prepending keeps the survivors in
    // their original order. A value may contain "=", since the name ends at the first one.
    for (int i = p.size() - 1; i >= 0; --i) {
        const QString name = p.at(i).section(QLatin1Char('='), 0, 0);
        if (seen.contains(name)) continue;
        seen.insert(name);
        out.prepend(p.at(i));
    }
    return out;
}

// Each row holds its values in the order of Fields.
TReportData Tfrm_prev_sbb::ReportData() const
{
    TReportData d;
    const TTreeListModel* m = TLMain->Model();
    for (const TPrevField& f : shown_) d.Fields << f.Name.toLower();
    // Amounts and rates go to the report as numbers (it formats them); the rest as shown.
    auto* self = const_cast<Tfrm_prev_sbb*>(this);
    for (int r = 0; r < m->RowCount(); ++r) {
        QStringList row;
        for (int c = 0; c < shown_.size(); ++c) {
            const TPrevField& f = shown_.at(c);
            const TCellEditor e = editorOf(f);
            if ((e == TCellEditor::Money || e == TCellEditor::Rate) && !hasDisplayHandler(f.Name)) {
                // Positions the record through the row's tag. Moving the data set changes it,
                // which is why this const method needs the cast above.
                self->Data.SetRecNo(int(m->RowTag(r)) + 1);
                // The shown text would carry separators or a percent sign, such as "1,234.50" or
                // "20%", which the report could not take as a number.
                row << self->Data.FieldByName(f.Name).AsString();
            } else {
                row << m->Text(r, c);
            }
        }
        d.Rows << row;
    }
    return d;
}

// Prints the rows in the grid, which for a paged table means the current page. The checks run from
// cheap to costly, and PrintReport is reached only with rows and an existing template.
bool Tfrm_prev_sbb::print(bool preview)
{
    const TPrevCategory* desc = Category();
    if (!desc) return false;
    if (TLMain->Model()->RowCount() == 0) {
        InfoMsgBox(GetErrMsgByCode(6315021));
        return false;
    }
    // The parts are joined without a separator, so gsAppPath must end with one.
    const QString templ = gsAppPath + desc->Report;
    if (!QFile::exists(templ)) {
        InfoMsgBox(GetErrMsgByCode(6315027, desc->Report));
        return false;
    }
    QString message;
    const bool ok = PrintReport(gsAppPath + QStringLiteral("Taxreport.rav"), templ,
                                gsAppPath + QStringLiteral("RarAzuzoziz.ini"), preview, false, ModuleAppHandle(),
                                ReportData(), ReportParams(), message);
    if (!ok) {
        const bool cancelled = message == QLatin1String("@cancel@") || message == QStringLiteral("打印已取消。");
        // Silent cases are an empty message, the report component's own error text and a cancelled
        // direct print. Other failures are shown to the user.
        if (message != kReportComponentError && !message.isEmpty() && !(cancelled && !preview)) InfoMsgBox(message);
    }
    return ok;
}

void Tfrm_prev_sbb::BtnPrevClick()
{
    print(true);
}

void Tfrm_prev_sbb::BtnPrintClick()
{
    print(false);
}

// Blocks until the dialog closes. An unknown category or a blank agent, month or number is
// reported and nothing is opened.
void OpenPrevSBB(const QString& agent, const QString& month, const QString& category, const QString& number,
                 const QString& caption, const QString& label, const QString& cbbzFilter, bool byWorkMonth)
{
    const int n = PrevCategoryNumber(category);
    if (!PrevCategoryDesc(n)) {
        InfoMsgBox(GetErrMsgByCode(6315017, category));
        return;
    }
    if (agent.trimmed().isEmpty() || month.trimmed().isEmpty() || number.trimmed().isEmpty()) {
        // The three values travel as one text, separated by character 1.
        InfoMsgBox(GetErrMsgByCode(6315018, agent + QChar(0x01) + month + QChar(0x01) + category));
        return;
    }
    try {
        if (!gPrevSbb) gPrevSbb = new Tfrm_prev_sbb(nullptr);
        Tfrm_prev_sbb* dlg = gPrevSbb;
        dlg->setWindowTitle(caption);
        dlg->lbBusinessName->setText(label);
        if (!dlg->Process()) {
            auto process =
                std::make_unique<TTaxDataPrevProcess>(agent, month, category, number, cbbzFilter, byWorkMonth);
            // Must be set before exec, because showing the dialog already runs the statement that
            // depends on it.
            process->BackEntry = TRunState::Current().SFBL;   // the run the preview starts in
            dlg->SetProcess(std::move(process));
        }
        dlg->exec();
    } catch (...) {
    }
    // Reached after a normal close and after an exception alike, as the handler above swallows it.
    // Deleting a null pointer does nothing, which covers a constructor that threw.
    delete gPrevSbb.data();
    gPrevSbb = nullptr;
}
