#include "report/kinds/DotMatrix.h"

namespace borvik::report {

namespace {

// The printer's own style bits: bold, italic and underline as a memo's,
// then its wide, condensed and pitch modes.
constexpr Attribute PrinterFontStyle{"FontStyle", AttributeType::Integer, "0"};

// A text printer prints in character cells of 9.6 by 17 pixels in its own
// font; a fixed-pitch font of that pitch stands in for it.
void readDotMatrixMemo(const TemplateNode& a, TemplateObject& o, QStringList&)
{
    o.fontFamily = QStringLiteral("Courier New");
    o.fontPixels = 16;
    o.fontStyle = int(PrinterFontStyle.number(a)) & (FontBold | FontItalic | FontUnderline);
    o.textColor = Qt::black;
}

} // namespace

const ObjectKind& dotMatrixMemoKind()
{
    static const ObjectKind kind{.tag = "TfrxDMPMemoView",
                                 .kind = TemplateObject::Kind::Memo,
                                 .extends = "TfrxMemoView",
                                 .read = readDotMatrixMemo};
    return kind;
}

const ObjectKind& dotMatrixLineKind()
{
    static const ObjectKind kind{.tag = "TfrxDMPLineView", .kind = TemplateObject::Kind::Drawn, .extends = "TfrxLineView",
                                 .line = true};
    return kind;
}

} // namespace borvik::report
