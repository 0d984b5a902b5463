#pragma once
// A window whose recorded pages the preview window shows. The senders live
// in later libraries (main window, statements, tallies); each registers
// itself under the tag it writes into "PREV_SENDER.ixi", and the preview
// window finds it by that tag.
#include "preview/page_recorder.h"

#include <QImage>
#include <QString>
#include <QStringList>

namespace preview {

class PreviewSender {
public:
    virtual ~PreviewSender() = default;

    // Written by the preview window only: 1-based page shown and its zoom.
    int PREV_PAGE = 1;
    double PREV_ZOOM = 0.75;

    virtual const TPrintPreview& PP1() const = 0;
    // The geometry of the printer the pages were recorded for.
    virtual PrinterPageInfo pageInfo() const = 0;
    // Prints the previewed document again, choosing the routine the
    // sender's own state calls for.
    virtual void printAgain() = 0;
    // True while the shown pages may not be exported (an envelope).
    virtual bool exportBlocked() const { return false; }

    // Page PREV_PAGE at PREV_ZOOM as the preview window shows it.
    QImage Display() const;
    // Every page into settingsFolder + "MetaFile/"; the paths written.
    QStringList Display2(const QString& name, const QString& settingsFolder) const;
    QStringList Display3(const QString& name, const QString& settingsFolder) const;
};

// The tags a sender writes; any other value names no sender.
inline const QStringList& previewSenderTags() {
    static const QStringList tags{QStringLiteral("ROOT"), QStringLiteral("KVO"), QStringLiteral("SYUUKEI2"),
                                  QStringLiteral("SYUUKEI")};
    return tags;
}

// sender null removes the tag. The registry does not own the senders.
void registerPreviewSender(const QString& tag, PreviewSender* sender);
// Null for an unknown or unregistered tag.
PreviewSender* previewSender(const QString& tag);

} // namespace preview
