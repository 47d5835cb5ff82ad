/*
 * Shows the withholding report rows of the current agent page by page. RefreshList and
 * BtnSearchClick fill a TSbqkFilter, and newList turns it into LastStatement and starts at page
 * one. The paging bar calls sbtnFirstClick, which moves PageProp and runs the same LastStatement
 * again, so filter fields edited since the last search do not affect page moves. Both paths clear
 * the grid, call LoadList and then set the paging buttons from PageProp.
 */
#include "f_QuerySbqk.h"

#include "Palvere.h"
#include "PagingBar.h"
#include "Tessel.h"
#include "TesselTreeList.h"
#include "UnitBar.h"
#include "c_consterror.h"
#include "f_BusinFunc.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QSpinBox>
#include <QToolButton>
#include <array>

TFrm_Sbqk* TFrm_Sbqk::Instance = nullptr;

namespace {
constexpr int kPageSize = 100;
// Position of the rate in SbqkColumns(). It is marked as an amount there but shown as text with a
// percent sign, so it is kept out of the number format and the footer sums.
constexpr int kRateColumn = 20;
}  // namespace

TFrm_Sbqk::TFrm_Sbqk(const TRunState& run, QWidget* parent)
    : TFrm_QueryBase(run, QStringLiteral("关闭 (&X)"), QStringLiteral("QuerySbqkTLConfig"), QStringLiteral("KJSDSBGB"),
                     QStringLiteral("FFYF"), parent)
{
    setObjectName(QStringLiteral("Frm_Sbqk"));
    setWindowTitle(QStringLiteral("查询申报明细"));

    QHBoxLayout* f = FilterLayout();
    f->addSpacing(12);
    f->addWidget(new QLabel(QStringLiteral("姓名："), Panel_serach));
    edtNSRXM = new TTozzelEdit(Panel_serach);
    edtNSRXM->setObjectName(QStringLiteral("edtNSRXM"));
    edtNSRXM->setMaxLength(40);
    edtNSRXM->SetImeMode(QStringLiteral("Chinese"));
    edtNSRXM->setFixedWidth(110);
    f->addWidget(edtNSRXM);
    f->addWidget(new QLabel(QStringLiteral("证照类型："), Panel_serach));
    cboZzLx = new TTesselComboBox(Panel_serach);
    cboZzLx->setObjectName(QStringLiteral("cboZzLx"));
    cboZzLx->SetDropDownList(true);
    cboZzLx->setMinimumWidth(100);
    f->addWidget(cboZzLx);
    f->addWidget(new QLabel(QStringLiteral("证照号码："), Panel_serach));
    edtZzHm = new TTozzelEdit(Panel_serach);
    edtZzHm->setObjectName(QStringLiteral("edtZzHm"));
    edtZzHm->setMaxLength(32);
    edtZzHm->setFixedWidth(150);
    f->addWidget(edtZzHm);

    PagingBar = new TPagingBar(this);
    GridLayout()->insertWidget(0, PagingBar);
    connect(PagingBar, &TPagingBar::pageAsked, this, &TFrm_Sbqk::sbtnFirstClick);

    // A failure is only reported: the page is still built, and SdxmTable stays as the call left it
    // for GetSdxmmc to use.
    if (!LoadSdxmTable(QStringLiteral("1001"), Run.Agent, SdxmTable))
        InfoMsgBox(QStringLiteral("获取配置信息失败！"));
    cboZzLx->addItems(SbqkZzlxEntries());
    initColumns();
    // Without months to look at the ID types keep their entries but choose none.
    cboZzLx->setCurrentIndex(FinishCreate() ? 0 : -1);
}

TFrm_Sbqk::~TFrm_Sbqk()
{
    ClearModuleReference();
}

void TFrm_Sbqk::ClearModuleReference()
{
    if (Instance == this) Instance = nullptr;
}

void TFrm_Sbqk::initColumns()
{
    QList<TTreeListColumn> list;
    int i = 0;
    // The positions tested below, and again in LoadList, are those of SbqkColumns(); reordering
    // that list means changing the numbers in both methods.
    for (const TSbqkColumn& c : SbqkColumns()) {
        TTreeListColumn t;
        t.Name = QStringLiteral("TLColumn%1").arg(i);
        t.Caption = QString::fromUtf8(c.caption);
        t.ReadOnly = true;
        t.Visible = i != 0;
        if (c.amount && i != kRateColumn) {
            t.Kind = TColumnKind::Number;
            SetFooterSum(t);
            t.Width = 100;
        }
        // The count stands under column 3 because column 0 is hidden, and a footer text there
        // would not be seen.
        if (i == 3) SetFooterCount(t);
        if (i == 2) t.Width = 150;
        if (i == 4) t.Width = 140;
        list << t;
        ++i;
    }
    TL->Model()->SetColumns(list);
    TL->ApplyColumns();
    // Done after ApplyColumns, once the view has its columns. Going by FooterSum picks the same
    // columns as the loop above, so the rate is left out.
    for (int c = 0; c < list.size(); ++c)
        if (list[c].FooterSum) ShowColumnAsAmount(c);
}

void TFrm_Sbqk::RefreshList()
{
    TSbqkFilter f;
    f.agent = Run.Agent;
    // Only a chosen month narrows the list, and then to the accounting month, whichever entry is
    // selected. Name, ID type and ID number are left empty on purpose of the default list, even if
    // their fields hold text.
    if (cboFFYF1->currentIndex() > 0) f.exact = Run.AccountantYM;
    newList(f);
}

void TFrm_Sbqk::BtnSearchClick()
{
    TSbqkFilter f;
    if (CheckMonthRange(f.lower, f.upper) != 0) return;
    f.agent = Run.Agent;
    f.name = edtNSRXM->text();
    f.zzhm = edtZzHm->text();
    // Entry 0 is the prompt and -1 means nothing chosen; both leave the type out of the filter.
    if (cboZzLx->currentIndex() > 0) f.zzlx = SbqkZzlxCode(cboZzLx->currentText());
    newList(f);
}

void TFrm_Sbqk::BtnClearClick()
{
    TFrm_QueryBase::BtnClearClick();
    cboZzLx->setCurrentIndex(0);
    edtNSRXM->clear();
    edtZzHm->clear();
}

void TFrm_Sbqk::newList(const TSbqkFilter& f)
{
    // The page state is reset before the load, since a new filter may give fewer pages than the
    // one before: a search made on page 3 starts again at page 1.
    SetDataDivPageProp(PageProp, ddNew, 1, kPageSize, QStringLiteral("id"));
    LastStatement = SbqkListStatement(f, gdtLocalDBType);
    TTreeListModel* m = TL->Model();
    m->Clear();
    m->BeginUpdate();
    LoadList();
    m->EndUpdate();
    // LoadList updates the controls only when it succeeds; this call also covers its early
    // returns.
    UpdatePageControls();
}

void TFrm_Sbqk::sbtnFirstClick(const QString& hint)
{
    // Hints 2 and 3 are the previous and next buttons. The one pressed is disabled until
    // UpdatePageControls sets it from the new page state, so that it cannot be pressed again
    // during the load.
    if (hint == QLatin1String("2")) PagingBar->sbtnPrevious->setEnabled(false);
    if (hint == QLatin1String("3")) PagingBar->sbtnNext->setEnabled(false);
    SetDataDivPageProp(PageProp, TPagingBar::DirectionOfHint(hint), PagingBar->PageOfHint(hint), kPageSize,
                       QStringLiteral("id"));
    btnSearch->setEnabled(false);
    TTreeListModel* m = TL->Model();
    m->Clear();
    m->BeginUpdate();
    LoadList();
    m->EndUpdate();
    UpdatePageControls();
    // Reached whether or not LoadList succeeded, so a failed page move does not leave the search
    // disabled.
    btnSearch->setEnabled(true);
}

bool TFrm_Sbqk::LoadList()
{
    TLoading loading(this);
    Query.Close();
    Query.SetSQL(LastStatement.sql);
    Query.SetParams(LastStatement.params);
    if (!ExecADODivPageQuery(LastStatement.sql, Query, PageProp)) {
        InfoMsgBox(GetErrMsgByCode(6500006));
        return false;
    }
    loading.Start(Query.RecordCount());
    TTreeListModel* m = TL->Model();
    const QList<TSbqkColumn>& cols = SbqkColumns();
    // the columns found by name once a page, not once a cell
    QList<int> at;
    at.reserve(cols.size());
    for (const TSbqkColumn& col : cols) at << Query.FieldIndex(QLatin1String(col.field));
    const int idAt = Query.FieldIndex(QStringLiteral("ID"));
    // The named columns (ID type, item, month, kind) hold few values on a page: each column's
    // last value is named once for the rows after it that hold the same.
    struct TNamed {
        QString raw, text;
        // Needed for a first value that is empty: a new QString compares equal to it, so without
        // the flag its name would never be asked for.
        bool known = false;
    };
    std::array<TNamed, 4> named;
    const auto nameOf = [&named](int slot, const QString& raw, const auto& name) -> const QString& {
        TNamed& n = named[size_t(slot)];
        // The name is asked for only when the value differs from the row before. A hundred rows of
        // 201112 call QueryMonthText once; values that alternate from row to row call it each
        // time, as only the last one is kept.
        if (!n.known || n.raw != raw) {
            n.raw = raw;
            n.text = name();
            n.known = true;
        }
        return n.text;
    };
    int i = 0;
    for (Query.First(); !Query.Eof(); Query.Next(), ++i) {
        QVariantList values;
        values.reserve(cols.size());
        for (int c = 0; c < cols.size(); ++c) {
            // The rate is excluded because its text is needed for the percent sign; a missing
            // column falls through to the text branch, where it reads as empty.
            if (cols[c].amount && c != kRateColumn && at[c] >= 0) {
                // a stored number is taken as it is; only a text is read as one
                const QVariant v = Query.Fields(at[c]).Value();
                const int type = v.typeId();
                if (v.isNull()) {
                    // An empty amount becomes a number, so the column keeps one type and the
                    // footer can add it.
                    values << 0.0;
                    continue;
                }
                if (type == QMetaType::Double || type == QMetaType::LongLong || type == QMetaType::Int) {
                    values << v.toDouble();
                    continue;
                }
            }
            const QString raw = at[c] < 0 ? QString() : Query.Fields(at[c]).AsString();
            const QString t = raw.trimmed();
            if (c == 1) values << nameOf(0, t, [&] { return SbqkZzlxName(t); });
            else if (c == 4) values << nameOf(1, t, [&] { return GetSdxmmc(SdxmTable, t); });
            else if (c == 5) values << nameOf(2, t, [&] { return QueryMonthText(t); });
            else if (c == 25) values << nameOf(3, raw, [&] { return SbqkBsName(raw); });
            else if (cols[c].amount) {
                bool ok = false;
                // An empty text counts as 0, while one that is no number, such as "abc", ends the
                // load. The current row is not appended then, as its values are still incomplete.
                const double v = t.isEmpty() ? 0.0 : t.toDouble(&ok);
                if (!t.isEmpty() && !ok) {
                    InfoMsgBox(GetErrMsgByCode(6500005));
                    return false;
                }
                if (c == kRateColumn) values << t + QLatin1Char('%');
                else values << v;
            } else values << t;
        }
        // The row's database ID goes with it as its key, or 0 when the result has no such column.
        m->AppendRow(values, idAt < 0 ? 0 : Query.Fields(idAt).AsLargeInt());
        if (i % 50 == 0)
            loading.Bar()->ShowStep(QStringLiteral("申报数据信息"), QStringLiteral("查询申报数据信息"),
                                    QStringLiteral("正在装载..."), i);
    }
    UpdatePageControls();
    return true;
}

void TFrm_Sbqk::UpdatePageControls()
{
    PagingBar->Update(PageProp);
}
