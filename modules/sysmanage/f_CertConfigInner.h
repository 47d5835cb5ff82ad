#pragma once
// Tfrm_CertConfigInner: "证书设置": the PKI type chosen where the installation allows a choice
// (SysConfig.dat), kept in UserConfig.ini and gsPKIType; in declaration-password mode ("0006")
// the declaration password is changed at the authority (exchange 6029).
#include "wendak_export.h"
#include "f_CustomForm.h"

#include <QStringList>

class QAction;
class QGroupBox;
class QPushButton;
class TTesselComboBox;
class TTozzelEdit;

class WENDAK_EXPORT Tfrm_CertConfigInner : public Tfrm_Custom {
    Q_OBJECT
public:
    explicit Tfrm_CertConfigInner(QWidget* parent = nullptr);

    void LoadCertSettings();
    QString ChosenCode() const;
    void cbxCertTypeChange();
    void tbtnSaveClick();
    void btnUpdatePwdClick();

    QAction* tbtnSave = nullptr;
    QAction* tbtnClose = nullptr;
    TTesselComboBox* cbxCertType = nullptr;
    QGroupBox* gbxSettingSBMM = nullptr;
    TTozzelEdit* edtOldPwd = nullptr;
    TTozzelEdit* edtNewPwd = nullptr;
    TTozzelEdit* edtRePwd = nullptr;
    QPushButton* btnUpdatePwd = nullptr;
    QString PKIType;        // as read from SysConfig.dat
    QStringList Codes;      // parallel to the entries when a choice is offered

private:
    bool writeChoice(const QString& code);
};

// A new page each call (an earlier one is not reused).
Tfrm_CertConfigInner* NewCertConfigPage();
// A PKI code read as a number and written with four digits ("4" -> "0004"); a part that is not a
// number is kept as it stands.
QString FourDigitCode(const QString& part);
