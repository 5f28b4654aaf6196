/*
 * Posts held-back events in order to the receivers that still exist.
 */
#include "gui/KeysLater.h"

#include <QCoreApplication>

void TKeysLater::Deliver()
{
    // The list is swapped out first, so keys kept during posting wait for the next call.
    for (auto &[Receiver, Key] : std::exchange(FKeys, {}))
        if (Receiver)
            QCoreApplication::postEvent(Receiver.data(), Key.release());
}
