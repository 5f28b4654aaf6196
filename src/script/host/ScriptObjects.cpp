#include "script/host/ScriptObjects.h"

#include "api/ApiRoutines.h"
#include "script/host/ScriptHost.h"

ICrmScriptForm* TCrmForm::RecordForm() const
{
    return dynamic_cast<ICrmScriptForm*>(FParentForm.data());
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
