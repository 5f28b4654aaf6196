#pragma once
// The template's script during one preparation: compiled by the Pascal
// interpreter of src/script against the report's classes and the
// template's named elements, run at the events the elements name, and
// asked by the layout for what [expressions] cannot answer themselves
// (functions of the script and of the function library, script variables,
// members of objects).
//
// A script that does not compile is one message naming the line; the
// report is then prepared without it (the function library still serves
// the expressions). An error in a handler is one message (the same error
// again is not repeated) and the report goes on; a handler that runs out
// of its instruction budget stops the script for the rest of the
// preparation.

#include "report/ScriptMessage.h"
#include "report/ScriptObjects.h"
#include "report/Template.h"

#include <QHash>
#include <QLocale>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

namespace borvik::script {
class Executor;
struct Routine;
} // namespace borvik::script

namespace borvik::report {

class ReportScript final : public ReportScriptContext {
public:
    // The template is the preparation's own copy: scripts change it.
    // Variables are the preparation's (upper-case name -> expression).
    ReportScript(Template& tmpl, QMap<QString, QString>& variables, const QLocale& locale);
    ~ReportScript() override;
    ReportScript(const ReportScript&) = delete;
    ReportScript& operator=(const ReportScript&) = delete;

    bool compiled() const { return m_compiled; }
    const std::vector<ReportScriptMessage>& messages() const { return m_messages; }

    void setSite(ScriptEngineSite* site) { m_site = site; }
    // The main block (once), then the report's OnStartReport; OnStopReport.
    void startReport();
    // The main block alone, before the dialog pages are shown; a second
    // call does nothing.
    void runMain();
    // A handler the template names outside the layout (a dialog page's
    // OnActivate, a button's OnClick), with the named element as Sender.
    void runHandler(const QString& handler, const QString& sender);
    void stopReport();
    // Runs the handler an element's event names (nothing when none).
    void fire(const ScriptEvents& events, ScriptEvents::Event event)
    {
        if (events.bound[event] >= 0)
            run(events, event);
    }

    // Changes scripts make to a band's objects while it prints last only
    // for that print (text and geometry), as the designer's engine does.
    void beginBand(TemplateBand& band);
    void endBand();
    // What the band's memos print, once its data is filled in (one per
    // object of the band); held until endBand.
    void dataFilled(std::vector<PrintedMemo>& texts);

    // For the layout's expressions; false when the script knows nothing by
    // that name (the layout then warns).
    bool call(const QString& name, const std::vector<Value>& args, Value& out);
    bool member(const QString& path, Value& out);
    bool name(const QString& name, Value& out);
    // A variable the script declares itself (no element of the report).
    bool scriptVariable(const QString& name, Value& out);

    // ReportScriptContext
    Template& templ() override { return m_tmpl; }
    TemplateObject* objectOf(const TemplateNode& node) override { return m_objects.value(&node); }
    TemplateBand* bandOf(const TemplateNode& node) override { return m_bands.value(&node); }
    TemplatePage* pageOf(const TemplateNode& node) override { return m_pages.value(&node); }
    DialogPage* dialogOf(const TemplateNode& node) override { return m_dialogs.value(&node); }
    DialogControl* dialogControlOf(const TemplateNode& node) override { return m_dialogControls.value(&node); }
    ScriptEngineSite* site() override { return m_site; }
    QLocale locale() const override { return m_locale; }
    Value variableValue(const QString& name) override;
    void setVariable(const QString& name, const QString& expression) override;
    Value evaluateText(const QString& expression) override;
    void replaceText(TemplateObject& memo, const QString& text) override;
    void willMove(TemplateObject& object) override;
    PrintedMemo* printedOf(const TemplateObject& memo) override;
    void syncAfterRuns(ReportComponent& component) override;
    script::Value elementValue(const QString& name) override;
    // ShowModal: a stop point of the script, as its message boxes are. A
    // page that shows already (its OnActivate calling its own ShowModal)
    // is not shown again: EInvalidOperation, as the format's forms raise.
    int showDialog(DialogPage& page) override;
    // What shows a dialog page for ShowModal (the report's dialog handler).
    void setDialogShower(std::function<bool(DialogPage&)> shower) { m_showDialog = std::move(shower); }
    // Shows a page as the report does before it is prepared: its OnActivate
    // runs, then the dialog handler shows it; true when it was confirmed.
    bool presentDialog(DialogPage& page);

    // The script text as the interpreter compiles it: <references> become
    // Get('...') calls, Set(...) becomes SetVariable(...), a #language line
    // goes; lines keep their numbers. With aggregates given, a call of SUM,
    // AVG, MIN, MAX or COUNT over one of the bands (upper-case names) on one
    // line becomes ReportAggregate(n), n the index of its text in the list.
    static QString preprocess(const QString& text, const QSet<QString>& bands = {},
                              QStringList* aggregates = nullptr);

private:
    struct Handler {
        const script::Routine* routine = nullptr;
        QString name;
        int arity = 0;
    };
    struct Stash {
        TemplateObject* object = nullptr;
        bool hasText = false;
        QString text;
        std::vector<TextPart> parts;
        bool hasRect = false;
        QRectF rect;
    };
    struct Scope {
        TemplateBand* band = nullptr;
        std::vector<Stash> stashes;
        std::vector<PrintedMemo>* printed = nullptr; // once the band's data is filled in
    };

    void indexTemplate();
    void declareElements(script::Environment& env);
    void compileScript(const std::shared_ptr<script::Environment>& env);
    void bindGlobals();
    void bindEvents(ScriptEvents& events, const QString& owner, const std::shared_ptr<ReportComponent>& sender);
    void run(const ScriptEvents& events, ScriptEvents::Event event);
    void report(ReportScriptMessage m);
    Stash* stashFor(TemplateObject& o);
    void retire(std::vector<TextPart>&& parts);
    bool intrinsic(const QString& name, const std::vector<Value>& args, Value& out);

    Template& m_tmpl;
    QMap<QString, QString>& m_variables;
    QLocale m_locale;
    ScriptEngineSite* m_site = nullptr;
    bool m_compiled = false;
    bool m_running = false; // false once the script is stopped
    bool m_mainDone = false;
    std::function<bool(DialogPage&)> m_showDialog;
    QSet<const DialogPage*> m_shownDialogs; // pages being shown
    int m_depth = 0;                        // handlers running inside each other
    std::vector<ReportScriptMessage> m_messages;

    QHash<const TemplateNode*, TemplateObject*> m_objects;
    QHash<const TemplateNode*, TemplateBand*> m_bands;
    QHash<const TemplateNode*, TemplatePage*> m_pages;
    QHash<const TemplateNode*, DialogPage*> m_dialogs;
    QHash<const TemplateNode*, DialogControl*> m_dialogControls;
    struct Element {
        const TemplateNode* node;
        QString name;
        const ScriptObjectKind* kind; // null: a component of no known kind
    };
    std::vector<Element> m_elements;
    struct Bound {
        std::shared_ptr<ReportComponent> component;
        script::Value value;
    };
    QHash<QString, Bound> m_components; // upper-case name
    std::vector<ReportComponent*> m_synced;
    std::vector<script::Value> m_senders;
    std::vector<Handler> m_handlers;

    std::shared_ptr<script::Environment> m_env;
    std::unique_ptr<script::Executor> m_exec;
    std::shared_ptr<ReportComponent> m_report;
    std::shared_ptr<script::ScriptObject> m_engine;

    std::vector<Scope> m_scopes;
    std::vector<std::vector<TextPart>> m_retired;
    QHash<QString, std::shared_ptr<Expr>> m_expressions;
    QStringList m_aggregateCalls; // the script's aggregates as written
    QSet<QString> m_reported;
};

} // namespace borvik::report
