#include "report/ScriptClasses.h"

#include "report/Kinds.h"

#include <QHash>

namespace borvik::report {

namespace {

ScriptObjectKind abstractClass(const QString& cls, const QString& parent, std::function<void(script::ClassBuilder&)> members = {})
{
    ScriptObjectKind k;
    k.scriptClass = cls;
    k.parentClass = parent;
    k.members = std::move(members);
    return k;
}

// The class of a kind's elements, made by the kind's maker.
ScriptObjectKind elementClass(const QString& cls, const QString& parent, QStringList elements, ScriptMembers members,
                              ScriptObjectMaker make)
{
    ScriptObjectKind k = abstractClass(cls, parent);
    k.elements = std::move(elements);
    if (members)
        k.members = members;
    k.make = [cls, make](ReportScriptContext& ctx, const TemplateNode& node) { return make(cls, ctx, node); };
    return k;
}

std::vector<ScriptObjectKind> buildKinds()
{
    std::vector<ScriptObjectKind> kinds;
    const QString component = QStringLiteral("TfrxComponent"), reportComponent = QStringLiteral("TfrxReportComponent");
    kinds.push_back(abstractClass(component, QStringLiteral("TObject"), componentMembers));
    kinds.push_back(abstractClass(reportComponent, component));
    kinds.push_back(abstractClass(QStringLiteral("TfrxView"), reportComponent, viewMembers));
    // A kind's members are declared on the class that brings them; a class
    // derived from another kind's (TfrxSysMemoView) inherits them.
    for (const ObjectKind& o : objectKinds())
        kinds.push_back(elementClass(o.tagName(), o.scriptParent(), {o.tagName()}, o.scriptMembers,
                                     o.scriptObject ? o.scriptObject : makeView<ViewComponent>));

    kinds.push_back(abstractClass(QStringLiteral("TfrxBand"), reportComponent, bandMembers));
    kinds.push_back(abstractClass(QStringLiteral("TfrxDataBand"), QStringLiteral("TfrxBand"), dataBandMembers));
    for (const BandKind& b : bandKinds())
        kinds.push_back(elementClass(b.tagName(), b.scriptParent(), {b.tagName()}, nullptr, makeBand));

    // Pages of one class (the report page and the dot-matrix page) share it.
    kinds.push_back(abstractClass(QStringLiteral("TfrxPage"), component));
    QStringList pageClasses;
    for (const PageKind& p : pageKinds())
        if (p.scriptClass && !pageClasses.contains(QLatin1String(p.scriptClass)))
            pageClasses << QString::fromLatin1(p.scriptClass);
    for (const QString& cls : pageClasses) {
        const PageKind* first = nullptr;
        QStringList elements;
        for (const PageKind& p : pageKinds())
            if (p.scriptClass && cls == QLatin1String(p.scriptClass)) {
                first = first ? first : &p;
                elements << p.tagName();
            }
        kinds.push_back(elementClass(cls, QString::fromLatin1(first->scriptParent), elements, first->scriptMembers,
                                     first->scriptObject));
    }
    kinds.push_back(abstractClass(QStringLiteral("TfrxReport"), component, reportMembers));

    const QString control = QString::fromLatin1(kDialogControlClass);
    kinds.push_back(abstractClass(control, reportComponent, dialogControlMembers));
    for (const DialogControlKind& k : dialogControlKinds())
        kinds.push_back(elementClass(k.tagName(), control, {k.tagName()}, k.scriptMembers, makeDialogControl));
    return kinds;
}

} // namespace

const std::vector<ScriptObjectKind>& scriptObjectKinds()
{
    static const std::vector<ScriptObjectKind> kinds = buildKinds();
    return kinds;
}

const ScriptObjectKind* scriptObjectKind(const QString& element)
{
    static const QHash<QString, const ScriptObjectKind*> byElement = [] {
        QHash<QString, const ScriptObjectKind*> h;
        for (const ScriptObjectKind& k : scriptObjectKinds())
            for (const QString& e : k.elements)
                h.insert(e, &k);
        return h;
    }();
    return byElement.value(element, nullptr);
}

void declareReportScriptClasses(script::Environment& env)
{
    declareReportTypes(env);
    for (const ScriptObjectKind& k : scriptObjectKinds()) {
        script::ClassBuilder b = env.addClass(k.scriptClass, k.parentClass);
        if (k.members)
            k.members(b);
    }
    declareEngineClass(env);
}

} // namespace borvik::report
