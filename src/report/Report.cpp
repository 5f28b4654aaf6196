#include "report/Report.h"
#include "report/EngineText.h"

#include "report/DataSource.h"
#include "report/kinds/DialogPage.h"
#include "report/Layout.h"
#include "report/ReportScript.h"
#include "report/TemplateReader.h"
#include "platform/BoundedRead.h"
#include "platform/Limits.h"

#include "script/Supervision.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <algorithm>

namespace borvik::report {

std::size_t PreparedReport::memoryBytes() const
{
    // Texts and pictures shared with others (font names, data source values,
    // one logo on every page) count once.
    std::size_t n = sizeof(*this);
    QSet<const void*> shared;
    QSet<qint64> images;
    auto text = [&](const QString& s) -> std::size_t {
        if (s.isEmpty())
            return 0;
        if (!s.isDetached()) {
            if (shared.contains(s.constData()))
                return 0;
            shared.insert(s.constData());
        }
        return sizeof(QArrayData) + std::size_t(s.capacity() + 1) * sizeof(QChar);
    };
    for (const PreparedPage& p : pages) {
        n += sizeof(p) + std::size_t(p.items.capacity()) * sizeof(Primitive);
        for (const Primitive& it : p.items) {
            n += text(it.text) + text(it.fontFamily);
            if (!it.image.isNull() && !images.contains(it.image.cacheKey())) {
                images.insert(it.image.cacheKey());
                n += std::size_t(it.image.sizeInBytes());
            }
        }
    }
    return n;
}

Report::Report() = default;
Report::~Report() = default;

Status readTemplateFile(const QString& fileName, QByteArray& bytes)
{
    namespace limits = borvik::limits;
    bytes.clear();
    QFile f(fileName);
    if (!f.exists())
        return Status::fail(engineText(QStringLiteral("Šablóna zostavy sa nenašla: %1")).arg(fileName));
    const Status tooLarge = Status::fail(engineText(QStringLiteral("Šablóna zostavy %1 je väčšia ako %2 MB"))
                                             .arg(fileName)
                                             .arg(limits::InMiB(limits::TemplateFileBytes)));
    // The size is known before anything is read.
    if (f.size() > limits::TemplateFileBytes)
        return tooLarge;
    const Status unreadable = Status::fail(engineText(QStringLiteral("Šablóna zostavy %1 sa nedá prečítať")).arg(fileName));
    if (!f.open(QIODevice::ReadOnly))
        return unreadable;
    QByteArray read = borvik::ReadAtMost(f, limits::TemplateFileBytes);
    if (read.size() > limits::TemplateFileBytes)
        return tooLarge;
    if (f.error() != QFileDevice::NoError)
        return unreadable;
    bytes = std::move(read);
    return Status::ok();
}

Status Report::loadFromFile(const QString& fileName)
{
    QByteArray bytes;
    Status s = readTemplateFile(fileName, bytes);
    if (s)
        s = loadFromBytes(bytes);
    if (s)
        m_fileName = fileName;
    return s;
}

Status Report::loadFromBytes(const QByteArray& xml)
{
    TemplateDocument document;
    Status s = TemplateDocument::parse(xml, document);
    if (s)
        s = loadFromDocument(std::move(document));
    m_fileName.clear();
    if (!s) {
        clearTemplate();
        return s;
    }
    m_bytes = xml;
    return Status::ok();
}

Status Report::loadFromDocument(TemplateDocument document)
{
    auto t = std::make_unique<Template>();
    Status s = readTemplate(document, *t);
    if (!s) {
        clearTemplate();
        return s;
    }
    numberAggregates(*t);
    m_template.reset();
    m_document = std::move(document);
    m_template = std::move(t);
    m_bytes.clear();
    m_warnings = m_template->warnings;
    m_missing.clear();
    return Status::ok();
}

bool Report::hasTemplate() const { return m_template != nullptr; }

void Report::clearTemplate()
{
    m_template.reset();
    m_document = TemplateDocument();
    m_fileName.clear();
    m_bytes.clear();
}

void Report::setVariable(const QString& name, const QString& expression)
{
    m_variables.insert(name.toUpper(), expression);
    m_variableNames.insert(name.toUpper(), name);
}

QString Report::variable(const QString& name) const { return m_variables.value(name.toUpper()); }
bool Report::hasVariable(const QString& name) const { return m_variables.contains(name.toUpper()); }

void Report::removeVariable(const QString& name)
{
    m_variables.remove(name.toUpper());
    m_variableNames.remove(name.toUpper());
}

void Report::clearVariables()
{
    m_variables.clear();
    m_variableNames.clear();
}

void Report::addDataSource(DataSource* source)
{
    if (source && std::find(m_sources.begin(), m_sources.end(), source) == m_sources.end())
        m_sources.push_back(source);
}

void Report::removeDataSource(DataSource* source)
{
    m_sources.erase(std::remove(m_sources.begin(), m_sources.end(), source), m_sources.end());
}

void Report::clearDataSources() { m_sources.clear(); }

const std::vector<ReportScriptMessage>& Report::scriptMessages() const { return m_scriptMessages; }

std::vector<DialogPage*> Report::dialogPages() const
{
    std::vector<DialogPage*> out;
    if (m_template)
        for (const auto& d : m_template->dialogs)
            out.push_back(d.get());
    return out;
}

Status Report::prepare(bool clearPrevious)
{
    // The template's handlers run row by row, each a run of its own: what
    // they keep adds up against one memory ceiling for the whole report.
    const script::ScriptMemoryScope scriptMemory;
    m_cancelled = false;
    m_interrupted = false;
    m_scriptMessages.clear();
    if (!m_template) {
        if (clearPrevious)
            m_prepared.pages.clear();
        return Status::fail(engineText(QStringLiteral("Zostava nemá šablónu")));
    }
    LayoutInput in;
    in.missing = &m_missing;
    in.tmpl = m_template.get();
    in.variables = &m_variables;
    in.sources = &m_sources;
    in.locale = m_locale;
    if (!m_fileName.isEmpty())
        in.templateFolder = QFileInfo(m_fileName).absolutePath();
    if (m_progress)
        in.progress = [this](int pages) {
            if (m_progress(pages))
                return true;
            m_interrupted = true;
            return false;
        };

    // A script changes the template and the variables as the report runs:
    // it gets a copy of both for this preparation.
    std::unique_ptr<Template> scripted;
    std::unique_ptr<ReportScript> script;
    QMap<QString, QString> variables;
    if (m_template->needsScript && !m_document.isEmpty()) {
        scripted = std::make_unique<Template>();
        if (Status s = readTemplate(m_document, *scripted); !s)
            return s;
        numberAggregates(*scripted);
        // The values chosen in the dialog pages are the template's own.
        scripted->dialogs = m_template->dialogs;
        variables = m_variables;
        script = std::make_unique<ReportScript>(*scripted, variables, m_locale);
        script->setDialogShower(m_dialogHandler);
        in.tmpl = scripted.get();
        in.variables = &variables;
        in.script = script.get();
        in.doublePass = scripted->doublePass;
    }

    // As the format runs them: the script's main block, then each dialog
    // page with its events (they set variables, hide bands), then the
    // report.
    const bool showsDialogs = m_dialogHandler
                              && std::any_of(m_template->dialogs.begin(), m_template->dialogs.end(),
                                             [](const auto& d) { return d->visible; });
    if (script && showsDialogs)
        script->runMain();
    for (const auto& dialog : m_template->dialogs) {
        if (!dialog->visible || !m_dialogHandler)
            continue;
        const bool go = script ? script->presentDialog(*dialog) : m_dialogHandler(*dialog);
        if (!go) {
            m_cancelled = true;
            if (script)
                m_scriptMessages = script->messages();
            return Status::fail(engineText(QStringLiteral("Zostava bola zrušená v jej dialógu %1")).arg(dialog->name));
        }
    }
    if (clearPrevious)
        m_prepared.pages.clear();
    m_warnings = m_template->warnings;
    m_missing.clear();

    std::vector<PreparedPage> pages;
    Status s;
    if (in.doublePass) {
        // The first pass counts the pages (the script runs in it too, as
        // in the designer's engine; Engine.FinalPass tells them apart).
        std::vector<PreparedPage> first;
        QStringList firstWarnings;
        in.finalPass = false;
        s = layoutReport(in, first, firstWarnings);
        if (s) {
            in.firstPass = false;
            in.finalPass = true;
            in.knownTotalPages = int(first.size());
            s = layoutReport(in, pages, m_warnings);
        }
    } else {
        s = layoutReport(in, pages, m_warnings);
    }
    if (script) {
        m_scriptMessages = script->messages();
        for (const ReportScriptMessage& m : m_scriptMessages)
            m_warnings.append(m.toString());
    }
    if (!s)
        return s;
    for (PreparedPage& p : pages) {
        p.items.shrink_to_fit();
        m_prepared.pages.push_back(std::move(p));
    }
    return Status::ok();
}

QStringList Report::missingTexts(const std::function<QString(const QString&)>& translate) const
{
    QStringList out;
    for (const MissingName& m : m_missing)
        out << missingNameText(m, translate);
    return out;
}

} // namespace borvik::report
