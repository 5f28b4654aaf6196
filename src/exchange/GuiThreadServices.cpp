#include "exchange/GuiThreadServices.h"

#include "platform/HandOver.h"

#include <QApplication>
#include <QThread>

#include <type_traits>

void RunOnGuiThread(const std::function<void()>& Work)
{
    RunOnGuiThreadAndWait(Work);
}

namespace {

template <class R, class... A>
std::function<R(A...)> OnGui(std::function<R(A...)> F)
{
    if (!F)
        return F;
    return [F](A... Args) -> R {
        if constexpr (std::is_void_v<R>) {
            RunOnGuiThread([&] { F(Args...); });
        } else {
            R Result{};
            RunOnGuiThread([&] { Result = F(Args...); });
            return Result;
        }
    };
}

TScriptServices Wrapped(const TScriptServices& S)
{
    TScriptServices W;
    W.Message = OnGui(S.Message ? S.Message
                                : std::function<TScriptAnswer(TScriptMessageKind, const QString&)>(ScriptMessageBox));
    W.InputQuery = OnGui(S.InputQuery);
    W.SelectFile = OnGui(S.SelectFile);
    W.OpenRecordForm = OnGui(S.OpenRecordForm);
    W.ShowLookup = OnGui(S.ShowLookup);
    W.RunSelectDialog = OnGui(S.RunSelectDialog);
    W.PreviewReport = OnGui(S.PreviewReport);
    W.ExportReport = OnGui(S.ExportReport);
    W.EditReport = OnGui(S.EditReport);
    W.SyncFtpFolder = OnGui(S.SyncFtpFolder);
    W.UploadFiles = OnGui(S.UploadFiles);
    W.MassMailAddContactsByTags = OnGui(S.MassMailAddContactsByTags);
    W.OpenURL = OnGui(S.OpenURL);
    return W;
}

} // namespace

TGuiThreadServices::TGuiThreadServices() : FScope(Wrapped(ScriptServices())) {}
