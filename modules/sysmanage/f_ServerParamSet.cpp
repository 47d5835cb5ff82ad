/*
 * Edits the proxy, update server and receiving server settings, tests them against the network and
 * stores them for the rest of the program. The constructor builds the three pages, fills them from
 * the configuration file and only then connects the signals, so loading does not look like an
 * edit. Saving runs every check and encrypts the password before the first write, then writes the
 * main file and, if it exists, netauth.ini. The test buttons work from what is on screen, saved or
 * not, and go through the proxy when its box is ticked. List rows, stacked pages and the page
 * numbers passed to selectPage share one order: 0 proxy, 1 update, 2 receiving.
 */
#include "f_ServerParamSet.h"

#include "Cyrrel.h"
#include "Morvid.h"
#include "Palvere.h"
#include "Skarn.h"
#include "Tessel.h"
#include "f_HttpInvoker.h"
#include "f_SysUnit.h"
#include "f_WendakCommon.h"

#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QRegularExpressionValidator>
#include <QShowEvent>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

const QString kNet = QStringLiteral("NETWORK");
// Sits at index 0 of the proxy type list, so the real types start at 1 and the stored PROXY_MODE
// is the index less one.
const QString kNoType = QStringLiteral("－请选择－");

QString netauthFile()
{
    // The name is appended with no separator, so gsAppPath has to end in one.
    return gsAppPath + QStringLiteral("netauth.ini");
}

QString readKey(const QString& key, const QString& def = QString())
{
    QString v;
    // ReadIniValueStr hands the value back through its last argument; this wrapper turns that into
    // a return value, so reads can be nested in other calls.
    ReadIniValueStr(gsSysConfigFile, kNet, key, def, v);
    return v;
}

TTozzelEdit* portEdit(QWidget* parent, const char* name)
{
    auto* e = new TTozzelEdit(parent);
    e->setObjectName(QLatin1String(name));
    e->setMaxLength(5);
    // The pattern also matches empty text, which is why saving and testing check for an empty port
    // themselves. The validator is a child of the edit and is deleted with it. It filters typing
    // only; text set by the program is not held to it.
    e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), e));
    return e;
}

}  // namespace

QString NormalizeServerAddress(const QString& address)
{
    const QString t = address.trimmed();
    if (t.isEmpty()) return QStringLiteral("Http://");
    if (t.startsWith(QStringLiteral("http://"), Qt::CaseInsensitive) ||
        t.startsWith(QStringLiteral("https://"), Qt::CaseInsensitive))
        return address;
    return QStringLiteral("Http://") + address;
}

Tfrm_ServerParamSet::Tfrm_ServerParamSet(QWidget* parent) : Tfrm_CustomDlg(parent)
{
    setObjectName(QStringLiteral("frm_ServerParamSet"));
    auto* body = new QWidget(this);
    auto* hl = new QHBoxLayout(body);
    auto* items = new QGroupBox(QStringLiteral("设置项"), body);
    auto* il = new QVBoxLayout(items);
    lbxItems = new QListWidget(items);
    lbxItems->setObjectName(QStringLiteral("lbxItems"));
    lbxItems->setFixedWidth(120);
    il->addWidget(lbxItems);
    hl->addWidget(items);
    gbxParams = new QGroupBox(QStringLiteral("参数"), body);
    gbxParams->setObjectName(QStringLiteral("gbxParams"));
    auto* pl = new QVBoxLayout(gbxParams);
    nbParams = new QStackedWidget(gbxParams);
    nbParams->setObjectName(QStringLiteral("nbParams"));
    pl->addWidget(nbParams);
    hl->addWidget(gbxParams, 1);

    // Page 1: the proxy.
    auto* p1 = new QWidget(nbParams);
    auto* g1 = new QGridLayout(p1);
    chkUseProxy = new TTesselCheckBox(QStringLiteral("使用代理服务器(&R)  "), p1);
    chkUseProxy->setObjectName(QStringLiteral("chkUseProxy"));
    cbxProxySvrType = new TTesselComboBox(p1);
    cbxProxySvrType->setObjectName(QStringLiteral("cbxProxySvrType"));
    edtProxySvrAddress = new TTozzelEdit(p1);
    edtProxySvrAddress->setObjectName(QStringLiteral("edtProxySvrAddress"));
    edtProxySvrPort = portEdit(p1, "edtProxySvrPort");
    chkProxyUserValidate = new TTesselCheckBox(QStringLiteral("需要用户验证(&C)"), p1);
    chkProxyUserValidate->setObjectName(QStringLiteral("chkProxyUserValidate"));
    auto* auth = new QGroupBox(QStringLiteral("用户验证"), p1);
    auto* ag = new QGridLayout(auth);
    edtProxyUserName = new TTozzelEdit(auth);
    edtProxyUserName->setObjectName(QStringLiteral("edtProxyUserName"));
    edtProxyUserPwd = new TTozzelEdit(auth);
    edtProxyUserPwd->setObjectName(QStringLiteral("edtProxyUserPwd"));
    edtProxyUserPwd->setEchoMode(QLineEdit::Password);
    auto* userLabel = new QLabel(QStringLiteral("用户名(&U)："), auth);
    userLabel->setBuddy(edtProxyUserName);
    auto* pwdLabel = new QLabel(QStringLiteral("密码(&W)："), auth);
    pwdLabel->setBuddy(edtProxyUserPwd);
    ag->addWidget(userLabel, 0, 0);
    ag->addWidget(edtProxyUserName, 0, 1);
    ag->addWidget(pwdLabel, 1, 0);
    ag->addWidget(edtProxyUserPwd, 1, 1);
    sBtnTestProxy = new TModalSpeedButton(QStringLiteral("测试连接"), p1);
    sBtnTestProxy->setObjectName(QStringLiteral("sBtnTestProxy"));
    g1->addWidget(chkUseProxy, 0, 0, 1, 2);
    // A buddy label passes its Alt shortcut on to the field: the letter after "&" in the caption
    // moves the focus there.
    auto buddy = [](const QString& text, QWidget* target, QWidget* parent) {
        auto* l = new QLabel(text, parent);
        l->setBuddy(target);
        return l;
    };
    g1->addWidget(buddy(QStringLiteral("代理类型(&T)："), cbxProxySvrType, p1), 1, 0);
    g1->addWidget(cbxProxySvrType, 1, 1);
    g1->addWidget(buddy(QStringLiteral("服务器地址(&A)："), edtProxySvrAddress, p1), 2, 0);
    g1->addWidget(edtProxySvrAddress, 2, 1);
    g1->addWidget(buddy(QStringLiteral("端口(&P)："), edtProxySvrPort, p1), 3, 0);
    g1->addWidget(edtProxySvrPort, 3, 1);
    g1->addWidget(chkProxyUserValidate, 4, 0, 1, 2);
    g1->addWidget(auth, 5, 0, 1, 2);
    g1->addWidget(sBtnTestProxy, 6, 1, Qt::AlignRight);
    nbParams->addWidget(p1);

    // Builds one address, port and test button page and appends it to the stack. The controls come
    // back through references to the member pointers, so each call sets three members. The order
    // of the calls decides the page numbers.
    auto serverPage = [&](const char* addrName, const char* portName, const char* testName, TTozzelEdit*& addr,
                          TTozzelEdit*& port, TModalSpeedButton*& test) {
        auto* p = new QWidget(nbParams);
        auto* g = new QGridLayout(p);
        addr = new TTozzelEdit(p);
        addr->setObjectName(QLatin1String(addrName));
        port = portEdit(p, portName);
        test = new TModalSpeedButton(QStringLiteral("测试连接"), p);
        test->setObjectName(QLatin1String(testName));
        auto* al = new QLabel(QStringLiteral("服务器地址(&E)："), p);
        al->setBuddy(addr);
        auto* pl2 = new QLabel(QStringLiteral("服务器端口(&P)："), p);
        pl2->setBuddy(port);
        g->addWidget(al, 0, 0);
        g->addWidget(addr, 0, 1);
        g->addWidget(pl2, 1, 0);
        g->addWidget(port, 1, 1);
        g->addWidget(test, 2, 1, Qt::AlignRight);
        g->setRowStretch(3, 1);
        nbParams->addWidget(p);
    };
    serverPage("edtUpdateSvrAddress", "edtUpdateSvrPort", "sbtnTestUpdateServerCon", edtUpdateSvrAddress,
               edtUpdateSvrPort, sbtnTestUpdateServerCon);
    serverPage("edtRevSvrAddress", "edtRevSvrPort", "sBtnRevTestCon", edtRevSvrAddress, edtRevSvrPort, sBtnRevTestCon);
    {
        // Index 2 is the receiving server's page, the third one added. Only this page has the SSL
        // box, so it is fitted in after the shared layout has been built.
        QWidget* revPage = nbParams->widget(2);
        chkRevUseSsl = new TTesselCheckBox(QStringLiteral("使用SSL安全连接(&S)"), revPage);
        chkRevUseSsl->setObjectName(QStringLiteral("chkRevUseSsl"));
        // The cast holds because serverPage gives its pages a QGridLayout; it must change if that
        // layout does.
        auto* g = static_cast<QGridLayout*>(revPage->layout());
        // Frees row 2 for the SSL box. removeWidget takes the button out of the layout only; it
        // stays a child of the page and is placed again in row 3.
        g->removeWidget(sBtnRevTestCon);
        g->addWidget(chkRevUseSsl, 2, 1, Qt::AlignLeft);
        g->addWidget(sBtnRevTestCon, 3, 1, Qt::AlignRight);
        // Row 3 now holds the button, so the stretch that pushes the controls to the top moves to
        // the empty row 4.
        g->setRowStretch(3, 0);
        g->setRowStretch(4, 1);
    }
    ClientLayout()->addWidget(body);

    sbtnSave = AddButtonBefore(this, ButtonLayout(), sBtnClose, "sbtnSave", QStringLiteral("确定"));
    sBtnClose->setText(QStringLiteral("取消"));

    SetXPCtrls(this);
    SetTitles(QStringLiteral("系统网络参数设置"), QStringLiteral("系统网络参数设置"));
    // The order is relied on by index elsewhere: 1 HTTP, 2 SOCKS4, 3 SOCKS5. The default ports,
    // BuildProxyParams, PROXY_MODE and kTypes all have to change with it.
    cbxProxySvrType->addItems({kNoType, QStringLiteral("HTTP代理"), QStringLiteral("SOCKS4代理"), QStringLiteral("SOCKS5代理")});
    cbxProxySvrType->setCurrentIndex(0);
    // Each row must stand at the index of its page in nbParams, since the row number is used
    // directly as the page number.
    lbxItems->addItems({QStringLiteral("代理服务器"), QStringLiteral("更新服务器"), QStringLiteral("接收服务器")});
    // Runs after the type list is filled, because the stored mode is checked against the number of
    // entries.
    LoadServerParams();
    selectPage(0);

    connect(lbxItems, &QListWidget::currentRowChanged, this, [this](int row) {
        // The row is -1 when the list has no current item; item(-1) would then give a null
        // pointer.
        if (row < 0) return;
        nbParams->setCurrentIndex(row);
        gbxParams->setTitle(lbxItems->item(row)->text() + QStringLiteral("参数"));
    });
    // clicked comes from the operator's action and not from setChecked, so filling the boxes from
    // the file does not run these handlers.
    connect(chkUseProxy, &QCheckBox::clicked, this, [this] { chkUseProxyClick(); });
    connect(chkProxyUserValidate, &QCheckBox::clicked, this, [this] { chkProxyUserValidateClick(); });
    connect(chkRevUseSsl, &QCheckBox::clicked, this, [this] { markChanged(); });
    // activated reports a choice made by the operator. currentIndexChanged would also fire when
    // the program sets the index, and the handler would then wipe the address.
    connect(cbxProxySvrType, &QComboBox::activated, this, [this](int) { cbxProxySvrTypeChange(); });
    // textChanged fires for text set by the program as well; markChanged ignores it until the
    // dialog has been shown.
    for (TTozzelEdit* e : {edtProxySvrAddress, edtProxySvrPort, edtProxyUserName, edtProxyUserPwd, edtUpdateSvrAddress,
                           edtUpdateSvrPort, edtRevSvrAddress, edtRevSvrPort})
        connect(e, &QLineEdit::textChanged, this, [this] { markChanged(); });
    connect(sbtnSave, &QPushButton::clicked, this, [this] { sbtnSaveClick(); });
    connect(sBtnTestProxy, &QPushButton::clicked, this, [this] { sBtnTestProxyClick(); });
    connect(sbtnTestUpdateServerCon, &QPushButton::clicked, this, [this] { sbtnTestUpdateServerConClick(); });
    connect(sBtnRevTestCon, &QPushButton::clicked, this, [this] { sBtnRevTestConClick(); });
    resize(620, 400);
}

void Tfrm_ServerParamSet::showEvent(QShowEvent* e)
{
    Tfrm_CustomDlg::showEvent(e);
    // Runs on the first display only. The two handlers bring the enabled states into line with the
    // loaded boxes, and Shown is set after them so that their markChanged calls have no effect.
    // From then on edits count as changes.
    if (!Shown) {
        chkUseProxyClick();
        chkProxyUserValidateClick();
        Shown = true;
        Changed = false;
    }
}

void Tfrm_ServerParamSet::selectPage(int page)
{
    // Sets the page and title itself as well as the row: the constructor calls this before
    // currentRowChanged is connected, and setting a row that is already current emits no signal.
    lbxItems->setCurrentRow(page);
    nbParams->setCurrentIndex(page);
    gbxParams->setTitle(lbxItems->item(page)->text() + QStringLiteral("参数"));
}

void Tfrm_ServerParamSet::chkUseProxyClick()
{
    // Switching the proxy off only disables the controls; what was typed stays in them.
    const bool on = chkUseProxy->isChecked();
    for (QWidget* w : std::initializer_list<QWidget*>{cbxProxySvrType, edtProxySvrAddress, edtProxySvrPort,
                                                      chkProxyUserValidate, edtProxyUserName, edtProxyUserPwd,
                                                      sBtnTestProxy})
        w->setEnabled(on);
    // The loop has just enabled the user name and password whatever the validation box says; this
    // call disables them again when that box is not ticked.
    if (on) chkProxyUserValidateClick();
    markChanged();
}

void Tfrm_ServerParamSet::chkProxyUserValidateClick()
{
    // Both boxes count, because showEvent calls this directly after chkUseProxyClick. With the
    // proxy off and validation ticked, looking at one box alone would enable the two fields again.
    const bool on = chkProxyUserValidate->isChecked() && chkUseProxy->isChecked();
    edtProxyUserName->setEnabled(on);
    edtProxyUserPwd->setEnabled(on);
    markChanged();
}

void Tfrm_ServerParamSet::cbxProxySvrTypeChange()
{
    // The old address is dropped on any pick, even of the same entry, since activated fires then
    // too. The port gets the usual one for the type: 80 for HTTP, 1080 for either SOCKS version.
    // The placeholder leaves the port as it was.
    edtProxySvrAddress->clear();
    const int i = cbxProxySvrType->currentIndex();
    if (i == 1) edtProxySvrPort->setText(QStringLiteral("80"));
    else if (i == 2 || i == 3) edtProxySvrPort->setText(QStringLiteral("1080"));
    markChanged();
}

void Tfrm_ServerParamSet::LoadServerParams()
{
    // Without the file the operator is warned and the controls keep the state they were built
    // with.
    if (!QFileInfo::exists(gsSysConfigFile)) {
        WarningMsgBox(GetLastErrMsg(6100004, QStringLiteral("RarAzuzoziz.Ini")));
        return;
    }
    chkUseProxy->setChecked(StrToBoolFormat(readKey(QStringLiteral("USER_PROXY"), QStringLiteral("0"))));
    // The proxy details are read only when the proxy is switched on, and the user name and
    // password only when validation is on as well. Otherwise those controls are left untouched.
    if (chkUseProxy->isChecked()) {
        int mode = 0;
        ReadIniValueInt(gsSysConfigFile, kNet, QStringLiteral("PROXY_MODE"), 0, mode);
        // Undoes the shift made on saving: stored 0 selects index 1 (HTTP) and stored -1 the
        // placeholder. With four entries, values from -1 to 2 are taken; a stored 5 would give
        // index 6 and is ignored.
        if (mode + 1 >= 0 && mode + 1 < cbxProxySvrType->count()) cbxProxySvrType->setCurrentIndex(mode + 1);
        edtProxySvrAddress->setText(readKey(QStringLiteral("PROXY_HOST")));
        edtProxySvrPort->setText(readKey(QStringLiteral("PROXY_PORT")));
        chkProxyUserValidate->setChecked(StrToBoolFormat(readKey(QStringLiteral("PROXY_VALIDATE"), QStringLiteral("0"))));
        if (chkProxyUserValidate->isChecked()) {
            edtProxyUserName->setText(readKey(QStringLiteral("PROXY_USER_NAME")));
            // mid(3) drops the "(*)" mark that SaveServerParams puts before the cipher text. It
            // cuts three characters without looking at them, so mark and cut must change together.
            edtProxyUserPwd->setText(DecryptStr(readKey(QStringLiteral("PROXY_USER_PWD")).mid(3)));
        }
    }
    edtUpdateSvrAddress->setText(NormalizeServerAddress(readKey(QStringLiteral("UPDATE_SERVER_ADDR"))));
    edtUpdateSvrPort->setText(readKey(QStringLiteral("UPDATE_SERVER_PORT")));
    edtRevSvrAddress->setText(NormalizeServerAddress(readKey(QStringLiteral("RECEIVE_SERVER_ADDR"))));
    edtRevSvrPort->setText(readKey(QStringLiteral("RECEIVE_SERVER_PORT")));
    // TLS is on unless the file turns it off.
    QString ssl;
    ReadIniValueStr(gsSysConfigFile, QStringLiteral("HTTP"), QStringLiteral("USE_SSL"), QString(), ssl);
    // Only "0", with or without blanks around it, clears the box. A missing key or any other text
    // leaves it ticked.
    chkRevUseSsl->setChecked(ssl.trimmed() != QLatin1String("0"));
}

bool Tfrm_ServerParamSet::SaveServerParams(QString& msg)
{
    // Returns false with the reason in msg, and every such return comes before the first write, so
    // a refused save leaves both files as they were.
    if (!QFileInfo::exists(gsSysConfigFile)) {
        msg = GetLastErrMsg(6100004, QStringLiteral("RarAzuzoziz.Ini"));
        return false;
    }
    // Sets the message, brings the page concerned to the front and returns false, so that a check
    // can end with "return refuse(...)". With a null focus the page is shown but the focus is not
    // moved.
    auto refuse = [&](int code, int page, QWidget* focus) {
        msg = GetLastErrMsg(code);
        selectPage(page);
        if (focus) focus->setFocus();
        return false;
    };
    const bool useProxy = chkUseProxy->isChecked();
    const bool validate = chkProxyUserValidate->isChecked();
    if (useProxy) {
        // Covers the placeholder at 0 and also -1, which a combo box gives when nothing is
        // selected.
        if (cbxProxySvrType->currentIndex() <= 0) return refuse(6100092, 0, cbxProxySvrType);
        if (edtProxySvrAddress->text().trimmed().isEmpty()) return refuse(6100093, 0, edtProxySvrAddress);
        if (edtProxySvrPort->text().trimmed().isEmpty()) return refuse(6100094, 0, edtProxySvrPort);
        if (validate && edtProxyUserName->text().isEmpty()) return refuse(6100095, 0, edtProxyUserName);
    }
    if (edtUpdateSvrAddress->text().trimmed().isEmpty()) return refuse(6100096, 1, nullptr);
    if (edtUpdateSvrPort->text().trimmed().isEmpty()) return refuse(6100097, 1, edtUpdateSvrPort);
    if (edtRevSvrAddress->text().trimmed().isEmpty()) return refuse(6100098, 2, nullptr);
    if (edtRevSvrPort->text().trimmed().isEmpty()) return refuse(6100099, 2, edtRevSvrPort);

    // The password is sealed before anything is written: without the installation's own key it
    // is not stored at all, and the operator is told why.
    const QString password = edtProxyUserPwd->text().left(255);
    const QString cipher = EncryptStr(password);
    // An empty password is no failure, even if it encrypts to nothing. Only text that was typed
    // and gave no cipher text stops the save.
    if (cipher.isEmpty() && !password.isEmpty()) {
        msg = SkarnKeyError();
        if (msg.isEmpty()) msg = QStringLiteral("代理服务器密码加密失败，不能保存！");
        selectPage(0);
        edtProxyUserPwd->setFocus();
        return false;
    }
    // LoadServerParams relies on this mark being exactly three characters long.
    const QString sealedPassword = QStringLiteral("(*)") + cipher;

    // Normalised once, so that the address keys and the two service URLs built further down agree.
    const QString updateAddr = NormalizeServerAddress(edtUpdateSvrAddress->text());
    const QString receiveAddr = NormalizeServerAddress(edtRevSvrAddress->text());
    auto w = [&](const QString& key, const QString& value) { WriteIniValueString(gsSysConfigFile, kNet, key, value); };
    w(QStringLiteral("USER_PROXY"), useProxy ? QStringLiteral("1") : QStringLiteral("0"));
    // Stored without the placeholder: HTTP is 0, SOCKS4 is 1, SOCKS5 is 2, and no choice is -1.
    w(QStringLiteral("PROXY_MODE"), QString::number(cbxProxySvrType->currentIndex() - 1));
    w(QStringLiteral("PROXY_HOST"), edtProxySvrAddress->text());
    w(QStringLiteral("PROXY_PORT"), edtProxySvrPort->text());
    w(QStringLiteral("PROXY_VALIDATE"), validate ? QStringLiteral("1") : QStringLiteral("0"));
    w(QStringLiteral("PROXY_USER_NAME"), edtProxyUserName->text());
    w(QStringLiteral("PROXY_USER_PWD"), sealedPassword);
    w(QStringLiteral("UPDATE_SERVER_ADDR"), updateAddr);
    w(QStringLiteral("UPDATE_SERVER_PORT"), edtUpdateSvrPort->text());
    w(QStringLiteral("RECEIVE_SERVER_ADDR"), receiveAddr);
    w(QStringLiteral("RECEIVE_SERVER_PORT"), edtRevSvrPort->text());

    const QString netauth = netauthFile();
    // Looked up once, before any write. If netauth.ini does not exist, n does nothing and the file
    // is not created.
    const bool hasNetauth = QFileInfo::exists(netauth);
    auto n = [&](const QString& key, const QString& value) {
        if (hasNetauth) WriteIniValueString(netauth, QStringLiteral("network"), key, value);
    };
    // Follows the type list without its placeholder, so index 3 (SOCKS5) picks kTypes[2].
    static const char* kTypes[] = {"http", "socket4", "socket5"};
    const int type = cbxProxySvrType->currentIndex();
    n(QStringLiteral("use_proxy"), useProxy ? QStringLiteral("1") : QStringLiteral("0"));
    // The test for type > 0 keeps the index from becoming -1. With the proxy off, this key and the
    // proxy keys after it are written empty, which clears what an earlier save left in
    // netauth.ini.
    n(QStringLiteral("proxy_type"), useProxy && type > 0 ? QLatin1String(kTypes[type - 1]) : QString());
    n(QStringLiteral("proxy_server"), useProxy ? edtProxySvrAddress->text() : QString());
    n(QStringLiteral("proxy_port"), useProxy ? edtProxySvrPort->text() : QString());
    n(QStringLiteral("proxy_user_name"), useProxy && validate ? edtProxyUserName->text() : QString());
    // The proxy password is never kept in the clear: "(*)" and Cyrrel's cipher text.
    n(QStringLiteral("proxy_password"),
      useProxy && validate && !password.isEmpty() ? sealedPassword : QString());
    WriteIniValueString(gsSysConfigFile, QStringLiteral("HTTP"), QStringLiteral("URL"),
                        receiveAddr + QStringLiteral(":") + edtRevSvrPort->text() + QStringLiteral("/businessServletMIME"));
    WriteIniValueString(gsSysConfigFile, QStringLiteral("HTTP"), QStringLiteral("USE_SSL"),
                        chkRevUseSsl->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
    // The path is the same one that sbtnTestUpdateServerConClick tests, so both places must change
    // together.
    n(QStringLiteral("authurl"),
      updateAddr + QStringLiteral(":") + edtUpdateSvrPort->text() + QStringLiteral("/AuthWebApp/businessservlet"));
    // The file can hold the proxy password, so once its keys are written, reading and writing are
    // limited to its owner.
    if (hasNetauth) QFile::setPermissions(netauth, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return true;
}

void Tfrm_ServerParamSet::sbtnSaveClick()
{
    QString msg;
    // After a refusal the dialog stays open on the page that refuse brought up.
    if (!SaveServerParams(msg)) {
        InfoMsgBox(msg);
        return;
    }
    // The files are written whether or not anything was edited; Changed only decides if the
    // message appears.
    if (Changed) InfoMsgBox(GetLastErrMsg(6100091));
    done(QDialog::Accepted);
}

// Fills Proxy from the controls, not from the file, so settings can be tried before they are
// saved. The fields are set one by one between the checks, so after a false return Proxy may hold
// a mix of new and earlier values and must not be used.
bool Tfrm_ServerParamSet::BuildProxyParams(QString& msg)
{
    auto refuse = [&](int code, QWidget* focus) {
        msg = GetLastErrMsg(code);
        selectPage(0);
        focus->setFocus();
        return false;
    };
    const int type = cbxProxySvrType->currentIndex();
    if (type <= 0) return refuse(6100104, cbxProxySvrType);
    Proxy.ProxyType = type == 1 ? ptHttp : type == 2 ? ptSocket4 : ptSocket5;
    if (edtProxySvrAddress->text().trimmed().isEmpty()) return refuse(6100105, edtProxySvrAddress);
    Proxy.Host = edtProxySvrAddress->text().trimmed();
    if (edtProxySvrPort->text().trimmed().isEmpty()) return refuse(6100106, edtProxySvrPort);
    bool ok = false;
    const int port = edtProxySvrPort->text().trimmed().toInt(&ok);
    // toInt can still fail here: a port loaded from the file goes in through setText, which the
    // digits-only validator does not check.
    if (!ok) return refuse(6100107, edtProxySvrPort);
    Proxy.Port = port;
    Proxy.Authentication = chkProxyUserValidate->isChecked();
    // Without validation the user name and password keep whatever an earlier call put there;
    // Authentication tells whether they apply.
    if (Proxy.Authentication) {
        if (edtProxyUserName->text().trimmed().isEmpty()) return refuse(6100108, edtProxyUserName);
        Proxy.UserName = edtProxyUserName->text();
        Proxy.Password = edtProxyUserPwd->text();
    }
    return true;
}

void Tfrm_ServerParamSet::sBtnTestProxyClick()
{
    QString msg;
    if (!BuildProxyParams(msg)) {
        InfoMsgBox(msg);
        return;
    }
    SplashStatus(GetLastErrMsg(6100103));
    const bool ok = TestProxyConnected(&Proxy, msg);
    // The splash is closed before either message box opens, whatever the result.
    CloseSplash();
    if (ok) InfoMsgBox(GetLastErrMsg(6100101));
    else ErrorMsgBox(msg);
}

bool Tfrm_ServerParamSet::TestServerUrl(const QString& address, QString& msg)
{
    if (!chkUseProxy->isChecked()) return TestHttpConnected(address, msg);
    // A refusal here also switches to the proxy page, even when the test was started from a server
    // page, because that is where the missing entry is.
    if (!BuildProxyParams(msg)) return false;
    return TestHttpConnected(address, &Proxy, msg);
}

void Tfrm_ServerParamSet::sbtnTestUpdateServerConClick()
{
    if (edtUpdateSvrAddress->text().trimmed().isEmpty()) {
        InfoMsgBox(GetLastErrMsg(6100100));
        edtUpdateSvrAddress->setFocus();
        return;
    }
    QString msg;
    // Built like the authurl entry that saving writes, but from the text on screen.
    const QString url = NormalizeServerAddress(edtUpdateSvrAddress->text()) + QStringLiteral(":") +
                        edtUpdateSvrPort->text() + QStringLiteral("/AuthWebApp/businessservlet");
    InfoMsgBox(TestServerUrl(url, msg) ? GetLastErrMsg(6100101) : msg);
}

void Tfrm_ServerParamSet::sBtnRevTestConClick()
{
    if (edtRevSvrAddress->text().trimmed().isEmpty()) {
        InfoMsgBox(GetLastErrMsg(6100102));
        edtRevSvrAddress->setFocus();
        return;
    }
    QString msg;
    QString url = NormalizeServerAddress(edtRevSvrAddress->text()) + QStringLiteral(":") + edtRevSvrPort->text() +
                  QStringLiteral("/businessServletMIME");
    // Tested the way the exchange will connect.
    if (chkRevUseSsl->isChecked() && url.startsWith(QStringLiteral("http://"), Qt::CaseInsensitive))
        url = QStringLiteral("https://") + url.mid(7);
    InfoMsgBox(TestServerUrl(url, msg) ? GetLastErrMsg(6100101) : msg);
}
