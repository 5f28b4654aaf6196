#pragma once
// The icon sheet loaders: one worker per sheet decodes Path + "/icons.png"
// into QImages (no pixmap or other GUI object is touched on the worker).
// finished() comes on the GUI thread once the sheet is there, always, also
// for a missing or broken sheet; the sheet is read after it.

#include "shell/IconSheet.h"

#include <QObject>

#include <thread>

class TImgThread : public QObject {
    Q_OBJECT
public:
    TImgThread(const QString& Path, int Size, QObject* Parent = nullptr);
    // Waits for the worker.
    ~TImgThread() override;

    const QString Path; // the sheet's folder
    const int Size;     // cell height and width in pixels

    // Starts the worker (once).
    void start();
    // The decoded sheet; read it only after finished().
    const TIconSheet& Sheet() const { return FSheet; }

signals:
    void finished();

private:
    // A std::thread, joined before the sheet is taken over: the join orders
    // the worker's writes before the GUI thread's reads, also as
    // ThreadSanitizer sees it (the order QThread gives lies inside Qt).
    std::thread FThread;
    TIconSheet FSheet;
};
