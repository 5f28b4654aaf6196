#pragma once
// A designer window against the demo database, driven from a test.

#include "forms/FormSession.h"
#include "support/WaitForRequests.h"

#include <QPointer>

#include <optional>

// A session of the demo's administrator with the administrator's flag set,
// as the designers require.
struct AdminSession : FormSession {
    AdminSession() { S.Api.IsAdmin = true; }
};

// The editor once its reading has answered; null when no window came or the
// reading never ended.
template <class Editor>
QPointer<Editor> Loaded(Editor* E)
{
    if (!E || !WaitForRequests(E))
        return nullptr;
    return E;
}

// A save off the GUI thread, waited for: whether it stored everything.
template <class Editor>
bool SaveAndWait(Editor& E)
{
    std::optional<bool> Saved;
    E.Save([&Saved](bool Ok) { Saved = Ok; });
    return WaitForRequests(&E) && Saved.value_or(false);
}
