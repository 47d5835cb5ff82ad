/*
 * Lets the operator set start-up feedback, help display, default input method and colour scheme.
 * The constructor builds the controls, loads the stored values and then fills the input method
 * list. Settings live in two places: feedback and input method in the user settings, help display
 * and scheme in the system configuration file. The four schemes are handled by index throughout,
 * so kSchemes and each array of radio buttons must keep the same order. OK saves through
 * SaveRunParams, which checks permission and the file before it stores anything.
 */
#include "f_SysRunPara.h"

#include "Kestrine.h"
#include "Morvid.h"
#include "Palvere.h"
#include "Tessel.h"
#include "f_Operator.h"
#include "f_SysUnit.h"
#include "f_WendakCommon.h"

#include <QBoxLayout>
#include <QDir>
#include <QLibraryInfo>
#include <QRegularExpression>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPainter>
#include <QPixmap>

#include <algorithm>

namespace {

// Value is what the configuration file stores, Picture is a path below gsAppPath, and Name is
// UTF-8 text shown to the operator.
struct TScheme {
    const char* Value;
    const char* Picture;
    const char* Name;
    QRgb Colour;   // the scheme's main colour, for the preview drawn when no picture is installed
};
// The order matches the radio buttons: rbnQC, rbnYG, rbnCT, rbnXC. A reordered row would store one
// scheme under another's button.
const TScheme kSchemes[] = {{"SkinScheme_Youth", "Image/GreenScheme.jpg", "青春方案", qRgb(0x3C, 0x9A, 0x3C)},
                            {"SkinScheme_Sun", "Image/YellowScheme.jpg", "阳光方案", qRgb(0xE8, 0x9A, 0x1C)},
                            {"SkinScheme_Tradition", "Image/BlueScheme.jpg", "传统方案", qRgb(0x2F, 0x5F, 0xA8)},
                            {"SkinScheme_Fashion", "Image/PurpleScheme.jpg", "新潮方案", qRgb(0x7A, 0x4A, 0xA8)}};

// A small picture of the main window in the scheme's colours: the title bar, the navigation
// bar with its buttons and a page with a list.
QPixmap DrawSchemePreview(const TScheme& scheme, QSize size)
{
    QPixmap pm(size);
    const QColor main = QColor::fromRgb(scheme.Colour);
    pm.fill(main.lighter(185));
    QPainter p(&pm);
    // The parts are sized in proportion to the picture: at 180 by 120 the title bar is 20 high and
    // the navigation bar 45 wide.
    const int w = size.width(), h = size.height(), top = h / 6, nav = w / 4;
    p.fillRect(0, 0, w, top, main);
    p.setPen(Qt::white);
    QFont f = p.font();
    // Three fifths of the title bar, which is 12 pixels for a bar of 20; the floor of 8 keeps the
    // name legible in a small picture.
    f.setPixelSize(std::max(8, top * 3 / 5));
    f.setBold(true);
    p.setFont(f);
    p.drawText(QRect(6, 0, w - 12, top), Qt::AlignVCenter | Qt::AlignLeft, QString::fromUtf8(scheme.Name));
    // Four buttons, one every top + 2 pixels. At 180 by 120 they start at 26, 48, 70 and 92, each
    // 18 high. The first is drawn darker than the rest, so it stands out as the selected one.
    for (int i = 0; i < 4; ++i)
        p.fillRect(4, top + 6 + i * (top + 2), nav - 8, top - 2, i == 0 ? main.lighter(130) : main.lighter(160));
    const QRect page(nav + 4, top + 6, w - nav - 10, h - top - 12);
    p.fillRect(page, Qt::white);
    p.fillRect(page.x(), page.y(), page.width(), top / 2 + 2, main.lighter(170));
    p.setPen(QColor(0xD0, 0xD0, 0xD0));
    // The grey lines stand for list rows, 8 pixels apart below the list's header strip. At 180 by
    // 120 they run from 46 to 110, as the page ends at 113.
    for (int y = page.y() + top / 2 + 10; y < page.bottom(); y += 8)
        p.drawLine(page.x() + 4, y, page.right() - 4, y);
    p.setPen(main.darker(120));
    // A one-pixel pen draws the right and bottom edges one pixel outside the rectangle, so it is
    // shrunk by one to keep the frame on the page.
    p.drawRect(page.adjusted(0, 0, -1, -1));
    return pm;
}
const QString kSection = QStringLiteral("SysConfig");
// Feedback at start and the default input method are the host's user settings, where the start
// and the edits read them.
const QString kRunSection = QStringLiteral("RunParameter");
// Entry 0 of the input method list, meaning that no choice was made.
const QString kNoIME = QStringLiteral("-请选择-");

}  // namespace

Tfrm_SysRunParam::Tfrm_SysRunParam(QWidget* parent) : Tfrm_CustomDlg(parent)
{
    setObjectName(QStringLiteral("frm_SysRunParam"));
    auto* body = new QWidget(this);
    auto* vl = new QVBoxLayout(body);
    auto* sys = new QGroupBox(QStringLiteral("系统"), body);
    auto* sg = new QGridLayout(sys);
    chkGetFK = new TTesselCheckBox(QStringLiteral("系统启动时获取反馈信息"), sys);
    chkGetFK->setObjectName(QStringLiteral("chkGetFK"));
    chkShowHelpWindow = new TTesselCheckBox(QStringLiteral("业务窗口打开时显示帮助信息"), sys);
    chkShowHelpWindow->setObjectName(QStringLiteral("chkShowHelpWindow"));
    cbxIME = new TTesselComboBox(sys);
    cbxIME->setObjectName(QStringLiteral("cbxIME"));
    auto* label1 = new QLabel(QStringLiteral("默认输入法："), sys);
    label1->setObjectName(QStringLiteral("Label1"));
    sg->addWidget(chkGetFK, 0, 0, 1, 2);
    sg->addWidget(chkShowHelpWindow, 1, 0, 1, 2);
    sg->addWidget(label1, 2, 0);
    sg->addWidget(cbxIME, 2, 1);
    vl->addWidget(sys);
    auto* skin = new QGroupBox(QStringLiteral("界面方案"), body);
    auto* kl = new QHBoxLayout(skin);
    auto* radios = new QVBoxLayout;
    // All four get the same parent, and Qt makes radio buttons with a common parent exclude each
    // other; no button group is needed.
    auto radio = [&](const char* name, const QString& caption) {
        auto* r = new TTesselRadioButton(caption, skin);
        r->setObjectName(QLatin1String(name));
        radios->addWidget(r);
        return r;
    };
    rbnQC = radio("rbnQC", QStringLiteral("青春方案"));
    rbnYG = radio("rbnYG", QStringLiteral("阳光方案"));
    rbnCT = radio("rbnCT", QStringLiteral("传统方案"));
    rbnXC = radio("rbnXC", QStringLiteral("新潮方案"));
    // One scheme is chosen from the start, so a missing file or an unknown stored value still
    // leaves a button checked.
    rbnQC->setChecked(true);
    kl->addLayout(radios);
    imgSheme = new QLabel(skin);
    imgSheme->setObjectName(QStringLiteral("imgSheme"));
    imgSheme->setFixedSize(180, 120);
    imgSheme->setFrameShape(QFrame::Box);
    imgSheme->setScaledContents(true);
    imgSheme->setAlignment(Qt::AlignCenter);
    kl->addWidget(imgSheme);
    vl->addWidget(skin);
    ClientLayout()->addWidget(body);
    sBtnOK = AddButtonBefore(this, ButtonLayout(), sBtnClose, "sBtnOK", QStringLiteral("确定"));
    sBtnClose->setText(QStringLiteral("取消"));
    SetXPCtrls(this);
    SetTitles(QStringLiteral("运行参数设置"), QStringLiteral("运行参数设置"));
    TTesselRadioButton* all[] = {rbnQC, rbnYG, rbnCT, rbnXC};
    // The index is captured by value, so each button keeps its own. clicked does not fire on
    // setChecked, which is why LoadRunParams calls ShowScheme itself.
    for (int i = 0; i < 4; ++i)
        connect(all[i], &QRadioButton::clicked, this, [this, i] { ShowScheme(i); });
    connect(sBtnOK, &QPushButton::clicked, this, [this] { sBtnOKClick(); });
    Loaded = LoadRunParams();
    // Runs even if loading failed, since the list comes from the desktop and gsCurrentIME and not
    // from the configuration file.
    FillInputMethods();
    resize(440, 380);
}

void Tfrm_SysRunParam::ShowScheme(int index)
{
    // The installation's picture of the scheme, or one drawn in its colours.
    const QPixmap picture(gsAppPath + QLatin1String(kSchemes[index].Picture));
    imgSheme->setPixmap(picture.isNull() ? DrawSchemePreview(kSchemes[index], imgSheme->size()) : picture);
    imgSheme->setToolTip(QString::fromUtf8(kSchemes[index].Name));
}

bool Tfrm_SysRunParam::LoadRunParams()
{
    if (!QFileInfo::exists(gsSysConfigFile)) {
        WarningMsgBox(QStringLiteral("系统配置文件[RarAzuzoziz.Ini]不存在！"));
        return false;
    }
    // Feedback comes from the user settings; the help and scheme values below come from the system
    // configuration file. All three reuse v.
    QString v = GetUserConfigParam(kRunSection, QStringLiteral("GetFKAtStartup"), QStringLiteral("0"));
    chkGetFK->setChecked(StrToBoolFormat(v));
    ReadIniValueStr(gsSysConfigFile, kSection, QStringLiteral("ShowHelpInfo"), QStringLiteral("0"), v);
    chkShowHelpWindow->setChecked(StrToBoolFormat(v));
    ReadIniValueStr(gsSysConfigFile, kSection, QStringLiteral("CurrentSkinScheme"), QStringLiteral("SkinScheme_Youth"), v);
    TTesselRadioButton* all[] = {rbnQC, rbnYG, rbnCT, rbnXC};
    // A value that matches no scheme checks nothing, so the button that was already checked stays.
    // The second loop then shows the picture of whichever button ended up checked.
    for (int i = 0; i < 4; ++i)
        if (v == QLatin1String(kSchemes[i].Value))
            all[i]->setChecked(true);
    for (int i = 0; i < 4; ++i)
        if (all[i]->isChecked())
            ShowScheme(i);
    return true;
}

QStringList DesktopInputMethods(const QString& pluginFolder)
{
    // The input methods a Qt program can use here are the input-context plugins of the Qt
    // installation ("lib<name>platforminputcontextplugin.so"), and the one the desktop session
    // asks for (QT_IM_MODULE).
    const QString folder = pluginFolder.isNull()
        ? QLibraryInfo::path(QLibraryInfo::PluginsPath) + QStringLiteral("/platforminputcontexts")
        : pluginFolder;
    // The captured part is the method's name: "libibusplatforminputcontextplugin.so" gives "ibus".
    // The anchors and the escaped dot shut out other files, such as one ending in ".so.1".
    static const QRegularExpression name(QStringLiteral("^lib(.+)platforminputcontextplugin\\.so$"));
    QStringList out;
    // Entries come sorted by name; a folder that does not exist gives an empty list, so only the
    // session's method can follow.
    for (const QString& f : QDir(folder).entryList(QDir::Files, QDir::Name)) {
        const QRegularExpressionMatch m = name.match(f);
        if (m.hasMatch() && !out.contains(m.captured(1))) out << m.captured(1);
    }
    const QString session = qEnvironmentVariable("QT_IM_MODULE").trimmed();
    // The session's method goes last, and only if no plugin already supplied it, so no name
    // appears twice.
    if (!session.isEmpty() && !out.contains(session)) out << session;
    return out;
}

void Tfrm_SysRunParam::FillInputMethods()
{
    // Emptied first, so that a second call does not double the entries.
    cbxIME->clear();
    cbxIME->addItem(kNoIME);
    cbxIME->addItems(DesktopInputMethods());
    // a default kept from before that the desktop no longer offers is still shown as chosen
    if (!gsCurrentIME.isEmpty() && gsCurrentIME != kNoIME && cbxIME->findText(gsCurrentIME) < 0) cbxIME->addItem(gsCurrentIME);
    const int i = cbxIME->findText(gsCurrentIME);
    // An empty gsCurrentIME matches no entry, findText gives -1, and the placeholder is shown.
    cbxIME->setCurrentIndex(i >= 0 ? i : 0);
}

bool Tfrm_SysRunParam::SaveRunParams()
{
    QString refusal;
    // Permission is checked before the file, and both before the first write, so a refusal stores
    // nothing. The operator is told the reason here, not by the caller.
    if (!ManageAllowed(TManageAction::SetRunParams, refusal)) {
        InfoMsgBox(refusal);
        return false;
    }
    if (!QFileInfo::exists(gsSysConfigFile)) {
        WarningMsgBox(GetLastErrMsg(6100110));
        return false;
    }
    SetUserConfigParam(kRunSection, QStringLiteral("GetFKAtStartup"), chkGetFK->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
    WriteIniValueString(gsSysConfigFile, kSection, QStringLiteral("ShowHelpInfo"),
                        chkShowHelpWindow->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
    TTesselRadioButton* all[] = {rbnQC, rbnYG, rbnCT, rbnXC};
    for (int i = 0; i < 4; ++i) {
        if (all[i]->isChecked()) {
            WriteIniValueString(gsSysConfigFile, kSection, QStringLiteral("CurrentSkinScheme"),
                                QLatin1String(kSchemes[i].Value));
            // Only one button can be checked, so the search ends at the first.
            break;
        }
    }
    // The chosen entry becomes the default input method; "-请选择-" keeps the host's current one.
    if (cbxIME->currentIndex() > 0) gsCurrentIME = cbxIME->currentText();
    SetUserConfigParam(kRunSection, QStringLiteral("SysIME"), gsCurrentIME);
    return true;
}

void Tfrm_SysRunParam::sBtnOKClick()
{
    // SaveRunParams has already shown why it refused, so this just leaves the dialog open.
    if (!SaveRunParams()) return;
    InfoMsgBox(GetLastErrMsg(6100109));
    done(QDialog::Accepted);
}
