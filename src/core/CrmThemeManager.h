#pragma once

// A colour set that a bound memo, check box or combo box may point to. No
// window of the client assigns one; without it the controls keep their plain
// look.

#include <QColor>
#include <QObject>

class TCrmThemeManager : public QObject {
    Q_OBJECT
public:
    explicit TCrmThemeManager(QObject* owner = nullptr) : QObject(owner) {}

    QColor Color{0xFE, 0xEE, 0xEE};
    QColor FrameColor{0xFF, 0xFF, 0xFF};
    QColor FocusColor{0xFF, 0xF0, 0x9E};
    QColor FocusFrameColor{0xFF, 0xF0, 0x9E};
    QColor ButtonColor{0, 0, 0};
    bool Active = true;
    bool Flat = false;
};
