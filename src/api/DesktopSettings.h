#pragma once

// Saved window positions of record forms, one file per database.

#include <QByteArray>
#include <QRect>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

// One saved window position.
class TFormPosition {
public:
    QString FormName;
    int Left = 0;
    int Top = 0;
    int Width = 0;
    int Height = 0;
};

class TDesktopSettings {
public:
    // Shown (untranslated) when the file cannot be written.
    static constexpr const char* SaveFailedMessage = "Can't save config file";

    TDesktopSettings() = default;
    TDesktopSettings(const TDesktopSettings&) = delete;
    TDesktopSettings& operator=(const TDesktopSettings&) = delete;

    // First position whose name equals FormName exactly; nullptr when none.
    TFormPosition* FindForm(const QString& FormName) const;
    // Records a window's bounds under FormName (the first entry of that
    // name, appended when missing); nothing without bounds (no window).
    void UpdateForm(const QString& FormName, const std::optional<QRect>& WindowBounds);
    // Appends the positions of the file; a missing or unreadable file adds
    // nothing.
    bool LoadFromFile(const QString& FileName);
    // The same for the file's bytes.
    bool LoadFromContent(const QByteArray& Content);
    // Writes the file; the message to show when that failed, else empty.
    QString SaveToFile(const QString& FileName) const;
    // The file's content: one escaped JSON line and CRLF.
    QByteArray ToFileContent() const;

    int Count() const { return int(FPositions.size()); }
    TFormPosition* Item(int Index) const { return FPositions.at(size_t(Index)).get(); }

private:
    std::vector<std::unique_ptr<TFormPosition>> FPositions;
};
