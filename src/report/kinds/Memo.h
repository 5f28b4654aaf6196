#pragma once
// The memo (TfrxMemoView), the format's text object, and the system memo
// (TfrxSysMemoView), read and printed as one: its text with [expressions],
// font, alignment, wrapping and stretching, display format, highlights and
// the few HTML tags a memo may carry.

#include "report/ObjectKind.h"

#include <QFont>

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

// The width a memo that takes its text's width gets for text: its longest
// line, unwrapped and without its tags, and the gaps on both sides.
double memoTextWidth(const TemplateObject& o, const QFont& font, const QString& text);

} // namespace borvik::report
