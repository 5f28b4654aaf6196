/*
 * Implements the core unit: the hooks' default answers, GUID text checked against the braced form,
 * the ID history, setup and release of the globals, and date text handed to the display-date
 * routines.
 */
#include "logic/CrmCore.h"

#include "logic/CrmRecordList.h"

#include <QRegularExpression>

#include <stdexcept>

TCrmCore* CrmCore = nullptr;
TCrmRecordList* CrmRecordList = nullptr;
QString CrmAppFolder;

int TCrmCore::OnEditRequestList(TCrmEdit*)
{
    return 0;
}

int TCrmCore::OnOpenGUID(const QString&, const QString&)
{
    return 0;
}

// ---- GUID text -------------------------------------------------------------

QString GuidToQuotedString(const QUuid& Guid)
{
    // ToString has no braces, so this text is for SQL and is not read back by GuidFromString.
    return QLatin1Char('\'') + TGuidEx::ToString(Guid) + QLatin1Char('\'');
}

QUuid GuidFromString(const QString& Value)
{
    // Only the braced 38-character form is a GUID text here; QUuid alone
    // would also take the unbraced and the id-128 forms.
    static const QRegularExpression Braced(QStringLiteral(
        "^\\{[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}\\}$"));
    if (!Braced.match(Value).hasMatch())
        throw std::invalid_argument("'" + Value.toStdString() + "' is not a valid GUID value");
    return QUuid::fromString(Value);
}

QUuid EmptyGuid()
{
    // The literal passes the braced check, so this never throws.
    return GuidFromString(QStringLiteral("{00000000-0000-0000-0000-000000000000}"));
}

bool IsEmptyGuid(const QUuid& Guid)
{
    return EqualGuids(Guid, EmptyGuid());
}

bool EqualGuids(const QUuid& Guid1, const QUuid& Guid2)
{
    return Guid1 == Guid2;
}

// ---- TCrmIDList / grid registry ------------------------------------------

void TCrmIDList::Add(const QString& ID, const QString& Name, const QString& TypeID)
{
    FItems.push_back({ID, TypeID, Name});
    // Position points at the newest item; Clear empties the items and leaves Position as it was.
    Position = int(FItems.size()) - 1;
}

void TCrmIDList::Clear()
{
    FItems.clear();
}

// ---- Lifecycle -------------------------------------------------------------

void InstallCoreGlobals()
{
    CrmAppFolder.clear();
    CrmCore = nullptr;
    // A repeated call keeps the existing record list; CrmCore is set to null, not freed.
    if (!CrmRecordList)
        CrmRecordList = new TCrmRecordList;
}

void ReleaseCoreGlobals()
{
    // A second call deletes null, which does nothing.
    delete CrmRecordList;
    CrmRecordList = nullptr;
}

// ---- Dates -----------------------------------------------------------------

QString CrmDateToStr(const QDate& Date)
{
    return DisplayDateText(Date);
}

QDate CrmStrToDate(const QString& Text)
{
    const auto Read = ParseDisplayDate(Text);
    // A time in the text is parsed but dropped.
    return Read ? Read->Date : QDate();
}
