/*
 * Builds small widgets for the tally windows, places a window from its settings file, and runs the
 * printing or preview of a sheet. runSheetJob lends the sheet callback a sink over the recorder or
 * the printer and turns a standard exception into a notice and a Refused outcome. previewAsSender
 * keeps a sender tag in a file while a preview is opened.
 */
#include "tallies/tally_window.h"

#include "controls/window_state.h"
#include "platform/dialog_hook.h"
#include "platform/folders.h"
#include "platform/printer_wrapper.h"
#include "platform/text_file.h"
#include "platform/ui_services.h"
#include "print/page_sink.h"

#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QStatusBar>

namespace tallies {

QLabel* rowPointer(QWidget* window) {
    auto* label = new QLabel(window);
    QPixmap arrow(17, 17);
    arrow.fill(Qt::transparent);
    {
        // The painter must be gone before the pixmap is handed to the label, hence the inner
        // block.
        QPainter p(&arrow);
        p.setRenderHint(QPainter::Antialiasing);
        p.setBrush(QColor(255, 0, 0));
        p.setPen(Qt::NoPen);
        p.drawPolygon(QPolygon({QPoint(2, 3), QPoint(14, 8), QPoint(2, 14)}));
    }
    label->setPixmap(arrow);
    label->resize(17, 17);
    label->hide();
    return label;
}

QStatusBar* panelledStatusBar(QWidget* window, int panels, QList<QLabel*>& out) {
    auto* bar = new QStatusBar(window);
    bar->setSizeGripEnabled(false);
    for (int i = 0; i < panels; ++i) {
        auto* panel = new QLabel(bar);
        // The last panel alone gets stretch and takes the spare width. The labels are appended to
        // out, which is not cleared first.
        bar->addWidget(panel, i == panels - 1 ? 1 : 0);
        out << panel;
    }
    return bar;
}

bool readTallyGeometry(QWidget* window, QWidget* grid, const QString& path, platform::GeometryGiven* given,
                       platform::SettingsRead* file) {
    if (given) *given = {};
    // One that could not be read (or is larger than a settings file) places
    // the window by its design values and is not written over.
    const platform::SettingsRead read = platform::SettingsRead::of(path);
    if (file) *file = read;
    if (read.absent() || read.refused()) {
        window->move(0, 0);
        // resize() takes the size without the window frame, so the frame's extent comes off the
        // work area.
        window->resize(controls::workAreaSize() - controls::frameExtent(window));
        // A work area that does not start at 0, 0 (a panel above or left).
        controls::keepFrameInWorkArea(window);
        return false;
    }
    const platform::GeometryGiven placed = controls::restoreWindowGeometry(window, grid, read);
    if (given) *given = placed;
    return true;
}

SheetOutcome runSheetJob(platform::PrinterWrapper& printer, preview::TPrintPreview& recorder, bool toPreview,
                         QWidget* window, const QString& ownerTag, const SheetDrawing& sheet) {
    // The sheet's dialog belongs over a modal window when one is open, otherwise over the caller's
    // window.
    QWidget* parent = QApplication::activeModalWidget() ? QApplication::activeModalWidget() : window;
    SheetOutcome outcome = SheetOutcome::Refused;
    try {
        if (toPreview) {
            print::RecorderSink sink(recorder);
            outcome = sheet(sink, parent);
        } else {
            print::PrinterSink sink(printer);
            outcome = sheet(sink, parent);
        }
    } catch (const std::exception& e) {
        outcome = SheetOutcome::Refused;
        platform::restoreCursor();
        platform::showNotice(QString::fromLocal8Bit(e.what()), QStringLiteral("確認"), ownerTag);
    }
    platform::restoreCursor();
    return outcome;
}

void previewAsSender(const QString& settingsFolder, const QString& senderTag,
                     const std::function<void()>& open) {
    const QString file = settingsFolder + QStringLiteral("PREV_SENDER.ixi");
    // The tag stands in the file while open() runs and ROOT replaces it on return, so whatever
    // needs the tag must read it before open() returns.
    platform::writeLinesCp932(file, {QStringLiteral("[]=") + senderTag});
    open();
    platform::writeLinesCp932(file, {QStringLiteral("[]=ROOT")});
}

} // namespace tallies
