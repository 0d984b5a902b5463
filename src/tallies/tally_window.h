#pragma once
// What the two tally windows share: the arrow that marks the grid's
// current row, the status bar of panels, the geometry file read at
// creation, and a sheet run on the printer or into the preview's recorder
// with the preview window opened as its sender.
#include "platform/window_files.h"
#include "tallies/tally_sheets.h"

#include <QList>
#include <QString>
#include <functional>

class QLabel;
class QStatusBar;
class QWidget;

namespace platform {
class PrinterWrapper;
}
namespace preview {
class TPrintPreview;
}
namespace print {
class PageSink;
}

namespace tallies {

// The red arrow beside the grid's current row, hidden until placed.
QLabel* rowPointer(QWidget* window);
// A status bar of that many panels, the last one taking the room left.
QStatusBar* panelledStatusBar(QWidget* window, int panels, QList<QLabel*>& out);

// Reads the window's geometry file over its design place and size; without
// the file the window takes the whole work area at 0, 0 and false comes
// back (the grid height is then the window's to set). given tells which
// values the file gave: the person's, which the window keeps. file, when
// given, holds the one read of the file (every other value the window takes
// of it comes from there).
bool readTallyGeometry(QWidget* window, QWidget* grid, const QString& path,
                       platform::GeometryGiven* given = nullptr, platform::SettingsRead* file = nullptr);

// One sheet: sheet draws on the sink (the printer's, or one recording into
// recorder for the preview), its dialogs over the open modal window (the
// preview, printing again) or else over window. An error is told in a box
// over ownerTag's window. Printed when the pages were made.
using SheetDrawing = std::function<SheetOutcome(print::PageSink& sink, QWidget* dialogParent)>;
SheetOutcome runSheetJob(platform::PrinterWrapper& printer, preview::TPrintPreview& recorder, bool toPreview,
                         QWidget* window, const QString& ownerTag, const SheetDrawing& sheet);

// "PREV_SENDER.ixi" in the settings folder names senderTag while open
// shows the preview window, and "ROOT" again afterwards.
void previewAsSender(const QString& settingsFolder, const QString& senderTag,
                     const std::function<void()>& open);

} // namespace tallies
