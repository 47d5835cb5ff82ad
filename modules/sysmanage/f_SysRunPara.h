#pragma once
// Tfrm_SysRunParam: "运行参数设置": feedback at start, help on opening a business window, the
// colour scheme and the default input method. Help and scheme are kept in section SysConfig of the
// system configuration file; feedback at start and the input method in the host's user settings
// (section RunParameter), which the start and the edits read.
#include "wendak_export.h"
#include "f_CustomDlg.h"

#include <QStringList>

class QLabel;
class TModalSpeedButton;
class TTesselCheckBox;
class TTesselComboBox;
class TTesselRadioButton;

// The names of the input methods the desktop offers a Qt program (default: the input-context
// plugins of the Qt installation), then the session's own when it is another.
WENDAK_EXPORT QStringList DesktopInputMethods(const QString& pluginFolder = QString());

class WENDAK_EXPORT Tfrm_SysRunParam : public Tfrm_CustomDlg {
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
