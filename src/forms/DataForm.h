#pragma once
// The application data module: what every window shares for the whole run.
//
//  - the two icon image lists (16 and 32 px) and the icon registry that
//    addresses icons by name (one name list per size);
//  - the lookup lists (`Selector`: every list of "sys_list"; `TempSelector`:
//    a spare one emptied when a login fails);
//  - the form-definition cache of record forms.
//
// The program creates one TDataForm before any window and installs it in the
// global `DataForm`; everything here is used on the GUI thread only. The icon
// sheet loaders decode on their own threads and hand their icons over to
// LoadIcons() by a queued call.

#include "gui/CrmImageList.h"

#include <QHash>
#include <QIcon>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPixmap>
#include <QString>
#include <QStringList>

#include <QPoint>

#include <functional>
#include <memory>

class TCrmMultiSelector;
class TCrmSelector;
class TCache;
class TAppForm;
class TCrmGrid;
class QWidget;

// One size's icon names: entries "name=index" in sheet order. A lookup finds
// the first entry of a name, without regard to case.
class TIconNames {
public:
    void Clear();
    void Append(const QString& Name, int Index);
    // The index of the first entry named Name; -1 when there is none.
    int IndexOf(const QString& Name) const;
    int Count() const { return int(FEntries.size()); }
    // "name=index" texts, in order.
    const QStringList& Entries() const { return FEntries; }

private:
    QStringList FEntries;
    QHash<QString, int> FFirst; // lower-cased name -> index
};

enum class TIconSize { Small, Big };

class TDataForm : public QObject {
    Q_OBJECT
public:
    explicit TDataForm(QObject* Parent = nullptr);
    ~TDataForm() override;

    TCrmImageList ImageList{16, 16}; // small icons
    TCrmImageList BigImages{32, 32}; // large icons
    TIconNames SmallIconNames;
    TIconNames BigIconNames;

    // Replaces the icons of one size with those a loader decoded: icon i gets
    // the name Names[i]. Extra names without an icon are ignored.
    void LoadIcons(TIconSize Size, const QList<QImage>& Icons, const QStringList& Names);

    // The index of a named icon in Images (ImageList or BigImages); see the
    // free function ImageIndexInList.
    int ImageIndexInList(const QString& Name, const TCrmImageList* Images);

    // The index used for unknown small icons once it has been looked up
    // (-1 before): "brightness-small", or 0 when the sheet has no such icon.
    int FallbackIconIndex() const { return FFallbackIconIndex; }

    // Every lookup list of "sys_list"; loaded at login and by the gear button.
    TCrmMultiSelector* Selector() const { return FSelector.get(); }
    // A spare list; emptied when a login fails.
    TCrmSelector* TempSelector() const { return FTempSelector.get(); }
    // Form definitions read by record forms, kept for the whole run.
    TCache* FormCache() const { return FFormCache.get(); }

    // ---- grid actions ----
    // The one place where the actions of every data grid end: built-in
    // record actions (SYS_NEW, NEWFORM..., SYS_OPEN, SYS_EDITTREECATEGORY),
    // the report, export and designer actions through the hooks below, and
    // the stored action script ("sys_actions") of every other name. The name
    // is upper-cased first. A null grid is ignored.
    void GridActionEvent(TCrmGrid* Grid, const QString& ActionName);
    // The advanced filter pop-up of a grid, owned by the grid's window and
    // shown at the screen position.
    void GridFilterClickAction(TCrmGrid* Grid, const QPoint& Position);

    // Windows of other parts of the client, installed when they exist; an
    // empty hook makes its action do nothing.
    std::function<void(const QString& ReportID)> RunReportById;
    std::function<void(const QString& ReportID)> DesignReportById;
    std::function<void(TCrmGrid* Grid)> ShowGridExport;
    std::function<void(const QString& FormID)> EditForm; // administrators only
    std::function<void(const QString& GridID)> EditGrid; // administrators only
    std::function<void(TCrmGrid* Grid, QWidget* Owner, const QPoint& Position)> ShowAdvancedFilter;
    // The record form's tags and product-parameters buttons: modal dialogs
    // over Owner for the record's ID (empty for an unsaved record); they
    // write only with the ".edit" right of RecordType (the form's).
    std::function<void(QWidget* Owner, const QString& RecordType, const QString& RecordID)> EditTags;
    std::function<void(QWidget* Owner, const QString& RecordType, const QString& ProductID)> EditProductParameters;

private:
    std::unique_ptr<TCrmMultiSelector> FSelector;
    std::unique_ptr<TCrmSelector> FTempSelector;
    std::unique_ptr<TCache> FFormCache;
    int FFallbackIconIndex = -1;
};

// The data module of the running program; null before it is created.
extern TDataForm* DataForm;

// Index of a small icon: -1 for an empty name or without a data module; an
// unknown name gives the fallback icon ("brightness-small", else 0).
int ImageIndexByName(const QString& Name);
// Index of a large icon: -1 for an empty or unknown name (no fallback).
int BigImageIndexByName(const QString& Name);
// What grid owners answer to a grid's image-name events: the small list's
// lookup with fallback when Images is DataForm's ImageList, else the large
// list's lookup. -1 for an empty name, no image list or no data module.
int ImageIndexInList(const QString& Name, const TCrmImageList* Images);

// The folder of report exports named "CACHE:...": the roaming data folder +
// "QUARN/Borvik/", created when missing; empty when it cannot be made.
QString ExportCacheFolder();
// The file behind a "CACHE:" name: the rest of the name inside the export
// cache folder. Empty when the name has no such prefix, is empty, or would
// leave the folder (absolute, "..").
QString CacheExportFileName(const QString& Name);

// Whether the grid's rows may be exported: a grid that names an export
// right (`exportAclRecordType`) exports only for a user who has it, whatever
// starts the export (its buttons, a shortcut, its default action, a
// script); the refusal is told. A grid that names none exports as stored.
bool GridExportAllowed(const TCrmGrid* Grid);

// The grid shows what a record form it opened writes: its page is queried
// again, selection and scroll position kept, after every save of the form
// (and every action of its command buttons). Null pointers do nothing.
void FollowRecordForm(TCrmGrid* Grid, TAppForm* Form);

// Connects a data grid to the data module: its actions go to the dispatcher,
// its filter button to the filter pop-up, its icons are looked up by name in
// the data module's lists and its picklists use the data module's lookup
// lists. Every window that shows a data grid calls it.
void ConnectGridToDataModule(TCrmGrid* Grid);
