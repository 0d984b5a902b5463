/*
 * Passes a sender's own pages, page number, zoom and geometry to the export functions, and keeps
 * the table that maps tags to senders.
 */
#include "preview/preview_sender.h"

#include "preview/page_export.h"

#include <QHash>

namespace preview {

QImage PreviewSender::Display() const {
    return preview::Display(PP1(), PREV_PAGE, PREV_ZOOM, pageInfo());
}

QStringList PreviewSender::Display2(const QString& name, const QString& settingsFolder) const {
    return preview::Display2(PP1(), name, pageInfo(), settingsFolder);
}

QStringList PreviewSender::Display3(const QString& name, const QString& settingsFolder) const {
    return preview::Display3(PP1(), name, pageInfo(), settingsFolder);
}

namespace {
QHash<QString, PreviewSender*>& registry() {
    // Built on first use, so a sender may register at any time.
    static QHash<QString, PreviewSender*> senders;
    return senders;
}
} // namespace

void registerPreviewSender(const QString& tag, PreviewSender* sender) {
    if (sender)
        registry().insert(tag, sender);
    else
        registry().remove(tag);
}

PreviewSender* previewSender(const QString& tag) {
    // A tag outside the fixed list yields null even if a sender was registered under it.
    if (!previewSenderTags().contains(tag)) return nullptr;
    return registry().value(tag, nullptr);
}

} // namespace preview
