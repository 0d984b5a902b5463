#pragma once
// The postal-code picker: the modal pick list a postal-code lookup opens
// when the dictionary gives several entries. A pick copies the entry into
// the main window's postal-code and address fields where they are empty.
#include "platform/settings_read.h"
#include "store/zip_dictionary.h"

#include <QDialog>
#include <QList>
#include <functional>

class QTableWidget;

namespace mainwindow {
class SlipWindow;
}

namespace lookup {

class TFUBIN : public QDialog {
    Q_OBJECT
public:
    explicit TFUBIN(mainwindow::SlipWindow& main);

    // Creates a picker over the hits, shows it modally and releases it;
    // prepare, when given, gets the picker before it is shown (the caller
    // says which fields it stands beside).
    static void pick(mainwindow::SlipWindow& main, const QList<store::ZipEntry>& hits,
                     const std::function<void(QWidget*)>& prepare = {});

    // One row per hit from row 0 (code as 123-4567, address), at least 13
    // rows, and the grid sized for them.
    void fill(const QList<store::ZipEntry>& hits);

    // The current row into the empty fields of the main window.
    void pickRow();

    QTableWidget* SGU = nullptr;

    static constexpr int kDesignLeft = 221, kDesignTop = 132, kDesignWidth = 526, kDesignHeight = 348;

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void done(int result) override;

private:
    void firstActivation();
    // Column 0 to its first code, the picker to the grid.
    void fitWidth();
    // Rewrites "UBIN.ixi" when the geometry differs from what it holds.
    void UBIN_INI_WRITE();

    mainwindow::SlipWindow& main_;
    bool firstActivation_ = true;
    bool geometryWritten_ = false;
    int rowHeight_ = 20;
    // "UBIN.ixi" as read once at the picker's making: its left, and the
    // write of the file at its end, come from this.
    platform::SettingsRead place_;
};

} // namespace lookup
