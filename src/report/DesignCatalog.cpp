/*
 * Builds the designer's view of the template format from the kind registry. designerTools makes
 * the tool bar entries once, from the object kinds and then the dialog-control kinds. propertiesOf
 * chooses an element's inspector rows by what the element is (report root, page, band, dialog
 * control, else object) and adds its events at the end. propertyValue and propertyAttributes read
 * and write one PropertyDef. They use the declaration's own readValue and writeValue where it has
 * them, and otherwise handle fonts, frames, numbers and child elements. Font values pass as
 * "family|pixels|style bits" text between these functions and QFont.
 */
#include "report/DesignCatalog.h"

#include "report/kinds/Report.h"

#include <algorithm>
#include <cmath>

namespace borvik::report {

namespace {

using Type = AttributeType;

// Group caption under which addEvents files every event row.
const char* const kEvents = "Udalosti";
// Geometry rows that every object and dialog control gets right after Name.
constexpr const Attribute* kPosition[] = {&common::Left, &common::Top, &common::Width, &common::Height};

void addRows(QList<PropertyDef>& out, AttributeRows rows)
{
    for (const Attribute* a : rows)
        out << PropertyDef::of(*a);
}

// Event rows get no declaration and no fallback, so propertyValue reads them straight from the
// node's attribute of that name.
void addEvents(QList<PropertyDef>& out, const QStringList& events)
{
    for (const QString& e : events) {
        PropertyDef d;
        d.key = d.caption = e;
        d.type = Type::Event;
        d.group = QString::fromUtf8(kEvents);
        out << d;
    }
}

QStringList namesOf(std::span<const Attribute* const> events)
{
    QStringList out;
    for (const Attribute* a : events)
        out << a->name();
    return out;
}

// A control of a dialog page: one the designer knows, or any element the
// page holds.
bool isControl(const TemplateNode& node)
{
    // A known control tag counts wherever it stands; an unknown tag counts only as a direct child
    // of a dialog page.
    return dialogControlKind(node.tag) || (node.parent && isDialogPageTag(node.parent->tag));
}

QString nameOf(const char* key) { return QString::fromLatin1(key); }

// A font kept under a prefix ("Highlight.Font" in Highlight.Font.Name...).
QString fontPrefix(const PropertyDef& d) { return d.key.chopped(std::min<qsizetype>(d.key.size(), 4)); }

// The font value of the Font.* attributes under prefix; what they do not
// name comes from under's own font (a highlight's from its memo's), else
// from the format's defaults.
QString fontValueIn(const TemplateNode& node, const QString& prefix, const TemplateNode* under)
{
    // Starts from the format's defaults. The default height goes through templateNumber and
    // fontPixelsOfHeight, as a stored height would.
    QString family = QString::fromLatin1(common::FontName.fallback);
    double px = fontPixelsOfHeight(templateNumber(QString::fromLatin1(common::FontHeight.fallback)));
    int style = 0;
    // With under given, its own font replaces the defaults. It is resolved with an empty prefix
    // and no further parent, so only one level is inherited: a highlight without Font.Name takes
    // its memo's family.
    if (under) {
        const QStringList own = fontValueIn(*under, QString(), nullptr).split(QLatin1Char('|'));
        family = own.value(0);
        px = own.value(1).toDouble();
        style = own.value(2).toInt();
    }
    if (const QString name = node.attr(prefix + common::FontName.name()); !name.isEmpty())
        family = name;
    px = templateFontPixels(node.attr(prefix + common::FontHeight.name()), px);
    // When the style attribute is present it replaces the inherited style bits as a whole; the
    // bits are not merged.
    if (const QString styles = node.attr(prefix + common::FontStyle.name()); !styles.isEmpty())
        style = templateFontStyle(styles);
    return fontValue(family, px, style);
}

DesignerTool toolOf(const ObjectKind& k)
{
    // The kind's optional factories are called only once, because designerTools keeps the list it
    // builds. The last field marks the entry as a report object, not a dialog control.
    return DesignerTool{k.tagName(),
                        QString::fromUtf8(k.caption),
                        QString::fromLatin1(k.namePrefix),
                        k.size,
                        k.newAttributes ? k.newAttributes() : AttributeList{},
                        k.newChildren ? k.newChildren() : NewChildren{},
                        k.glyph,
                        false};
}

DesignerTool toolOf(const DialogControlKind& k)
{
    // A dialog control starts with the shared dialog font attributes followed by the kind's own.
    // It holds no child elements and is flagged as a control.
    return DesignerTool{k.tagName(),
                        QString::fromUtf8(k.caption),
                        QString::fromLatin1(k.namePrefix),
                        k.size,
                        dialogControlFont() + (k.newAttributes ? k.newAttributes() : AttributeList{}),
                        {},
                        k.glyph,
                        true};
}

} // namespace

// Choices fill two parallel lists, stored values and captions, one entry each per AttributeChoice,
// so the same index pairs them.
PropertyDef PropertyDef::of(const Attribute& a)
{
    PropertyDef d;
    d.key = a.name();
    d.caption = QString::fromUtf8(a.caption);
    d.type = a.type;
    d.group = QString::fromUtf8(a.group);
    for (const AttributeChoice& c : a.choices) {
        d.choices << QString::fromLatin1(c.value);
        d.choiceCaptions << QString::fromUtf8(c.caption);
    }
    d.fallback = QString::fromUtf8(a.fallback);
    // child stays empty unless the declaration names a child element. A non-empty child sends
    // propertyValue and DesignModel::setProperty down their child-element path.
    if (a.child)
        d.child = nameOf(a.child);
    d.attribute = &a;
    return d;
}

const QList<DesignerTool>& designerTools()
{
    // Built on the first call and kept for the program's life. designerTool hands out pointers
    // into this list, and they stay valid because it never changes.
    static const QList<DesignerTool> tools = [] {
        QList<DesignerTool> out;
        // Kinds without a caption are left out: the designer reads them but has no tool that
        // inserts them.
        for (const ObjectKind& k : objectKinds())
            if (k.caption)
                out << toolOf(k);
        for (const DialogControlKind& k : dialogControlKinds())
            if (k.caption)
                out << toolOf(k);
        return out;
    }();
    return tools;
}

const DesignerTool* designerTool(QStringView tag)
{
    // An exact tag match is tried first. Failing that, a caption-less kind falls back recursively
    // to its base kind's tool, so a chain of such kinds resolves to the first ancestor that has a
    // tool.
    for (const DesignerTool& t : designerTools())
        if (t.tag == tag)
            return &t;
    // A kind the designer does not insert shows as the kind it extends
    // (TfrxSysMemoView as a memo).
    if (const ObjectKind* k = objectKind(tag); k && !k->caption && k->base)
        return designerTool(k->base->tagName());
    return nullptr;
}

QList<PropertyDef> propertiesOf(const TemplateNode& node)
{
    QList<PropertyDef> out;
    const QString& tag = node.tag;
    // The first matching branch decides: report root, page kind, band kind, dialog control, and
    // otherwise any element is treated as an object.
    if (isReportRoot(tag)) {
        addRows(out, reportRows());
    } else if (const PageKind* page = pageKind(tag)) {
        addRows(out, page->rows);
    } else if (const BandKind* band = bandKind(tag)) {
        for (const Attribute* a : bandRows(*band))
            out << PropertyDef::of(*a);
    } else if (isControl(node)) {
        // Dialog control rows are Name, position, the known kind's own rows, then the rows shared
        // by all controls. An unknown control gets only Name, position and the shared rows.
        out << PropertyDef::of(common::Name);
        addRows(out, kPosition);
        if (const DialogControlKind* known = dialogControlKind(tag))
            addRows(out, known->rows);
        addRows(out, kDialogControlRows);
    } else {
        // Objects, also those the designer only moves.
        out << PropertyDef::of(common::Name);
        addRows(out, kPosition);
        // An unknown tag gets only Name and position. A known kind adds its fixed rows and,
        // through rowsOf, rows that depend on this node's contents.
        if (const ObjectKind* known = objectKind(tag)) {
            addRows(out, known->rows);
            if (known->rowsOf)
                addRows(out, known->rowsOf(node));
        }
    }
    // Events come last, after every attribute row.
    addEvents(out, eventsOf(node));
    return out;
}

std::optional<PropertyDef> textProperty(const TemplateNode& node)
{
    // Builds the full property list and returns the first Memo or RichText row in that order, so
    // an element with several text rows yields the earliest one.
    for (const PropertyDef& d : propertiesOf(node))
        if (d.type == PropertyDef::Type::Memo || d.type == PropertyDef::Type::RichText)
            return d;
    return std::nullopt;
}

// Looks at most one level deeper than the direct children. It takes a direct child of the
// property's tag, else the first such grandchild in child order, such as an item inside a
// collection element.
TemplateNode* propertyElement(const TemplateNode& node, const PropertyDef& d)
{
    if (TemplateNode* direct = node.child(d.child))
        return direct;
    for (const auto& c : node.children)
        if (TemplateNode* inner = c->child(d.child))
            return inner;
    return nullptr;
}

QString propertyValue(const TemplateNode& node, const PropertyDef& d)
{
    // A child property is read from the child element through a copy whose child is cleared, so
    // the recursive call takes the plain path.
    if (!d.child.isEmpty()) {
        const TemplateNode* child = propertyElement(node, d);
        PropertyDef own = d;
        own.child.clear();
        // A highlight's font is the memo's where it names none.
        if (d.type == Type::Font) {
            static const TemplateNode none;
            return fontValueIn(child ? *child : none, fontPrefix(own), &node);
        }
        // Without the child element, the declaration's fallback text is the value.
        return child ? propertyValue(*child, own) : d.fallback;
    }
    const Attribute* a = d.attribute;
    // A declaration's own reader takes precedence over every case below.
    if (a && a->readValue)
        return a->readValue(node, *a);
    switch (d.type) {
    case Type::Font:
        // A font with an empty prefix is the element's own and inherits nothing. A prefixed font
        // such as "Highlight.Font" falls back to the element's own Font.* attributes.
        return fontValueIn(node, fontPrefix(d), fontPrefix(d).isEmpty() ? nullptr : &node);
    case Type::Frame:
        return QString::number(templateFrameLines(node.attr(d.key)));
    default:
        break;
    }
    if (a)
        return a->value(node);
    // Only rows without a declaration get here, such as events. They read the raw attribute, or
    // the fallback when the attribute is absent.
    return node.has(d.key) ? node.attr(d.key) : d.fallback;
}

AttributeList propertyAttributes(const TemplateNode& node, const PropertyDef& d, const QString& value)
{
    const Attribute* a = d.attribute;
    // A declaration's own writer takes precedence over every case below.
    if (a && a->writeValue)
        return a->writeValue(node, *a, value);
    switch (d.type) {
    case Type::Font: {
        const QStringList parts = value.split(QLatin1Char('|'));
        // Font text with other than exactly three parts writes nothing. The pixel size is written
        // negated into the height attribute.
        if (parts.size() != 3)
            return {};
        const QString prefix = fontPrefix(d);
        AttributeList out{{prefix + common::FontName.name(), parts[0]},
                          {prefix + common::FontHeight.name(), templateNumberText(-parts[1].toDouble())},
                          {prefix + common::FontStyle.name(), parts[2]}};
        // A memo that took its band's font keeps the one chosen now.
        if (prefix.isEmpty() && common::ParentFont.in(node))
            out << common::ParentFont(QStringLiteral("False"));
        return out;
    }
    case Type::DataSet:
        return dataSetAttributes(value);
    case Type::Number:
        // The typed text is normalised through templateNumber. The present attribute text goes
        // along to templateNumberText for the rewrite.
        return {{d.key, templateNumberText(templateNumber(value), node.attr(d.key))}};
    default:
        break;
    }
    // Where the element keeps the value under another name, it stays there.
    if (a && a->alias && node.has(nameOf(a->alias)))
        return {{nameOf(a->alias), value}};
    // The older attribute name is reused only when the declared name is absent and the older one
    // is present; otherwise the declared key is written.
    if (a && a->older && !node.has(d.key) && node.has(nameOf(a->older)))
        return {{nameOf(a->older), value}};
    return {{d.key, value}};
}

QString fontValue(const QString& family, double pixels, int style)
{
    return family + QLatin1Char('|') + templateNumberText(pixels) + QLatin1Char('|') + QString::number(style);
}

QFont fontOfValue(const QString& value)
{
    const QStringList parts = value.split(QLatin1Char('|'));
    // Missing parts fall back to the default family and style 0. The size is rounded and held at 1
    // pixel or more, so "X|0.4|0" gives 1 px.
    QFont f(parts.value(0, QString::fromLatin1(common::FontName.fallback)));
    f.setPixelSize(std::max(1, int(std::lround(parts.value(1).toDouble()))));
    const int style = parts.value(2).toInt();
    f.setBold(style & FontBold);
    f.setItalic(style & FontItalic);
    f.setUnderline(style & FontUnderline);
    f.setStrikeOut(style & FontStrikeOut);
    return f;
}

double fontPixelsOfValue(const QString& value) { return value.section(QLatin1Char('|'), 1, 1).toDouble(); }

double fontPointsOfPixels(double pixels)
{
    // Converts at 96 pixels per inch. A result on a half point is kept (at least 0.5); anything
    // else rounds to a whole point (at least 1). 14 px gives exactly 10.5 pt and stays; 13 px
    // gives 9.75 pt and becomes 10.
    const double points = pixels * 72.0 / kPixelsPerInch;
    const double half = std::round(points * 2) / 2;
    if (std::abs(points - half) < 1e-6)
        return std::max(0.5, half);
    return std::max(1.0, std::round(points));
}

// 10.5 pt gives 14 px, which fontPointsOfPixels turns back into 10.5.
double fontPixelsOfPoints(double points) { return std::max(1.0, std::round(points * kPixelsPerInch / 72.0)); }

QString fontValueOf(const QFont& font)
{
    // A font sized in points has no pixel size, so its points are converted. The style bits then
    // collect bold, italic, underline and strike-out.
    const double px = font.pixelSize() > 0 ? font.pixelSize() : fontPixelsOfPoints(font.pointSizeF());
    int style = 0;
    if (font.bold())
        style |= FontBold;
    if (font.italic())
        style |= FontItalic;
    if (font.underline())
        style |= FontUnderline;
    if (font.strikeOut())
        style |= FontStrikeOut;
    return fontValue(font.family(), px, style);
}

QStringList eventsOf(const TemplateNode& node)
{
    const QString& tag = node.tag;
    if (isReportRoot(tag))
        return namesOf(reportEvents());
    if (const PageKind* page = pageKind(tag))
        return namesOf(page->events);
    if (const BandKind* band = bandKind(tag)) {
        // Band events come from bandEvents, which is given the band kind and not a fixed list.
        QStringList out;
        for (const Attribute* a : bandEvents(*band))
            out << a->name();
        return out;
    }
    // What the report window passes on of a dialog: a control clicked.
    if (isControl(node))
        return namesOf(kDialogControlEvents);
    // Objects, also those the engine does not read, which stand in a band
    // or on a page; what else the report holds has no events.
    const bool object = objectKind(tag) || !node.parent || bandKind(node.parent->tag) || isReportPageTag(node.parent->tag);
    return object ? namesOf(kObjectEvents) : QStringList{};
}

QString eventHandlerSkeleton(const TemplateNode&, const QString&, const QString& name)
{
    // node and event are not used: every handler gets the same one-parameter procedure with an
    // empty body.
    return QStringLiteral("procedure %1(Sender: TfrxComponent);\nbegin\n\nend;\n").arg(name);
}

QString kindCaption(const TemplateNode& node)
{
    // Tried in order: band kind, tool (including kinds that resolve to their base), page kind with
    // a caption, report root, and the bare tag last.
    if (const BandKind* b = bandKind(node.tag))
        return b->captionText();
    if (const DesignerTool* t = designerTool(node.tag))
        return t->caption;
    if (const PageKind* p = pageKind(node.tag); p && p->caption)
        return QString::fromUtf8(p->caption);
    if (isReportRoot(node.tag))
        return QString::fromUtf8(reportCaption());
    return node.tag;
}

} // namespace borvik::report
