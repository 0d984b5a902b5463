// Program entry: the single-instance question, then the main window.
#include "app/program_windows.h"
#include "controls/tfdlg.h"
#include "mainwindow/tmirusoka.h"
#include "platform/dialog_hook.h"
#include "platform/file_dialogs.h"
#include "platform/file_faults.h"
#include "platform/qt_translations.h"
#include "platform/single_instance.h"
#include "platform/ui_services.h"
#include "preview/preview_sender.h"
#include "preview/tprev.h"

#include <QApplication>
#include <QFileInfo>
#include <QLocale>
#include <QTimer>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // Qt's dialogs remember nothing in the user's configuration folder.
    platform::keepQtSettingsNowhere();
    QApplication::setApplicationName(QString::fromUtf8(mainwindow::TMIRUSOKA::kAppTitle));
    // Dates, day names and digits as a Japanese user reads them.
    QLocale::setDefault(QLocale(QLocale::Japanese, QLocale::Japan));
    platform::installQtJapaneseTranslations();
    platform::keepWindowFontProportional();
    controls::installMessageBox();
#ifdef MIRUSOKA_TEST_HOOKS
    // A test drives the real program: its boxes answered from a script,
    // its renames slowed.
    platform::DialogScript::startFromEnvironment();
    platform::slowRenamesFromEnvironment();
#endif

    // A second copy is allowed, but only when the user says so.
    const QString programName = QFileInfo(QString::fromLocal8Bit(argv[0])).fileName();
    platform::SingleInstanceGuard guard(programName);
    if (!guard.owned() && !platform::askYesNo(QStringLiteral("すでに起動されています\r\n多重起動しますか？"),
                                              QStringLiteral("警告")))
        return 0;

    mainwindow::TMIRUSOKA window;
    preview::registerPreviewSender(QStringLiteral("ROOT"), &window);
    // The other windows, each made on first use and kept.
    app::ProgramWindows others(window);
    // Created once at start and never shown; each preview opens its own.
    preview::TPREV PREV(window.CALL_MYDOC_PATH());
    window.show();
    // Some platforms never report the window as active (no window manager
    // under a virtual display); the first activation must run regardless.
    QTimer::singleShot(0, &window, &mainwindow::TMIRUSOKA::FormActivate);
    const int rc = QApplication::exec();
    preview::registerPreviewSender(QStringLiteral("ROOT"), nullptr);
    return window.endsWithoutClosing() && (window.KIDOU_ERR || window.CREATE_FLG) ? 1 : rc;
}
