/*
 * Loads a small ini file over the built-in skin and checks both the variables and a form they are
 * applied to.
 */
#include "Yarrel.h"
#include "TestSupport.h"

#include <QColor>
#include <QWidget>
#include <gtest/gtest.h>

TEST(Yarrel, SkinSettingsOverrideDefaultsAndZeroMeansNone)
{
    wexotest::TempWorkDir dir;
    wexotest::writeFile(dir.path(), QStringLiteral("SysConfig.ini"),
                        "[Skin]\r\nFrameBackColor=#102030\r\nTopBarColor=0\r\nSysFontSize=12\r\nSkinScheme=Blue\r\n"
                        "ModuleBackColor=not-a-colour\r\n");
    // The settings are global, so the test resets them before use and again at its end.
    ResetSkinDefaults();
    const QRgb moduleDefault = gclModuleBackColor;
    LoadSkinSettings(dir.file("SysConfig.ini"));
    EXPECT_EQ(QColor::fromRgba(gclFrameBackColor), QColor(0x10, 0x20, 0x30));
    EXPECT_EQ(gcFrameBackGroudColor(), gclFrameBackColor);
    // "0" switches the colour off, whereas a missing key would keep it.
    EXPECT_EQ(gclTopBarColor, 0u);
    EXPECT_FALSE(HostColor(gclTopBarColor).isValid());
    EXPECT_EQ(gclModuleBackColor, moduleDefault);   // an unreadable value keeps the default
    EXPECT_EQ(giSysFontSize, 12);
    EXPECT_EQ(gsSysSkinScheme, QStringLiteral("Blue"));

    QWidget form;
    SetSkinSchemeCtrls(&form);
    // The form has no parent and so takes the frame colour, not the module colour.
    EXPECT_EQ(form.palette().color(QPalette::Window), QColor(0x10, 0x20, 0x30));
    EXPECT_EQ(form.font().pointSize(), 12);
    ResetSkinDefaults();
}
