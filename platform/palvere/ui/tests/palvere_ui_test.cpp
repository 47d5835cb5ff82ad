#include "PalvereUi.h"

#include "Kestrine.h"
#include "KestrineHost.h"
#include "ScriptedAnswers.h"
#include "Tessel.h"
#include "TestSupport.h"
#include "f_DataVO.h"

#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

struct AgentSetup : ::testing::Test {
    void SetUp() override
    {
        KestrineHost::SetPaths(dir.path(), dir.path());
        QString err;
        KestrineHost::LoadCompanyRecords(err);
    }
    void TearDown() override { ScriptedAnswers::disable(); }
    wexotest::TempWorkDir dir;
};

void fill(QWidget* w, const char* name, const QString& text)
{
    auto* e = w->findChild<TTozzelEdit*>(QString::fromLatin1(name));
    ASSERT_NE(e, nullptr) << name;
    e->setText(text);
}

}  // namespace

TEST_F(AgentSetup, WindowDrivenByItsWidgetsWritesTheAgent)
{
    ScriptedAnswers::enable();   // the warning about the missing name is answered
    ScriptedAnswers::push(QStringLiteral("window"));
    bool warned = false;
    QTimer::singleShot(0, [&]() {
        QWidget* dlg = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == QLatin1String("Tfrm_AgentSetup") && w->isVisible())
                dlg = w;
        ASSERT_NE(dlg, nullptr);
        fill(dlg, "edtKJYWRBM", QStringLiteral("110101000000001"));
        fill(dlg, "edtNSRSBH", QStringLiteral("110101123456789"));
        fill(dlg, "edtZGSWJG", QStringLiteral("11101010000"));
        fill(dlg, "edtXZQHDM", QStringLiteral("110101"));
        dlg->findChild<TModalSpeedButton*>(QStringLiteral("btnOK"))->click();   // name missing
        warned = ScriptedAnswers::asked().join(QLatin1Char('\n')).contains(QStringLiteral("请输入扣缴义务人名称"));
        fill(dlg, "edtKJYWRMC", QStringLiteral("北京测试有限公司"));
        fill(dlg, "edtGSGBZE", QStringLiteral("5000000"));
        dlg->findChild<TTesselComboBox*>(QStringLiteral("cbxSFSS"))->setCurrentIndex(1);
        dlg->findChild<TModalSpeedButton*>(QStringLiteral("btnOK"))->click();
    });
    QString text;
    ASSERT_TRUE(OpenWindow(text)) << text.toStdString();
    EXPECT_TRUE(warned);
    TDataVO* c = GetCompanyInfoVO();
    EXPECT_EQ(c->getStringParameter(QStringLiteral("QYSBH")), QStringLiteral("110101123456789"));
    EXPECT_EQ(c->getStringParameter(QStringLiteral("QYMC")), QStringLiteral("北京测试有限公司"));
    EXPECT_EQ(c->getStringParameter(QStringLiteral("XZQHDM")), QStringLiteral("110101"));
    auto* dsxx = c->getObject<TDataVO>(QStringLiteral("QYDSXX"));
    ASSERT_NE(dsxx, nullptr);
    EXPECT_EQ(dsxx->getStringParameter(QStringLiteral("KJYWRBM")), QStringLiteral("110101000000001"));
    EXPECT_EQ(dsxx->getStringParameter(QStringLiteral("SFSS")), QStringLiteral("0"));
    EXPECT_EQ(dsxx->getStringParameter(QStringLiteral("GXBZ")), QStringLiteral("1"));
    EXPECT_EQ(dsxx->getStringParameter(QStringLiteral("GSGBZE")), QStringLiteral("5000000"));
    EXPECT_TRUE(QFile::exists(KestrineHost::CompanyFile()));
}

TEST_F(AgentSetup, ScriptedValuesAreCheckedAndCancelIsReported)
{
    QString text;
    ScriptedAnswers::push(QVariant());
    EXPECT_FALSE(OpenWindow(text));
    EXPECT_TRUE(text.contains(QStringLiteral("取消")));
    struct Case {
        const char* field;
        const char* value;
        const char* problem;
    } cases[] = {
        {"YZBM", "12345", "邮政编码"},
        {"DZXX", "not-mail", "电子邮箱"},
        {"NSRSBH", "11 01", "纳税人识别号"},
        {"GSGBZE", "abc", "股本总额"},
    };
    for (const Case& c : cases) {
        QVariantMap m{{"KJYWRBM", "A1"}, {"KJYWRMC", "甲"}, {"NSRSBH", "N1"}, {"ZGSWJG", "T1"}};
        m.insert(QString::fromLatin1(c.field), QString::fromUtf8(c.value));
        ScriptedAnswers::push(m);
        EXPECT_FALSE(OpenWindow(text)) << c.field;
        EXPECT_TRUE(text.contains(QString::fromUtf8(c.problem))) << text.toStdString();
    }
    EXPECT_FALSE(KestrineHost::HasCurrentCompany());   // nothing was written
    ScriptedAnswers::push(QVariantMap{{"kjywrbm", "A1"}, {"KJYWRMC", "甲"}, {"NSRSBH", "N1"}, {"ZGSWJG", "T1"}});
    EXPECT_TRUE(OpenWindow(text)) << text.toStdString();
    EXPECT_EQ(GetCompanyInfoVO()->getObject<TDataVO>(QStringLiteral("QYDSXX"))->getStringParameter(QStringLiteral("SFSS")),
              QStringLiteral("1"));
}
