#pragma once
// Edits that differ from the plain line edit only in where their text sits:
// codes, numbers and dates are shown centred, the slip total against the
// right border, and the grid's in-place text editor as a plain edit.
#include <QLineEdit>

namespace controls {

class TCenterEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TCenterEdit(QWidget* parent = nullptr);
};

class TRightEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TRightEdit(QWidget* parent = nullptr);
};

class TLeftEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TLeftEdit(QWidget* parent = nullptr);
};

} // namespace controls
