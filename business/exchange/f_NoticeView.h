#pragma once
// Notices of the authority as the pages show them. A notice's content is HTML from the server:
// it is shown as rich text only, with no script, no link followed and nothing fetched.
#include "morvid_export.h"
#include <QTextBrowser>

class MORVID_EXPORT TNoticeBrowser : public QTextBrowser {
public:
    explicit TNoticeBrowser(QWidget* parent = nullptr);
    // Shows the notice's content (the bytes stored in ggb, GBK or as their declaration says).
    void ShowNotice(const QByteArray& content);
    // How many resources the content asked for and was refused.
    int RefusedResources() const { return refused_; }

protected:
    QVariant loadResource(int type, const QUrl& name) override;

private:
    int refused_ = 0;
};

// The stored content of a notice of the agent; empty when there is none.
MORVID_EXPORT QByteArray LoadNoticeContent(const QString& agent, int noticeNumber);
// The content as the viewer puts it: script, style, frame and object elements removed.
QString SafeNoticeHtml(const QByteArray& content);
