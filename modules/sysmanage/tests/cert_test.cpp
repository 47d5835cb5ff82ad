// Certificate type and declaration password; run parameters; screenshots of every page and dialog.
#include "WendakFixture.h"

#include "ExchangeTestSupport.h"

#include "AuthorityServer.h"
#include "Kestrine.h"
#include "KestrineHost.h"
#include "ScriptedAnswers.h"
#include "Tessel.h"
#include "f_BusinFunc.h"
#include "f_CertConfigInner.h"
#include "f_CommunicationConfig.h"
#include "f_ConfigInfoMgr.h"
#include "f_LogMgr.h"
#include "f_OperatorInfo.h"
#include "f_OperatorManage.h"
#include "f_OperatorUpdatePwd.h"
#include "f_ServerParamSet.h"
#include "f_SysRunPara.h"
#include "f_SysUnit.h"

#include <QAction>
#include <QApplication>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QtTest/QTest>
#include <QFileInfo>

using namespace wendaktest;

namespace {
QString key(const QString& file, const QString& section, const QString& name)
{
    QString v;
    ReadIniValueStr(file, section, name, QStringLiteral("<none>"), v);
    return v;
}
}  // namespace

// Starts from a user file that has its section but no keys, and from certificate type 0004. The
// base SetUp comes first because it prepares the working folder that the file is written to.
class CertTest : public WendakTest {
protected:
    void SetUp() override
    {
        WendakTest::SetUp();
        wexotest::writeFile(dir.path(), QStringLiteral("UserConfig.ini"), "[SysConfig]\r\n");
        gsPKIType = QStringLiteral("0004");
    }
    // The offered types go enciphered into SysConfig.dat, whereas the user's own choice is a plain
    // key in UserConfig.ini. The tests combine the two.
    void SetPki(const QString& value)
    {
        ASSERT_TRUE(WriteIniValueStr_Encrypt(dir.file(QStringLiteral("SysConfig.dat")), QStringLiteral("SysConfig"),
                                             QStringLiteral("PKIType"), value));
    }
};

// One code gives a single, disabled entry; two codes joined by "|" give a choice. For "6|4" the
// codes are padded and ordered to 0004 and 0006, so the user's 0006 selects index 1 and shows the
// password group. "0017|0006" without a user choice stays at index 0 with the group hidden.
TEST_F(CertTest, OneCodeOrAPairOfCodes)
{
    struct Case {
        const char* pki;
        const char* user;
        QStringList entries;
        bool enabled;
        int selected;
        bool group;
    };
    const Case cases[] = {
        {"4", "", {QStringLiteral("总局加密算法")}, false, 0, false},
        {"0006", "", {QStringLiteral("申报密码+总局加密算法")}, false, 0, false},
        {"17", "", {QStringLiteral("第三方CA")}, false, 0, false},
        {"6|4", "0006", {QStringLiteral("第三方CA"), QStringLiteral("申报密码+总局加密算法")}, true, 1, true},
        {"0017|0006", "", {QStringLiteral("第三方CA"), QStringLiteral("申报密码+总局加密算法")}, true, 0, false},
    };
    for (const Case& c : cases) {
        SetPki(QLatin1String(c.pki));
        // Written for an empty choice too, so that the 0006 of the fourth case does not carry over
        // into the fifth.
        WriteIniValueString(dir.file(QStringLiteral("UserConfig.ini")), QStringLiteral("SysConfig"), QStringLiteral("PKIType"),
                            QLatin1String(c.user));
        Tfrm_CertConfigInner page;
        page.LoadCertSettings();
        QStringList entries;
        for (int i = 0; i < page.cbxCertType->count(); ++i) entries << page.cbxCertType->itemText(i);
        EXPECT_EQ(entries, c.entries) << c.pki;
        EXPECT_EQ(page.cbxCertType->isEnabled(), c.enabled) << c.pki;
        EXPECT_EQ(page.cbxCertType->currentIndex(), c.selected) << c.pki;
        // The page is never shown, so isVisible would be false in all cases; isHidden tells
        // whether the group itself was hidden.
        EXPECT_EQ(!page.gbxSettingSBMM->isHidden(), c.group) << c.pki;
    }
    SetPki(QStringLiteral("6|4"));
    Tfrm_CertConfigInner page;
    page.LoadCertSettings();
    // The short codes of the setting are kept in four digits and in ascending order, although "6"
    // stood first.
    EXPECT_EQ(page.Codes, (QStringList{QStringLiteral("0004"), QStringLiteral("0006")}));
    EXPECT_FALSE(QFileInfo::exists(dir.file(QStringLiteral("Temp/SysConfig.dat")))) << "no clear copy";
}

// The same switch from index 0 to 1 is tried by two logins. For "ghost" the type in use, the file
// and the selected entry must all stay as they were; for "001" the type in use and the file change
// to 0006.
TEST_F(CertTest, SwitchingWritesUserConfigAndIsTheAdministratorsAlone)
{
    SetPki(QStringLiteral("0017|0006"));
    const QString user = dir.file(QStringLiteral("UserConfig.ini"));
    {
        SignIn(QStringLiteral("ghost"));   // a login that is no operator in use
        Tfrm_CertConfigInner page;
        page.LoadCertSettings();
        page.cbxCertType->setCurrentIndex(1);
        page.cbxCertTypeChange();
        EXPECT_EQ(gsPKIType, QStringLiteral("0004"));
        // Still missing and not merely empty: the refusal came before anything was written.
        EXPECT_EQ(key(user, "SysConfig", "PKIType"), QStringLiteral("<none>"));
        // The list was moved to index 1 above, so the handler itself must have put it back.
        EXPECT_EQ(page.cbxCertType->currentIndex(), 0);
        EXPECT_TRUE(TakeAsked().join(QString()).contains(GetLastErrMsg(6100113)));
    }
    SignIn(QStringLiteral("001"));
    ScriptedAnswers::enable(true);
    auto* page = new Tfrm_CertConfigInner;
    page->LoadCertSettings();
    page->cbxCertType->setCurrentIndex(1);
    page->cbxCertTypeChange();
    EXPECT_EQ(gsPKIType, QStringLiteral("0006"));
    EXPECT_EQ(key(user, "SysConfig", "PKIType"), QStringLiteral("0006"));
    EXPECT_FALSE(page->gbxSettingSBMM->isHidden());
    // The count covers both logins, so 1 also shows that the refused attempt left no log line with
    // this code.
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM rzb WHERE cznr LIKE '%0006%'")), 1);
    // Empties the messages of the switch, so that the check below sees those of the save action
    // alone.
    TakeAsked();
    page->tbtnSave->trigger();
    EXPECT_FALSE(TakeAsked().join(QString()).contains(QStringLiteral("保存成功。"))) << "the choice no longer differs";
    // No event loop runs in the test, so objects waiting on deleteLater are destroyed here, before
    // TearDown closes the database.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The authority reports the outcome of a password change as an error code, so even success arrives
// as an AuthorityError answer: 0 means changed, 1 failed, and 2 a wrong old password. Each code
// must lead to its own message.
TEST_F(CertTest, DeclarationPasswordAnswersOfTheAuthority)
{
    wexoauth::AuthorityServer server;
    ASSERT_TRUE(server.start());
    ASSERT_TRUE(wexotest::writeExchangeSettings(dir.path(), gsSysConfigFile));
    gsCurrentEnterpriseName = QStringLiteral("某公司");
    gsAppVersion = QStringLiteral("V1.0.0");
    wexotest::pointExchangeAt(server);

    Tfrm_CertConfigInner page;
    struct Case {
        const char* code;
        QString text;
    };
    const Case cases[] = {{"0", QStringLiteral("申报密码修改成功。")},
                          {"1", QStringLiteral("申报密码修改失败。")},
                          {"2", QStringLiteral("验证原申报密码不正确。")}};
    for (const Case& c : cases) {
        wexoauth::Answer a;
        a.kind = wexoauth::AnswerKind::AuthorityError;
        a.errorCode = QLatin1String(c.code);
        a.errorText = QStringLiteral("结果");
        a.actionCode = 7000;
        server.setAnswer(a);
        // The blanks around the old password are there to be trimmed; the request must carry
        // "old1=new-2".
        page.edtOldPwd->setText(QStringLiteral(" old1 "));
        page.edtNewPwd->setText(QStringLiteral("new-2"));
        page.edtRePwd->setText(QStringLiteral("new-2"));
        TakeAsked();
        ScriptedAnswers::enable(true);
        page.btnUpdatePwd->click();
        EXPECT_TRUE(TakeAsked().join(QString()).contains(c.text)) << c.code;
        EXPECT_EQ(server.lastRequest().reserve, QStringLiteral("old1=new-2"));
    }
    // "=" never enters a password box.
    page.edtNewPwd->clear();
    // Since "=" separates the old password from the new in the request, it must not be part of
    // either. The text is typed key by key so that the box handles each character as input: "a=b"
    // leaves "ab".
    QTest::keyClicks(page.edtNewPwd, QStringLiteral("a=b"));
    EXPECT_EQ(page.edtNewPwd->text(), QStringLiteral("ab"));
    server.stop();
}

// Follows the settings through three dialogs: loading and saving, choosing another input method,
// and a scheme name that matches none. After a save the files are read directly, which shows where
// each value went as well as what it is.
TEST_F(CertTest, RunParametersLoadAndSave)
{
    const QString user = dir.file(QStringLiteral("UserConfig.ini"));
    WriteIniValueString(gsSysConfigFile, QStringLiteral("SysConfig"), QStringLiteral("CurrentSkinScheme"), QStringLiteral("SkinScheme_Sun"));
    // feedback at start and the input method are kept where the start and the edits read them
    ASSERT_TRUE(SetUserConfigParam(QStringLiteral("RunParameter"), QStringLiteral("GetFKAtStartup"), QStringLiteral("True")));
    gsCurrentIME = QStringLiteral("拼音");
    Tfrm_SysRunParam dlg;
    ASSERT_TRUE(dlg.Loaded);
    // SkinScheme_Sun belongs to rbnYG, and the text "True" counts as checked although saving
    // writes 1 or 0.
    EXPECT_TRUE(dlg.rbnYG->isChecked());
    EXPECT_TRUE(dlg.chkGetFK->isChecked());
    // ShowHelpInfo was never written, and a missing key leaves the box clear.
    EXPECT_FALSE(dlg.chkShowHelpWindow->isChecked());
    // "-请选择-", what the desktop offers, and the kept default that it does not offer
    EXPECT_EQ(dlg.cbxIME->count(), 2 + DesktopInputMethods().size());
    EXPECT_EQ(dlg.cbxIME->itemText(0), QStringLiteral("-请选择-"));
    EXPECT_EQ(dlg.cbxIME->currentText(), QStringLiteral("拼音"));
    // the chosen scheme's preview, another one for another scheme (drawn where no picture is installed)
    ASSERT_FALSE(dlg.imgSheme->pixmap().isNull());
    // Kept as an image because QPixmap offers no comparison of its content, while QImage compares
    // pixels.
    const QImage sun = dlg.imgSheme->pixmap().toImage();
    // click() goes the way of a user's click and emits clicked, which setChecked would not.
    dlg.rbnXC->click();
    ASSERT_FALSE(dlg.imgSheme->pixmap().isNull());
    EXPECT_NE(dlg.imgSheme->pixmap().toImage(), sun);
    dlg.rbnXC->setChecked(true);
    dlg.chkGetFK->setChecked(false);
    dlg.sBtnOK->click();
    EXPECT_EQ(key(gsSysConfigFile, "SysConfig", "CurrentSkinScheme"), QStringLiteral("SkinScheme_Fashion"));
    EXPECT_EQ(key(gsSysConfigFile, "SysConfig", "ShowHelpInfo"), QStringLiteral("0"));
    EXPECT_EQ(key(user, "RunParameter", "GetFKAtStartup"), QStringLiteral("0"));
    // Read once more through the host's own function, so the value in the file and the one the
    // program sees must agree.
    EXPECT_EQ(GetUserConfigParam(QStringLiteral("RunParameter"), QStringLiteral("GetFKAtStartup")), QStringLiteral("0"));
    EXPECT_EQ(key(user, "RunParameter", "SysIME"), QStringLiteral("拼音"));
    EXPECT_EQ(key(gsSysConfigFile, "SysConfig", "GetFKAtStartup"), QStringLiteral("<none>")) << "one place for each setting";
    EXPECT_EQ(key(gsSysConfigFile, "SysConfig", "SysIME"), QStringLiteral("<none>"));

    // the entry chosen in the list becomes the default
    Tfrm_SysRunParam again;
    // An entry that is put at the end by hand, so the test does not depend on which input methods
    // the machine has.
    again.cbxIME->addItem(QStringLiteral("五笔"));
    again.cbxIME->setCurrentIndex(again.cbxIME->count() - 1);
    again.chkGetFK->setChecked(true);
    again.sBtnOK->click();
    EXPECT_EQ(key(user, "RunParameter", "SysIME"), QStringLiteral("五笔"));
    // The running program takes over the new method at once, not just the file.
    EXPECT_EQ(gsCurrentIME, QStringLiteral("五笔"));
    EXPECT_EQ(key(user, "RunParameter", "GetFKAtStartup"), QStringLiteral("1"));
    // The fixture does not reset this global, so the choice would otherwise reach later tests.
    gsCurrentIME.clear();

    // Differs from SkinScheme_Sun in case alone. It therefore matches no scheme, and the dialog
    // falls back to rbnQC with a preview of its own.
    WriteIniValueString(gsSysConfigFile, QStringLiteral("SysConfig"), QStringLiteral("CurrentSkinScheme"), QStringLiteral("skinscheme_sun"));
    Tfrm_SysRunParam lower;
    EXPECT_TRUE(lower.rbnQC->isChecked()) << "compared with regard to case";
    EXPECT_FALSE(lower.imgSheme->pixmap().isNull()) << "the scheme taken is shown";
}

// Names are cut out of file names, as in libibusplatforminputcontextplugin.so, which gives ibus;
// readme.txt does not fit and is passed over. The result is sorted whatever the order of creation.
// A session method already found is not repeated, whereas scim, which has no plugin here, is added
// at the end.
TEST(RunParameters, InputMethodsAreTheDesktopsInputContexts)
{
    wexotest::TempWorkDir plugins;
    for (const char* f : {"libibusplatforminputcontextplugin.so", "libfcitx5platforminputcontextplugin.so",
                          "libcomposeplatforminputcontextplugin.so", "readme.txt"})
        wexotest::writeFile(plugins.path(), QString::fromLatin1(f), "x");
    const QByteArray before = qgetenv("QT_IM_MODULE");
    qputenv("QT_IM_MODULE", "ibus");
    EXPECT_EQ(DesktopInputMethods(plugins.path()), (QStringList{QStringLiteral("compose"), QStringLiteral("fcitx5"), QStringLiteral("ibus")}));
    qputenv("QT_IM_MODULE", "scim");
    EXPECT_EQ(DesktopInputMethods(plugins.path()).last(), QStringLiteral("scim"));
    qputenv("QT_IM_MODULE", before);
}

// WEXO_SCREENSHOT_DIR names a folder (run under Xvfb for the real fonts).
TEST_F(CertTest, Screenshots)
{
    const QString out = qEnvironmentVariable("WEXO_SCREENSHOT_DIR");
    if (out.isEmpty()) GTEST_SKIP() << "WEXO_SCREENSHOT_DIR not set";
    // A pair of codes with 0006 chosen, the combination in which the certificate page shows its
    // password group.
    SetPki(QStringLiteral("0017|0006"));
    WriteIniValueString(dir.file(QStringLiteral("UserConfig.ini")), QStringLiteral("SysConfig"), QStringLiteral("PKIType"),
                        QStringLiteral("0006"));
    // Gives the log page six lines to show; %1 in the text becomes the row number.
    for (int i = 1; i <= 6; ++i)
        Exec(QStringLiteral("INSERT INTO rzb (rzid, kjywrbm, yhm, czsj, cznr) VALUES (:p1, 'A1', 'op1', :p2, :p3)"),
             {i, QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
              QStringLiteral("第%1条操作日志：登录系统").arg(i)});
    // A page is drawn at a fixed 1366 by 700, while grabDialog below leaves a dialog its own size.
    // Both let pending events run first, so that layout and painting are done before the picture
    // is taken.
    auto grabPage = [&](QWidget* w, const QString& name) {
        w->resize(1366, 700);
        w->show();
        QApplication::processEvents();
        EXPECT_TRUE(w->grab().save(out + QLatin1Char('/') + name + QStringLiteral(".png")));
    };
    auto grabDialog = [&](QWidget* w, const QString& name) {
        w->show();
        QApplication::processEvents();
        EXPECT_TRUE(w->grab().save(out + QLatin1Char('/') + name + QStringLiteral(".png")));
    };
    Tfrm_OperatorMgr opPage;
    // The query is run by hand so that the list is filled before the picture; the log page below
    // needs the same.
    opPage.tbtnQueryClick();
    grabPage(&opPage, QStringLiteral("wendak_operators"));
    Tfrm_Log logPage;
    logPage.tbtnFindClick();
    grabPage(&logPage, QStringLiteral("wendak_log"));
    Tfrm_CertConfigInner cert;
    cert.LoadCertSettings();
    grabPage(&cert, QStringLiteral("wendak_cert"));
    Tfrm_OpAdd add;
    grabDialog(&add, QStringLiteral("wendak_operator_add"));
    Tfrm_OperatorUpdatePwd pwd;
    grabDialog(&pwd, QStringLiteral("wendak_password"));
    Tfrm_ServerParamSet server;
    grabDialog(&server, QStringLiteral("wendak_server"));
    Tfrm_SysRunParam run;
    grabDialog(&run, QStringLiteral("wendak_runparam"));
    Tfrm_ConfigInfoMgr config;
    grabDialog(&config, QStringLiteral("wendak_config"));
}
