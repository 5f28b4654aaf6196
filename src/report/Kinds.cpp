#include "report/Kinds.h"

#include "report/kinds/Barcode.h"
#include "report/kinds/Chart.h"
#include "report/kinds/CheckBox.h"
#include "report/kinds/CrossTab.h"
#include "report/kinds/DotMatrix.h"
#include "report/kinds/Gradient.h"
#include "report/kinds/LineShape.h"
#include "report/kinds/Memo.h"
#include "report/kinds/Page.h"
#include "report/kinds/Picture.h"
#include "report/kinds/RichText.h"
#include "report/kinds/Subreport.h"

#include <algorithm>

namespace borvik::report {

namespace {

// A kind that extends another takes what it names nothing of from it.
QList<ObjectKind> linked(QList<ObjectKind> kinds)
{
    for (ObjectKind& k : kinds) {
        if (!k.extends)
            continue;
        const auto base = std::find_if(kinds.cbegin(), kinds.cend(),
                                       [&](const ObjectKind& b) { return qstrcmp(b.tag, k.extends) == 0; });
        Q_ASSERT(base != kinds.cend());
        k.base = &*base;
        k.draw = k.draw ? k.draw : base->draw;
        k.rows = k.rows.empty() ? base->rows : k.rows;
        k.rowsOf = k.rowsOf ? k.rowsOf : base->rowsOf;
        k.scriptObject = k.scriptObject ? k.scriptObject : base->scriptObject;
    }
    return kinds;
}

} // namespace

const QList<ObjectKind>& objectKinds()
{
    static const QList<ObjectKind> kinds = linked({
        memoKind(),
        pictureKind(),
        lineKind(),
        shapeKind(),
        barcodeKind(),
        barcode2DKind(),
        chartKind(),
        checkBoxKind(),
        richTextKind(),
        dataCrossTabKind(),
        gradientKind(),
        subreportKind(),
        systemMemoKind(),
        crossTabKind(),
        dotMatrixMemoKind(),
        dotMatrixLineKind(),
    });
    return kinds;
}

const QList<PageKind>& pageKinds()
{
    static const QList<PageKind> kinds{
        reportPageKind(),
        dotMatrixPageKind(),
        dialogPageKind(),
        dataPageKind(),
    };
    return kinds;
}

const ObjectKind* objectKind(QStringView tag)
{
    for (const ObjectKind& k : objectKinds())
        if (QLatin1String(k.tag) == tag)
            return &k;
    return nullptr;
}

const ObjectKind& objectKindOf(const TemplateObject& object)
{
    if (object.kindEntry)
        return *object.kindEntry;
    const QList<ObjectKind>& kinds = objectKinds();
    const auto k = std::find_if(kinds.begin(), kinds.end(), [&](const ObjectKind& e) { return e.kind == object.kind; });
    // Every TemplateObject::Kind has an entry (see the kinds test).
    return k != kinds.end() ? *k : kinds.front();
}

const PageKind* pageKind(QStringView tag)
{
    for (const PageKind& k : pageKinds())
        if (QLatin1String(k.tag) == tag)
            return &k;
    return nullptr;
}

bool isReportPageTag(QStringView tag)
{
    const PageKind* k = pageKind(tag);
    return k && k->holds == PageKind::Holds::Bands;
}

bool isDialogPageTag(QStringView tag)
{
    const PageKind* k = pageKind(tag);
    return k && k->holds == PageKind::Holds::Controls;
}

} // namespace borvik::report
