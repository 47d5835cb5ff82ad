/*
 * Builds the progress form in code and moves its gauge while a load runs. A caller sets the range
 * with SetMin and SetMax, then reports progress through ShowStep, whose first positions also carry
 * the texts.
 */
#include "UnitBar.h"

#include "Yarrel.h"

#include <QFont>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>
#include <QVBoxLayout>

namespace {
// The form's colour of its resource (BGR 14215386).
const QColor kFormColor(0xDA, 0xE8, 0xD8);
}  // namespace

TFrmBar::TFrmBar(QWidget* owner, int mode)
    : QWidget(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("FrmBar"));
    setWindowTitle(mode == 0 || mode == 1 ? QStringLiteral("进度显示") : QStringLiteral("数据导入"));
    setFixedSize(327, 120);
    QFont f(QStringLiteral("宋体"));
    f.setBold(true);
    setFont(f);
    setAutoFillBackground(true);
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(12, 0, 12, 12);
    pnl_bj = new QWidget(this);
    pnl_bj->setObjectName(QStringLiteral("pnl_bj"));
    pnl_bj->setFixedHeight(0);
    pnl_bj->setAutoFillBackground(true);
    Label1 = new QLabel(pnl_bj);
    Label1->setObjectName(QStringLiteral("Label1"));
    l->addWidget(pnl_bj);
    l->addStretch();
    GaugeMain = new QProgressBar(this);
    GaugeMain->setObjectName(QStringLiteral("GaugeMain"));
    GaugeMain->setTextVisible(true);
    // Starting value inside Qt's default range of 0 to 100. A later range that excludes it makes
    // Qt reset the gauge.
    GaugeMain->setValue(10);
    l->addWidget(GaugeMain);
    LB = new QLabel(this);
    LB->setObjectName(QStringLiteral("LB"));
    l->addWidget(LB);
    l->addStretch();

    // FormCreate: the host's frame and top-bar colours where it sets them.
    QPalette p = palette();
    p.setColor(QPalette::Window, IsHostColor(gclFrameBackColor) ? HostColor(gclFrameBackColor) : kFormColor);
    setPalette(p);
    if (IsHostColor(gclTopBarColor)) {
        QPalette g = GaugeMain->palette();
        g.setColor(QPalette::Highlight, HostColor(gclTopBarColor));
        GaugeMain->setPalette(g);
        SetWidgetBackColor(pnl_bj, gclTopBarColor);
    }
    // Needs the fixed size set above: half of 327 by 120 is taken off the centre of the usable
    // screen area.
    if (const QScreen* s = screen()) move(s->availableGeometry().center() - rect().center());
}

void TFrmBar::SetMax(int n)
{
    GaugeMain->setMaximum(n);
}

void TFrmBar::SetMin(int n)
{
    GaugeMain->setMinimum(n);
}

void TFrmBar::ShowStep(const QString& caption, const QString& title, const QString& prompt, int position)
{
    // repaint() draws at once, without waiting for the event loop. Later positions skip the texts,
    // so changed ones passed there are not shown.
    if (position < 2) {
        setWindowTitle(caption);
        Label1->setText(title);
        LB->setText(prompt);
        if (isVisible()) repaint();
    }
    // Qt ignores a value outside the gauge's range, so the range has to be set before the first
    // step.
    GaugeMain->setValue(position);
}
