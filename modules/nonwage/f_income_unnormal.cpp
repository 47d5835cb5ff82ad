// The list pages of the non-wage income and the restricted-share transfers, and the module's
// entries.
#include "f_income_unnormal.h"

#include "ImportRules.h"
#include "IncomeHelpers.h"
#include "IncomeSQL.h"
#include "IncomeUiHelpers.h"
#include "Kestrine.h"
#include "ModuleGlue.h"
#include "PagingBar.h"
#include "Palvere.h"
#include "Rembow.h"
#include "Tessel.h"
#include "TesselTreeList.h"
#include "Yarrel.h"
#include "c_consterror.h"
#include "f_BusinFunc.h"
#include "f_ResultDisplay.h"
#include "f_SysUnit.h"
#include "f_MathUtils.h"
#include "f_custom_col.h"
#include "f_import_config.h"
#include "f_income_data.h"
#include "f_income_pbar.h"
#include "f_DateUtils.h"

#include <QAction>
#include <QCloseEvent>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QSpinBox>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <memory>

// The open page of each kind, or null. The Ensure functions create a page on demand, and the page
// clears its pointer when it closes or is destroyed, so the next request builds a new one.
Tfrm_income_unnormal* frm_income_unnormal = nullptr;
Tfrm_LimitedSalesStock* frm_LimitedSalesStock = nullptr;

namespace {

QString S(const char* s)
{
    return QString::fromUtf8(s);
}

// Declared ahead because the kind tables below take their addresses, while the definitions stand
// at the end of the file.
void openNonWageDialog(TNonWagePage* page, int row, bool editable);
void openSharesDialog(TNonWagePage* page, int row, bool editable);

// The progress window of the imports and exports.
class TProgressWindow : public TNonWageProgress {
public:
    void Begin(const QString& caption, const QString& business, int count) override
    {
        // A second Begin replaces the bar of the first, so one progress object can serve several
        // phases in turn.
        bar_ = std::make_unique<TProcBar>(caption, business, false);
        bar_->SetRange(count, 0);
    }
    void Step(const QString& prompt, int position) override
    {
        // A step before Begin or after End has no bar to move and is ignored.
        if (bar_) bar_->ShowStep(prompt, position);
    }
    void End() override { bar_.reset(); }

private:
    std::unique_ptr<TProcBar> bar_;
};

// The list's rows into the grid under the gauge of the list loads.
template <class Row, class Values>
void fillList(TTreeListGrid* grid, const std::vector<Row>& rows, const QString& caption, Values values)
{
    // An empty list shows no gauge. Rows are appended to what the grid already holds, so the
    // caller clears the model first, as Search and PageMove do.
    if (rows.empty() || !grid) return;
    TProcBar bar(caption, S("数据装载"), false);
    const int n = int(rows.size());
    bar.SetRange(n, 0);
    TTreeListModel* m = grid->Model();
    m->BeginUpdate();
    int i = 0;
    for (const Row& r : rows) {
        ++i;
        m->AppendRow(values(r), r.ID);
        // The gauge moves on odd rows and on the last one, so that it ends full: with 4 rows it
        // shows 1, 3 and 4.
        if (i % 2 == 1 || i == n) bar.ShowStep(S("装载数据..."), i);
    }
    m->EndUpdate();
}

// An import's rows added to the grid under a gauge, only those `kept` accepts. The gauge moves
// every 50 rows, or on every row with `everyStep`.
template <class Row, class Kept, class Values>
void addImported(TTreeListGrid* grid, const std::vector<Row>& rows, const QString& caption, bool everyStep, Kept kept,
                 Values values)
{
    const int n = int(rows.size());
    if (!grid || n == 0) return;
    TTreeListModel* m = grid->Model();
    m->BeginUpdate();
    {
        // The gauge lives in its own block and is gone before EndUpdate lets the grid show the new
        // rows.
        TProcBar bar(caption, S("数据载入"), false);
        bar.SetRange(n, 0);
        bar.ShowStep(S("当前载入：[0/%1]").arg(n), 0);
        for (int i = 0; i < n; ++i) {
            const Row& r = rows[size_t(i)];
            // A refused row is skipped before the gauge is moved, but it still counts in the
            // position, which is the row's place in the import and not the number of rows added.
            if (!kept(r)) continue;
            m->AppendRow(values(r), r.ID);
            // Without everyStep the gauge shows rows 1, 51, 101 and so on, since i counts from 0.
            // If such a row is refused, the gauge waits for the next multiple of 50.
            if (everyStep || i % 50 == 0) bar.ShowStep(S("正在载入第[%1/%2]条信息...").arg(i + 1).arg(n), i + 1);
        }
    }
    m->EndUpdate();
}

// Search passes an empty stored statement together with the panel's filter; PageMove passes the
// last list statement with an empty filter. On false the grid is left as the caller cleared it and
// message goes back to be shown.
bool loadNonWage(const TRunState& run, TADOQuery& q, TTreeListGrid* grid, QString& message, const QString& stored,
                 const TNonWageFilter& f)
{
    TArrayFGZXJ rows;
    if (!QueryFGZXJList(run, q, rows, message, stored, f)) return false;
    fillList(grid, rows, S("非工资薪金收入明细表"), [&run](const TRec_FGZXJ& r) { return FGZXJRowValues(run, r, true); });
    return true;
}
// Has the same signature as loadNonWage so that both fit the kind's Load pointer. The stored
// statement is left unnamed because this list is not paged.
bool loadShares(const TRunState& run, TADOQuery& q, TTreeListGrid* grid, QString& message, const QString&,
                const TNonWageFilter& f)
{
    TArrayXSGZR rows;
    if (!QueryXSGZRList(run, q, rows, message, f)) return false;
    fillList(grid, rows, S("限售股转让所得表"), [](const TRec_XSGZR& r) { return XSGZRRowValues(r, true); });
    return true;
}
bool importNonWage(const TRunState& run, TADOQuery& q, const QString& file, TTreeListGrid* grid, QString& message, int mode,
                   QStringList& results, bool title)
{
    TArrayFGZXJ rows;
    TProgressWindow progress;
    const bool ok = ImportFGZXJ(run, q, file, MakeFileHeader(run), title, results, mode, message, &rows, &progress);
    // The rows marked valid are added whatever ok says. They stay in the grid until the page's
    // Search reloads the list from the database after the import.
    addImported(grid, rows, S("非工资薪金收入明细表"), true, [](const TRec_FGZXJ& r) { return r.Valid; },
                [&run](const TRec_FGZXJ& r) { return FGZXJRowValues(run, r, false); });
    return ok;
}
bool importShares(const TRunState& run, TADOQuery& q, const QString& file, TTreeListGrid* grid, QString& message, int mode,
                  QStringList& results, bool title)
{
    TArrayXSGZR rows;
    TProgressWindow progress;
    const bool ok = ImportXSGZR(run, q, file, MakeFileHeader(run), &rows, message, mode, results, title, &progress);
    // The shares use their own flag, Accepted, to choose the rows, and the gauge moves in steps of
    // 50 instead of on each row.
    addImported(grid, rows, S("限售股转让收入明细表"), false, [](const TRec_XSGZR& r) { return r.Accepted; },
                [](const TRec_XSGZR& r) { return XSGZRRowValues(r, false); });
    return ok;
}
bool exportNonWage(const TRunState& run, TADOQuery& q, const QString& file, QString& message)
{
    TProgressWindow progress;
    return ExportFGZXJ(run, q, file, MakeFileHeader(run), 2, message, &progress);
}
bool exportShares(const TRunState& run, TADOQuery& q, const QString& file, QString& message)
{
    TProgressWindow progress;
    return ExportXSGZR(run, q, file, MakeFileHeader(run), message, 2, &progress);
}

// Takes the rows out of the grid alone. DeleteRows calls it once the database delete has
// succeeded.
void DeleteSelectedNodes(TTreeListGrid* grid)
{
    TTreeListModel* m = grid->Model();
    m->BeginUpdate();
    m->RemoveRows(grid->SelectedRows());
    m->EndUpdate();
}


}  // namespace

namespace {

Currency cell(TTreeListModel* m, int row, int col)
{
    const QVariant v = m->Value(row, col);
    bool ok = false;
    const double d = v.toDouble(&ok);
    if (ok) return Currency::FromDouble(d);
    Currency c;
    Currency::TryParse(CommaTrim(v.toString()), c);
    return c;
}

// The day without its time of day. The value starts at 0, the result for a cell that holds no
// date.
TDateTime cellDate(TTreeListModel* m, int row, int col)
{
    TDateTime d = 0;
    TryIsoToDateTime(m->Text(row, col), d);
    return DateOf(d);
}

// A rate as the list shows it ("20.00%"); 0 when it is no number.
Currency rateCell(TTreeListModel* m, int row, int col)
{
    // The last character is cut without a look at it, so the text must end in the percent sign.
    // "20.00%" gives 20, not 0.20: the record holds the rate in percent.
    QString sl = CommaTrim(m->Text(row, col));
    sl.chop(1);
    Currency c;
    return Currency::TryParse(sl, c) ? c : Currency();
}

}  // namespace

// Turns a grid row back into a record. The numbers are positions in the list that FGZXJColumns
// returns, so moving or inserting a column there means changing them here, as well as IdColumn and
// AgentColumn in NonWageKind. Column 20 is not read.
void NodeToFGZXJRow(TTreeListGrid* grid, int node, TRec_FGZXJ& r)
{
    TTreeListModel* m = grid->Model();
    r.XM = m->Text(node, 0);
    // The grid shows the names of the certificate type and of the income item, while the record
    // keeps their codes, so both are looked up backwards.
    r.ZZLX = GetZZLXCode(m->Text(node, 1));
    r.ZZHM = m->Text(node, 2);
    r.GZDW = m->Text(node, 3);
    r.SDXM = GetSdxmCode(m->Text(node, 4));
    r.QSRQ = cellDate(m, node, 5);
    r.ZZRQ = cellDate(m, node, 6);
    r.SRE = cell(m, node, 7);
    r.YXKCSF = cell(m, node, 8);
    r.FYKCBZ = cell(m, node, 9);
    r.SJJZE = cell(m, node, 10);
    r.ZYKCJZE = cell(m, node, 11);
    r.YNSSDE = cell(m, node, 12);
    r.SL = rateCell(m, node, 13);
    r.SSKCS = cell(m, node, 14);
    r.YNSE = cell(m, node, 15);
    r.JMSE = cell(m, node, 16);
    r.SJYNSE = cell(m, node, 17);
    r.YSBSRE = cell(m, node, 18);
    r.CBYNSE = cell(m, node, 19);
    r.KJYWRBM = m->Text(node, 21);
    r.ID = m->Text(node, 22).toInt();
    r.ZCID = m->Text(node, 23).toInt();
}

// The shares' counterpart of NodeToFGZXJRow, tied in the same way to the order of XSGZRColumns.
// The positions differ between the two lists: here the agent is in column 24 and SSKCS comes last,
// in column 25.
void NodeToXSGZRRow(TTreeListGrid* grid, int node, TRec_XSGZR& r)
{
    TTreeListModel* m = grid->Model();
    // Name, certificate number and employer are cut to the length constants of their fields; the
    // other texts are taken whole.
    r.XM = GbkLeft(m->Text(node, 0), kLenXM);
    r.ZZLX = GetZZLXCode(m->Text(node, 1));
    r.ZZHM = GbkLeft(m->Text(node, 2), kLenZZHM);
    r.GZDW = GbkLeft(m->Text(node, 3), kLenGZDW);
    r.QSRQ = cellDate(m, node, 4);
    r.ZZRQ = cellDate(m, node, 5);
    r.ZQZH = m->Text(node, 6);
    r.GPDM = m->Text(node, 7);
    r.GPMC = m->Text(node, 8);
    r.MGJSJG = cell(m, node, 9);
    // A count of shares is a whole number, so it is read as an integer and not as an amount. A
    // value that does not convert gives 0.
    r.ZRGS = m->Value(node, 10).toInt();
    r.SJZRSRE = cell(m, node, 11);
    r.XSGYZ = cell(m, node, 12);
    r.HLSF = cell(m, node, 13);
    r.YZSFHJ = cell(m, node, 14);
    r.YNSSDE = cell(m, node, 15);
    r.SL = rateCell(m, node, 16);
    r.YNSE = cell(m, node, 17);
    r.JMSE = cell(m, node, 18);
    r.SJYNSE = cell(m, node, 19);
    r.YSBSRE = cell(m, node, 20);
    r.CBYNSE = cell(m, node, 21);
    r.ID = m->Text(node, 22).toInt();
    r.ZCID = m->Text(node, 23).toInt();
    r.KJYWRBM = m->Text(node, 24);
    r.SSKCS = cell(m, node, 25);
}

// Built on the first call and kept until the program ends, so the presenter can hold a plain
// reference to it. The message text is fetched at that moment too and stays the same afterwards.
const TNonWagePageKind& NonWageKind()
{
    static const TNonWagePageKind k = [] {
        TNonWagePageKind k;
        // Passed to SetSBBUpdateStatus after a delete or an import, to mark this part of the
        // declaration as changed.
        k.Category = 12;
        k.Table = QStringLiteral("FGZXJB");
        k.Caption = S("非工资薪金收入明细表");
        k.PageCaption = S("非工资薪金收入");
        k.RuleKey = QStringLiteral("FGZXJ");
        k.Report = QStringLiteral("rpt_fgzxj.xml");
        k.ImportTitle = S("导入非工资薪金数据");
        k.ExportTitle = S("导出非工资薪金数据");
        k.ModifyNoneText = GetErrMsgByCode(6312039);
        k.Paged = true;
        k.ItemSearch = true;
        k.SearchMaxLen = 20;
        // DeleteRows reads the ids from this column as text. It must stay the column that
        // NodeToFGZXJRow reads into ID.
        k.IdColumn = 22;
        k.AgentColumn = 21;
        k.Columns = &FGZXJColumns;
        k.Load = &loadNonWage;
        k.Delete = &DeleteFGZXJRows;
        k.Import = &importNonWage;
        k.Export = &exportNonWage;
        k.OpenDialog = &openNonWageDialog;
        return k;
    }();
    return k;
}

// Differs from the non-wage kind in behaviour as well as in texts: the list is loaded whole
// without a paging bar, the search panel asks for a securities account in place of the income
// item, and the grid is told to freeze its band.
const TNonWagePageKind& LimitedSalesKind()
{
    static const TNonWagePageKind k = [] {
        TNonWagePageKind k;
        k.Category = 22;
        k.FrozenBand = true;
        k.Table = QStringLiteral("XSGZRSDB");
        k.Caption = S("限售股转让所得表");
        k.PageCaption = S("限售股转让收入");
        k.RuleKey = QStringLiteral("XSGZR");
        k.Report = QStringLiteral("rpt_LimitedSalesStock.xml");
        k.ImportTitle = S("导入限售股转让所得数据");
        k.ExportTitle = S("导出限售股转让数据");
        k.ModifyNoneText = S("请选择纳税人的限售股转让收入明细！");
        k.Paged = false;
        k.ItemSearch = false;
        k.SearchMaxLen = 40;
        k.IdColumn = 22;
        // Here the agent stands after both ids, unlike in the non-wage list, where it stands
        // before them.
        k.AgentColumn = 24;
        k.Columns = &XSGZRColumns;
        k.Load = &loadShares;
        k.Delete = &DeleteXSGZRRows;
        k.Import = &importShares;
        k.Export = &exportShares;
        k.OpenDialog = &openSharesDialog;
        return k;
    }();
    return k;
}

// ---- The page --------------------------------------------------------------------------------

void TNonWagePage::readRun()
{
    Run = TRunState::Current();
}

// Runs an operator's action in the run as it is when the action starts; an error raised inside it is reported, never let out of the page.
void TNonWagePage::guarded(const std::function<void()>& fn)
{
    // The run is read inside the try, so a failure there is reported like one in the action
    // itself. An exception must not travel on into Qt's event loop, which does not support it.
    try {
        readRun();
        fn();
    } catch (const std::exception& e) {
        // Search and PageMove set this flag and disable the find button before they load. If the
        // load throws, both have to be put back here: otherwise UpdateButtons would keep returning
        // early and Search would refuse to start.
        FLoading = false;
        BtnPanelFind->setEnabled(true);
        ErrorMsgBox(QString::fromUtf8(e.what()));
    } catch (...) {
        FLoading = false;
        BtnPanelFind->setEnabled(true);
        ErrorMsgBox(S("操作失败！"));
    }
}

TNonWagePage::TNonWagePage(const TNonWagePageKind& kind, QWidget* parent)
    : Tfrm_Custom(parent), Kind(kind), Presenter(kind)
{
    setWindowTitle(Kind.PageCaption);
    // The controls come first because colour works on the grid. No rows are loaded here; that
    // waits for InitPage.
    buildControls();
    SetXPCtrls(this);
    colour();
    readRun();
    // The limits depend on the agent, so the run is read before. A failure to load them does not
    // keep the page from opening.
    try {
        LoadZHCSLimits(Run.Agent);
    } catch (...) {
    }
}

TNonWagePage::~TNonWagePage()
{
    // Covers a page that is destroyed without having been closed. The comparison leaves the
    // pointer alone when it already belongs to another page.
    if (frm_income_unnormal == this) frm_income_unnormal = nullptr;
    if (frm_LimitedSalesStock == this) frm_LimitedSalesStock = nullptr;
}

void TNonWagePage::buildControls()
{
    QToolBar* bar = ModuleToolbar();
    // Creates an action, stores it in the member passed by reference and ties it to a method
    // through guarded, so the method starts with a fresh run and its errors are reported.
    auto act = [&](QAction*& a, const char* name, const QString& caption, void (TNonWagePage::*fn)()) {
        a = bar->addAction(caption);
        a->setObjectName(QString::fromLatin1(name));
        connect(a, &QAction::triggered, this, [this, fn] { guarded([this, fn] { (this->*fn)(); }); });
    };
    act(ActAdd, "ActAdd", S("增加"), &TNonWagePage::Add);
    act(ActDelete, "ActDelete", S("删除"), &TNonWagePage::DeleteRows);
    ActModify = bar->addAction(S("修改"));
    ActModify->setObjectName(QStringLiteral("ActModify"));
    // Connected by hand because Modify takes an argument: true from the button, which warns when
    // no row is selected, and false from a double click, which stays silent.
    connect(ActModify, &QAction::triggered, this, [this] { guarded([this] { Modify(true); }); });
    ActSearch = bar->addAction(S("查找"));
    ActSearch->setObjectName(QStringLiteral("ActSearch"));
    ActSearch->setCheckable(true);
    // Shows or hides the panel and nothing else. Hiding it leaves the typed conditions in place,
    // and the next Search still uses them.
    connect(ActSearch, &QAction::triggered, this, [this](bool on) { PnlSearch->setVisible(on); });
    act(ActImport, "ActImport", S("导入"), &TNonWagePage::Import);
    act(ActExport, "ActExport", S("导出"), &TNonWagePage::Export);
    act(ActPrint, "ActPrint", S("打印"), &TNonWagePage::Print);
    ToolButton1 = new QToolButton(bar);
    ToolButton1->setObjectName(QStringLiteral("ToolButton1"));
    ToolButton1->setText(S("高级"));
    ToolButton1->setPopupMode(QToolButton::InstantPopup);
    auto* menu = new QMenu(ToolButton1);
    N1 = menu->addAction(S("自定义显示列"));
    N1->setObjectName(QStringLiteral("N1"));
    connect(N1, &QAction::triggered, this, [this] { ChooseColumns(); });
    ToolButton1->setMenu(menu);
    bar->addWidget(ToolButton1);
    act(ActClose, "ActClose", S("关闭(&X)"), &TNonWagePage::CloseAction);
    // Off until UpdateButtons finds rows in the grid.
    ActModify->setEnabled(false);
    ActPrint->setEnabled(false);

    // Search panel.
    PnlSearch = new QFrame(this);
    PnlSearch->setObjectName(QStringLiteral("PnlSearch"));
    auto* sl = new QHBoxLayout(PnlSearch);
    sl->setContentsMargins(6, 4, 6, 4);
    auto label = [&](const QString& t) { sl->addWidget(new QLabel(t, PnlSearch)); };
    label(S("姓名："));
    EdtXM = new TTozzelEdit(PnlSearch);
    EdtXM->setObjectName(QStringLiteral("EdtXM"));
    EdtXM->setMaxLength(Kind.SearchMaxLen);
    EdtXM->setFixedWidth(110);
    sl->addWidget(EdtXM);
    // One of the two fields is built, depending on the kind. Filter and ClearSearch therefore test
    // the pointers before they use them.
    if (Kind.ItemSearch) {
        label(S("所得项目："));
        EdtSDXM = new TTesselComboBox(PnlSearch);
        EdtSDXM->setObjectName(QStringLiteral("EdtSDXM"));
        EdtSDXM->setMinimumWidth(150);
        sl->addWidget(EdtSDXM);
    } else {
        label(S("证券帐户号："));
        edtZQZH = new TTozzelEdit(PnlSearch);
        edtZQZH->setObjectName(QStringLiteral("edtZQZH"));
        edtZQZH->setMaxLength(Kind.SearchMaxLen);
        edtZQZH->setFixedWidth(120);
        sl->addWidget(edtZQZH);
    }
    label(S("证照类型："));
    EdtZZLX = new TTesselComboBox(PnlSearch);
    EdtZZLX->setObjectName(QStringLiteral("EdtZZLX"));
    // Entry 0 is the prompt and stands for no choice; Filter turns it into -1. The other texts are
    // passed to GetZZLXCode as they stand, so they must remain names it knows.
    EdtZZLX->addItems({Kind.ItemSearch ? S("-请选择-") : S("－请选择－"), S("身份证"), S("军官证"), S("士兵证"),
                       S("外籍人编码")});
    sl->addWidget(EdtZZLX);
    label(S("证照号码："));
    EdtZZHM = new TTozzelEdit(PnlSearch);
    EdtZZHM->setObjectName(QStringLiteral("EdtZZHM"));
    // The certificate number may be 32 characters long in the non-wage search, more than the 20
    // allowed for the name there. In the shares search both take 40.
    EdtZZHM->setMaxLength(Kind.ItemSearch ? 32 : Kind.SearchMaxLen);
    EdtZZHM->setFixedWidth(150);
    sl->addWidget(EdtZZHM);
    BtnPanelFind = new TModalSpeedButton(S("查 找"), PnlSearch);
    BtnPanelFind->setObjectName(QStringLiteral("BtnPanelFind"));
    connect(BtnPanelFind, &QPushButton::clicked, this, [this] {
        readRun();
        Search();
    });
    sl->addWidget(BtnPanelFind);
    ModalSpeedButton1 = new TModalSpeedButton(S("清 除"), PnlSearch);
    ModalSpeedButton1->setObjectName(QStringLiteral("ModalSpeedButton1"));
    connect(ModalSpeedButton1, &QPushButton::clicked, this, [this] { ClearSearch(); });
    sl->addWidget(ModalSpeedButton1);
    sl->addStretch();
    PnlSearch->setVisible(false);
    PageLayout()->addWidget(PnlSearch);

    // Top panel: month, paging, total.
    auto* top = new QFrame(this);
    top->setObjectName(QStringLiteral("PanelTop"));
    // The mark by which colour finds the frames it paints in the module's background colour.
    top->setProperty("tag", -1);
    auto* tl = new QHBoxLayout(top);
    tl->setContentsMargins(6, 2, 6, 2);
    tl->addWidget(new QLabel(S("所得月份："), top));
    LBYF = new TTesselComboBox(top);
    LBYF->setObjectName(QStringLiteral("LBYF"));
    // Shows the run's month without letting the operator change it; InitPage puts in the single
    // entry.
    LBYF->setEnabled(false);
    LBYF->setMinimumWidth(120);
    tl->addWidget(LBYF);
    tl->addStretch();
    // The paging bar of the list pages (hidden where the list is not paged).
    Pager = new TPagingBar(top);
    Pager->setObjectName(QStringLiteral("Pager"));
    // Shortcuts to the paging bar's own controls, which the page enables and disables directly.
    // They belong to the bar.
    sbtnFirst = Pager->sbtnFirst;
    sbtnPrevious = Pager->sbtnPrevious;
    sbtnNext = Pager->sbtnNext;
    sbtnLast = Pager->sbtnLast;
    sbtnGoto = Pager->sbtnGoto;
    sedtGoto = Pager->sedtGoto;
    Label6 = Pager->Label5;
    lblText = Pager->lblText;
    // The hint arrives as text holding a number from 1 to 5. A text that is no number becomes 0,
    // which PageMove ignores.
    connect(Pager, &TPagingBar::pageAsked, this, [this](const QString& hint) { PageMove(hint.toInt()); });
    // The visible bar is left with previous and next. PageMove still handles the hints for first,
    // last and go to.
    sbtnFirst->setVisible(false);
    sbtnLast->setVisible(false);
    sbtnGoto->setVisible(false);
    sedtGoto->setVisible(false);
    tl->addWidget(Pager);
    Pager->setVisible(Kind.Paged);
    tl->addSpacing(20);
    tl->addWidget(new QLabel(S("实际应纳税额："), top));
    lbl_sjynse = new QLabel(QStringLiteral("0.00"), top);
    lbl_sjynse->setObjectName(QStringLiteral("lbl_sjynse"));
    lbl_sjynse->setMinimumWidth(90);
    tl->addWidget(lbl_sjynse);
    PageLayout()->addWidget(top);

    TL = new TTreeListGrid(this);
    TL->setObjectName(QStringLiteral("TL"));
    // The columns must be in the model before showFooter walks through them to set the amount
    // format.
    TL->Model()->SetColumns(Kind.Columns());
    showFooter();
    TL->ApplyColumns();
    TL->SetMultiSelect(true);
    TL->Model()->SetEditable(false);
    connect(TL, &TTreeListGrid::rowDoubleClicked, this, [this](int) { guarded([this] { Modify(false); }); });
    // Two columns have a help passage of their own, and focusing one of them points the host's
    // help at it. Other columns leave the help where it was.
    connect(TL, &TTreeListGrid::focusedColumnChanged, this, [this](int col) {
        const QString name = TL->Model()->Column(col).Name;
        if (name == QLatin1String("TLColumnSDXM") || name == QLatin1String("SYXDSL")) {
            SetgsHelpHtml(QStringLiteral("6312") +
                          (name == QLatin1String("SYXDSL") ? QStringLiteral(".htm#capacity_attachment3")
                                                           : QStringLiteral(".htm#capacity_attachment2")));
            SendMainFrameMsg(WEXO_MSG_HELPCHANGED);
        }
    });
    // The total is the month's sum from the database, not the focused row's tax, so moving between
    // rows shows the same figure unless the data has changed.
    connect(TL, &TTreeListGrid::focusedRowChanged, this, [this](int) {
        if (!Kind.Paged) ShowTaxTotal();
    });
    PageLayout()->addWidget(TL, 1);
}

void TNonWagePage::showFooter()
{
    // Amounts grouped by thousands ("#,##0.00;-#,##0.00"); the grid's footer row: the number of
    // rows under 姓名, each summed column's sum under it (counts of shares as "0", amounts in the
    // cells' format).
    TTreeListModel* m = TL->Model();
    for (int c = 0; c < m->ColumnCount(); ++c)
        if (m->Column(c).Kind == TColumnKind::Number) SetAmountCells(m->ColumnRef(c));
    TL->ShowUsualFooter(0);
    TL->SetFrozenBand(Kind.FrozenBand);
}

void TNonWagePage::colour()
{
    TL->SetHeaderColor(QColor::fromRgb(gclModuleToolBarColor));
    // The search covers nested frames too. A frame without the tag reads as 0 and keeps its look,
    // as the search panel does.
    for (QFrame* f : findChildren<QFrame*>())
        if (f->property("tag").toInt() == -1) {
            // Without this Qt would not paint the frame's background from the palette colour set
            // below.
            f->setAutoFillBackground(true);
            QPalette p = f->palette();
            p.setColor(QPalette::Window, QColor::fromRgb(gclModuleBackColor));
            f->setPalette(p);
        }
}

// The base class applies its style first, so that the module's own colours end up on top. Without
// a grid there is nothing to colour yet.
void TNonWagePage::SetXPControls()
{
    Tfrm_Custom::SetXPControls();
    if (TL) colour();
}

void TNonWagePage::HandlePageMessage(TWinMessage& msg)
{
    // The host's reload message does not reload these pages.
    (void)msg;
}

void TNonWagePage::closeEvent(QCloseEvent* e)
{
    Tfrm_Custom::closeEvent(e);
    // The base class may refuse the close, and then the page stays registered. After an accepted
    // close Qt deletes the widget later, so the pointer is cleared now; otherwise an Ensure
    // function could hand out a page that is about to go.
    if (e->isAccepted()) {
        if (frm_income_unnormal == this) frm_income_unnormal = nullptr;
        if (frm_LimitedSalesStock == this) frm_LimitedSalesStock = nullptr;
    }
}

// The argument is not used, because guarded and InitPage both read the current run themselves.
void TNonWagePage::RunChanged(const TRunState&)
{
    guarded([this] { InitPage(); });
}

// Fits the page to the current run: the month, the choices of the search panel, the list, then the
// buttons and the total. It can run again on an open page, so the month and item lists are cleared
// before they are filled.
void TNonWagePage::InitPage()
{
    readRun();
    FLoading = false;
    LBYF->clear();
    LBYF->addItem(IntToCYM(Run.SDYF.toInt()));
    LBYF->setCurrentIndex(0);
    if (Kind.ItemSearch) {
        LoadSdxmLists(Run.Agent);
        EdtSDXM->clear();
        EdtSDXM->addItem(S("-请选择-"));
        // Codes and names are parallel lists, and the shorter one sets the end. Items whose code
        // starts with "01" are left out of this search.
        for (int i = 0; i < glsSdxmdm.size() && i < glsSdxmmc.size(); ++i)
            if (!glsSdxmdm[i].startsWith(QLatin1String("01"))) EdtSDXM->addItem(glsSdxmmc[i]);
        EdtSDXM->setCurrentIndex(0);
    }
    EdtZZLX->setCurrentIndex(0);
    // Comes after the combo boxes are reset, because Search builds its filter from them.
    Search();
    if (!CanEditMonth())
        InfoMsgBox(GetErrMsgByCode(6303011, YMToChnText(Run.SDYF)));
    if (Run.CBBZ == 2) {
        ActImport->setVisible(false);
        ActExport->setVisible(false);
    }
    FDeclarationKnown = IsMonthDeclarationKnown(Run.Agent, Run.SDYF, Run.AccountantYM);
    UpdateButtons();
    ShowTaxTotal();
}

// Collects the panel's conditions. The item is passed by its name and the certificate type by its
// code, with -1 for no type; an index of 0 or below, the prompt or an empty box, sets no
// condition.
TNonWageFilter TNonWagePage::Filter() const
{
    TNonWageFilter f;
    f.Name = EdtXM->text();
    if (EdtSDXM && EdtSDXM->currentIndex() > 0) f.Item = EdtSDXM->currentText();
    if (edtZQZH) f.Account = edtZQZH->text();
    f.ZZLX = EdtZZLX->currentIndex() <= 0 ? -1 : GetZZLXCode(EdtZZLX->currentText());
    f.ZZHM = EdtZZHM->text();
    return f;
}

void TNonWagePage::Search()
{
    // The find button doubles as the lock of the loads: while it is disabled a load is running,
    // and neither Search nor PageMove starts another.
    if (!BtnPanelFind->isEnabled()) return;
    BtnPanelFind->setEnabled(false);
    FLoading = true;
    if (Kind.Paged) {
        // The paging state has to be set before the load: a new search starts at page 1 with 100
        // rows a page, ordered by id. The statement of the previous search is dropped, since
        // PageMove would hand it to the load again.
        SetDataDivPageProp(gListPageProp, ddNew, 1, 100, QStringLiteral("id"));
        gbListPaged = true;
        gsLastListSQL.clear();
    }
    TL->Model()->Clear();
    QString msg;
    const bool ok = Kind.Load(Run, ADOQuery, TL, msg, QString(), Filter());
    if (ok) {
        showPageState();
    } else {
        // After a failed load there is no page to move on from, so paging stays off until a search
        // succeeds.
        for (QToolButton* b : {sbtnFirst, sbtnPrevious, sbtnNext, sbtnLast, sbtnGoto}) b->setEnabled(false);
        ErrorMsgBox(msg);
    }
    gbListPaged = false;
    // Must be false again before UpdateButtons, which does nothing while a load is marked as
    // running.
    FLoading = false;
    BtnPanelFind->setEnabled(true);
    UpdateButtons();
}

// Loads another page of the last search. The hint is 1 for first, 2 for previous, 3 for next, 4
// for last and 5 for the page number in the go-to box; other values are ignored.
void TNonWagePage::PageMove(int hint)
{
    if (!Kind.Paged) return;
    int dir = ddFirst;
    int page = 1;
    switch (hint) {
    case 1: dir = ddFirst; break;
    case 2: dir = ddPrior; sbtnPrevious->setEnabled(false); break;
    case 3: dir = ddNext; sbtnNext->setEnabled(false); break;
    case 4: dir = ddLast; break;
    case 5: dir = ddGoto; page = sedtGoto->value(); break;
    default: return;
    }
    SetDataDivPageProp(gListPageProp, dir, page, 100, QStringLiteral("id"));
    if (!BtnPanelFind->isEnabled()) return;
    BtnPanelFind->setEnabled(false);
    FLoading = true;
    gbListPaged = true;
    TL->Model()->Clear();
    QString msg;
    // The last list statement goes in with an empty filter, so conditions typed since that search
    // have no effect until the operator searches again.
    if (!Kind.Load(Run, ADOQuery, TL, msg, gsLastListSQL, TNonWageFilter())) {
        for (QToolButton* b : {sbtnFirst, sbtnPrevious, sbtnNext, sbtnLast, sbtnGoto}) b->setEnabled(false);
        ErrorMsgBox(msg);
    }
    showPageState();
    FLoading = false;
    BtnPanelFind->setEnabled(true);
    gbListPaged = false;
    UpdateButtons();
}

void TNonWagePage::showPageState()
{
    if (!Kind.Paged) return;
    Pager->Update(gListPageProp);
}

void TNonWagePage::ClearSearch()
{
    EdtXM->clear();
    EdtZZHM->clear();
    if (edtZQZH) edtZQZH->clear();
    if (EdtSDXM) EdtSDXM->setCurrentIndex(0);
    EdtZZLX->setCurrentIndex(0);
}

bool TNonWagePage::CanEditMonth()
{
    return Presenter.CanEditMonth(Run);
}

// Sets the actions from two facts: whether the grid holds rows and whether the month may be
// edited. The second is a database query, so it is asked once and used for four actions.
void TNonWagePage::UpdateButtons()
{
    if (FLoading) return;
    const bool rows = TL->Model()->RowCount() > 0;
    ActPrint->setEnabled(rows);
    // In mode 2 InitPage has hidden the export action, and its state is left alone.
    if (Run.CBBZ != 2) ActExport->setEnabled(rows);
    const bool editable = CanEditMonth();
    ActAdd->setEnabled(editable);
    ActImport->setEnabled(editable);
    ActModify->setEnabled(editable && rows);
    ActDelete->setEnabled(editable && rows);
}

void TNonWagePage::ShowTaxTotal()
{
    lbl_sjynse->setText(FormatFloat(QStringLiteral("0.00"), Presenter.MonthTax(Run)));
}

void TNonWagePage::Add()
{
    // Row -1 stands for a new record. The total is read again afterwards because the dialog may
    // have changed the month's data.
    Kind.OpenDialog(this, -1, true);
    ShowTaxTotal();
}

void TNonWagePage::Modify(bool fromButton)
{
    const QList<int> rows = TL->SelectedRows();
    if (rows.isEmpty()) {
        if (fromButton) WarningMsgBox(Kind.ModifyNoneText);
        return;
    }
    // With several rows selected no dialog opens. The edit action's state tells the dialog whether
    // the record may be changed, so a double click in a locked month still opens it, not editable.
    if (rows.size() == 1) Kind.OpenDialog(this, rows.first(), ActModify->isEnabled());
    ShowTaxTotal();
}

void TNonWagePage::DeleteRows()
{
    const QList<int> rows = TL->SelectedRows();
    if (rows.isEmpty()) {
        WarningMsgBox(GetErrMsgByCode(6312013));
        return;
    }
    // Several rows are asked about by their number, a single one by the name in column 0.
    const QString question = rows.size() > 1
                                 ? GetErrMsgByCode(6312021) + QString::number(rows.size()) + GetErrMsgByCode(6312022)
                                 : GetErrMsgByCode(6312023) + TL->Model()->Text(rows.first(), 0) + GetErrMsgByCode(6312024);
    if (!ConfirmMsgBoxA(question)) return;
    QStringList ids;
    // The ids are gathered while the row numbers still hold, before any row leaves the grid.
    for (int row : rows) ids << TL->Model()->Text(row, Kind.IdColumn);
    QString msg;
    if (Presenter.DeleteRows(Run, ids, msg)) {
        DeleteSelectedNodes(TL);
        InfoMsgBox(msg);
    } else {
        ErrorMsgBox(S("删除失败！") + msg);
    }
    // The list is loaded again after a failure as well, so the grid shows what the database really
    // holds.
    Search();
    ShowTaxTotal();
}

void TNonWagePage::Import()
{
    QString file = ChooseOpenFile(this, GetImportFileFilterByKind(), gsAppPath);
    if (file.isEmpty()) return;
    const QString ext = QFileInfo(file).suffix().toLower();
    const bool workbook = ext == QLatin1String("xls") || ext == QLatin1String("xlsx");
    // A file that is neither a workbook nor a text file gets ".txt" added: "data.csv" becomes
    // "data.csv.txt", and that name has to exist.
    if (!workbook && ext != QLatin1String("txt")) file += QStringLiteral(".txt");
    const int mode = workbook ? 1 : 2;
    if (!QFileInfo::exists(file)) {
        ErrorMsgBox(GetErrMsgByCode(6312038));
        return;
    }
    // The rule is loaded after the operator has confirmed the settings dialog. Here it serves to
    // tell the import whether the file starts with a title line.
    TDrGZSZ rule;
    if (workbook) {
        if (!ShowImportExcel(Kind.Caption, GetErrMsgByCode(6303070), Kind.RuleKey, file)) return;
        rule.LoadExcelRule(Kind.RuleKey);
    } else {
        if (!ShowImportConfig(Kind.Caption, GetErrMsgByCode(6305019), Kind.RuleKey, file)) return;
        rule.LoadTextRule(Kind.RuleKey);
    }
    QStringList results;
    QString msg;
    if (Kind.Import(Run, ADOQuery, file, TL, msg, mode, results, rule.HasTitleLine)) {
        SetSBBUpdateStatus(Run, Kind.Category, true);
        ShowTaxTotal();
    }
    // The lines are joined without separators just to see whether any of them has text. They are
    // shown after a failed import too.
    if (!results.join(QString()).trimmed().isEmpty()) ShowResultInfo(results.join(QStringLiteral("\r\n")), S("导入结果"));
    // Replaces the rows the import added to the grid by the stored list under the current filter.
    Search();
}

void TNonWagePage::Export()
{
    QString file = ChooseSaveFile(this, S("文本文件(*.txt)|*.txt"), gsAppPath);
    if (file.isEmpty()) return;
    // Another ending is kept and extended: "out.csv" is written as "out.csv.txt".
    if (QFileInfo(file).suffix().toLower() != QLatin1String("txt")) file += QStringLiteral(".txt");
    QString msg;
    bool declined = false;
    // A query of its own, because ADOQuery still holds the list's result, which ReportData reads
    // for printing.
    TADOQuery q;
    const bool ok = ExportWithBackup(file, [&](QString& m) { return Kind.Export(Run, q, file, m); }, msg, declined);
    // The operator's refusal is neither a success nor an error, so no message follows.
    if (declined) return;
    if (ok) InfoMsgBox(msg);
    else ErrorMsgBox(msg);
}

// Builds the report's data from the result that the last list load left in ADOQuery, not from the
// grid, so ADOQuery must not be used for anything else between a load and a print. The walk starts
// at the first record, and printing can be repeated.
TReportData TNonWagePage::ReportData()
{
    TReportData data;
    // Lower case lets the lookups below find a field however the database spells its name.
    for (const QString& f : ADOQuery.FieldNames()) data.Fields << f.toLower();
    const int zzlx = data.FieldIndex(QStringLiteral("zzlx"));
    const int sdxm = Kind.ItemSearch ? data.FieldIndex(QStringLiteral("sdxm")) : -1;
    const int xdsl = data.FieldIndex(QStringLiteral("xdsl"));
    for (ADOQuery.First(); !ADOQuery.Eof(); ADOQuery.Next()) {
        QStringList row;
        for (int i = 0; i < ADOQuery.FieldCount(); ++i) {
            QString v = ADOQuery.Fields(i).AsString();
            // The report prints names where the table holds codes. For the non-wage list xdsl
            // becomes 否 for "0" and 是 for "1"; any other value is printed unchanged.
            if (i == zzlx) v = GetZZLXName(v.toInt());
            else if (i == sdxm) v = GetSdxmName(v);
            else if (i == xdsl && Kind.ItemSearch) v = v == QLatin1String("0") ? S("否") : v == QLatin1String("1") ? S("是") : v;
            row << v;
        }
        data.Rows << row;
    }
    return data;
}

void TNonWagePage::Print()
{
    if (TL->Model()->RowCount() == 0) {
        InfoMsgBox(S("没有可以打印预览的数据!"));
        return;
    }
    // The report takes its parameters as name=value texts. The month is cut from the run's text,
    // so "202403" gives year=2024 and month=03.
    const QStringList params = {QStringLiteral("kjywrbm=") + Run.Agent,
                                QStringLiteral("year=") + Run.SDYF.left(4),
                                QStringLiteral("month=") + Run.SDYF.mid(4, 2),
                                QStringLiteral("nsrsbh=") + gsCurrentEnterpriseSwdjzh,
                                QStringLiteral("kjywrmc=") + gsCurrentEnterpriseName};
    const QString report = gsAppPath + QStringLiteral("report/") + Kind.Report;
    QStringList results;
    QString msg;
    // A failed printer check ends in the result window and nothing is printed. A failed print
    // shows its message in a box, unless the text is empty or equals kReportComponentError.
    if (!CheckPrinter(report, msg)) {
        results << msg;
    } else if (!PrintReport(gsAppPath + QStringLiteral("Taxreport.rav"), report, gsAppPath + QStringLiteral("RarAzuzoziz.ini"),
                            true, false, ModuleAppHandle(), ReportData(), params, msg) &&
               !msg.isEmpty() && msg != kReportComponentError) {
        InfoMsgBox(msg);
    }
    if (!results.isEmpty()) ShowResultInfo(results.join(QStringLiteral("\r\n")), S("纸质打印结果"));
}

void TNonWagePage::ChooseColumns()
{
    ShowCustomCol(TL, Kind.Caption);
}

void TNonWagePage::CloseAction()
{
    // When the run has this flag, two functions of the host are called in this order before the
    // page closes. The parameters are cleared between them so that the second starts with an empty
    // text.
    if (Run.SFBL) {
        QString params;
        ExecFuncByCode(GetCurParentForm(), QStringLiteral("03000-08-01-00-00"), params);
        params.clear();
        ExecFuncByCode(GetCurParentForm(), QStringLiteral("03000-08-02-00-00"), params);
    }
    CloseModuleForm(this);
}

// ---- Pages and entries ---------------------------------------------------------------------------

Tfrm_income_unnormal* EnsureIncomeOtherPage()
{
    if (!frm_income_unnormal) {
        frm_income_unnormal = new Tfrm_income_unnormal();
        // Closing the page deletes it. This relies on closeEvent clearing the pointer tested
        // above.
        frm_income_unnormal->setAttribute(Qt::WA_DeleteOnClose);
    }
    return frm_income_unnormal;
}

Tfrm_LimitedSalesStock* EnsureLimitedSalesPage()
{
    if (!frm_LimitedSalesStock) {
        frm_LimitedSalesStock = new Tfrm_LimitedSalesStock();
        frm_LimitedSalesStock->setAttribute(Qt::WA_DeleteOnClose);
    }
    return frm_LimitedSalesStock;
}

// Both entries, 1001 and 1005, must be present, each stored either for the agent or under '999'. A
// query that fails counts as a missing entry.
bool CheckModuleConfig(const QString& agent, QString& message)
{
    auto has = [&agent](const char* id) {
        TADOQuery q;
        return ExecADOQuery(QStringLiteral("Select 1 From pzb where kjywrbm in (:a, '999') and lxid = :l"), q, true,
                            {{QStringLiteral("a"), agent}, {QStringLiteral("l"), QString::fromLatin1(id)}}) &&
               !q.IsEmpty();
    };
    if (has("1001") && has("1005")) return true;
    message = S("系统配置信息不全!");
    return false;
}

intptr_t OpenIncomeOtherPage()
{
    QString msg;
    if (!CheckModuleConfig(TRunState::Current().Agent, msg)) {
        InfoMsgBox(msg);
        return 0;
    }
    return EnsureIncomeOtherPage()->Handle();
}

namespace {

// The shared body of the two exported Show functions, which returns 1 on success and 0 on failure.
// Exceptions are caught because the callers come in through a C interface.
template <class Page>
int showPage(Page* (*ensure)(), intptr_t app, intptr_t parent, char* params)
{
    try {
        if (GetMainFrameInfo()->Version.contains(QStringLiteral("1.1")))
            SendMainFrameCopyData(WEXO_CD_BEFORESHOW, QString());
        // Set before the page is created, so that the handle is in place for whatever the page's
        // construction needs.
        SetModuleAppHandle(app);
        Page* page = ensure();
        ShowFormInMainFrame(parent, page, params ? QString::fromUtf8(params) : QString(), QString(), QString(), false);
        // Loads the data after the page has been shown in the host's frame. For a page already
        // open this is a full reload in the current run.
        page->InitPage();
        return 1;
    } catch (...) {
        return 0;
    }
}

}  // namespace

extern "C" {

int ShowIncomeOther(intptr_t app, intptr_t parent, char* params)
{
    return showPage(&EnsureIncomeOtherPage, app, parent, params);
}

int ShowLimitedSalesStock(intptr_t app, intptr_t parent, char* params)
{
    return showPage(&EnsureLimitedSalesPage, app, parent, params);
}

void ModuleProcessProc(uint32_t command, int32_t value, intptr_t app, intptr_t* window)
{
    (void)value;
    try {
        SetModuleAppHandle(app);
        // Cleared first, so an unknown command or an exception leaves the caller with 0 and not
        // with an old value. A failed configuration check gives 0 too.
        if (window) *window = 0;
        if (command == 6312) {
            const intptr_t w = OpenIncomeOtherPage();
            if (window) *window = w;
        }
    } catch (...) {
    }
}

}  // extern "C"

// The dialogs are opened through the kinds (UnitCheckPopup.cpp).
void OpenFGZXJInput(TNonWagePage* page, int row, bool editable);
void OpenXSGZRInput(TNonWagePage* page, int row, bool editable);

namespace {
// Defines the function declared near the top of the file. The thin wrapper lets the kind tables
// point at a function local to this file while the dialog itself is built elsewhere.
void openNonWageDialog(TNonWagePage* page, int row, bool editable)
{
    OpenFGZXJInput(page, row, editable);
}
void openSharesDialog(TNonWagePage* page, int row, bool editable)
{
    OpenXSGZRInput(page, row, editable);
}
}  // namespace
