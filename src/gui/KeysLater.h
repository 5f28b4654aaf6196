#pragma once
// Keys typed while the program holds back input (a script running, a wait
// for the server) are kept in their order and reach the widgets they were
// typed into once input is taken again: nothing typed is lost.

#include <QEvent>
#include <QObject>
#include <QPointer>

#include <memory>
#include <utility>
#include <vector>

class TKeysLater {
public:
    // A key press or release (or the shortcut a key matched) held back.
    void Keep(QObject *Receiver, const QEvent *Event)
    {
        FKeys.emplace_back(Receiver, std::unique_ptr<QEvent>(Event->clone()));
    }
    // Posts what was kept to its receivers that are still there, in order.
    void Deliver();
    bool Empty() const { return FKeys.empty(); }

private:
    std::vector<std::pair<QPointer<QObject>, std::unique_ptr<QEvent>>> FKeys;
};
