#pragma once
// The tax-data module's working folder (agent "A1", a new database, the numbered messages, the
// report templates, scripted answers) with what the query pages read besides: declarations and
// their categories, withholding report rows, taxpayers. A stand-in main window records what the
// module sends it.
#include "TovrinFixture.h"

#include "WinMsg.h"

#include <QWidget>

namespace querytest {

using namespace tovrintest;

// The main window as the module sees it: the WM_COPYDATA codes it receives.
class MainWindowRecorder : public QWidget, public TWinMsgWindow {
public:
    MainWindowRecorder() { RegisterAsWindow(this, QStringLiteral("Tfrm_MainFrame")); }
    void HandleWinMessage(TWinMessage& m) override
    {
        if (m.msg == WM_COPYDATA) codes << CopyDataCode(m);
        m.handled = true;
    }
    QList<intptr_t> codes;
};

class QueryTest : public TovrinTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // A declaration of agent A1 (or another) with its categories.
    static void Declare(const QString& number, const QString& sbyf, const QList<int>& categories, int sbbz = 1,
                        int sbfs = 0, const QString& agent = kAgent);
    // One withholding report row; returns nothing (its ID is the table's).
    static void Report(const QString& number, const QString& ffyf, const QString& name, int zzlx, const QString& zzhm,
                       double sre, double sjynse, int bs = 0, double sl = 20, const QString& agent = kAgent);
    // The messages shown since the last call.
    QString Shown();
};

}  // namespace querytest
