#include "f_SetBlyf.h"

#include "Dorneth.h"
#include "IncomeSQL.h"
#include "Palvere.h"
#include "Tessel.h"
#include "f_BusinFunc.h"
#include "f_MultitaskProgress.h"
#include "f_QuendaDialogs.h"
#include "f_QuendaStart.h"
#include "f_Zcxz.h"
#include "f_DateUtils.h"

#include <QDate>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>

#include <memory>

namespace Quenda {

namespace {

const QString kA = QStringLiteral("a");

// Tables whose rows of a cleared month become undeclared and changed again.
const char* const kClearedRowTables[] = {"wjryjcxxb", "nsrjcxxzb", "zcgzxjmxb", "wjryxjmxb", "qnycxsr",
                                         "wzsgrsyjjb", "tshygzxjb", "ntbcb", "jchtbcb", "gpqqxqsrmxb",
                                         "qynjb", "fgzxjb", "xsgzrsdb"};
const char* const kClearedBookTables[] = {"sbzb", "sbcb", "kjsdsbgb"};

const char* const kTaxpayerColumns =
    "GH, KJYWRBM, ZZLX, ZZHM, XM, GJ, XB, CSNY, ZZ, DH, HJSZD, YZBM, DZYJ, SFGD, SFGY, SFYZS, GZDW, XDGJM, "
    "NSRZT, BMXX, PYM, ZY, ZW, DRBZ, GXSJ, GSGBZE, GRGBZE, XL, YLBX, YLOBX, SYBX, ZFGJJ, BMID, SCBZ, DQYF, "
    "XMYW, SFGRJD";
const char* const kForeignerColumns =
    "KJYWRBM, GH, XMZW, XMYW, ZZLX, ZZHM, HZHM, XB, CSNY, GJ, XDGJM, CSDZW, CSDYW, JWDZZW, JWDZYW, JLZLX, "
    "JLZHM, LDJYZHM, LXDZ, YZBM, LXDH, ZY, JNZW, JWZW, RJSJ, RZQX, YJZHSJ, YJLJSJ, JNRZDW, JNRZDWDZ, "
    "JNRZDWSWDJH, JNRZDWYZBM, JNRZDWDH, QTRZDW1, QTRZDWDZ1, QTRZDWSWDJH1, QTRZDWDH1, QTRZDW2, QTRZDWDZ2, "
    "QTRZDWSWDJH2, QTRZDWDH2, JNSPDWMC, JNSPDWSWDJH, JNSPDWDZ, JNSPDWYZBM, JNSPDWDH, JWPQDWMCZW, JWPQDWMCYW, "
    "JWPQDWDZZW, JWPQDWDZYW, ZFDD, SFGY, NSRZT, GXSJ, SCBZ, DQYF, DRBZ, SFXZ";

const QString kActive = QStringLiteral("nsrzt = 0 AND scbz = 0 AND drbz = 1");

bool run(const QString& sql, const TDBParams& p, QString* msg = nullptr)
{
    TADOQuery q;
    return ExecIncomeSQL(sql, q, false, p, msg);
}

bool exists(const QString& sql, const TDBParams& p, bool& ok)
{
    TADOQuery q;
    ok = ExecIncomeSQL(sql, q, true, p);
    return ok && !q.IsEmpty();
}

QString copySQL(const QString& table, const char* columns, int dbType, const QString& where)
{
    const bool oracle = dbType == 3;
    if (dbType != 0 && dbType != 2 && dbType != 3 && dbType != 4)
        return QString();
    return QStringLiteral("INSERT INTO %1 (%2, GXBZ, WYSBH, SDYF, BDYF, CBBZ%3) SELECT %2, 1, '', :qs, :zz, 0%4 FROM %1 "
                          "WHERE kjywrbm = :a AND sdyf = :f AND bdyf >= :f AND %5%6")
        .arg(table, QLatin1String(columns), oracle ? QStringLiteral(", ID") : QString(),
             oracle ? QStringLiteral(", SEQ_") + table.toUpper() + QStringLiteral(".NEXTVAL") : QString(), kActive, where);
}


}  // namespace

QString NextMonth(const QString& month)
{
    const QDate d = QDate(month.left(4).toInt(), month.mid(4, 2).toInt(), 1).addMonths(1);
    return d.toString(QStringLiteral("yyyyMM"));
}

int GetBackEntryState(const QString& agent)
{
    const TDBParams p{{kA, agent}};
    bool ok = false;
    if (!exists(QStringLiteral("SELECT 1 FROM sbzb WHERE kjywrbm = :a AND sbbz = 1"), p, ok))
        return 0;
    if (!exists(QStringLiteral("SELECT 1 FROM blxxb WHERE kjywrbm = :a"), p, ok))
        return ok ? 2 : 0;
    TADOQuery q;
    if (!ExecIncomeSQL(QStringLiteral("SELECT sfky FROM blxxb WHERE kjywrbm = :a"), q, true, p) || q.IsEmpty())
        return 0;
    const QString sfky = q.Fields(0).AsString().trimmed();
    return sfky == QLatin1String("1") ? 1 : sfky == QLatin1String("0") ? 3 : 0;
}

QString GetFirstDeclareMonth(const QString& agent)
{
    const TDBParams p{{kA, agent}};
    TADOQuery q;
    if (!ExecIncomeSQL(QStringLiteral("SELECT blzzyf FROM blxxb WHERE kjywrbm = :a"), q, true, p))
        return QString();
    if (!q.IsEmpty())
        return NextMonth(q.Fields(0).AsString().trimmed());
    TADOQuery m;
    if (!ExecIncomeSQL(QStringLiteral("SELECT min(sbyf) FROM sbzb WHERE kjywrbm = :a AND sbbz = 1"), m, true, p) ||
        m.IsEmpty())
        return QString();
    return m.Fields(0).AsString();
}

bool ClearMonthDeclaration(const QString& agent, const QString& month)
{
    TADOQuery q;
    if (!ExecIncomeSQL(QStringLiteral("SELECT wysbh FROM sbzb WHERE kjywrbm = :a AND sbyf = :m ORDER BY wysbh"), q, true,
                       TDBParams{{kA, agent}, {QStringLiteral("m"), month}}))
        return false;
    if (q.IsEmpty())
        return true;
    const TDBParams w{{QStringLiteral("w"), q.Fields(0).AsString()}};
    for (const char* t : kClearedRowTables)
        if (!run(QStringLiteral("UPDATE %1 SET wysbh = '', gxbz = 1 WHERE wysbh = :w").arg(QLatin1String(t)), w))
            return false;
    for (const char* t : kClearedBookTables)
        if (!run(QStringLiteral("DELETE FROM %1 WHERE wysbh = :w").arg(QLatin1String(t)), w))
            return false;
    return true;
}

bool SaveBackEntryMonths(const QString& agent, const QString& start, const QString& end)
{
    TDBTransaction tran;
    if (!tran.Started())
        return false;
    if (!run(QStringLiteral("INSERT INTO blxxb (kjywrbm, blqsyf, blzzyf, sfky) VALUES (:a, :s, :e, '1')"),
             TDBParams{{kA, agent}, {QStringLiteral("s"), start}, {QStringLiteral("e"), end}}))
        return false;
    for (QString m = start; m <= end; m = NextMonth(m))
        if (!ClearMonthDeclaration(agent, m))
            return false;
    return tran.Commit();
}

// ---- Taxpayer copies --------------------------------------------------------------------------

QString BlockMaxIdSQL(int dbType)
{
    const QString where = QStringLiteral("kjywrbm = :a AND sdyf = :f AND ") + kActive + QStringLiteral(" AND id > :last");
    switch (dbType) {
    case 0:
        return QStringLiteral("SELECT max(id) AS max_id FROM (SELECT id FROM nsrjcxxzb WHERE %1 ORDER BY id ASC LIMIT :n) t")
            .arg(where);
    case 2:
    case 4:
        return QStringLiteral("SELECT max(id) AS max_id FROM (SELECT TOP :n ID FROM nsrjcxxzb WHERE %1 ORDER BY id ASC) t")
            .arg(where);
    case 3:
        // rownum is taken after the ordering, so that the block holds the lowest ids
        return QStringLiteral("SELECT max(id) AS max_id FROM (SELECT ID FROM (SELECT ID FROM nsrjcxxzb WHERE %1 ORDER BY "
                              "id ASC) WHERE rownum <= :n) t")
            .arg(where);
    default:
        return QString();
    }
}

QString CopyTaxpayersSQL(int dbType)
{
    return copySQL(QStringLiteral("nsrjcxxzb"), kTaxpayerColumns, dbType, QStringLiteral(" AND id > :last AND id <= :hi"));
}

QString CopyForeignersSQL(int dbType)
{
    return copySQL(QStringLiteral("wjryjcxxb"), kForeignerColumns, dbType, QString());
}

bool TInitNsrInfo::CountExceeds(const QString& table, int limit) const
{
    TADOQuery q;
    if (!ExecIncomeSQL(QStringLiteral("SELECT count(*) FROM %1 WHERE kjywrbm = :a AND sdyf = :f AND bdyf >= :f AND %2")
                           .arg(table, kActive),
                       q, true, TDBParams{{kA, agent_}, {QStringLiteral("f"), gsFirstSBYF}}) ||
        q.IsEmpty())
        return false;
    return q.Fields(0).AsInteger() > limit;
}

bool TInitNsrInfo::CopyTaxpayers(QString& message, const std::function<void(int)>& position, bool& none) const
{
    none = false;
    const QString agent = agent_;
    const QString first = gsFirstSBYF;
    const TDBParams p{{kA, agent}, {QStringLiteral("f"), first}};
    auto fail = [&](const QString& text) {
        message = text;
        const QString db = DBLastError();
        if (!db.isEmpty())
            message += db;
        return false;
    };
    if (!run(QStringLiteral("UPDATE nsrjcxxzb SET sdyf = :f WHERE kjywrbm = :a AND sdyf < :f AND bdyf >= :f AND ") + kActive,
             p))
        return fail(QStringLiteral("初始化纳税人基础信息失败！"));
    TADOQuery c;
    if (!ExecIncomeSQL(QStringLiteral("SELECT count(*) FROM nsrjcxxzb WHERE kjywrbm = :a AND sdyf = :f AND ") + kActive, c,
                       true, p) ||
        c.IsEmpty())
        return fail(QStringLiteral("初始化纳税人基础信息失败！"));
    const qint64 n = c.Fields(0).AsInteger();
    if (n == 0) {
        none = true;
        message = QStringLiteral("首次申报月份（%1）没有可以初始化的纳税人基础信息，不能进行补录！").arg(YMToChnText(first));
        return false;
    }
    const int block = giBlock > 0 ? giBlock : 5000;
    const qint64 blocks = n / block + (n % block > 0 ? 1 : 0);
    qint64 last = 0;
    for (qint64 k = 1; k <= blocks; ++k) {
        TADOQuery b;
        if (!ExecIncomeSQL(BlockMaxIdSQL(0), b, true,
                           TDBParams{{kA, agent}, {QStringLiteral("f"), first}, {QStringLiteral("last"), last},
                                     {QStringLiteral("n"), block}}) ||
            b.IsEmpty())
            return fail(QStringLiteral("初始化纳税人基础信息失败！"));
        const qint64 hi = b.Fields(0).AsInteger();
        if (!run(CopyTaxpayersSQL(0), TDBParams{{kA, agent},
                                                {QStringLiteral("f"), first},
                                                {QStringLiteral("last"), last},
                                                {QStringLiteral("hi"), hi},
                                                {QStringLiteral("qs"), gsBLQSYF},
                                                {QStringLiteral("zz"), gsBLZZYF}})) {
            if (position)
                position(100);
            return fail(QStringLiteral("初始化纳税人基础信息失败！"));
        }
        if (position)
            position(int(k * 100 / blocks));
        last = hi;
    }
    return true;
}

bool TInitNsrInfo::CopyForeigners(QString& message, const std::function<void(int)>& position) const
{
    const TDBParams p{{kA, agent_}, {QStringLiteral("f"), gsFirstSBYF}};
    if (!run(QStringLiteral("UPDATE wjryjcxxb SET sdyf = :f WHERE kjywrbm = :a AND sdyf < :f AND bdyf >= :f AND ") + kActive,
             p) ||
        !run(CopyForeignersSQL(0), TDBParams{{kA, agent_},
                                             {QStringLiteral("f"), gsFirstSBYF},
                                             {QStringLiteral("qs"), gsBLQSYF},
                                             {QStringLiteral("zz"), gsBLZZYF}})) {
        message = QStringLiteral("初始化外籍人员基础信息失败！") + DBLastError();
        return false;
    }
    if (position)
        position(100);
    return true;
}

// ---- The set-up -------------------------------------------------------------------------------

namespace {

// What the set-up's steps share; every step runs on the one thread that holds the transaction.
struct TSetupRun {
    explicit TSetupRun(const QString& a) : agent(a), info(a) {}
    QString agent, start, end;
    QString message;
    bool done = false;
    std::unique_ptr<TDBTransaction> tran;
    TInitNsrInfo info;

    bool begin()
    {
        tran = std::make_unique<TDBTransaction>();
        if (!tran->Started())
            return fail(QStringLiteral("开始补录设置的数据库事务失败！") + DBLastError());
        if (!SaveBackEntryMonths(agent, start, end))
            return fail(QStringLiteral("保存补录起止月份失败！") + DBLastError());
        return true;
    }
    bool taxpayers(const std::function<void(int)>& position)
    {
        bool none = false;
        QString msg;
        if (!info.CopyTaxpayers(msg, position, none))
            return fail(msg);
        return true;
    }
    bool foreigners(const std::function<void(int)>& position)
    {
        QString msg;
        if (!info.CopyForeigners(msg, position))
            return fail(msg);
        return true;
    }
    bool finish()
    {
        if (!tran->Commit())
            return fail(QStringLiteral("保存补录设置失败！") + DBLastError());
        tran.reset();
        done = true;
        return true;
    }
    bool fail(const QString& text)
    {
        message = text;
        tran.reset();   // rolls back
        return false;
    }
    // A step with its failures (and anything thrown) ending the transaction on this thread.
    template <class F>
    bool guarded(F&& f)
    {
        try {
            return f();
        } catch (...) {
            return fail(QStringLiteral("补录设置时发生异常！"));
        }
    }
};

}  // namespace

bool RunBackEntrySetup(const QString& agent, const QString& start, const QString& end, QString& message)
{
    TSetupRun r(agent);
    r.start = start;
    r.end = end;
    // the copies work with the run's back-entry months; a failed set-up leaves them as they were
    const QString oldStart = gsBLQSYF, oldEnd = gsBLZZYF, oldFirst = gsFirstSBYF;
    gsBLQSYF = start;
    gsBLZZYF = end;
    gsFirstSBYF = GetFirstDeclareMonth(agent);
    struct Restore {
        const TSetupRun& r;
        QString s, e, f;
        ~Restore()
        {
            if (!r.done) {
                gsBLQSYF = s;
                gsBLZZYF = e;
                gsFirstSBYF = f;
            }
        }
    } restore{r, oldStart, oldEnd, oldFirst};
    if (gsFirstSBYF.isEmpty()) {
        message = QStringLiteral("Kelvo首次申报的月份不存在，请先申报！");
        return false;
    }
    if (!r.info.CountExceeds(QStringLiteral("nsrjcxxzb"), 100)) {
        r.guarded([&] { return r.begin() && r.taxpayers({}) && r.foreigners({}) && r.finish(); });
        message = r.message;
        return r.done;
    }
    using namespace f_MultitaskProgress;
    const bool foreignTask = r.info.CountExceeds(QStringLiteral("wjryjcxxb"), 100);
    TTaskList list;
    TTask taxpayers(QStringLiteral("初始化纳税人基础信息总表"), &r, [&](void*, TProgressText&, TProgressPos& pos) {
        return r.guarded([&] {
            auto at = [&pos](int v) { pos = v; };
            if (!r.begin() || !r.taxpayers(at))
                return false;
            return foreignTask || (r.foreigners({}) && r.finish());
        });
    });
    TTask foreigners(QStringLiteral("初始化外籍人员基础信息表"), &r, [&](void*, TProgressText&, TProgressPos& pos) {
        return r.guarded([&] { return r.foreigners([&pos](int v) { pos = v; }) && r.finish(); });
    });
    list.AddTask(&taxpayers);
    if (foreignTask)
        list.AddTask(&foreigners);
    DoMultiTaskProgress(&list, QStringLiteral("初始化纳税人信息"), QStringLiteral("正在初始化"));
    message = r.message;
    return r.done;
}

bool EnterBackEntry(const QString& agent, QString& message)
{
    message.clear();
    switch (GetBackEntryState(agent)) {
    case 1:
        if (!ReadBackEntryMonths(agent, gsBLQSYF, gsBLZZYF))
            return false;
        gsFirstSBYF = GetFirstDeclareMonth(agent);
        return true;
    case 2: {
        QString start, end;
        {
            Tfrm_SetBlyf dlg;
            RunQuendaDialog(dlg);
            if (dlg.Cancelled())
                return false;
            start = dlg.StartMonth();
            end = dlg.EndMonth();
        }
        return RunBackEntrySetup(agent, start, end, message);
    }
    case 3:
        message = QStringLiteral("您已完成历史代扣代缴申报数据采集工作，无须再使用补录数据功能！");
        return false;
    default:
        message = QStringLiteral("Kelvo首次申报的月份不存在，请先申报！");
        return false;
    }
}

// ---- Dialog -----------------------------------------------------------------------------------

Tfrm_SetBlyf::Tfrm_SetBlyf(QWidget* parent) : Tfrm_CustomDlg(parent), agent_(TRunState::Current().Agent)
{
    setObjectName(QStringLiteral("Tfrm_SetBlyf"));
    SetTitles(QStringLiteral("设置补录起止月份"), QStringLiteral("设置补录起止月份"));
    auto* form = new QFormLayout;
    form->setContentsMargins(30, 16, 30, 8);
    form->setVerticalSpacing(12);
    dtpStart = new TTesselDTPicker(this);
    dtpStart->setObjectName(QStringLiteral("dtpStart"));
    dtpStart->SetFormat(QStringLiteral("yyyy年MM月"));
    dtpStart->setMinimumWidth(150);
    edtEnd = new QLineEdit(this);
    edtEnd->setObjectName(QStringLiteral("edtEnd"));
    edtEnd->setEnabled(false);
    edtEnd->setMinimumWidth(150);
    form->addRow(QStringLiteral("补录起始月份："), dtpStart);
    form->addRow(QStringLiteral("补录终止月份："), edtEnd);
    ClientLayout()->addLayout(form);

    // 确定 is the base's button, 取消 beside it
    QObject::disconnect(sBtnClose, nullptr, this, nullptr);
    sBtnClose->setText(QStringLiteral("确定"));
    connect(sBtnClose, &QPushButton::clicked, this, [this] { sBtnCloseClick(); });
    sBtnCance = new TModalSpeedButton(QStringLiteral("取消"), this);
    sBtnCance->setObjectName(QStringLiteral("sBtnCance"));
    sBtnCance->setFixedSize(67, 22);
    sBtnCance->setAutoDefault(false);
    connect(sBtnCance, &QPushButton::clicked, this, [this] { sBtnCanceClick(); });
    ButtonLayout()->addWidget(sBtnCance);
    setMinimumWidth(340);
    FormCreate();
    adjustSize();
    setFixedHeight(sizeHint().height());
}

void Tfrm_SetBlyf::resetStart()
{
    QDate d = QDate::fromString(end_.left(4) + QStringLiteral("-01-01"), QStringLiteral("yyyy-MM-dd"));
    if (!d.isValid())
        d = QDate::currentDate();
    dtpStart->setDate(d);
}

void Tfrm_SetBlyf::FormCreate()
{
    cancelled_ = true;
    gsFirstSBYF = GetFirstDeclareMonth(agent_);
    if (!gsFirstSBYF.isEmpty()) {
        end_ = PreviousMonth(gsFirstSBYF);
        edtEnd->setText(YMToChnText(end_));
    }
    resetStart();
}

bool Tfrm_SetBlyf::HasSelfCheck(const QString& start, const QString& end)
{
    bool ok = false;
    const bool found = exists(QStringLiteral("SELECT 1 FROM sbfb WHERE kjywrbm = :a AND sdyf >= :s AND sdyf <= :e"),
                              TDBParams{{kA, agent_}, {QStringLiteral("s"), start}, {QStringLiteral("e"), end}},
                              ok);
    if (!ok) {
        ErrorMsgBox(QStringLiteral("判断补录月份是否存在自查失败，原因：查询数据库失败！"));
        return false;
    }
    return found;
}

void Tfrm_SetBlyf::sBtnCloseClick()
{
    if (!ConfirmMsgBoxA(QStringLiteral("确定保存补录起止月份吗？")))
        return;
    const QString start = dtpStart->date().toString(QStringLiteral("yyyyMM"));
    const QString text = edtEnd->text();
    const QString end = text.left(4) + text.mid(5, 2);
    if (start > end) {
        InfoMsgBox(QStringLiteral("补录起始月份不能超过补录终止月份！"));
        resetStart();
        return;
    }
    if (HasSelfCheck(start, end)) {
        InfoMsgBox(QStringLiteral("补录的起止月份中存在自查，不能补录。"));
        return;
    }
    start_ = start;
    end_ = end;
    cancelled_ = false;
    accept();
}

void Tfrm_SetBlyf::sBtnCanceClick()
{
    cancelled_ = true;
    reject();
}

}  // namespace Quenda
