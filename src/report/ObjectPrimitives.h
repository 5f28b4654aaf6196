#pragma once
// One template object -> the primitives that draw it. The layout calls it
// with what it evaluated for the row being printed, the designer with the
// object's raw text, so the page in the designer is drawn by the same code
// as the preview, the printer and the PDF. Each kind draws by the function
// its entry in reportObjectKinds() (Kinds.cpp) names.

#include "report/PreparedPage.h"
#include "report/Template.h"

#include <QFont>
#include <QImage>
#include <QList>
#include <QPointF>
#include <QString>

namespace borvik::report {

class ObjectReader;

// What an object shows where it is placed.
struct ObjectContent {
    // The memo's text: evaluated when printed, the raw text (with its
    // [expressions]) in the designer.
    QString text;
    bool isNumber = false; // the text shows one number (spreadsheet cells)
    double number = 0;
    bool isDate = false;   // ... or one date (number: its day serial)
    QString dateFormat;
    QImage image; // a picture's image; null when none could be read
    // The object's height when its text stretched it; below 0: as designed.
    double height = -1;
    // The memo's width when it takes its text's; below 0: as designed. It
    // keeps the edge (or centre) its text is aligned to.
    double width = -1;
    // Drawn in the designer: kinds that print data show their design face.
    bool design = false;
    // Barcodes, check boxes, gradients, rich text and charts read what
    // they show while they are printed (ReportObjects.h).
    ObjectReader* reader = nullptr;
    int band = -1;
    // The memo's highlight whose condition held for this print; null when
    // none.
    const Highlight* highlight = nullptr;
    // A sub-report printed on its parent band: what its page laid out,
    // relative to the object's top-left corner. Cross-tabs and flowing
    // sub-reports are printed by the layout below their band.
    QList<Primitive> items;
};

// Appends the primitives of o with its band's top-left corner at origin
// (x at the page's left margin). An empty memo without frame and fill and a
// picture without image, frame and fill append nothing. Answers how many
// were appended.
int objectPrimitives(const TemplateObject& o, const ObjectContent& content, const QPointF& origin,
                     QList<Primitive>& out);

// A memo's text with the format's few HTML tags (b, i, u, s, sub, sup,
// font color, br) as the rich text the renderer draws; every other
// character, a stray "<" or "&" too, stands as written. *plain gets the text
// without the tags, for spreadsheets and for measuring.
QString memoTagsToHtml(const QString& text, QString* plain = nullptr);

// The font of a text as templates give it: family, pixel height and
// FontStyle bits.
QFont makeFont(const QString& family, double px, int style);

// What of a memo's text takes room: all of it, but its tags where it
// allows tags.
QString memoMeasuredText(const TemplateObject& o, const QString& text);

// The width a memo that takes its text's width gets for text: its longest
// line, unwrapped and without its tags, and the gaps on both sides.
double memoTextWidth(const TemplateObject& o, const QFont& font, const QString& text);

// The designer's content of an object: its raw text and no data; a memo
// that takes its text's width takes that of its raw text.
ObjectContent designContent(const TemplateObject& o);

} // namespace borvik::report
