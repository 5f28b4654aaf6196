#include "report/kinds/Subreport.h"

namespace borvik::report {

namespace {

constexpr Attribute PrintOnParent{"PrintOnParent", AttributeType::Bool, "False", "Tlačiť v pásme rodiča", group::General};

void readSubreport(const TemplateNode& a, TemplateObject& o, QStringList&)
{
    auto s = std::make_shared<SubreportSpec>();
    s->pageName = subreport::Page.text(a);
    s->printOnParent = PrintOnParent.flag(a);
    o.spec = std::move(s);
}

void drawSubreport(const TemplateObject& o, const ObjectContent& c, Primitive& box, QList<Primitive>& out)
{
    if (c.design) {
        if (o.spec)
            labelledFrame(o.name + QStringLiteral(": ") + static_cast<const SubreportSpec&>(*o.spec).pageName, box.rect, out);
        return;
    }
    for (Primitive q : c.items) {
        q.rect.translate(box.rect.topLeft());
        q.path.translate(box.rect.topLeft());
        out.push_back(std::move(q));
    }
}

constexpr const Attribute* kRows[] = {&subreport::Page, &PrintOnParent};

AttributeList newSubreport() { return {PrintOnParent.initial()}; }

} // namespace

void markSubreportPages(Template& t)
{
    for (TemplatePage& page : t.pages)
        for (TemplateBand& band : page.bands)
            for (TemplateObject& o : band.objects)
                if (o.kind == TemplateObject::Kind::Subreport)
                    if (auto* s = static_cast<const SubreportSpec*>(o.spec.get()))
                        for (TemplatePage& target : t.pages)
                            if (target.name.compare(s->pageName, Qt::CaseInsensitive) == 0 && &target != &page)
                                target.isSubreport = true;
}

const ObjectKind& subreportKind()
{
    static const ObjectKind kind{.tag = "TfrxSubreport",
                                 .kind = TemplateObject::Kind::Subreport,
                                 .read = readSubreport,
                                 .draw = drawSubreport,
                                 .rows = kRows,
                                 .caption = "Podzostava",
                                 .glyph = 0xf0f6,
                                 .namePrefix = "Subreport",
                                 .size = {200, 40},
                                 .newAttributes = newSubreport};
    return kind;
}

} // namespace borvik::report
