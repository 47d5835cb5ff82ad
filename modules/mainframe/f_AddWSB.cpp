/*
 * Lets the operator pick a month earlier than the accounting month and appends it as a self-check
 * row to the list model it was given. The constructor builds the controls and calls FormCreate,
 * which reads the run and fills both boxes; a change of year refills the months. Confirming checks
 * the choice against the listed rows, appends it and then has the presenter keep it for the agent
 * read when the dialog was built.
 */
#include "f_AddWSB.h"

#include "Palvere.h"
#include "Tessel.h"
#include "TesselTreeList.h"
#include "c_mainframe_presenter.h"
#include "f_BusinFunc.h"
#include "f_QuendaStart.h"

#include <QHBoxLayout>
#include <QLabel>

namespace Quenda {

Tfrm_AddWSB::Tfrm_AddWSB(TTreeListModel* pastList, QWidget* parent) : Tfrm_CustomDlg(parent), past_(pastList)
{
    setObjectName(QStringLiteral("Tfrm_AddWSB"));
    SetTitles(QStringLiteral("选择月份"), QStringLiteral("选择月份"));
    auto* row = new QHBoxLayout;
    row->setContentsMargins(30, 16, 30, 8);
    cboYear = new TTesselComboBox(this);
    cboYear->setObjectName(QStringLiteral("cboYear"));
    cboYear->setMinimumWidth(80);
    cboMonth = new TTesselComboBox(this);
    cboMonth->setObjectName(QStringLiteral("cboMonth"));
    cboMonth->setMinimumWidth(60);
    row->addWidget(cboYear);
    row->addWidget(new QLabel(QStringLiteral("年"), this));
    row->addSpacing(12);
    row->addWidget(cboMonth);
    row->addWidget(new QLabel(QStringLiteral("月"), this));
    row->addStretch(1);
    ClientLayout()->addLayout(row);

    sBtnConfirm = new TModalSpeedButton(QStringLiteral("确定"), this);
    sBtnConfirm->setObjectName(QStringLiteral("sBtnConfirm"));
    sBtnConfirm->setFixedSize(67, 22);
    sBtnConfirm->setAutoDefault(false);
    if (auto* box = qobject_cast<QBoxLayout*>(ButtonLayout()))
        box->insertWidget(box->indexOf(sBtnClose), sBtnConfirm);
    else
        ButtonLayout()->addWidget(sBtnConfirm);
    sBtnClose->setText(QStringLiteral("取消"));
    connect(sBtnConfirm, &QPushButton::clicked, this, [this] { sBtnConfirmClick(); });
    setMinimumWidth(300);
    // The boxes are filled before the size is measured and the height fixed. `activated` reports
    // only the operator's own choices, so setting an index in code does not run cboYearSelect.
    FormCreate();
    adjustSize();
    setFixedHeight(sizeHint().height());
    connect(cboYear, &QComboBox::activated, this, [this](int) { cboYearSelect(); });
}

// Months are padded to two digits, 3 becoming "03", because the text is later joined into "YYYYMM"
// and compared with the list's text. The choice goes back to 01 at each refill.
void Tfrm_AddWSB::fillMonths(int last)
{
    cboMonth->clear();
    for (int m = 1; m <= last; ++m)
        cboMonth->addItem(QStringLiteral("%1").arg(m, 2, 10, QLatin1Char('0')));
    cboMonth->setCurrentIndex(0);
}

// With accounting month 202401, previous_ is 202312: the years are 2023, 2022 and 2021 and all
// twelve months are offered. With 202405 the newest year ends at 04.
void Tfrm_AddWSB::FormCreate()
{
    const TRunState run = TRunState::Current();
    agent_ = run.Agent;
    previous_ = PreviousMonth(run.AccountantYM);
    const int year = previous_.left(4).toInt();
    cboYear->clear();
    for (int y = year; y > year - 3; --y)
        cboYear->addItem(QString::number(y));
    cboYear->setCurrentIndex(0);
    fillMonths(previous_.mid(4, 2).toInt());
}

void Tfrm_AddWSB::cboYearSelect()
{
    fillMonths(cboYear->currentText() == previous_.left(4) ? previous_.mid(4, 2).toInt() : 12);
}

void Tfrm_AddWSB::sBtnConfirmClick()
{
    const QString text = cboYear->currentText() + QStringLiteral("年") + cboMonth->currentText() + QStringLiteral("月");
    // Column 1 holds the month as shown, such as "2024年03月", so the texts are compared directly. A
    // duplicate leaves the dialog open for another choice.
    for (int r = 0; r < past_->RowCount(); ++r)
        if (past_->Text(r, 1) == text) {
            InfoMsgBox(text + QStringLiteral("记录已经在列表中，不需要增加！"));
            return;
        }
    past_->AppendRow({false, text, QString(), QStringLiteral("自查"), QString(), QStringLiteral("0.00"), QStringLiteral("0.00")});
    // kept until a self-check of the month is started, so that a reload or a restart lists it too
    if (!TMainFramePresenter::KeepAddedMonth(agent_, cboYear->currentText() + cboMonth->currentText()))
        InfoMsgBox(text + QStringLiteral("记录已经加入列表中，但无法写入系统配置文件%1，重新启动后需要重新增加该月份！")
                              .arg(gsSysConfigFile));
    InfoMsgBox(text + QStringLiteral("记录已经加入列表中，请选择该记录点击启动自查按钮！"));
    accept();
}

}  // namespace Quenda
