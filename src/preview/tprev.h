#pragma once
// The preview window: shows the pages a sender recorded, turns and zooms
// them, prints the document again through the sender and exports the pages
// for mail attachments. Which window it serves is read from
// "PREV_SENDER.ixi" once, when it is made; a stale or unknown tag simply
// makes it do nothing.
#include "platform/text_file.h"

#include <QMainWindow>
#include <QString>
#include <functional>
#include <optional>

class QLabel;
class QScrollArea;
class QToolButton;

namespace controls {
class TCenterEdit;
}

namespace preview {

class PreviewSender;

class TPREV : public QMainWindow {
    Q_OBJECT
public:
    // settingsFolder: the main window's settings folder.
    explicit TPREV(const QString& settingsFolder, QWidget* parent = nullptr);
    ~TPREV() override;

    // The one-line name box; nullopt for Cancel. Tests replace it.
    using NameInput = std::function<std::optional<QString>(const QString& title, const QString& prompt,
                                                           const QString& proposed)>;
    static void setNameInput(NameInput input);

    // A preview window over the settings folder, shown modally until it
    // closes (the senders' ﾌﾟﾚﾋﾞｭｰ).
    static void showModally(const QString& settingsFolder);

    // True (after its notice) when the name holds a character that file
    // names may not hold.
    bool FNAME_CHECK(const QString& name);

    void firstPage();
    void previousPage();
    void nextPage();
    void lastPage();
    void zoomIn();
    void zoomOut();
    void printAgain();
    void exportWmf();
    void exportJpeg();

    QLabel* pageImage() const { return Image2; }
    QScrollArea* scrollBox() const { return ScrollBox1; }
    controls::TCenterEdit* pageDisplay() const { return PDIS; }
    QLabel* statusPanel(int index) const;
    QToolButton* button(const QString& caption) const;

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QString senderTag() const;
    PreviewSender* sender() const;
    void DIALOG_NOTICE(const QString& message);
    void showPage(PreviewSender& s);
    void placeImage();
    void showPageNumber(const PreviewSender& s);
    void turnTo(int page);
    void scrollBy(int dy);
    void exportPages(bool jpeg);
    void askOpenWebSite();
    void showAttachmentFolder();
    QToolButton* addButton(const QString& caption, const QString& hint);

    bool FIRST_FLG = true;
    QString SET_PATH;
    // The window that sent the pages, as "PREV_SENDER.ixi" named it when
    // the preview was made (the file is read once), and where that came from.
    QString senderTag_;
    platform::ReadOrigin senderFrom_;
    QScrollArea* ScrollBox1 = nullptr;
    QLabel* Image2 = nullptr;
    controls::TCenterEdit* PDIS = nullptr;
    QList<QLabel*> statusPanels_;
    QList<QToolButton*> buttons_;
};

} // namespace preview
