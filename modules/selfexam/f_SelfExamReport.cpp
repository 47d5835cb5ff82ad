/*
 * Serves every self-examination kind with one class steered by data: a kind's layout text becomes
 * column records, and these decide both the grid's columns and how each value is turned into a
 * cell. A view is created by table name, must be given its grid by ApplyColumns, and can then be
 * filled by RefreshSelfExamData, which queries the month and hands the result to FillTree. Imports
 * split in two: taxpayers run in TNsrxxImportProcess behind a progress window, the wage-type kinds
 * go through ImportKindFile to an income process. A kind number of zero, or a missing description,
 * marks the taxpayers.
 */
#include "f_SelfExamReport.h"

#include "Dorneth.h"
#include "ImportRules.h"
#include "IncomeHelpers.h"
#include "IncomeSQL.h"
#include "Kestrine.h"
#include "Palvere.h"
#include "TesselTreeList.h"
#include "Tovrin.h"
#include "c_business_mgr.h"
#include "c_consterror.h"
#include "c_income_process.h"
#include "c_selfexam_declared.h"
#include "c_selfexam_process.h"
#include "f_BusinFunc.h"
#include "f_DataVO.h"
#include "f_ResultDisplay.h"
#include "f_SimpleProgress.h"
#include "f_SysUnit.h"
#include "f_income_pbar.h"
#include "f_income_promt.h"

#include <QFileInfo>
#include <algorithm>
#include <cmath>

namespace {

QString S(const char* t)
{
    return QString::fromUtf8(t);
}

// ---- Column layouts -----------------------------------------------------------------------------
// One line a column: caption | value column ("+Y": plus YSBSRE) | width | shown as | flags | footer.
// Shown as: t text, d date, a amount, r rate, n whole number, j days ("0.0天"), z ID type, g
// country, s formula; taxpayers: Z ID type, G country, X sex, Y yes/no, Q shareholder, H domicile,
// S status. Flags: F fixed, H hidden. Footer: s sum, c row count, - none. The wage-type kinds'
// layouts stand in their descriptions (TKindSelfExam::layout); the taxpayers' is the page's own.

const char* kTaxpayerLayout =
    "工号|GH|80|t|-|-\n姓名|Xm|120|t|-|c\n证照类型|zzlx|80|Z|-|-\n证照号码|Zzhm|100|t|-|-\n"
    "国家或地区|Gj|80|G|-|-\n性别|Xb|40|X|-|-\n出生年月|Csny|80|d|-|-\n通信地址|Zz|120|t|-|-\n电话|Dh|80|t|-|-\n"
    "户籍所在地|Hjszd|120|t|-|-\n邮政编码|Yzbm|80|t|-|-\n电子邮箱|Dzyj|80|t|-|-\n股东/投资者|Sfgd|80|Q|-|-\n"
    "个人借款|Sfgrjd|80|Y|-|-\n雇员|Sfgy|80|Y|-|-\n住所|Sfyzs|80|H|-|-\n协定国居民|xdgjm|80|Y|H|-\n"
    "纳税人状态|Nsrzt|80|S|-|-\n";

// Case matters: a small z or g is looked up in the tax-rule object's lists, a capital Z or G goes
// through tpText. An unknown or null character falls back to plain text.
TColumnShow showOf(QChar c)
{
    switch (c.unicode()) {
    case 'd': return TColumnShow::Date;
    case 'a': return TColumnShow::Amount;
    case 'r': return TColumnShow::Rate;
    case 'n': return TColumnShow::Count;
    case 'j': return TColumnShow::DaysCount;
    case 'z': return TColumnShow::IdTypeName;
    case 'g': return TColumnShow::CountryName;
    case 's': return TColumnShow::FormulaName;
    case 'Z': return TColumnShow::TpIdType;
    case 'G': return TColumnShow::TpCountry;
    case 'X': return TColumnShow::TpSex;
    case 'Y': return TColumnShow::TpYesNo;
    case 'Q': return TColumnShow::TpShareholder;
    case 'H': return TColumnShow::TpDomicile;
    case 'S': return TColumnShow::TpStatus;
    default: return TColumnShow::Text;
    }
}

bool numeric(TColumnShow s)
{
    return s == TColumnShow::Amount || s == TColumnShow::Rate || s == TColumnShow::Count ||
           s == TColumnShow::DaysCount;
}

// A rate is stored as a number of percent (10 for 10 %): at most four decimals without trailing
// zeros, then "%".
QString rateText(double v)
{
    if (std::fabs(v) < 1e-12) return QStringLiteral("0");
    // 10 becomes "10.0000", is cut back to "10." and then "10", and shows as "10%". The loop stops
    // once the point is gone, which protects the zero of the 10 itself. 12.5 shows as "12.5%".
    QString t = QString::number(v, 'f', 4);
    while (t.contains(QLatin1Char('.')) && (t.endsWith(QLatin1Char('0')) || t.endsWith(QLatin1Char('.')))) t.chop(1);
    return t + QLatin1Char('%');
}

}  // namespace

const QList<TSelfExamKind>& SelfExamKinds()
{
    // The taxpayers, then the wage-type kinds in the page's order, each as its description says.
    static const QList<TSelfExamKind> kinds = [] {
        // The zero after the table name is the kind number by which the other functions recognise
        // the taxpayers. Being first, this entry is also the page's default choice.
        QList<TSelfExamKind> list{
            {S("纳税人信息"), QStringLiteral("NSRJCXXZB"), 0, 0, 0, 0, 0, 0, false, false, false, kTaxpayerLayout}};
        QList<const TIncomeKindDesc*> wage;
        for (const TIncomeKindDesc& k : IncomeKinds()) wage << &k;
        // Pointers are sorted, so the descriptions themselves stay in place; kinds with an equal
        // order value keep their sequence from IncomeKinds.
        std::stable_sort(wage.begin(), wage.end(), [](const TIncomeKindDesc* a, const TIncomeKindDesc* b) {
            return a->selfExam.order < b->selfExam.order;
        });
        for (const TIncomeKindDesc* k : wage) {
            const TKindSelfExam& e = k->selfExam;
            list.append({S(e.caption), k->table, k->kindNo, k->category, e.missingFile, e.wrongExt, e.listTitle,
                         e.listHeading, e.successLog, e.loadingWindow, e.firstDayPeriod, e.layout, e.title,
                         e.addedName});
        }
        return list;
    }();
    return kinds;
}

TBaseReport::TBaseReport(const TSelfExamKind& kind, const TSelfExamCodes& codes, TIncomeBusiness& business)
    : Kind(kind), FCaption(kind.Caption), FTableName(kind.Table), codes_(codes), business_(business)
{
    DefineColumns();
    CalcBandWidths();
    // Only the taxpayer import needs the share capital. It is read here, when the view is made,
    // and ImportFromFile later passes a copy to the worker.
    if (!kind.KindNo) ShareCapital = ReadHostShareCapital();
}

TBaseReport::~TBaseReport() = default;

void TBaseReport::DefineColumns()
{
    FColumns.clear();
    const QStringList lines = QString::fromUtf8(Kind.Layout).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString& line : lines) {
        const QStringList f = line.split(QLatin1Char('|'));
        // A layout line with fewer than six parts is dropped without a message, so a missing
        // separator makes its column disappear.
        if (f.size() < 6) continue;
        TColumnInfo c;
        c.Caption = f[0];
        QString field = f[1];
        // A field written as "SRE+Y" in a wage-type layout sets AddDeclared and leaves "sre" as
        // the column to read.
        c.AddDeclared = field.endsWith(QLatin1String("+Y"));
        if (c.AddDeclared) field.chop(2);
        c.FieldName = Kind.KindNo ? field.toLower() : field;
        // DataColumn is fixed before the possible renaming below. AddedName thus changes only the
        // name the column goes by, while FillTree still reads the stored field.
        c.DataColumn = c.FieldName;
        if (c.AddDeclared && Kind.AddedName) c.FieldName = QString::fromLatin1(Kind.AddedName);
        c.Width = f[2].toInt();
        // An empty code yields a null character, which showOf treats as text.
        c.Show = showOf(f[3].isEmpty() ? QChar() : f[3][0]);
        c.Fixed = f[4].contains(QLatin1Char('F'));
        c.Visible = !f[4].contains(QLatin1Char('H'));
        c.FooterKind = f[5] == QLatin1String("s") ? 0 : f[5] == QLatin1String("c") ? 1 : 2;
        c.Alignment = numeric(c.Show) ? 1 : 0;
        c.ValueType = c.Show == TColumnShow::Date ? QStringLiteral("DateTime")
                      : numeric(c.Show)          ? QStringLiteral("Float")
                                                 : QStringLiteral("String");
        FColumns << c;
    }
    FColumnCount = int(FColumns.size());
}

// Hidden columns do not count. For the taxpayer layout the visible widths add up to 1460, all of
// it in the scrolling part because no column there carries the F flag.
void TBaseReport::CalcBandWidths()
{
    FTotalWidth = FFixedWidth = FScrollWidth = 0;
    for (const TColumnInfo& c : FColumns) {
        if (!c.Visible) continue;
        FTotalWidth += c.Width;
        (c.Fixed ? FFixedWidth : FScrollWidth) += c.Width;
    }
}

// An index out of range returns false and leaves info untouched.
bool TBaseReport::GetColumnInfo(int index, TColumnInfo& info) const
{
    if (index < 0 || index >= FColumnCount) return false;
    info = FColumns[index];
    return true;
}

void TBaseReport::ApplyColumns(TTreeListGrid* grid)
{
    // A null grid is stored as well, which detaches the view: RefreshSelfExamData then does
    // nothing.
    FTree = grid;
    if (!grid) return;
    QList<TTreeListColumn> cols;
    // The fixed identity band leads; the taxpayer view has none.
    const bool band = FCaption != S("纳税人信息");
    // The first pass takes the fixed columns, the second all others, so each column is added
    // exactly once and keeps its order within its group. Columns A (fixed), B, C (fixed) come out
    // as A, C, B. Without a band the first pass takes none.
    for (int pass = 0; pass < 2; ++pass)
        for (int i = 0; i < FColumnCount; ++i) {
            TColumnInfo info;
            GetColumnInfo(i, info);
            if ((pass == 0) != (band && info.Fixed)) continue;
            TTreeListColumn c;
            // The layout index at the end keeps names unique even when two columns share a field,
            // as in "TLColumnGH0".
            c.Name = QStringLiteral("TLColumn") + info.FieldName.toUpper() + QString::number(i);
            c.Caption = info.Caption;
            c.Width = info.Width;
            c.Visible = info.Visible;
            c.ReadOnly = true;
            // The tag is the way back from a grid column to its layout entry, needed because the
            // two passes may have changed the order.
            c.Tag = i;
            c.FixedLeft = band && info.Fixed;
            // Footer: kind 0 the sum ("#,##0.00"), kind 1 the row count, kind 2 none.
            if (info.FooterKind == 0) SetFooterSum(c);
            else if (info.FooterKind == 1) SetFooterCount(c, S("本页记录数：%1"));
            // Rates and day counts stay text columns because FillTree delivers them with their "%"
            // or "天" already attached.
            switch (info.Show) {
            case TColumnShow::Amount: c.Kind = TColumnKind::Number; c.Decimals = 2; break;
            case TColumnShow::Count: c.Kind = TColumnKind::Integer; break;
            case TColumnShow::Date: c.Kind = TColumnKind::Date; break;
            default: c.Kind = TColumnKind::Text; break;
            }
            cols << c;
        }
    grid->Model()->SetColumns(cols);
    grid->ApplyColumns();
}

namespace {

// Turns a stored taxpayer code into its display text. The data set must stand on the row being
// shown, since the shareholder column also looks at that row's Sfgrjd.
QString tpText(const TSelfExamCodes& codes, TColumnShow show, const QString& v, TADODataSet& ds)
{
    const QString t = v.trimmed();
    // Only the result "9" of a name function is replaced by the column's default; any other result
    // passes through unchanged.
    auto orDefault = [](const QString& name, const char* def) { return name == QLatin1String("9") ? S(def) : name; };
    switch (show) {
    case TColumnShow::TpIdType: return IdTypeName(t);
    case TColumnShow::TpCountry: return codes.CountryDisplayName(t);
    case TColumnShow::TpSex: return SexName(t);
    case TColumnShow::TpYesNo: return orDefault(YesNoName(t), "否");
    case TColumnShow::TpShareholder:
        // A personal borrower is never shown as a shareholder.
        if (YesNoName(ds.AsString(QStringLiteral("Sfgrjd")).trimmed()) == S("是")) return S("否");
        return orDefault(YesNoName(t), "否");
    case TColumnShow::TpDomicile: return orDefault(DomicileName(t), "无");
    case TColumnShow::TpStatus: return orDefault(StatusName(t), "非正常");
    default: return t;
    }
}

}  // namespace

// The result says whether the kind has a description, not whether rows were added: taxpayer rows
// are filled and false is returned. RefreshSelfExamData does not look at it.
bool TBaseReport::FillTree(TADODataSet& ds, TTreeListGrid* grid)
{
    if (!grid) return false;
    TTreeListModel* m = grid->Model();
    const TIncomeKindDesc* desc = Kind.Desc();
    std::unique_ptr<TProcBar> bar;
    if (desc && Kind.LoadingWindow) {
        bar = std::make_unique<TProcBar>(Kind.ImportTitle(), S("数据装载"), false);
        bar->SetRange(ds.RecordCount(), 0);
    }
    // Grid columns in band order: the model's column i stands for the layout entry of its tag.
    m->BeginUpdate();
    m->Clear();
    int done = 0;
    for (ds.First(); !ds.Eof(); ds.Next()) {
        QVariantList values;
        for (int col = 0; col < m->ColumnCount(); ++col) {
            // The grid must still hold the columns this view's own ApplyColumns set, because the
            // tag is used as an index into FColumns without a check.
            const TColumnInfo& c = FColumns[m->Column(col).Tag];
            const TField f = ds.FieldByName(c.DataColumn);
            QVariant v;
            switch (c.Show) {
            case TColumnShow::Amount:
                // A stored amount of 5000 with a YSBSRE of 300 shows as 5300 in a "+Y" column and
                // as 5000 in any other.
                v = f.AsFloat() + (c.AddDeclared ? ds.FieldByName(QStringLiteral("YSBSRE")).AsFloat() : 0.0);
                break;
            case TColumnShow::Rate: v = rateText(f.AsFloat()); break;
            // Rounds to the nearest whole number, halves away from zero, so 2.5 shows as 3.
            case TColumnShow::Count: v = qint64(std::llround(f.AsFloat())); break;
            case TColumnShow::DaysCount: v = QString::number(f.AsFloat(), 'f', 1) + S("天"); break;
            case TColumnShow::Date: {
                // Ten characters keep the day and cut off a time part: "2024-03-01 00:00:00"
                // becomes "2024-03-01".
                const QString d = f.AsString().left(10);
                v = d;
                break;
            }
            case TColumnShow::IdTypeName: v = business_.IdTypes->GetMC(f.AsString().trimmed()); break;
            case TColumnShow::CountryName: v = business_.Countries->GetMC(f.AsString().trimmed()); break;
            case TColumnShow::FormulaName: v = business_.Formulas->GetMC(f.AsString().trimmed()); break;
            case TColumnShow::Text: v = f.AsString().trimmed(); break;
            default: v = tpText(codes_, c.Show, f.AsString(), ds); break;
            }
            values << v;
        }
        m->AppendRow(values);
        if (bar) bar->ShowStep(S("装载数据..."), ++done);
    }
    m->EndUpdate();
    return desc != nullptr;
}

// ---- Imports ------------------------------------------------------------------------------------

double ReadHostShareCapital()
{
    TDataVO* company = GetCompanyInfoVO();
    if (!company) return 0;
    auto* info = dynamic_cast<TDataVO*>(company->getObjectParameter(QStringLiteral("QYDSXX")));
    if (!info) return 0;
    bool ok = false;
    const double v = info->getStringParameter(QStringLiteral("GSGBZE")).trimmed().toDouble(&ok);
    return ok ? std::round(v * 10000) / 10000 : 0;
}

namespace {

// Carries the file name to the worker and the result text back. ImportFromFile keeps it on its
// stack and passes its address as an untyped pointer, so it must stay alive until DoProgress has
// returned.
struct TImpInfo {
    QString FileName;
    QString ResultText;
};

}  // namespace

// Imports a file after the operator has gone through the rule window for its format. False means
// that window was not confirmed or, for taxpayers, that the extension is unsupported; true means
// only that the import was attempted, not that lines were accepted.
bool TBaseReport::ImportFromFile(const QString& file, const TRunState& run)
{
    const QString ext = QStringLiteral(".") + QFileInfo(file).suffix().toLower();
    const bool excel = ext == QLatin1String(".xls") || ext == QLatin1String(".xlsx");
    const TIncomeKindDesc* desc = Kind.Desc();
    if (!desc) {
        const QString title = S("纳税人基础信息");
        if (excel) {
            if (!ShowImportExcel(title, title, QStringLiteral("NSRXX"), file)) return false;
        } else if (ext == QLatin1String(".txt")) {
            if (!ShowImportConfig(title, title, QStringLiteral("NSRXX"), file)) return false;
        } else {
            return false;
        }
        TImpInfo info{file, {}};
        // The run owns its own code lists and share capital; it writes only its record.
        const double capital = ShareCapital;
        const TRunState state = run;   // the run the import works in, handed to the worker
        // Everything is captured by value and the view itself is not captured, so the worker does
        // not depend on the page's members while it runs.
        auto event = [excel, capital, state](void* p, TProgressText& text, TProgressPos& pos) {
            auto* rec = static_cast<TImpInfo*>(p);
            QString rule;
            // The rule text is read here, after the rule window has closed, so a mapping saved
            // there takes effect at once. Text files and workbooks have separate keys.
            ReadIniValueStr(gsSysConfigFile, QStringLiteral("DRXXGZ"),
                            excel ? QStringLiteral("NSRXXEXCEL") : QStringLiteral("NSRXX"), QString(), rule);
            TSelfExamCodes codes;
            codes.LoadAll(state.Agent);
            // Inside the worker, run names the import process; the income run it works in is
            // state.
            TNsrxxImportProcess run(codes, capital, state);
            QStringList list;
            const bool ok = excel ? run.ImportNsrxxFromExcel(rec->FileName, rule, list, text, pos)
                                  : run.ImportNsrxxFromText(rec->FileName, rule, list, text, pos);
            rec->ResultText = (ok ? S("导入过程执行完毕！详细信息如下：") : S("导入过程执行失败！详细信息如下：")) +
                              QStringLiteral("\r\n") + list.join(QStringLiteral("\r\n"));
        };
        QString error;
        // The progress runner's error is used only when the worker left no text of its own, so a
        // detailed message list is never overwritten by it.
        if (!DoProgress(&info, event, 100, title, S("导入纳税人基础信息"), false, &error) && info.ResultText.isEmpty())
            info.ResultText = S("导入过程执行失败！详细信息如下：") + QStringLiteral("\r\n") + error;
        LastResultText = info.ResultText;
        ShowResultInfo(info.ResultText, S("纳税人基础数据导入结果信息"), true, false);
        return true;
    }
    // Any other extension passes both branches without a rule window and is turned down in
    // ImportKindFile with the kind's own message.
    if (excel) {
        if (!ShowImportExcel(Kind.ImportTitle(), Kind.ImportTitle(), desc->ruleKey, file)) return false;
    } else if (ext == QLatin1String(".txt")) {
        if (!ShowImportConfig(Kind.ImportTitle(), Kind.ImportTitle(), desc->ruleKey, file)) return false;
    }
    ImportKindFile(run, run.SDYF, run.AccountantYM, file);
    return true;
}

// Checks the file again by itself, so it can be called without ImportFromFile; no rule window is
// opened here and the saved rule is used.
void TBaseReport::ImportKindFile(const TRunState& run, const QString& month, const QString& accountMonth,
                                 const QString& file)
{
    const TIncomeKindDesc* desc = Kind.Desc();
    if (!desc) return;
    if (file.isEmpty() || !QFileInfo::exists(file)) {
        InfoMsgBox(GetErrMsgByCode(Kind.MissingFile));
        return;
    }
    const QString ext = QFileInfo(file).suffix().toLower();
    if (ext != QLatin1String("txt") && ext != QLatin1String("xls") && ext != QLatin1String("xlsx")) {
        InfoMsgBox(GetErrMsgByCode(Kind.WrongExt));
        return;
    }
    std::unique_ptr<TIncomeProcess> process = CreateIncomeProcess(*desc, run.Agent, month, accountMonth, run);
    UseDeclaredAmounts(*process);
    process->ImportTitle = Kind.ImportTitle();
    // The mode selects both the rule loaded here and the reader used in ImportFile, so the two
    // must come from the same extension test.
    const int mode = ext == QLatin1String("txt") ? fmText : fmExcel;
    TDrGZSZ rule;
    const QString mapping = mode == fmText ? rule.LoadTextRule(desc->ruleKey) : rule.LoadExcelRule(desc->ruleKey);
    TRec_Btxx header;
    TAgentInfoRec agent;
    // The header needs an agent code in every case: an empty code in the agent's record, or a
    // failed look-up, falls back to the process's own. After a failed look-up the name and tax
    // number stay unset. Longer texts are cut to 100 and 30 characters.
    if (process->Business->GetAgentInfo(agent)) {
        header.KJYWRBM = agent.Code.isEmpty() ? process->AgentCode : agent.Code;
        header.KJYWRMC = agent.Name.left(100);
        header.SWDJZH = agent.NSRSBH.left(30);
    } else {
        header.KJYWRBM = process->AgentCode;
    }
    header.FFYF = month.left(6);
    header.SBRQ = DateToFormatStr(Now());
    header.WJLX = QString::number(Kind.FileNo);
    header.FILEVERSION = QStringLiteral("1.00");
    QStringList messages;
    QString message;
    QString period = month;
    const TIncomeImportResult r =
        process->ImportFile(file, header, mode, mapping, messages, message, period, true);
    const QString logMonth = YMToChnText(accountMonth.isEmpty() ? month : accountMonth);
    const QString failed = Kind.ImportTitle() + S("，外部数据导入") + YMToChnText(accountMonth) + S("信息失败！");
    // A failure is logged for Stopped and NoValidRow only. A stop by the operator is shown but not
    // logged, and success is logged only for kinds that ask for it.
    switch (r) {
    case TIncomeImportResult::AllImported:
    case TIncomeImportResult::SomeImported:
        InfoMsgBox(message);
        if (Kind.SuccessLog) LiWriteSysLog(run.Agent, Kind.ImportTitle() + S("，外部数据导入") + logMonth + S("信息成功！"));
        break;
    case TIncomeImportResult::Stopped:
        // With no line messages the single overall message is listed instead, so the window is not
        // empty.
        ShowIncomeMsgList(Kind.ImportTitle(), GetErrMsgByCode(Kind.ListTitle, YMToChnText(month)),
                          GetErrMsgByCode(Kind.ListHeading), messages.isEmpty() ? QStringList{message} : messages);
        LiWriteSysLog(run.Agent, failed);
        break;
    case TIncomeImportResult::UserStopped: InfoMsgBox(message); break;
    case TIncomeImportResult::NoValidRow: LiWriteSysLog(run.Agent, failed); break;
    default: break;
    }
}

// ---- Views and month data -------------------------------------------------------------------------

TBaseReport* CreateSelfExamReport(const QString& table, const TSelfExamCodes& codes, TIncomeBusiness& business)
{
    for (const TSelfExamKind& k : SelfExamKinds())
        if (k.Table == table) return new TBaseReport(k, codes, business);
    return nullptr;
}

bool RefreshSelfExamData(TBaseReport* view, const TRunState& run)
{
    if (!view || !view->FTree) return false;
    TTreeListModel* m = view->FTree->Model();
    // The old rows go before the query runs, so a failed query leaves an empty grid rather than
    // rows of another month or kind.
    m->BeginUpdate();
    m->Clear();
    m->EndUpdate();
    QString sql;
    TDBParams p{{QStringLiteral("agent"), run.Agent}, {QStringLiteral("m"), run.SDYF}};
    if (!view->Kind.KindNo) {
        // The months are compared as "YYYYMM" texts. For month "202403" a version from "202301" to
        // "999999" is shown, while a snapshot ending in "000000" never reaches the month and is
        // left out, as are removed persons.
        sql = QStringLiteral("select * from NSRJCXXZB where KJYWRBM = :agent and scbz = 0 and zzlx <> 50 and "
                             "sdyf <= :m and bdyf >= :m");
    } else {
        sql = QStringLiteral("select ") + ExpandTableColumns(view->FTableName) + QStringLiteral(" from ") +
              view->FTableName + QStringLiteral(" where kjywrbm = :agent and ffyf = :m and cbbz = :cbbz");
        // Rows of the same month written under another declaration flag are kept out of the view.
        p.append({QStringLiteral("cbbz"), run.CBBZ});
        // For these kinds the month alone is not enough: the row's qsrq must also equal the date
        // YMFirstDate gives for that month.
        if (view->Kind.FirstDayPeriod) {
            sql += QStringLiteral(" and ") + IncomeDateColumn(QStringLiteral("qsrq")) + QStringLiteral(" = :qsrq");
            p.append({QStringLiteral("qsrq"), IncomeDayValue(YMFirstDate(run.SDYF))});
        }
    }
    TADOQuery q;
    if (!ExecADOQuery(sql, q, true, p)) {
        ErrorMsgBox(S("查询数据库出错！"));
        return false;
    }
    view->FillTree(q, view->FTree);
    return true;
}
