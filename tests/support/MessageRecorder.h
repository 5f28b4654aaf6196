#pragma once
// Records the script services' message boxes in tests and answers their
// questions.

#include "script/host/ScriptHost.h"

#include <QStringList>

#include <deque>
#include <functional>
#include <thread>
#include <vector>

// Installs services that record every message box while it lives. A
// question takes the first of Answers, or Answer when none is left; other
// boxes answer Ok. WhileAsked, when set, runs before a question is
// answered: what the message loop of a modal box does meanwhile.
struct TMessageRecorder {
    QStringList Messages;
    std::vector<std::thread::id> Threads; // the thread of each message
    std::deque<TScriptAnswer> Answers;
    TScriptAnswer Answer = TScriptAnswer::Yes;
    std::function<void()> WhileAsked;
    // The services in place stay (the program's start-up installs them);
    // only the message box is recorded.
    TScopedScriptServices Scope{Recording(this)};

    static TScriptServices Recording(TMessageRecorder* Self)
    {
        TScriptServices S = ScriptServices();
        S.Message = Make(Self).Message;
        return S;
    }

    static TScriptServices Make(TMessageRecorder* Self)
    {
        TScriptServices S;
        S.Message = [Self](TScriptMessageKind Kind, const QString& Text) {
            Self->Messages << Text;
            Self->Threads.push_back(std::this_thread::get_id());
            if (Kind != TScriptMessageKind::Question)
                return TScriptAnswer::Ok;
            if (Self->WhileAsked)
                Self->WhileAsked();
            if (Self->Answers.empty())
                return Self->Answer;
            const TScriptAnswer A = Self->Answers.front();
            Self->Answers.pop_front();
            return A;
        };
        return S;
    }
};
