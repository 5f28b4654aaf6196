#include "forms/DataForm.h"

#include "api/Cache.h"
#include "api/CrmApi.h"
#include "core/CrmGrid.h"
#include "core/CrmSelector.h"
#include "core/RecordRights.h"
#include "forms/AppForm.h"
#include "forms/LookupForm.h"
#include "script/host/ScriptHost.h"

#include <QDir>
#include <QStandardPaths>

TDataForm* DataForm = nullptr;

void TIconNames::Clear()
{
    FEntries.clear();
    FFirst.clear();
}

void TIconNames::Append(const QString& Name, int Index)
{
    FEntries.append(Name + u'=' + QString::number(Index));
    const QString key = Name.toLower();
    if (!FFirst.contains(key))
        FFirst.insert(key, Index);
}

int TIconNames::IndexOf(const QString& Name) const
{
    return FFirst.value(Name.toLower(), -1);
}

TDataForm::TDataForm(QObject* Parent)
    : QObject(Parent)
    , FSelector(std::make_unique<TCrmMultiSelector>())
    , FTempSelector(std::make_unique<TCrmSelector>())
    , FFormCache(std::make_unique<TCache>())
{
    FSelector->Select = QStringList{QStringLiteral("SELECT * FROM sys_list")};
    // The data module answers the server object's simple queries: yes, and
    // nothing changed.
    if (CrmApi)
        CrmApi->OnSimpleQuery = [](const QString&, QString&) { return true; };
    // The record forms and the lookup window that scripts open.
    TScriptServices& services = ScriptServices();
    services.OpenRecordForm = [](const QString& FormName, const QString& ParentID, const QString& ParentType,
                                 const QString& OpenID) -> QWidget* {
        return OpenRecordForm(FormName, ParentID, ParentType, QString(), OpenID);
    };
    services.ShowLookup = [](QWidget* Owner, QWidget* RecordForm, const QString& GridType, const QString& Title,
                             bool ShowButtons, const QString& ParentID) {
        return PickRecordID(Owner, RecordForm, GridType, Title, ShowButtons, ParentID).value_or(QString());
    };
}

TDataForm::~TDataForm() = default;

void TDataForm::LoadIcons(TIconSize Size, const QList<QImage>& Icons, const QStringList& Names)
{
    TCrmImageList& images = Size == TIconSize::Small ? ImageList : BigImages;
    TIconNames& names = Size == TIconSize::Small ? SmallIconNames : BigIconNames;
    images.Clear();
    names.Clear();
    const qsizetype n = qMin(Icons.size(), Names.size());
    for (qsizetype i = 0; i < n; ++i)
        names.Append(Names[i], images.Add(QPixmap::fromImage(Icons[i])));
    // The fallback is looked up in the list as loaded, not in whatever was
    // there before.
    if (Size == TIconSize::Small)
        FFallbackIconIndex = -1;
}

int TDataForm::ImageIndexInList(const QString& Name, const TCrmImageList* Images)
{
    if (Name.isEmpty() || !Images)
        return -1;
    if (Images != &ImageList)
        return BigIconNames.IndexOf(Name);
    const int index = SmallIconNames.IndexOf(Name);
    if (index != -1)
        return index;
    if (FFallbackIconIndex == -1) {
        const int fallback = SmallIconNames.IndexOf(QStringLiteral("brightness-small"));
        FFallbackIconIndex = fallback == -1 ? 0 : fallback;
    }
    return FFallbackIconIndex;
}

int ImageIndexByName(const QString& Name)
{
    if (Name.isEmpty() || !DataForm)
        return -1;
    return DataForm->ImageIndexInList(Name, &DataForm->ImageList);
}

int BigImageIndexByName(const QString& Name)
{
    if (Name.isEmpty() || !DataForm)
        return -1;
    return DataForm->ImageIndexInList(Name, &DataForm->BigImages);
}

int ImageIndexInList(const QString& Name, const TCrmImageList* Images)
{
    if (!DataForm)
        return -1;
    return DataForm->ImageIndexInList(Name, Images);
}

// ------------------------------------------------------------ grid actions

void FollowRecordForm(TCrmGrid* Grid, TAppForm* Form)
{
    if (Grid && Form)
        // Once, also when the grid opens the same record's form again.
        QObject::connect(Form, &TAppForm::RecordWritten, Grid, &TCrmGrid::RefreshPage, Qt::UniqueConnection);
}

void TDataForm::GridActionEvent(TCrmGrid* Grid, const QString& ActionName)
{
    if (!Grid)
        return;
    const QString action = ActionName.toUpper();
    auto message = [](const QString& Text) { ScriptMessage(TScriptMessageKind::Information, Text); };

    if (action == u"SYS_NEW") {
        const QString formName = Grid->FormName();
        if (formName.isEmpty())
            return;
        if (!RequireRecordRight(TCrmApi::FormToRecordType(formName), kRightCreate))
            return;
        // A child needs its parent stored first.
        if (auto* parent = dynamic_cast<TAppForm*>(Grid->window()); parent && parent->FormStatus == afsNew) {
            parent->SaveAction();
            if (parent->FormStatus == afsNew)
                return;
            Grid->ParentID = parent->CrmData()->GetActualID();
        }
        FollowRecordForm(Grid, OpenRecordForm(formName, Grid->ParentID, Grid->ParentType, Grid->TreeSelectedID(), QString()));
        return;
    }
    if (action.startsWith(QStringLiteral("NEWFORM"))) {
        QString text = action.mid(8);
        const qsizetype end = text.indexOf(u')');
        if (end >= 0)
            text.truncate(end);
        message(text);
        return;
    }
    if (action == u"SYS_OPEN") {
        if (Grid->FormName() == u"sys_view") {
            if (CrmApi && CrmApi->IsAdmin && EditGrid)
                EditGrid(Grid->SelectedID());
            return;
        }
        const QString id = Grid->SelectedID();
        if (id.isEmpty())
            return;
        QString formName = Grid->SelectedRowType();
        if (formName.isEmpty())
            formName = Grid->FormName();
        if (formName.isEmpty())
            return;
        if (!RequireRecordRight(TCrmApi::FormToRecordType(formName), kRightView))
            return;
        // The record is read, not made: the form gets no parent type.
        FollowRecordForm(Grid, OpenRecordForm(formName, Grid->ParentID, QString(), QString(), id));
        return;
    }
    if (action == u"SYS_EDITTREECATEGORY") {
        const QString id = Grid->TreeSelectedID();
        if (!id.isEmpty())
            FollowRecordForm(Grid, OpenRecordForm(QStringLiteral("crm_product_category"), QString(), QString(), QString(), id));
        return;
    }
    if (action == u"SYS_RUNREPORTING") {
        if (RunReportById && !Grid->SelectedID().isEmpty())
            RunReportById(Grid->SelectedID());
        return;
    }
    if (action == u"SYS_EDITREPORTING") {
        if (DesignReportById && !Grid->SelectedID().isEmpty())
            DesignReportById(Grid->SelectedID());
        return;
    }
    if (action == u"SYS_EXPORT") {
        if (ShowGridExport && GridExportAllowed(Grid))
            ShowGridExport(Grid);
        return;
    }
    if (action == u"SYS_EDITFORM") {
        if (CrmApi && CrmApi->IsAdmin && EditForm)
            EditForm(Grid->SelectedValue(QStringLiteral("id")));
        return;
    }
    TCompiler host;
    host.LoadSystemAction(action);
    host.SetParentForm(Grid->window());
    host.SetGrid(Grid);
    host.FormID = Grid->ParentID;
    host.ParentID = Grid->ParentID;
    host.ParentType = Grid->ParentType;
    if (host.CompileCode())
        host.RunCode();
}

void TDataForm::GridFilterClickAction(TCrmGrid* Grid, const QPoint& Position)
{
    if (!Grid || !ShowAdvancedFilter)
        return;
    // The grid's own window owns the pop-up, also when the grid stands in a
    // window that is not a record form.
    ShowAdvancedFilter(Grid, Grid->window(), Position);
}

QString ExportCacheFolder()
{
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (base.isEmpty())
        return QString();
    const QString folder = base + QStringLiteral("/QUARN/Borvik/");
    if (!QDir().mkpath(folder))
        return QString();
    return folder;
}

QString CacheExportFileName(const QString& Name)
{
    if (!Name.startsWith(QStringLiteral("CACHE:"), Qt::CaseInsensitive))
        return QString();
    QString rest = Name.mid(6);
    rest.replace(u'\\', u'/');
    if (rest.isEmpty() || rest.startsWith(u'/') || QDir::isAbsolutePath(rest))
        return QString();
    const QStringList parts = rest.split(u'/', Qt::SkipEmptyParts);
    if (parts.isEmpty() || parts.contains(QStringLiteral("..")))
        return QString();
    const QString folder = ExportCacheFolder();
    if (folder.isEmpty())
        return QString();
    return folder + parts.join(u'/');
}

bool GridExportAllowed(const TCrmGrid* Grid)
{
    if (!Grid)
        return false;
    const QString recordType = Grid->Definition().ExportAclRecordType;
    return recordType.isEmpty() || RequireRecordRight(recordType, kRightExport);
}

void ConnectGridToDataModule(TCrmGrid* Grid)
{
    if (!Grid || !DataForm)
        return;
    Grid->SetImages(&DataForm->ImageList);
    Grid->SetSelector(DataForm->Selector());
    Grid->OnActionEvent = [](TCrmGrid* Sender, const QString& Action) {
        if (DataForm)
            DataForm->GridActionEvent(Sender, Action);
    };
    Grid->OnFilterClick = [](TCrmGrid* Sender, const QPoint& At) {
        if (DataForm)
            DataForm->GridFilterClickAction(Sender, At);
    };
    Grid->OnImageName = [](const QString& Name) { return ImageIndexInList(Name, DataForm ? &DataForm->ImageList : nullptr); };
    Grid->OnImageNameBig = [](const QString& Name) {
        return ImageIndexInList(Name, DataForm ? &DataForm->BigImages : nullptr);
    };
}
