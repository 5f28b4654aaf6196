#pragma once
// The memo (TfrxMemoView), the format's text object, and the system memo
// (TfrxSysMemoView), read and printed as one: its text with [expressions],
// font, alignment, wrapping and stretching, display format, highlights and
// the few HTML tags a memo may carry.

#include "report/ObjectKind.h"

#include <QFont>

#include <functional>
#include <limits>

namespace borvik::report {

namespace memo {
// The text as the memo keeps it: Text, or in templates of older designers
// Memo.Text or Memo.UTF8W.
extern const Attribute Text;
inline constexpr AttributeChoice HAligns[] = {{"haLeft", "Vľavo"}, {"haCenter", "Na stred"}, {"haRight", "Vpravo"},
                                              {"haBlock", "Do bloku"}};
inline constexpr Attribute HAlign{"HAlign", AttributeType::Choice, "haLeft", "Vodorovné zarovnanie", group::Text, HAligns};
inline constexpr Attribute DisplayFormatKind{"DisplayFormat.Kind", AttributeType::Choice, "fkText"};
inline constexpr Attribute DisplayFormatString{"DisplayFormat.FormatStr", AttributeType::Text, "",
                                               "Maska formátu", group::Text};
} // namespace memo

const ObjectKind& memoKind();
const ObjectKind& systemMemoKind();

// A memo's text with the format's few HTML tags (b, i, u, s, sub, sup,
// font color, br) as the rich text the renderer draws; every other
// character, a stray "<" or "&" too, stands as written. *plain gets the text
// without the tags, for spreadsheets and for measuring.
QString memoTagsToHtml(const QString& text, QString* plain = nullptr);

// What of a memo's text takes room: all of it, but its tags where it
// allows tags.
QString memoMeasuredText(const TemplateObject& o, const QString& text);

// Asked between the slices of a long text's measuring; false ends the
// measuring with what was measured so far.
using MeasureMore = std::function<bool()>;

// The width a memo that takes its text's width gets for text: its longest
// line, unwrapped and without its tags, and the gaps on both sides. A line
// is measured no further once it is wider than limit.
double memoTextWidth(const TemplateObject& o, const QFont& font, const QString& text,
                     double limit = std::numeric_limits<double>::max(), const MeasureMore& more = {});

// The height a stretching memo gets for text at its width, with the gaps
// above and below; measured no further once it is taller than limit.
double memoTextHeight(const TemplateObject& o, const QFont& font, const QString& text, double limit,
                      const MeasureMore& more = {});

// What a memo's box of box (its text's font fontPixels high) may show of
// text (tags: it carries the memo's tags): all of it, but a text far longer
// than the box can show without its lines below the box and the parts of
// its unwrapped lines its alignment keeps out of the box, so drawing it
// lays out no more than a page holds.
QString memoShownText(const QString& text, bool tags, const QSizeF& box, double fontPixels, bool wordWrap, HAlign hAlign);

} // namespace borvik::report
