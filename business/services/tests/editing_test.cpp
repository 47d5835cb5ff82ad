// Declaring is refused while a page that edits income or taxpayer data is open, naming it.
#include "Kestrine.h"
#include "KestrineHost.h"
#include "TestSupport.h"
#include "f_BusinFunc.h"

#include <QCoreApplication>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

// Both entries open the same library through the same entry point, so only the code and the
// caption tell them apart. The test relies on that: one code must count as editing data, the other
// must not, and the caption is the name expected back.
const char* kMenu = R"(<?xml version="1.0" encoding="UTF-8"?>
<MENUCONFIG>
  <SUBAPP code="03000" name="GRSDS" caption="扣缴个人所得税" version="v1.2.000">
    <FOLDER caption="测试">
      <FUNC code="03021-02-01-00-00" caption="正常工资薪金收入" library="wexo_testmodule" entry="ShowTestPage"/>
      <FUNC code="05011-01-00-00-00" caption="申报历史查询" library="wexo_testmodule" entry="ShowTestPage"/>
    </FOLDER>
  </SUBAPP>
</MENUCONFIG>)";

}  // namespace

TEST(DataFormEdit, NamesTheOpenPageThatEditsData)
{
    wexotest::TempWorkDir dir;
    KestrineHost::SetPaths(dir.path(), dir.path());
    wexotest::writeFile(dir.path(), QStringLiteral("Menu.xml"), kMenu);
    QString err;
    ASSERT_TRUE(KestrineHost::LoadMenuConfig(dir.file("Menu.xml"), err)) << err.toStdString();
    QWidget main;
    // The page area is a child of main, so it is destroyed with it and needs no delete.
    auto* area = new QWidget(&main);
    KestrineHost::SetMainFrame(&main, area);

    QString params;
    ASSERT_TRUE(ExecuteFunc(area, QStringLiteral("05011-01-00-00-00"), params)) << KestrineHost::LastExecuteMsg().toStdString();
    EXPECT_FALSE(DataFormEdit()) << "a query page edits nothing";
    EXPECT_EQ(DataFormEditPage(), QString());

    // the test module shows one page at a time: the query page goes first
    qDeleteAll(area->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly));
    params.clear();
    ASSERT_TRUE(ExecuteFunc(area, QStringLiteral("03021-02-01-00-00"), params)) << KestrineHost::LastExecuteMsg().toStdString();
    EXPECT_TRUE(DataFormEdit());
    EXPECT_EQ(DataFormEditPage(), QStringLiteral("正常工资薪金收入"));
    // The opening words and the quoted caption are checked apart, which leaves the rest of the
    // wording free.
    EXPECT_TRUE(DataFormEditMessage().startsWith(QStringLiteral("当前有数据正在编辑")));
    EXPECT_TRUE(DataFormEditMessage().contains(QStringLiteral("“正常工资薪金收入”"))) << DataFormEditMessage().toStdString();
    // main is a local, so the host is given null pointers before the widgets it was handed are
    // destroyed.
    KestrineHost::SetMainFrame(nullptr, nullptr);
}
