#pragma once
// The kana palette: 44 kana buttons that jump in the customer list, finds
// of a customer in the list by name, address, telephone or code, and finds
// of a stored slip by customer name, slip number or own number that load
// the slip into the main window. Made once and kept; closing hides it.
#include "store/query_helpers.h"

#include <QString>
#include <QVector>
#include <QWidget>
#include <functional>

class QLineEdit;
class QToolButton;
class QScrollArea;

namespace mainwindow {
class SlipWindow;
}

namespace lookup {

class TFKOKYAKU;

class TF50ON : public QWidget {
    Q_OBJECT
public:
    // customerList makes sure the customer list exists and is visible
    // (creating or showing it) and returns it.
    TF50ON(mainwindow::SlipWindow& main, std::function<TFKOKYAKU*()> customerList);

    // The six edits, top to bottom: name, address, telephone, code, slip
    // customer name, slip number.
    QLineEdit *Edit5 = nullptr, *Edit6 = nullptr, *Edit7 = nullptr, *CenterEdit1 = nullptr, *Edit4 = nullptr,
              *S_BAN = nullptr;
    // The 50 places of the kana table, row by row (blank places included).
    QVector<QToolButton*> kanaButtons;

    // Jumps to the first customer whose reading begins with kana (any width).
    void kanaJump(const QString& kana);
    // Customer finds in the list column of the edit: from the first row
    // (Enter), onward from the row below the current one ("次"), back from
    // the row above it (right button on "次").
    void customerFindFromTop(QLineEdit* edit);
    void customerFindNext(QLineEdit* edit);
    void customerFindBack(QLineEdit* edit);
    // Slip finds: the newest slip whose customer name holds Edit4's text
    // (Enter); the next older / newer one than the slip on screen ("次" /
    // its right button); the slip numbered S_BAN (Enter); the slip whose
    // own number is S_BAN ("旧").
    void Edit4Enter();
    void slipNameNext(bool older);
    void S_BANEnter();
    void oldNumberClick();

    void FormActivate();
    bool firstActivationPending() const { return firstActivation_; }

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void buildPanel();
    QLineEdit* addFinder(QWidget* panel, int& top, const QString& label, const QString& hint,
                         bool inputMethod, const QString& nextCaption, const QString& nextHint);
    int listColumnOf(const QLineEdit* edit) const;
    // Runs a query whose first field is a slip number; with a row, offers to
    // save the slip on screen, then loads the found slip.
    void loadFoundSlip(const QString& sql, const store::SqlParams& params);
    void notFound();
    // The slip on screen as a number; false when it is none.
    bool slipOnScreen(qint64& num) const;
    bool mainVisible() const;

    mainwindow::SlipWindow& main_;
    std::function<TFKOKYAKU*()> customerList_;
    store::QueryHelper query_;
    QScrollArea* scroll_ = nullptr;
    bool firstActivation_ = true;
};

} // namespace lookup
