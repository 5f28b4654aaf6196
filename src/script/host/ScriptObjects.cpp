#include "script/host/ScriptObjects.h"

#include "api/ApiRoutines.h"
#include "script/host/GuiThread.h"
#include "script/host/ScriptHost.h"

// The record form as a script on a worker (an import's row handler) reaches
// it: every call runs on the GUI thread, the script waiting for it.
class TGuiThreadForm final : public ICrmScriptForm {
public:
    explicit TGuiThreadForm(ICrmScriptForm* Form) : Target(Form) {}
    ICrmScriptForm* const Target;

    QString ScriptGetValue(const QString& Name) override
    {
        return OnGuiThread([&] { return Target->ScriptGetValue(Name); });
    }
    void ScriptSetValue(const QString& Name, const QString& NewValue) override
    {
        OnGuiThread([&] { Target->ScriptSetValue(Name, NewValue); });
    }
    QString ScriptGetDataValue(const QString& Name) override
    {
        return OnGuiThread([&] { return Target->ScriptGetDataValue(Name); });
    }
    void ScriptSetDataValue(const QString& Name, const QString& NewDataValue) override
    {
        OnGuiThread([&] { Target->ScriptSetDataValue(Name, NewDataValue); });
    }
    void ScriptCallScript(const QString& Name) override
    {
        OnGuiThread([&] { Target->ScriptCallScript(Name); });
    }
    QString ScriptCaption() override { return OnGuiThread([&] { return Target->ScriptCaption(); }); }
    void ScriptSetCaption(const QString& Caption) override
    {
        OnGuiThread([&] { Target->ScriptSetCaption(Caption); });
    }
    QString ScriptID() override { return OnGuiThread([&] { return Target->ScriptID(); }); }
    QString ScriptParentID() override { return OnGuiThread([&] { return Target->ScriptParentID(); }); }
    void ScriptSetParentID(const QString& ParentID) override
    {
        OnGuiThread([&] { Target->ScriptSetParentID(ParentID); });
    }
    QString ScriptParentType() override { return OnGuiThread([&] { return Target->ScriptParentType(); }); }
};

TCrmForm::TCrmForm() = default;
TCrmForm::~TCrmForm() = default;

ICrmScriptForm* TCrmForm::RecordForm() const
{
    ICrmScriptForm* Form = dynamic_cast<ICrmScriptForm*>(FParentForm.data());
    if (!Form || OnTheGuiThread())
        return Form;
    if (!FOffThread || FOffThread->Target != Form)
        FOffThread = std::make_unique<TGuiThreadForm>(Form);
    return FOffThread.get();
}

QString TCrm::GridSelectedID() const
{
    return Grid ? Grid->ScriptSelectedID() : QString();
}

QString TCrm::GridSelectedIDs() const
{
    return Grid ? Grid->ScriptSelectedIDs() : QString();
}

QString TCrm::GridSelectedIDList() const
{
    return Grid ? Grid->ScriptSelectedIDsList() : QString();
}

// ---- TUniObject ------------------------------------------------------------

namespace {

// The name part of an entry "Name=<letter><value>".
QString EntryName(const QString& Entry)
{
    const qsizetype Eq = Entry.indexOf(u'=');
    return Eq < 0 ? Entry : Entry.left(Eq);
}

// "<letter><value>" of an entry.
QString EntryValue(const QString& Entry)
{
    const qsizetype Eq = Entry.indexOf(u'=');
    return Eq < 0 ? QString() : Entry.mid(Eq + 1);
}

QString TrimRight(const QString& Text)
{
    qsizetype End = Text.size();
    while (End > 0 && Text.at(End - 1) <= u' ')
        --End;
    return Text.left(End);
}

} // namespace

int TUniObject::Add(const QString& Name, const QString& Value, bool Quote)
{
    FFields << (Quote ? Name + QStringLiteral("=S") + TrimRight(Value) : Name + QStringLiteral("=N") + Value);
    return int(FFields.size() - 1);
}

QString TUniObject::SQLInsertStart() const
{
    QStringList Names;
    for (const QString& Entry : FFields)
        Names << EntryName(Entry);
    return Names.join(u',');
}

QString TUniObject::SQLInsertValues() const
{
    QStringList Values;
    for (const QString& Entry : FFields) {
        const QString Stored = SafeString(EntryValue(Entry));
        if (Stored.startsWith(u'S'))
            Values << u'"' + Stored.mid(1) + u'"';
        else
            Values << Stored.mid(1);
    }
    return u'(' + Values.join(u',') + u')';
}

void TUniObject::FromDataSet(const TCrmDataSet& DataSet)
{
    for (int i = 0; i < DataSet.FieldCount(); ++i) {
        const TCrmDataField* Field = DataSet.GetField(i);
        const QString Value = DataSet.AsString(i);
        if (Value == QLatin1String("(NULL)"))
            Add(Field->Name(), QStringLiteral("NULL"), false);
        else
            Add(Field->Name(), Value, true);
    }
}

QString TUniObject::Field(const QString& Name) const
{
    for (const QString& Entry : FFields)
        if (EntryName(Entry).compare(Name, Qt::CaseInsensitive) == 0)
            return EntryValue(Entry).mid(1);
    return QString();
}

void TUniObject::SetField(const QString& Name, const QString& Value)
{
    for (QString& Entry : FFields)
        if (EntryName(Entry).compare(Name, Qt::CaseInsensitive) == 0) {
            Entry = Name + QStringLiteral("=S") + Value;
            return;
        }
    FFields << Name + QStringLiteral("=S") + Value;
}
