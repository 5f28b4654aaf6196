#pragma once
// The non-visual standard classes scripts use, as native objects: the
// exception classes, TObject/TPersistent/TComponent, TStrings/TStringList
// and the streams. Hosts may create them too (a TStringList handed to a
// script, for example) and read them after the run.

#include "script/Value.h"

#include <QByteArray>
#include <QStringList>

#include <functional>

namespace borvik::script {

class Environment;

// Where scripts whose writes are confined (Executor::setWritesConfined: a
// report template's, which may come from anywhere) may create and write
// files: inside one of these folders, never through a link (symbolic or
// hard) to a file elsewhere. Reading is not confined. Without folders such
// scripts write nothing. `refusal` gives the message for a refused path.
// The program's start-up installs them. Every script writes and reads
// regular files only.
struct ConfinedWrites {
    QStringList folders;
    std::function<QString(const QString &path)> refusal;
};
void setConfinedWrites(ConfinedWrites writes);
ConfinedWrites confinedWrites();
// Whether `path` (absolute or relative to the current folder) lies inside
// one of `folders` once links are resolved.
bool insideFolders(const QString &path, const QStringList &folders);

class ExceptionObject : public ScriptObject {
public:
    ExceptionObject(QString cls, QString msg) : className(std::move(cls)), message(std::move(msg)) {}
    QString scriptClassName() const override { return className; }
    QString className;
    QString message;
};

class ComponentObject : public ScriptObject {
public:
    explicit ComponentObject(QString cls = QStringLiteral("TComponent")) : m_cls(std::move(cls)) {}
    QString scriptClassName() const override { return m_cls; }
    QString name;
    int64_t tag = 0;
    // The component that owns this one (AOwner of Create) and the ones this
    // one owns, in the order they were made; gone ones are skipped.
    std::weak_ptr<ComponentObject> owner;
    std::vector<std::weak_ptr<ComponentObject>> components;
    // Freed by the script: no longer one of its owner's components.
    bool freed = false;
    void scriptFreed() override { freed = true; }
    std::vector<std::shared_ptr<ComponentObject>> ownedComponents() const;
    // Makes `child` one of this component's components.
    void insertComponent(const std::shared_ptr<ComponentObject> &child);
    // A component of this one by name (case-insensitive); null for none.
    std::shared_ptr<ComponentObject> findComponent(const QString &n) const;
    // Renames, refusing a name that is no identifier or that another
    // component of the same owner has (NativeError).
    virtual void setName(const QString &n);

private:
    QString m_cls;
};

// TStringList. Sorted lists keep their order on Add and find by binary
// search; comparison ignores case unless CaseSensitive is set.
class StringListObject : public ScriptObject {
public:
    QString scriptClassName() const override { return QStringLiteral("TStringList"); }

    QStringList items;
    bool sorted = false;
    bool caseSensitive = false;
    int duplicates = 0; // TDuplicates: dupIgnore, dupAccept, dupError
    QChar delimiter = u',';
    QChar quoteChar = u'"';
    QChar nameValueSeparator = u'=';
    bool strictDelimiter = false;

    int add(const QString &s); // throws NativeError for dupError
    int indexOf(const QString &s) const;
    int compare(const QString &a, const QString &b) const;
    void sort();
    QString text() const; // lines each followed by CRLF
    void setText(const QString &t);
    QString delimitedText(QChar delim) const;
    void setDelimitedText(const QString &t, QChar delim, bool commaTextRules);
    QString name(int i) const;
    int indexOfName(const QString &n) const;
    QString value(const QString &n) const;
    void setValue(const QString &n, const QString &v);
    void checkIndex(int64_t i) const; // throws "List index out of bounds"

private:
    int findSorted(const QString &s, bool &found) const;
};

// TStream family over an in-memory buffer; TFileStream reads the whole
// file when opened and writes it back when the stream is freed.
class StreamObject : public ScriptObject {
public:
    explicit StreamObject(QString cls) : m_cls(std::move(cls)) {}
    ~StreamObject() override;
    QString scriptClassName() const override { return m_cls; }
    QByteArray data;
    int64_t position = 0;
    QString fileName;      // TFileStream
    bool confined = false; // written as a confined script writes (below)
    bool dirty = false;
    bool flush();

private:
    QString m_cls;
};

// The Pascal declarations that scripts' windows and report templates both
// know: TColor with the named and the system colours (numbered as the
// scripts' platform numbers them), TCursor with the cursors, the modal
// results, the virtual keys, TFontStyles, TMouseButton and TShiftState.
QString windowingDeclarations();

// Registers the classes above on `env` (called by addStandardLibrary).
void registerStandardClasses(Environment &env);
void registerStandardRoutines(Environment &env);

} // namespace borvik::script
