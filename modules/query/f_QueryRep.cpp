/*
 * Lists the declared report tables of the current agent and opens the preview of the one
 * double-clicked. RefreshList and BtnSearchClick choose the months and hand them to list(), which
 * builds the statement, empties the grid and has LoadList fill it. LoadList drops the rows whose
 * table holds nothing for the declaration and turns the codes of the others into words. Hidden
 * columns carry the stored number, category and month from LoadList to TLDblClick, so the preview
 * gets the keys themselves and not their displayed form.
 */
#include "f_QueryRep.h"

#include "Palvere.h"
#include "Tessel.h"
#include "TesselTreeList.h"
#include "Tovrin.h"
#include "UnitBar.h"
#include "c_consterror.h"
#include "c_query_rules.h"
#include "f_BusinFunc.h"

#include <QComboBox>
#include <QHash>

TFrm_Rep* TFrm_Rep::Instance = nullptr;

namespace {
// Positions in the grid. The order must match both cols[] in initColumns and the values given to
// AppendRow in LoadList; a column moved in one place alone would make TLDblClick read the wrong
// key.
enum RepColumn { cName, cMonth, cTime, cState, cFeedback, cDeduct, cWay, cFeedbackWay, cNumber, cCategory, cMonthRaw };
}

TFrm_Rep::TFrm_Rep(const TRunState& run, QWidget* parent)
    : TFrm_QueryBase(run, QStringLiteral("关闭(&X)"), QStringLiteral("QueryRepTLConfig"), QStringLiteral("SBZB"),
                     QStringLiteral("SBYF"), parent)
{
    setObjectName(QStringLiteral("Frm_Rep"));
    setWindowTitle(QStringLiteral("查询申报表"));
    initColumns();
    connect(TL, &TTreeListGrid::rowDoubleClicked, this, [this](int) { TLDblClick(); });
    FinishCreate();
}

TFrm_Rep::~TFrm_Rep()
{
    // In a destructor a virtual call runs this class's own version, so it is this page's pointer
    // that is emptied.
    ClearModuleReference();
}

void TFrm_Rep::ClearModuleReference()
{
    // Compared first, so that a page going away leaves a pointer to another page alone.
    if (Instance == this) Instance = nullptr;
}

void TFrm_Rep::initColumns()
{
    const int usual = TTreeListColumn().Width;
    struct Col {
        const char* caption;
        int width;
        bool visible;
    };
    const Col cols[] = {{"报表名称", 300, true},       {"申报月份", usual, true},        {"申报时间", 200, true},
                        {"申报状态", usual, true},       {"申报反馈状态", usual + 20, true}, {"扣款反馈状态", usual + 20, true},
                        {"申报方式", usual, true},       {"反馈方式", usual, true},        {"WYSBH", usual, false},
                        {"LBID", usual, false},          {"SBYF", usual, false}};
    QList<TTreeListColumn> list;
    int i = 0;
    for (const Col& c : cols) {
        TTreeListColumn t;
        t.Name = QStringLiteral("TLColumn%1").arg(++i);
        t.Caption = QString::fromUtf8(c.caption);
        t.Width = c.width;
        t.Visible = c.visible;
        t.ReadOnly = true;
        list << t;
    }
    SetFooterCount(list[cName]);
    TL->Model()->SetColumns(list);
    TL->ApplyColumns();
    ShowColumnAsLink(cName);
}

void TFrm_Rep::RefreshList()
{
    // Index 0 of the first list: every declaration; else the accounting month's, whichever
    // month the list shows.
    list(cboFFYF1->currentIndex() <= 0 ? QString() : Run.AccountantYM, QString(), QString());
}

void TFrm_Rep::BtnSearchClick()
{
    QString lower, upper;
    // A refused range ends here, before list() clears the grid, so the rows of the former search
    // stay.
    if (CheckMonthRange(lower, upper) != 0) return;
    list(QString(), lower, upper);
}

void TFrm_Rep::list(const QString& exact, const QString& lower, const QString& upper)
{
    const TQueryStatement s = RepListStatement(Run.Agent, exact, lower, upper);
    TTreeListModel* m = TL->Model();
    // Cleared before the statement runs: when it fails, the grid is left empty and does not show
    // rows of other months.
    m->Clear();
    m->BeginUpdate();
    QString message;
    LoadList(message, s.sql, s.params);
    m->EndUpdate();
}

bool TFrm_Rep::LoadList(QString& message, const QString& sql, const TDBParams& params)
{
    TLoading loading(this);
    message.clear();
    // One read of the database for the list and the look-ups of its rows (two or more for each
    // declaration of the months shown): one snapshot, and the read lock taken once, not once a
    // statement. Nothing here waits for the user while it is open.
    TDBTransaction read;
    if (!ExecADOQuery(sql, Query, true, params, &message)) {
        read.Rollback();
        InfoMsgBox(QStringLiteral("查询申报总表或申报从表时发生错误！"));
        return false;
    }
    loading.Start(Query.RecordCount());
    TTreeListModel* m = TL->Model();
    const QString agent = Run.Agent;
    int i = 0;
    bool complete = true;
    int shown = 0;
    QHash<int, bool> anyRows;
    // the columns found by name once, not once a row
    enum { Lbid, Sbyf, Number, Sbsj, Sbbz, Sbfk, Kkfk, Sbfs, Fkfs };
    // Indexed by the enum above, whose order must be that of names[]. Fkfs has to stay last, as it
    // sizes the array and ends the loop. A negative position marks a column the result lacks,
    // which text() reads as empty.
    int at[Fkfs + 1];
    {
        const char* names[] = {"LBID", "SBYF", "WYSBH_ZB", "SBSJ", "SBBZ", "SBFK", "KKFK", "SBFS", "FKFS"};
        for (int c = 0; c <= Fkfs; ++c) at[c] = Query.FieldIndex(QLatin1String(names[c]));
    }
    auto text = [&](int c) { return at[c] < 0 ? QString() : Query.Fields(at[c]).AsString().trimmed(); };
    for (Query.First(); !Query.Eof(); Query.Next(), ++i) {
        const QString lbid = text(Lbid), sbyf = text(Sbyf), number = text(Number);
        bool isNumber = false;
        const int category = lbid.toInt(&isNumber);
        if (isNumber && category == 2) {
            bool ok = true;
            // Category 2 must also have a taxpayer for the agent and month. A plain no skips this
            // row only; ok turned false means the look-up itself failed, which ends the load and
            // keeps the rows listed so far.
            const bool has = RepHasTaxpayer(agent, sbyf, ok);
            if (!ok) {
                complete = false;
                break;
            }
            if (!has) continue;
        }
        if (!isNumber) continue;
        // a category whose table holds nothing of the agent is looked up once, not once a month
        auto any = anyRows.find(category);
        if (any == anyRows.end()) any = anyRows.insert(category, HasAnyTableData(category, agent));
        // With category 3 declared in twelve months, HasAnyTableData runs once and HasTableData
        // twelve times; when the first finds nothing, the second is not run at all.
        if (!*any || !HasTableData(category, agent, number)) continue;
        const QString sbfs = text(Sbfs);
        m->AppendRow({RepReportNames().Text(lbid), QueryMonthText(sbyf), text(Sbsj),
                      RepDeclareState(text(Sbbz), sbfs), RepFeedbackStates().Text(text(Sbfk)),
                      RepDeductStates().Text(text(Kkfk)), RepDeclareWays().Text(sbfs),
                      RepFeedbackWays().Text(text(Fkfs)), number, lbid, sbyf});
        // The test counts the rows listed, but the step shown is i, the rows read, because the
        // gauge was started with the record count and skipped rows are part of that.
        if (shown++ % 50 == 0)   // the gauge moves every fifty rows listed
            loading.Bar()->ShowStep(QStringLiteral("历史报表信息"), QStringLiteral("查询历史报表信息"),
                                    QStringLiteral("正在装载..."), i);
    }
    read.Commit();   // nothing was written: the read ends
    if (!complete) {
        message = GetErrMsgByCode(6500005);
        InfoMsgBox(message);
    }
    return true;
}

void TFrm_Rep::TLDblClick()
{
    const int row = TL->FocusedRow();
    const TTreeListModel* m = TL->Model();
    if (row < 0 || row >= m->RowCount()) return;
    const QString name = m->Value(row, cName).toString();
    if (name == QStringLiteral("其他")) return;
    const QString caption = QStringLiteral("查询") + m->Value(row, cMonth).toString() + name + QStringLiteral("数据");
    // The caption uses the month in words, such as 2011年12月, while the call needs the stored form,
    // 201112, from the hidden column.
    OpenPrevSBB(Run.Agent, m->Value(row, cMonthRaw).toString(), m->Value(row, cCategory).toString(),
                m->Value(row, cNumber).toString(), caption, name, QString(), true);
}
