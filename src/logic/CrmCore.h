#pragma once
// The core object, the core unit's process-wide globals and the date text of
// the client.
//
// Bound controls and grids reach the application shell only through the two
// virtual hooks of TCrmCore; the shell derives its own core object, installs it
// in CrmCore before any window exists and frees it when it ends.
//
// Lifecycle: InstallCoreGlobals() creates the record-type list (and empties
// CrmAppFolder, CrmCore); ReleaseCoreGlobals() frees it. The program calls
// both explicitly from main(); nothing is done by static initialisers.
// Everything here is used on the main thread only.

#include "api/ApiRoutines.h" // TGuidEx, CrmDateSeparator

#include <QDate>
#include <QString>
#include <QUuid>

#include <vector>

class TCrmEdit;
class TCrmRecordList;

class TCrmCore {
public:
    TCrmCore() = default;
    virtual ~TCrmCore() = default;
    TCrmCore(const TCrmCore&) = delete;
    TCrmCore& operator=(const TCrmCore&) = delete;

    QString UserID;       // filled at login from the server client's UserID
    QString UserShortcut; // the user's initials
    QString UserName;     // the user's full name

    // The button (or F2) of a lookup edit was pressed. Answer -1 when the hook
    // handled it; any other answer lets the edit raise its own CrmOnButtonClick.
    // The base does nothing and answers 0.
    virtual int OnEditRequestList(TCrmEdit* Sender);

    // The caption label of a filled lookup edit was clicked: open the linked
    // record. The answer is not used; the base does nothing and answers 0.
    virtual int OnOpenGUID(const QString& ARecordType, const QString& GUID);
};

// GUID text of record IDs. TGuidEx (NewGuid, ToString: 36 upper-case
// hexadecimal characters in groups 8-4-4-4-12, no braces) is the one class of
// api/ApiRoutines.h; the remaining GUID operations of the core are these.
QString GuidToQuotedString(const QUuid& Guid); // ToString between single quotes
// Reads the braced form "{xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}" only; throws
// std::invalid_argument for any other text.
QUuid GuidFromString(const QString& Value);
QUuid EmptyGuid(); // the all-zero GUID
bool IsEmptyGuid(const QUuid& Guid);
bool EqualGuids(const QUuid& Guid1, const QUuid& Guid2);

struct TCrmIDListItem {
    QString ID;
    QString TypeID;
    QString Name;
};

// The ID history a bound edit owns; Add makes the new item the Position.
class TCrmIDList {
public:
    int Position = -1;
    int Count() const { return int(FItems.size()); }
    const TCrmIDListItem& Item(int Index) const { return FItems.at(size_t(Index)); }
    void Add(const QString& ID) { Add(ID, QString(), QString()); }
    void Add(const QString& ID, const QString& Name, const QString& TypeID);
    void Clear();

private:
    std::vector<TCrmIDListItem> FItems;
};

// ---- Globals of the core unit -------------------------------------------

// The installed core object; owned by the shell, null until it installs one.
extern TCrmCore* CrmCore;
// Record types, created by InstallCoreGlobals and loaded at login.
extern TCrmRecordList* CrmRecordList;
// Folder of the executable with a trailing "/"; set by the login window.
extern QString CrmAppFolder;

void InstallCoreGlobals();
void ReleaseCoreGlobals();

// ---- Dates typed and shown by the client ----------------------------------
// Day, month and year separated by CrmDateSeparator (api/ApiRoutines.h), no
// leading zeros when written. Explicit formats: the process locale is never
// changed.

// A date as the client writes it: "1.7.2019"; empty for an invalid date.
QString CrmDateToStr(const QDate& Date);
// The date of a displayed date text (ParseDisplayDate, api/ApiRoutines.h:
// leading zeros optional, a year below 100 is 2000 + year, a trailing time
// allowed). An invalid QDate when the text is no date.
QDate CrmStrToDate(const QString& Text);
