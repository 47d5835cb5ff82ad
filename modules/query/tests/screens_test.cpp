// Pictures of the two pages and the progress form at the host's page size, written when
// WEXO_SCREENSHOT_DIR names a folder (for a look at the layout; nothing is compared).
#include "QueryFixture.h"

#include "PagingBar.h"
#include "UnitBar.h"
#include "f_QueryEntries.h"
#include "f_QueryRep.h"
#include "f_QuerySbqk.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>

using namespace querytest;

namespace {

class Screens : public QueryTest {};

void Save(QWidget& w, const char* name)
{
    const QString dirName = qEnvironmentVariable("WEXO_SCREENSHOT_DIR");
    QDir().mkpath(dirName);
    QCoreApplication::processEvents();   // the layouts settle as they do in the running program
    w.grab().save(dirName + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".png"));
}

TEST_F(Screens, PagesAndProgressForm)
{
    if (qEnvironmentVariable("WEXO_SCREENSHOT_DIR").isEmpty()) GTEST_SKIP() << "WEXO_SCREENSHOT_DIR not set";
    for (int i = 0; i < 130; ++i)
        Report(S("N1"), i < 120 ? kMonth : S("201111"), S("职工%1").arg(i), i % 7 ? 10 : 99,
               S("1101011980010100%1").arg(i, 2, 10, QLatin1Char('0')), 5000 + 37.5 * i, 45 + i, i % 5 ? 0 : 2, 3);
    Declare(S("N1"), kMonth, {1, 3});
    Declare(S("N0"), S("201111"), {3}, 0);
    TFrm_Sbqk* d = EnsureQuerySbqkPage();
    d->resize(1366, 640);
    d->show();
    d->find->trigger();
    d->RefreshList();
    Save(*d, "query_details");
    TFrm_Rep* r = EnsureQueryRepPage();
    r->resize(1366, 640);
    r->show();
    r->find->trigger();
    r->BtnClearClick();
    r->BtnSearchClick();
    Save(*r, "query_history");
    TFrmBar bar(nullptr, 1);
    bar.show();
    bar.SetMax(99);
    bar.ShowStep(S("申报数据信息"), S("查询申报数据信息"), S("正在装载..."), 0);
    bar.ShowStep(S(""), S(""), S(""), 50);
    Save(bar, "query_progress");
}

}  // namespace
