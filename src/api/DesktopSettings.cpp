/*
 * Keeps the window positions of record forms in memory, reads them from the "formsConfig" array of
 * a JSON file and writes them back. Loading appends to what the object already holds, so FindForm
 * and UpdateForm act on the first entry of a name while later duplicates are kept and saved.
 * Saving builds the whole JSON text and writes it through QSaveFile, so the old file stays until
 * the new one is committed.
 */
#include "api/DesktopSettings.h"

#include "api/JsonWriter.h"
#include "platform/BoundedRead.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

namespace {

// Reads a number written either as a JSON number or as text: 120 and "120" both give 120, while
// non-numeric text, any other type or a missing key gives 0.
int IntegerOf(const QJsonValue& Value)
{
    if (Value.isDouble())
        return Value.toInt();
    if (Value.isString())
        return Value.toString().toInt();
    return 0;
}

} // namespace

TFormPosition* TDesktopSettings::FindForm(const QString& FormName) const
{
    // The search is linear and the first match wins, so a later duplicate name loaded from a file
    // is never updated.
    for (const auto& Position : FPositions)
        if (Position->FormName == FormName)
            return Position.get();
    return nullptr;
}

void TDesktopSettings::UpdateForm(const QString& FormName, const std::optional<QRect>& WindowBounds)
{
    if (!WindowBounds)
        return;
    TFormPosition* Position = FindForm(FormName);
    if (!Position) {
        FPositions.push_back(std::make_unique<TFormPosition>());
        Position = FPositions.back().get();
        Position->FormName = FormName;
    }
    Position->Left = WindowBounds->left();
    Position->Top = WindowBounds->top();
    Position->Width = WindowBounds->width();
    Position->Height = WindowBounds->height();
}

bool TDesktopSettings::LoadFromFile(const QString& FileName)
{
    QFile File(FileName);
    QByteArray Content;
    // Any read result other than Ok, including a missing file, adds nothing and returns false.
    if (borvik::ReadWholeFile(File, Content) != borvik::TReadResult::Ok)
        return false;
    return LoadFromContent(Content);
}

bool TDesktopSettings::LoadFromContent(const QByteArray& Content)
{
    const QJsonDocument Document = QJsonDocument::fromJson(Content);
    if (!Document.isObject())
        return false;
    // A root that is not an object, or a missing "formsConfig" array, returns false before
    // anything is appended.
    const QJsonValue Config = Document.object().value(QStringLiteral("formsConfig"));
    if (!Config.isArray())
        return false;
    for (const QJsonValue& Item : Config.toArray()) {
        // An item that is not an object reads as an empty object, so it still adds an entry with
        // an empty name and zero bounds.
        const QJsonObject Object = Item.toObject();
        auto Position = std::make_unique<TFormPosition>();
        const QJsonValue Name = Object.value(QStringLiteral("name"));
        Position->FormName = Name.isString() ? Name.toString() : QString();
        Position->Left = IntegerOf(Object.value(QStringLiteral("left")));
        Position->Top = IntegerOf(Object.value(QStringLiteral("top")));
        Position->Width = IntegerOf(Object.value(QStringLiteral("width")));
        Position->Height = IntegerOf(Object.value(QStringLiteral("height")));
        FPositions.push_back(std::move(Position));
    }
    return true;
}

QByteArray TDesktopSettings::ToFileContent() const
{
    QJsonObject Root;
    Root.insert(QStringLiteral("storeFormsPositions"), true);
    // With no positions the "formsConfig" key is left out, and loading such a file then returns
    // false.
    if (!FPositions.empty()) {
        QJsonArray Config;
        for (const auto& Position : FPositions) {
            QJsonObject Item;
            Item.insert(QStringLiteral("name"), Position->FormName);
            Item.insert(QStringLiteral("top"), Position->Top);
            Item.insert(QStringLiteral("left"), Position->Left);
            Item.insert(QStringLiteral("width"), Position->Width);
            Item.insert(QStringLiteral("height"), Position->Height);
            Config.append(Item);
        }
        Root.insert(QStringLiteral("formsConfig"), Config);
    }
    return JsonEscapedLine(Root);
}

QString TDesktopSettings::SaveToFile(const QString& FileName) const
{
    const QFileInfo Info(FileName);
    // The folder is created first; a failure here is not checked and surfaces when the file is
    // opened.
    QDir().mkpath(Info.absolutePath());
    QSaveFile File(FileName);
    if (!File.open(QIODevice::WriteOnly))
        return QString::fromLatin1(SaveFailedMessage);
    const QByteArray Content = ToFileContent();
    // A short write or a failed commit leaves the previous file untouched, because QSaveFile
    // replaces it only on commit.
    if (File.write(Content) != Content.size() || !File.commit())
        return QString::fromLatin1(SaveFailedMessage);
    return QString();
}
