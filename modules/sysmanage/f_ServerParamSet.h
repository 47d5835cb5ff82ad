#pragma once
// Tfrm_ServerParamSet: "系统网络参数设置": the proxy, the update server and the receiving server,
// kept in section NETWORK (and URL of section HTTP) of the system configuration file and in
// section network of netauth.ini, each connection testable. The receiving server's settings
// (with USE_SSL of section HTTP) are what the next exchange uses.
#include "wendak_export.h"
#include "f_BusinFunc.h"
#include "f_CustomDlg.h"

class QGroupBox;
class QListWidget;
class QStackedWidget;
class TModalSpeedButton;
class TTesselCheckBox;
class TTesselComboBox;
class TTozzelEdit;

// An address as stored: "Http://" in front unless it already starts with "http://" or
// "https://" (any case; kept as typed); an empty address gives "Http://".
WENDAK_EXPORT QString NormalizeServerAddress(const QString& address);

class WENDAK_EXPORT Tfrm_ServerParamSet : public Tfrm_CustomDlg {
    Q_OBJECT
public:
    explicit Tfrm_ServerParamSet(QWidget* parent = nullptr);

    void LoadServerParams();
    bool SaveServerParams(QString& msg);
    bool BuildProxyParams(QString& msg);
    bool TestServerUrl(const QString& address, QString& msg);

    void sbtnSaveClick();
    void sBtnTestProxyClick();
    void sbtnTestUpdateServerConClick();
    void sBtnRevTestConClick();
    void chkUseProxyClick();
    void chkProxyUserValidateClick();
    void cbxProxySvrTypeChange();
    void selectPage(int page);

    QListWidget* lbxItems = nullptr;
    QGroupBox* gbxParams = nullptr;
    QStackedWidget* nbParams = nullptr;
    TTesselCheckBox* chkUseProxy = nullptr;
    TTesselComboBox* cbxProxySvrType = nullptr;
    TTozzelEdit* edtProxySvrAddress = nullptr;
    TTozzelEdit* edtProxySvrPort = nullptr;
    TTesselCheckBox* chkProxyUserValidate = nullptr;
    TTozzelEdit* edtProxyUserName = nullptr;
    TTozzelEdit* edtProxyUserPwd = nullptr;
    TModalSpeedButton* sBtnTestProxy = nullptr;
    TTozzelEdit* edtUpdateSvrAddress = nullptr;
    TTozzelEdit* edtUpdateSvrPort = nullptr;
    TModalSpeedButton* sbtnTestUpdateServerCon = nullptr;
    TTozzelEdit* edtRevSvrAddress = nullptr;
    TTozzelEdit* edtRevSvrPort = nullptr;
    TModalSpeedButton* sBtnRevTestCon = nullptr;
    TTesselCheckBox* chkRevUseSsl = nullptr;
    TModalSpeedButton* sbtnSave = nullptr;

    TProxyParams Proxy;
    bool Shown = false;
    bool Changed = false;

protected:
    void showEvent(QShowEvent* e) override;

private:
    void markChanged() { if (Shown) Changed = true; }
};
