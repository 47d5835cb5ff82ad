/*
 * Shows a modal message with an icon, up to three answer buttons and, for errors, a detail text
 * that can be unfolded. MsgDlg first tries a scripted answer; otherwise it fills in the text, lets
 * SetDlg choose the parts for the type, centres the window and runs it. The constructor builds
 * everything but leaves icons, buttons and the detail panel hidden, so SetDlg only has to show
 * what the type needs. A click on an answer button stores its number in iResult and accepts; other
 * ways of closing give 3.
 */
#include "f_MsgDlg.h"

#include "ScriptedAnswers.h"
#include "Tessel.h"
#include "f_BusinFunc.h"
#include "f_FormStyle.h"

#include <QApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QStyle>
#include <QVBoxLayout>

namespace {

constexpr int kDetailHeight = 150;

class Tfrm_MsgDlg : public QDialog {
public:
    explicit Tfrm_MsgDlg(QWidget* parent = nullptr) : QDialog(parent)
    {
        setObjectName(QStringLiteral("frm_MsgDlg"));
        setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
        setFont(morvidform::DialogFont());
        auto* root = new QVBoxLayout(this);
        // The window takes its layout's size, so it grows and shrinks when the detail panel is
        // shown or hidden.
        root->setSizeConstraint(QLayout::SetFixedSize);

        pnlMsg = new QWidget(this);
        pnlMsg->setObjectName(QStringLiteral("pnlMsg"));
        auto* msgRow = new QHBoxLayout(pnlMsg);
        // The order matters: SetDlg picks an icon by its index in this list.
        const struct { const char* name; QStyle::StandardPixmap pix; } icons[] = {
            {"imgConfirm", QStyle::SP_MessageBoxQuestion}, {"imgInfo", QStyle::SP_MessageBoxInformation},
            {"imgError", QStyle::SP_MessageBoxCritical}, {"imgWarn", QStyle::SP_MessageBoxWarning}};
        for (const auto& ic : icons) {
            auto* img = new QLabel(pnlMsg);
            img->setObjectName(QString::fromLatin1(ic.name));
            img->setPixmap(style()->standardIcon(ic.pix).pixmap(32, 32));
            img->hide();
            msgRow->addWidget(img, 0, Qt::AlignTop);
            imgs.append(img);
        }
        lblMsg = new QLabel(pnlMsg);
        lblMsg->setObjectName(QStringLiteral("lblMsg"));
        lblMsg->setWordWrap(true);
        lblMsg->setMinimumWidth(240);
        lblMsg->setMaximumWidth(520);
        lblMsg->setTextInteractionFlags(Qt::TextSelectableByMouse);
        msgRow->addWidget(lblMsg, 1);
        root->addWidget(pnlMsg);

        pnlButton = new QWidget(this);
        pnlButton->setObjectName(QStringLiteral("pnlButton"));
        auto* btnRow = new QHBoxLayout(pnlButton);
        btnRow->addStretch(1);
        // The second argument is the number MsgDlg returns for that button, fixed by position
        // whatever its caption.
        sBtnLeft = makeButton("sBtnLeft", 1, btnRow);
        sBtnCenter = makeButton("sBtnCenter", 2, btnRow);
        sBtnRight = makeButton("sBtnRight", 3, btnRow);
        sBtnDetail = new TModalSpeedButton(QStringLiteral("显示详细信息"), pnlButton);
        sBtnDetail->setObjectName(QStringLiteral("sBtnDetail"));
        // as wide as its caption needs: the layout gives it its size hint
        sBtnDetail->setMinimumWidth(80);
        sBtnDetail->setFixedHeight(22);
        sBtnDetail->hide();
        connect(sBtnDetail, &QPushButton::clicked, this, [this] { toggleDetail(); });
        btnRow->addWidget(sBtnDetail);
        btnRow->addStretch(1);
        root->addWidget(pnlButton);

        pnlDetail = new QWidget(this);
        pnlDetail->setObjectName(QStringLiteral("pnlDetail"));
        pnlDetail->setFixedHeight(kDetailHeight);
        auto* detailCol = new QVBoxLayout(pnlDetail);
        detailCol->setContentsMargins(0, 0, 0, 0);
        detailCol->addWidget(new QLabel(QStringLiteral(" 详细信息"), pnlDetail));
        moInfo = new QPlainTextEdit(pnlDetail);
        moInfo->setObjectName(QStringLiteral("moInfo"));
        moInfo->setReadOnly(true);
        moInfo->setLineWrapMode(QPlainTextEdit::NoWrap);
        detailCol->addWidget(moInfo);
        pnlDetail->hide();
        root->addWidget(pnlDetail);

        morvidform::ApplyFrameColour(this);
        SetXPCtrls(this);
    }

    // Sets caption, icon and buttons for one type. It shows an icon but hides none, so it suits
    // one call per dialog: a second call with another type would leave two icons visible.
    void SetDlg(int type, bool hasDetail)
    {
        // Rows follow the values of TMsgType, so a new type needs its row at the same index and
        // the limit below raised. The flags decide visibility and the texts only label: mtConfirmC
        // has "是" on the left and "否" on the right, so No returns 3, the same as closing the
        // window.
        struct Row { const char* caption; int icon; bool left, centre, right; const char* l; const char* c; const char* r; };
        // icon index: 0 confirm, 1 info, 2 error, 3 warning
        static const Row rows[] = {
            {"提示信息", 1, false, true, false, "", "确定", ""},
            {"错误信息", 2, false, true, false, "", "确定", ""},
            {"警告信息", 3, false, true, false, "", "确定", ""},
            {"确认信息", 0, true, false, true, "确定", "", "取消"},
            {"确认信息", 0, true, true, true, "是", "否", "取消"},
            {"确认信息", 0, true, false, true, "是", "", "否"},
        };
        if (type < 0 || type > mtConfirmC)
            return;   // no caption change, no icon, no button
        const Row& r = rows[type];
        setWindowTitle(QString::fromUtf8(r.caption));
        imgs.at(r.icon)->show();
        sBtnLeft->setText(QString::fromUtf8(r.l));
        sBtnCenter->setText(QString::fromUtf8(r.c));
        sBtnRight->setText(QString::fromUtf8(r.r));
        sBtnLeft->setVisible(r.left);
        sBtnCenter->setVisible(r.centre);
        sBtnRight->setVisible(r.right);
        // The button needs both an error and a non-blank detail; with other types a detail is
        // loaded into moInfo but stays folded.
        sBtnDetail->setVisible(type == mtError && hasDetail);
        // The left button is the default on a question, and the centre one, the only one visible,
        // on the rest: mtConfirmA defaults to 1, mtInfo to 2.
        QPushButton* def = r.left ? sBtnLeft : sBtnCenter;
        def->setDefault(true);
        def->setFocus();
    }

    QLabel* lblMsg = nullptr;
    QPlainTextEdit* moInfo = nullptr;
    int iResult = 3;

protected:
    void keyPressEvent(QKeyEvent* e) override
    {
        if (e->key() == Qt::Key_Escape) {
            reject();
            return;
        }
        QDialog::keyPressEvent(e);
    }

private:
    TModalSpeedButton* makeButton(const char* name, int result, QHBoxLayout* row)
    {
        auto* b = new TModalSpeedButton(pnlButton);
        b->setObjectName(QString::fromLatin1(name));
        b->setFixedSize(67, 22);
        b->hide();
        // result is captured by value, because the click comes after makeButton has returned.
        connect(b, &QPushButton::clicked, this, [this, result] {
            iResult = result;
            accept();
        });
        row->addWidget(b);
        return b;
    }

    void toggleDetail()
    {
        const bool show = !pnlDetail->isVisible();
        pnlDetail->setVisible(show);
        sBtnDetail->setText(show ? QStringLiteral("隐藏详细信息") : QStringLiteral("显示详细信息"));
    }

    QWidget* pnlMsg = nullptr;
    QWidget* pnlButton = nullptr;
    QWidget* pnlDetail = nullptr;
    QList<QLabel*> imgs;
    TModalSpeedButton* sBtnLeft = nullptr;
    TModalSpeedButton* sBtnCenter = nullptr;
    TModalSpeedButton* sBtnRight = nullptr;
    TModalSpeedButton* sBtnDetail = nullptr;
};

}  // namespace

int MsgDlg(int msgType, const QString& message, const QString& detail)
{
    // Only the three single-button types pass true here: for mtInfo an invalid answer gives 2, for
    // mtConfirmA it gives 3.
    if (auto answer = ScriptedAnswers::take(QStringLiteral("MsgBox"), message))
        return morvidform::ScriptedButton(msgType == mtInfo || msgType == mtError || msgType == mtWarning, *answer);
    Tfrm_MsgDlg dlg(QApplication::activeWindow());
    dlg.lblMsg->setText(message + QStringLiteral("  "));
    const bool hasDetail = !detail.trimmed().isEmpty();
    dlg.moInfo->clear();
    if (hasDetail)
        dlg.moInfo->setPlainText(detail);
    dlg.SetDlg(msgType, hasDetail);
    // Comes last, because centring measures the window and both the text and SetDlg change its
    // size.
    morvidform::CentreOnScreen(&dlg);
    return dlg.exec() == QDialog::Accepted ? dlg.iResult : 3;
}
