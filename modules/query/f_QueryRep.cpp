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

TFrm_Rep* TFrm_Rep::Instance = nullptr;

namespace {
enum RepColumn { cName, cMonth, cTime, cState, cFeedback, cDeduct, cWay, cFeedbackWay, cNumber, cCategory, cMonthRaw };
}

TFrm_Rep::TFrm_Rep(QWidget* parent)
    : TFrm_QueryBase(QStringLiteral("关闭(&X)"), QStringLiteral("QueryRepTLConfig"), QStringLiteral("SBZB"),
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
    ClearModuleReference();
}

void TFrm_Rep::ClearModuleReference()
{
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
    list(cboFFYF1->currentIndex() <= 0 ? QString() : gsAccountantYM, QString(), QString());
}

void TFrm_Rep::BtnSearchClick()
{
    QString lower, upper;
    if (CheckMonthRange(lower, upper) != 0) return;
    list(QString(), lower, upper);
}

void TFrm_Rep::list(const QString& exact, const QString& lower, const QString& upper)
{
    const TQueryStatement s = RepListStatement(gsCurrentEnterpriseId, exact, lower, upper);
    TTreeListModel* m = TL->Model();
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
    if (!ExecADOQuery(sql, Query, true, params, &message)) {
        InfoMsgBox(QStringLiteral("查询申报总表或申报从表时发生错误！"));
        return false;
    }
    loading.Start(Query.RecordCount());
    TTreeListModel* m = TL->Model();
    const QString agent = gsCurrentEnterpriseId;
    int i = 0;
    bool complete = true;
    for (Query.First(); !Query.Eof(); Query.Next(), ++i) {
        auto text = [this](const char* f) { return Query.AsString(QLatin1String(f)).trimmed(); };
        const QString lbid = text("LBID"), sbyf = text("SBYF"), number = text("WYSBH_ZB");
        bool isNumber = false;
        const int category = lbid.toInt(&isNumber);
        if (isNumber && category == 2) {
            bool ok = true;
            const bool has = RepHasTaxpayer(agent, sbyf, ok);
            if (!ok) {
                complete = false;
                break;
            }
            if (!has) continue;
        }
        if (!isNumber || !HasTableData(category, agent, number)) continue;
        const QString sbfs = text("SBFS");
        m->AppendRow({RepReportNames().Text(lbid), QueryMonthText(sbyf), text("SBSJ"),
                      RepDeclareState(text("SBBZ"), sbfs), RepFeedbackStates().Text(text("SBFK")),
                      RepDeductStates().Text(text("KKFK")), RepDeclareWays().Text(sbfs),
                      RepFeedbackWays().Text(text("FKFS")), number, lbid, sbyf});
        loading.Bar()->ShowStep(QStringLiteral("历史报表信息"), QStringLiteral("查询历史报表信息"),
                                QStringLiteral("正在装载..."), i);
    }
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
    OpenPrevSBB(gsCurrentEnterpriseId, m->Value(row, cMonthRaw).toString(), m->Value(row, cCategory).toString(),
                m->Value(row, cNumber).toString(), caption, name, QString(), true);
}
