#pragma once
// The statement window offscreen over a fixture database, with the
// customer list and the kana palette as recorded stand-ins.
#include "controls/string_grid.h"
#include "lookup/fake_slip_window.h"
#include "mainwindow/window_links.h"
#include "statement_fixture.h"
#include "statements/statement_controls.h"
#include "statements/tkvo.h"

#include <QApplication>
#include <QKeyEvent>
#include <functional>
#include <memory>

namespace kvo_fixture {

// A window link that records what was asked of it.
struct FakeLink {
    bool created = false, shown = false;
    QStringList calls;
    mainwindow::WindowLink link;
    FakeLink() {
        link.exists = [this] { return created; };
        link.visible = [this] { return created && shown; };
        link.create = [this] { created = shown = true, calls << "create"; };
        link.show = [this] { shown = true, calls << "show"; };
        link.hide = [this] { shown = false, calls << "hide"; };
        link.close = [this] { shown = false, calls << "close"; };
        link.bringToFront = [this] { calls << "front"; };
    }
};

// The database holds customer 1001 (closing day 20) and 1002 (month end,
// in bulk, rounding up) and slips of May 2020.
inline void addStatementData(store::SqliteDatabase& db) {
    statement_fixture::addCustomer(db, {1001, "山田商店", 20});
    statement_fixture::addCustomer(db, {1002, "一括商会", 31, true, 1, 2});
    using statement_fixture::day;
    statement_fixture::addSlip(db, statement_fixture::taxedSlip(1, day(2020, 4, 25), {1000, 2000}));
    statement_fixture::addSlip(db, statement_fixture::taxedSlip(2, day(2020, 5, 12), {500}));
    statement_fixture::addSlip(db, statement_fixture::taxedSlip(3, day(2020, 5, 28), {7000}));
    statement_fixture::Slip bulk = statement_fixture::taxedSlip(4, day(2020, 5, 3), {12345}, 1002);
    bulk.bulk = true;
    bulk.zeisyori = 2;
    bulk.zei = bulk.tax10 = 0;
    bulk.zeikomi = bulk.zeinuki;
    statement_fixture::addSlip(db, bulk);
}

struct Window {
    lookup_fixture::FakeSlipWindow main;
    FakeLink customers, palette;
    QStringList reloads;
    int closed = 0;
    std::unique_ptr<statements::TKVO> w;

    explicit Window(const std::function<void(const QString& folder)>& prepare = nullptr, bool activate = true)
        : main([prepare](const QString& folder) {
              if (prepare) prepare(folder);
          }) {
        addStatementData(*main.db);
        if (activate) open();
    }
    statements::TKVO::Neighbours neighbours() {
        statements::TKVO::Neighbours n;
        n.customerList = &customers.link;
        n.kanaPalette = &palette.link;
        n.reloadCustomers = [this](const QString& table) { reloads << table; };
        n.closed = [this] { ++closed; };
        return n;
    }
    // A new window, shown and activated.
    void open() {
        w = std::make_unique<statements::TKVO>(main, neighbours());
        if (w->creationFailed()) return;
        w->show();
        w->FormActivate();
    }
    statements::TKVO* operator->() const { return w.get(); }
    QString cell(int col, int row) const { return w->SG0->cells(col, row); }
    QStringList amounts() const;
};

inline QStringList Window::amounts() const {
    QStringList out;
    for (const statements::AmountBox* box : w->KIN)
        out << box->Text();
    return out;
}

// Types text into a control as the keyboard would, one key a character.
inline void typeInto(QWidget* target, const QString& text) {
    for (const QChar ch : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(target, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(target, &release);
    }
}

} // namespace kvo_fixture
