#pragma once
// Agent set-up of the global-settings package: the window in which a new agent's registration
// data are entered and written into the host's company records (GetCompanyInfoVO, object entry
// "QYDSXX").
#include "palvere_ui_export.h"
#include <QString>

class QWidget;

// Runs the agent set-up for a new agent. True when it was completed: the host's company bag
// then holds the agent (QYSBH, QYMC and the bag QYDSXX with KJYWRBM, KJYWRMC, NSRSBH, ZGSWJG,
// YZBM, DZ, DH, DZXX, CWFZR, FRDB, DJZCLX, HY, GSGBZE, ZGSWJGMC, SFSS). False with a text when
// the operator cancelled or the data could not be written. Asks ScriptedAnswers first (kind
// "AgentSetup"): a QVariantMap answer gives the field values (keys as the bag's), the text
// "window" shows the window so that a test can drive it, anything else cancels.
PALVERE_UI_EXPORT bool OpenWindow(QString& text);

// The set-up window itself (modal; objectName "Tfrm_AgentSetup"), for callers that want to
// prefill it. Fields are TTozzelEdit / TTesselComboBox named edt<FIELD> ("edtKJYWRBM" ...),
// buttons "btnOK" and "btnCancel".
QWidget* CreateAgentSetupWindow(QWidget* parent);
