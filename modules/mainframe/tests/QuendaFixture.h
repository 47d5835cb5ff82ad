#pragma once
// A working folder made from the install image, with its desktop database, the host set up as
// the launcher does it (paths, menu, company with its agent bag, operator, run parameter) and
// scripted answers for every dialog.
#include "Cyrrel.h"
#include "Dorneth.h"
#include "Fendry.h"
#include "Kestrine.h"
#include "KestrineHost.h"
#include "Palvere.h"
#include "ScriptedAnswers.h"
#include "Skarn.h"
#include "Tessel.h"
#include "TesselTreeList.h"
#include "TestSupport.h"
#include "f_DBUpgrade.h"
#include "f_DataVO.h"
#include "f_MainFrame.h"
#include "f_QuendaDialogs.h"
#include "f_SysUnit.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QVariantMap>

#include <gtest/gtest.h>

#include <ostream>

inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

extern "C" uint8_t InitSubApp(intptr_t appHandle, char* params);
extern "C" uint8_t FreeDLLProc(intptr_t appHandle, intptr_t unused);

namespace quendatest {

const QString kAgent = QStringLiteral("110101000000001");
const QString kTaxNo = QStringLiteral("110101123456789");

inline void Exec(const QString& sql, const TDBParams& p = {})
{
    TADOQuery q;
    QString msg;
    ASSERT_TRUE(ExecADOQuery(sql, q, false, p, &msg)) << sql.toStdString() << ": " << msg.toStdString();
}

inline QVariant Scalar(const QString& sql, const TDBParams& p = {})
{
    TADOQuery q;
    if (!ExecADOQuery(sql, q, true, p) || q.IsEmpty()) return QVariant();
    return q.Fields(0).Value();
}

inline int Count(const QString& table, const QString& where = QStringLiteral("1=1"))
{
    return Scalar(QStringLiteral("SELECT count(*) FROM %1 WHERE %2").arg(table, where)).toInt();
}

inline QString Asked()
{
    return ScriptedAnswers::asked().join(QLatin1Char('\n'));
}

// The agent as the statements' :a.
inline const TDBParams kA1{{QStringLiteral("a"), kAgent}};

// A declaration of the agent for a month: its state (SBBZ, SBFK), its type (SBLX), nothing
// deducted (KKFK 0), and the further columns as given (SBCS, SBSJ, SBFS… by name; KKFK to override).
inline void Declaration(const QString& wysbh, const QString& month, int sbbz, int sbfk, int sblx = 0,
                        const QVariantMap& more = {})
{
    QVariantMap values{{QStringLiteral("KJYWRBM"), kAgent}, {QStringLiteral("WYSBH"), wysbh},
                       {QStringLiteral("SBYF"), month},    {QStringLiteral("SBBZ"), sbbz},
                       {QStringLiteral("SBFK"), sbfk},     {QStringLiteral("SBLX"), sblx},
                       {QStringLiteral("KKFK"), 0}};
    values.insert(more);
    QStringList columns, names;
    TDBParams p;
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        const QString name = QStringLiteral("c%1").arg(columns.size());
        columns << it.key();
        names << u':' + name;
        p.append({name, it.value()});
    }
    Exec(QStringLiteral("INSERT INTO SBZB (%1) VALUES (%2)").arg(columns.join(u','), names.join(u',')), p);
}

// The texts of a grid's column, top to bottom.
inline QStringList Texts(TTreeListGrid* g, int col)
{
    QStringList out;
    for (int r = 0; r < g->Model()->RowCount(); ++r)
        out << g->Model()->Text(r, col);
    return out;
}

class QuendaTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        work = dir.path();
        CyrrelSetKeyFilePath(work + QStringLiteral("keys/cyrrel.key"));
        SkarnSetKeyFilePath(work + QStringLiteral("keys/skarn.key"));
        const QString src = wexotest::installSourceDir();
        QDirIterator it(src, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString f = it.next();
            const QString to = work + QDir(src).relativeFilePath(f);
            QDir().mkpath(QFileInfo(to).absolutePath());
            QFile::copy(f, to);
            QFile::setPermissions(to, QFile::permissions(to) | QFile::WriteOwner);
        }
        for (const char* sub : {"Data", "Temp", "Log", "Modules"})
            QDir().mkpath(work + QLatin1String(sub));
        KestrineHost::SetPaths(work, work);
        SetFendryLogFile(work + QStringLiteral("Log/Fendry.log"));
        QString err;
        ASSERT_TRUE(KestrineHost::LoadMenuConfig(work + QStringLiteral("Menu.xml"), err)) << err.toStdString();
        KestrineHost::SetCurrentSubApp(QStringLiteral("03000"));
        KestrineHost::SetMainFrameInfo(QStringLiteral("V1.2.011"), QStringLiteral("测试"));
        KestrineHost::SetCompanyFile(work + QStringLiteral("Company.xml"));
        ScriptedAnswers::enable();
        gsAppPath = work;
    }

    void TearDown() override
    {
        if (started) FreeDLLProc(0, 0);
        ScriptedAnswers::disable();
        KestrineHost::Shutdown();
        DBCloseDatabase();
        SetFendryLogFile(QString());
        gsCurrentEnterpriseId.clear();
        gbNetConnected = false;
    }

    void OpenDatabase()
    {
        QString err;
        ASSERT_TRUE(CreateDesktopDatabase(work, err, wexotest::installSourceDir())) << err.toStdString();
    }

    // The host's company with its agent bag (GXBZ as given) and the operator.
    void HostCompany(const QString& gxbz = QStringLiteral("0"), const QString& sfss = QStringLiteral("1"))
    {
        KestrineHost::SetCurrentCompany(QString(), kTaxNo, QStringLiteral("北京测试有限公司"), QStringLiteral("110101"));
        TDataVO bag;
        bag.setStringParameter(QStringLiteral("KJYWRBM"), kAgent);
        bag.setStringParameter(QStringLiteral("KJYWRMC"), QStringLiteral("北京测试有限公司"));
        bag.setStringParameter(QStringLiteral("NSRSBH"), kTaxNo);
        bag.setStringParameter(QStringLiteral("ZGSWJG"), QStringLiteral("11101010000"));
        bag.setStringParameter(QStringLiteral("DZ"), QStringLiteral("北京市东城区"));
        bag.setStringParameter(QStringLiteral("YZBM"), QStringLiteral("100010"));
        bag.setStringParameter(QStringLiteral("SFSS"), sfss);
        bag.setStringParameter(QStringLiteral("GXBZ"), gxbz);
        QString err;
        ASSERT_TRUE(KestrineHost::WriteCompanyBag(GetCompanyInfoVO()->getStringParameter(QStringLiteral("QYID")),
                                                  QStringLiteral("QYDSXX"), bag, err))
            << err.toStdString();
        KestrineHost::SetCurrentOperator(QStringLiteral("001"), QStringLiteral("系统管理员"));
        GetMainFrameDataVO()->setStringParameter(QStringLiteral("DLCS_NSRSBH"), kTaxNo);
    }

    // An agent the desktop database knows already.
    void KnownAgent()
    {
        ASSERT_NO_FATAL_FAILURE(OpenDatabase());
        ASSERT_NO_FATAL_FAILURE(HostCompany());
        Exec(QStringLiteral("INSERT INTO KJYWRXXB (KJYWRBM, KJYWRMC, NSRSBH, ZGSWJG, SFSS, GXBZ) VALUES (:a, "
                            "'北京测试有限公司', :n, '11101010000', '1', 0)"),
             {{QStringLiteral("a"), kAgent}, {QStringLiteral("n"), kTaxNo}});
    }

    uint8_t Start()
    {
        std::vector<char> buffer(kParamTextCapacity, '\0');
        const uint8_t r = InitSubApp(0, buffer.data());
        started = true;
        return r;
    }

    wexotest::TempWorkDir dir;
    QString work;
    bool started = false;
};

// The desktop database open for the agent, accounting month March 2024.
class AgentMonthTest : public QuendaTest {
protected:
    void SetUp() override
    {
        QuendaTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(OpenDatabase());
        gsCurrentEnterpriseId = kAgent;
        gsAccountantYM = QStringLiteral("202403");
    }
};

// The main page over that database: March 2024 the income month as well, a normal run, the
// declaration marks of the main frame; the page made on first use and freed, with its dialog hook,
// at the end.
class MainPageFixture : public AgentMonthTest {
protected:
    void SetUp() override
    {
        AgentMonthTest::SetUp();
        gsSDYF = gsAccountantYM;
        gsCBBZ = giSBLX = 0;
        if (!gpSBBUpdate) gpSBBUpdate = new TSBBUpdate;
    }
    void TearDown() override
    {
        Quenda::SetQuendaDialogHook({});
        Quenda::FreeMainFramePage();
        delete gpSBBUpdate;
        gpSBBUpdate = nullptr;
        QuendaTest::TearDown();
    }
    static Quenda::Tfrm_MainFrame* page()
    {
        Quenda::Tfrm_MainFrame* p = Quenda::EnsureMainFramePage();
        p->InitPage(TRunState::Current());
        return p;
    }
};

}  // namespace quendatest
