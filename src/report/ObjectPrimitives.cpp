#include "report/ObjectPrimitives.h"

#include "report/Kinds.h"
#include "report/kinds/Memo.h"

#include <QGuiApplication>

namespace borvik::report {

int objectPrimitives(const TemplateObject& o, const ObjectContent& c, const QPointF& origin, QList<Primitive>& out)
{
    Primitive p;
    p.rect = o.rect.translated(origin);
    if (c.height >= 0)
        p.rect.setHeight(c.height);
    p.fill = o.fill;
    p.frameLines = o.frameLines;
    p.frameWidth = o.frameWidth;
    p.frameColor = o.frameColor;
    p.frameStyle = o.frameStyle;
    const qsizetype first = out.size();
    if (const ObjectKindDraw draw = objectKindOf(o).draw)
        draw(o, c, p, out);
    return int(out.size() - first);
}

ObjectContent designContent(const TemplateObject& o)
{
    ObjectContent c;
    c.design = true;
    c.text = o.rawText;
    // Fonts need the GUI application; without one the memo keeps its size.
    if (o.autoWidth && qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        c.width = memoTextWidth(o, makeFont(o.fontFamily, o.fontPixels, o.fontStyle), o.rawText);
    return c;
}

} // namespace borvik::report
