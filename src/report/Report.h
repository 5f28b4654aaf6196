#pragma once

#include "report/MissingName.h"
#include "report/PreparedPage.h"
#include "report/ScriptMessage.h"
#include "report/Status.h"
#include "report/TemplateDocument.h"

#include <QByteArray>
#include <QLocale>
#include <QMap>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

namespace borvik::report {

class DataSource;
struct DialogPage;
struct Template;

// Shows one dialog page of the template as a modal window and writes the
// person's values back into it; false when the person cancelled.
using DialogHandler = std::function<bool(DialogPage& page)>;

// Called every few milliseconds while a preparation runs, with the pages
// made so far; false cancels the preparation. The window that prepares
// shows its progress and handles its own events there.
using PrepareProgress = std::function<bool(int pages)>;

// Reads a template file whole, for the engine and the designer alike. A
// file larger than the templates' limit is refused before its bytes are
// read, and so is one that grows past it while it is read (a file that
// names no size, such as a pipe, is read up to the limit only).
Status readTemplateFile(const QString& fileName, QByteArray& bytes);

// One report: a template, the variables and data sources it reads, and the
// pages its last preparations produced. Holds no widget; the preview,
// printing and the exporters read prepared().
class Report {
public:
    Report();
    ~Report();
    Report(const Report&) = delete;
    Report& operator=(const Report&) = delete;

    // Reads a template (.fr3 subset, see docs/report-templates.md). On an
    // error the report keeps no template and the status says why; the
    // prepared pages are left alone.
    Status loadFromFile(const QString& fileName);
    Status loadFromBytes(const QByteArray& xml);
    // Takes a template tree (the designer's edited copy); the report reads
    // its layout from it and keeps it.
    Status loadFromDocument(TemplateDocument document);
    bool hasTemplate() const;
    // The tree the template was read from (empty without a template).
    const TemplateDocument& document() const { return m_document; }
    void clearTemplate();
    // The file the template came from (empty when read from bytes) and the
    // bytes read, for the template editor.
    QString fileName() const { return m_fileName; }
    QByteArray templateBytes() const { return m_bytes; }

    // A variable is an expression: "'text'" is a text, 12 a number,
    // "'C:\\x\\' + 'y'" a concatenation; templates read it as [Name].
    void setVariable(const QString& name, const QString& expression);
    QString variable(const QString& name) const;
    bool hasVariable(const QString& name) const;
    void removeVariable(const QString& name);
    // The names as they were set.
    QStringList variableNames() const { return m_variableNames.values(); }
    void clearVariables();

    // Data sources are not owned; the template refers to them by name().
    void addDataSource(DataSource* source);
    void removeDataSource(DataSource* source);
    void clearDataSources();
    const std::vector<DataSource*>& dataSources() const { return m_sources; }

    // Lays the template out with the current data. clearPrevious=false
    // appends the new pages to those prepared before (several records in
    // one preview). [TotalPages#] counts the pages of this run. The
    // template's dialog pages are shown first through the dialog handler
    // (without one they keep their values); a cancelled dialog prepares
    // nothing, leaves the pages prepared before and says so.
    Status prepare(bool clearPrevious = true);
    void setDialogHandler(DialogHandler handler) { m_dialogHandler = std::move(handler); }
    const DialogHandler& dialogHandler() const { return m_dialogHandler; }
    // The dialog pages of the template, with the values last chosen.
    std::vector<DialogPage*> dialogPages() const;
    // The last preparation ended in a dialog that was cancelled.
    bool wasCancelled() const { return m_cancelled; }
    void setProgress(PrepareProgress progress) { m_progress = std::move(progress); }
    const PrepareProgress& progress() const { return m_progress; }
    // The last preparation was cancelled through the progress callback
    // (it kept no pages of its own and needs no message).
    bool wasInterrupted() const { return m_interrupted; }
    const PreparedReport& prepared() const { return m_prepared; }
    int pageCount() const { return m_prepared.pageCount(); }
    void clearPrepared() { m_prepared.pages.clear(); }
    // Puts back pages prepared before (a preparation for one export only).
    void setPrepared(PreparedReport pages) { m_prepared = std::move(pages); }

    // Lines about the template parts that were skipped (one per object
    // kind) and expressions that could not be read, from the last load and
    // preparation.
    QStringList warnings() const { return m_warnings; }
    // What the template names and the report does not have (sources,
    // fields, bands, variables, functions), from the last preparation; the
    // parts that name them printed nothing.
    const std::vector<MissingName>& missing() const { return m_missing; }
    // Those as lines through translate (the program's text lookup).
    QStringList missingTexts(const std::function<QString(const QString&)>& translate) const;
    // What went wrong with the template's script in the last preparation:
    // a compile error (the report was prepared without the script) or
    // errors that ended handlers (each once). The report was prepared all
    // the same; the window that prepared it shows them.
    const std::vector<ReportScriptMessage>& scriptMessages() const;

    // Numbers and dates are formatted in this locale (default: the
    // program's).
    void setLocale(const QLocale& locale) { m_locale = locale; }
    QLocale locale() const { return m_locale; }

private:
    TemplateDocument m_document;
    std::unique_ptr<Template> m_template; // points into m_document
    QString m_fileName;
    QByteArray m_bytes;
    QMap<QString, QString> m_variables; // keys in upper case
    QMap<QString, QString> m_variableNames;
    std::vector<DataSource*> m_sources;
    PreparedReport m_prepared;
    QStringList m_warnings;
    std::vector<MissingName> m_missing;
    std::vector<ReportScriptMessage> m_scriptMessages;
    DialogHandler m_dialogHandler;
    bool m_cancelled = false;
    PrepareProgress m_progress;
    bool m_interrupted = false;
    QLocale m_locale;
};

} // namespace borvik::report
