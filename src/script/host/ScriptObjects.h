#pragma once
// The native objects behind the script classes TCrm (`crm`), TCrmForm
// (`form`), TCrmDataSet (row sets made by scripts) and TUniObject (the
// INSERT builder). Scripts hold them only through weak handles: an object
// that is gone turns a later use into a run-time error, never a crash.

#include "api/CrmDataSet.h"
#include "script/Value.h"

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <memory>

class ICrmScriptForm;
class TGuiThreadForm;
class ICrmScriptGrid;

// `form`: acts on its parent window only when that is a record form
// (ICrmScriptForm); otherwise reads give empty text and writes do nothing.
class TCrmForm : public borvik::script::ScriptObject {
public:
    TCrmForm();
    ~TCrmForm() override;
    QString scriptClassName() const override { return QStringLiteral("TCrmForm"); }
    QWidget* ParentForm() const { return FParentForm; }
    void SetParentForm(QWidget* Form) { FParentForm = Form; }
    // The record form, or null. Off the GUI thread, a stand-in that runs
    // every call on the GUI thread.
    ICrmScriptForm* RecordForm() const;

private:
    QPointer<QWidget> FParentForm;
    mutable std::unique_ptr<TGuiThreadForm> FOffThread;
};

// `crm`: the context of one run (filled by the host before every run) and
// the grid of a grid action.
class TCrm : public borvik::script::ScriptObject {
public:
    QString scriptClassName() const override { return QStringLiteral("TCrm"); }
    QWidget* ParentForm() const { return FParentForm; }
    void SetParentForm(QWidget* Form) { FParentForm = Form; }
    ICrmScriptGrid* Grid = nullptr;
    QString ParentID;
    QString ParentType;
    QString ObjectID;  // `crm.ID`
    QString ObjectIDs; // `crm.IDs`
    QString FormID;
    QString FormType; // kept for scripts that set it; not used

    QString GridSelectedID() const;
    QString GridSelectedIDs() const;
    QString GridSelectedIDList() const;

private:
    QPointer<QWidget> FParentForm;
};

// A row set made by a script (`TCrmDataSet.Create`).
class TScriptDataSet : public borvik::script::ScriptObject {
public:
    QString scriptClassName() const override { return QStringLiteral("TCrmDataSet"); }
    TCrmDataSet Data;
};

// TUniObject: fields "Name=<letter><value>", the letter S for a value
// written quoted, N for one written as it is. Duplicate names are kept.
class TUniObject : public borvik::script::ScriptObject {
public:
    QString scriptClassName() const override { return QStringLiteral("TUniObject"); }
    QString ID;

    // Quote: Name=S + Value without trailing blanks; else Name=N + Value.
    int Add(const QString& Name, const QString& Value, bool Quote);
    // Names joined with "," in entry order.
    QString SQLInsertStart() const;
    // "(" + values joined with "," + ")": each stored value (letter
    // included) goes through SafeString, then S values are written in
    // double quotes and N values bare, both without their letter.
    QString SQLInsertValues() const;
    // One Add per column of the current row: "(NULL)" (a null read with
    // NullSupport) as the bare NULL, every other value quoted.
    void FromDataSet(const TCrmDataSet& DataSet);
    // The value of the first entry Name (any case) without its letter; empty
    // when none.
    QString Field(const QString& Name) const;
    // Replaces the first entry Name (or appends one) with a quoted value.
    void SetField(const QString& Name, const QString& Value);

private:
    QStringList FFields;
};
