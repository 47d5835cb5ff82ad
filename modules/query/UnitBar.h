#pragma once
// TFrmBar: the small progress form of the query pages' loads. An ordinary top-level form (not a
// module page, not modal): a band at the top with the title label (height 0, so the title does
// not show), the gauge and the prompt. It repaints only when ShowStep asks it to, since the
// loads process no window messages while they run.
#include "falvin_export.h"
#include <QWidget>

class QLabel;
class QProgressBar;

class FALVIN_EXPORT TFrmBar : public QWidget {
    Q_OBJECT
public:
    // mode 0 or 1: caption "进度显示"; any other mode keeps "数据导入".
    TFrmBar(QWidget* owner, int mode);

    QProgressBar* GaugeMain = nullptr;
    QLabel* LB = nullptr;          // prompt
    QWidget* pnl_bj = nullptr;     // top band, height 0
    QLabel* Label1 = nullptr;      // title, inside the band

    void SetMax(int n);
    void SetMin(int n);
    // Position below 2: the caption, the title and the prompt are set and the form repaints.
    // Every call moves the gauge to the position.
    void ShowStep(const QString& caption, const QString& title, const QString& prompt, int position);
};
