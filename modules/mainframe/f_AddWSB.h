#pragma once
// "选择月份": a month that was never declared is added to the main page's past list, so that a
// self-check can be started for it. Nothing is written to the database; the month is kept in the
// system configuration file until its self-check is started.
#include "quenda_export.h"
#include "f_CustomDlg.h"

class TTesselComboBox;
class TModalSpeedButton;
class TTreeListModel;

namespace Quenda {

class QUENDA_EXPORT Tfrm_AddWSB : public Tfrm_CustomDlg {
    Q_OBJECT
public:
    // `pastList`: the main page's past list, which gets the new row.
    explicit Tfrm_AddWSB(TTreeListModel* pastList, QWidget* parent = nullptr);

    void FormCreate();
    void cboYearSelect();
    void sBtnConfirmClick();

    TTesselComboBox* cboYear = nullptr;
    TTesselComboBox* cboMonth = nullptr;
    TModalSpeedButton* sBtnConfirm = nullptr;

private:
    void fillMonths(int last);
    TTreeListModel* past_;
    QString previous_;   // the month before the accounting month
    QString agent_;      // the agent the month is added for
};

}  // namespace Quenda
