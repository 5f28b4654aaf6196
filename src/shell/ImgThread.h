#pragma once
// The icon sheet loaders: one worker per sheet decodes Path + "/icons.png"
// into QImages (no pixmap or other GUI object is touched on the worker). The
// decoded sheet is read on the GUI thread once the thread has finished; the
// finished() signal comes always, also for a missing or broken sheet.

#include "shell/IconSheet.h"

#include <QThread>

class TImgThread : public QThread {
    Q_OBJECT
public:
    TImgThread(const QString& Path, int Size, QObject* Parent = nullptr);
    ~TImgThread() override;

    const QString Path;  // the sheet's folder
    const int Size;      // cell height and width in pixels
    // The decoded sheet; read it only after finished().
    const TIconSheet& Sheet() const { return FSheet; }

protected:
    void run() override;

private:
    TIconSheet FSheet;
};
