#pragma once
// The slip search: stored slips found by any combination of eight header
// and line texts, the newest loaded into the main window, the others
// reached with 次検索 and 前検索. A small window that stays on top; made
// once and kept, closing hides it. It never writes the database.
#include "store/query_helpers.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <array>
#include <utility>

class QLabel;
class QLineEdit;
class QPushButton;

namespace mainwindow {
class SlipWindow;
}

namespace lookup {

// The eight texts in the order they enter the query: customer name, postal
// code, address, telephone, mail, person in charge, item, shape and size.
using SlipSearchFields = std::array<QString, 8>;

// The statement over kvo1 joined with kvo2 that lists the numbers of the
// matching slips, newest first. Each filled field adds a LIKE condition on
// its column whose needle is bound in the stored form, so "%" and "_" keep
// their LIKE meaning. sql is empty when no field is filled.
struct SlipSearchQuery {
    QString sql;
    store::SqlParams params;
};
SlipSearchQuery slipSearchQuery(const SlipSearchFields& fields);

class TSERCH : public QWidget {
    Q_OBJECT
public:
    explicit TSERCH(mainwindow::SlipWindow& main);

    QLineEdit *KNAME = nullptr, *UBIN = nullptr, *ADD1 = nullptr, *TEL = nullptr, *MAIL = nullptr,
              *KTANTO = nullptr, *HINMEI = nullptr, *SUNPOU = nullptr;
    QLabel *HINMEI_LABEL = nullptr, *SUNPOU_LABEL = nullptr;
    QPushButton *SEARCH_BUTTON = nullptr, *NEXT_BUTTON = nullptr, *PRIOR_BUTTON = nullptr,
                *CLEAR_BUTTON = nullptr, *CLOSE_BUTTON = nullptr;

    // 検索実行 (and Enter in a field), 次検索, 前検索, クリア.
    void SEARCH();
    void NEXT();
    void PRIOR();
    void CLEAR();
    void FormActivate();

    const QStringList& results() const { return results_; }
    int position() const { return position_; }
    bool firstActivationPending() const { return firstActivation_; }

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLineEdit* addField(const QString& label, bool inputMethod, QLabel** labelOut = nullptr);
    QPushButton* addButton(const QString& caption, const QColor& colour);
    void readPosition();
    // Each label above its field, or, in a window too low for that, beside
    // it; the content as high as that needs.
    void layoutFields();
    int besideHeight() const;
    // Loads the nearest entry in direction (1 older, -1 newer) whose slip
    // is still stored; the position moves there only when it was loaded.
    void step(int direction);

    mainwindow::SlipWindow& main_;
    store::QueryHelper query_;
    QString settingsFolder_;
    QStringList results_;
    int position_ = 0;
    bool firstActivation_ = true;
    // Holds the fields and buttons; it scrolls in a window made lower.
    QWidget* content_ = nullptr;
    int nextFieldTop_ = 12;
    int nextButtonTop_ = 28;
    QList<std::pair<QLabel*, QLineEdit*>> fields_;
};

} // namespace lookup
