#pragma once
// Tfrm_SysRunParam: "运行参数设置": feedback at start, help on opening a business window, the
// colour scheme and the default input method (section SysConfig of the system configuration file).
#include "f_CustomDlg.h"

class QLabel;
class TModalSpeedButton;
class TTesselCheckBox;
class TTesselComboBox;
class TTesselRadioButton;

class Tfrm_SysRunParam : public Tfrm_CustomDlg {
    Q_OBJECT
public:
    explicit Tfrm_SysRunParam(QWidget* parent = nullptr);

    bool LoadRunParams();
    bool SaveRunParams();
    void FillInputMethods();
    void ShowScheme(int index);
    void sBtnOKClick();

    TTesselCheckBox* chkGetFK = nullptr;
    TTesselCheckBox* chkShowHelpWindow = nullptr;
    TTesselComboBox* cbxIME = nullptr;
    TTesselRadioButton* rbnQC = nullptr;
    TTesselRadioButton* rbnYG = nullptr;
    TTesselRadioButton* rbnCT = nullptr;
    TTesselRadioButton* rbnXC = nullptr;
    QLabel* imgSheme = nullptr;
    TModalSpeedButton* sBtnOK = nullptr;
    bool Loaded = false;
};
