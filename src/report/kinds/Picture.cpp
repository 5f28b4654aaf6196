#include "report/kinds/Picture.h"

#include "report/ScriptObjects.h"
#include "script/Executor.h"

namespace borvik::report {

namespace {

using T = AttributeType;

constexpr Attribute FileLink{"FileLink", T::Text, "", "Súbor (výraz)", group::General};
constexpr Attribute KeepAspectRatio{"KeepAspectRatio", T::Bool, "True", "Zachovať pomer strán", group::General};
constexpr Attribute HighQuality{"HightQuality", T::Bool, "False"}; // sic: the format's name
constexpr Attribute Transparent{"Transparent", T::Bool, "False"};
constexpr Attribute TransparentColor{"TransparentColor", T::Color, "16777215"};

void readPicture(const TemplateNode& a, TemplateObject& o, QStringList&)
{
    o.keepAspect = KeepAspectRatio.flag(a);
    setFileLink(o, FileLink.text(a));
}

void drawPicture(const TemplateObject& o, const ObjectContent& c, Primitive& p, QList<Primitive>& out)
{
    p.kind = Primitive::Kind::Image;
    p.image = c.image;
    p.keepAspect = o.keepAspect;
    if (p.image.isNull() && p.frameLines == 0 && !p.fill.isValid())
        return;
    out.push_back(std::move(p));
}

using script::ClassBuilder;
using script::NativeCall;

ViewComponent& view(NativeCall& c) { return c.self<ViewComponent>(); }

void pictureMembers(ClassBuilder& b)
{
    // Set as the format's setter assigns: another picture's, or none for nil.
    b.property(QStringLiteral("property Picture: TPicture read write"),
               [](NativeCall& c) { c.result = script::objectValue(pictureOf(view(c))); },
               [](NativeCall& c) { setFileLink(view(c).object, pictureLinkArg(c, 0)); });
    b.method(QStringLiteral("procedure LoadFromFile(const FileName: String)"), [](NativeCall& c) {
        QString path = c.strArg(0);
        path.replace(QLatin1Char('\''), QLatin1String("''"));
        setFileLink(view(c).object, QLatin1Char('\'') + path + QLatin1Char('\''));
    });
    b.property(QStringLiteral("property KeepAspectRatio: Boolean read write"),
               [](NativeCall& c) { c.setResult(view(c).object.keepAspect); },
               [](NativeCall& c) { view(c).object.keepAspect = c.boolArg(0); });
    b.property(QStringLiteral("property FileLink: String read write"),
               [](NativeCall& c) { c.setResult(view(c).object.fileLink); },
               [](NativeCall& c) { setFileLink(view(c).object, c.strArg(0)); });
}

constexpr const Attribute* kRows[] = {&FileLink, &KeepAspectRatio, &common::FrameLines, &common::FrameWidth,
                                      &common::FrameColor, &common::Fill, &common::DataSet, &common::DataField};

AttributeList newPicture()
{
    return {KeepAspectRatio.initial(), HighQuality.initial(), Transparent.initial(), TransparentColor.initial()};
}

} // namespace

const ObjectKind& pictureKind()
{
    static const ObjectKind kind{.tag = "TfrxPictureView",
                                 .kind = TemplateObject::Kind::Picture,
                                 .read = readPicture,
                                 .draw = drawPicture,
                                 .rows = kRows,
                                 .scriptMembers = pictureMembers,
                                 .caption = "Obrázok",
                                 .glyph = 0xf03e,
                                 .namePrefix = "Picture",
                                 .size = {100, 100},
                                 .newAttributes = newPicture};
    return kind;
}

} // namespace borvik::report
