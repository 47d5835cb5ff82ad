#pragma once
// Tfrm_OperatorUpdatePwd: the signed-in operator changes its own password (the old one checked
// against the stored hash).
#include "wendak_export.h"
#include "f_CustomDlg.h"

class QLabel;
class TModalSpeedButton;
class TTozzelEdit;

class WENDAK_EXPORT Tfrm_OperatorUpdatePwd : public Tfrm_CustomDlg {
    Q_OBJECT
public:
    explicit Tfrm_OperatorUpdatePwd(QWidget* parent = nullptr);
    void sBtnSaveClick();

    TTozzelEdit* edtUserId = nullptr;
    QLabel* lblUserName = nullptr;
    TTozzelEdit* edtOldPwd = nullptr;
    TTozzelEdit* edtNewPwd = nullptr;
    TTozzelEdit* edtReNewPwd = nullptr;
    TModalSpeedButton* sBtnSave = nullptr;
};

void ShowOperatorPwdDlg();
