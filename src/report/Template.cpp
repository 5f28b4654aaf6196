#include "report/Template.h"
#include "report/EngineText.h"

#include "platform/Limits.h"

namespace borvik::report {

namespace limits = borvik::limits;

bool ScriptEvents::any() const
{
    for (const QString& h : handlers)
        if (!h.isEmpty())
            return true;
    return false;
}

const Attribute& ScriptEvents::attribute(Event e)
{
    static const Attribute* const attributes[Count] = {&event::BeforePrint, &event::AfterPrint,
                                                       &event::AfterData, &event::AfterCalcHeight,
                                                       &event::MasterDetail, &event::StartReport,
                                                       &event::StopReport};
    return *attributes[e];
}

std::vector<TextPart> parseMemoText(const QString& text, QStringList* warnings)
{
    std::vector<TextPart> parts;
    QString literal;
    const int n = text.size();
    int i = 0;
    int expressions = 0;
    while (i < n) {
        const QChar c = text[i];
        if (c == QLatin1Char('[') && expressions >= limits::MemoExpressionParts) {
            // Each expression is a tree of its own, some 60 times its text:
            // past the limit, the rest is printed as it stands.
            if (warnings)
                warnings->append(engineText(QStringLiteral("Text memo má viac ako %1 výrazov; zvyšok sa tlačí ako text"))
                                     .arg(limits::MemoExpressionParts));
            literal += QStringView(text).mid(i);
            break;
        }
        if (c != QLatin1Char('[')) {
            literal += c;
            ++i;
            continue;
        }
        // Find the matching ']' outside quotes, allowing nested [...].
        int depth = 0;
        int j = i;
        QChar quote;
        for (; j < n; ++j) {
            const QChar d = text[j];
            if (!quote.isNull()) {
                if (d == quote)
                    quote = QChar();
                continue;
            }
            if (d == QLatin1Char('\'') || d == QLatin1Char('"')) {
                quote = d;
            } else if (d == QLatin1Char('[')) {
                ++depth;
            } else if (d == QLatin1Char(']')) {
                if (--depth == 0)
                    break;
            }
        }
        if (j >= n) {
            literal += text.mid(i);
            break;
        }
        if (!literal.isEmpty()) {
            parts.push_back(TextPart{literal, nullptr, false});
            literal.clear();
        }
        const QString inner = text.mid(i + 1, j - i - 1);
        ++expressions;
        QString err;
        TextPart part;
        QString expression = inner;
        part.hasFormat = splitFormatSuffix(inner, expression, part.format);
        part.expr = parseExpression(expression, &err);
        if (!part.expr) {
            part.unreadable = true;
            if (warnings)
                warnings->append(engineText(QStringLiteral("%1 [%2] sa vynecháva: %3")).arg(engineText(QStringLiteral("Výraz")), inner, err));
        }
        parts.push_back(std::move(part));
        i = j + 1;
    }
    if (!literal.isEmpty())
        parts.push_back(TextPart{literal, nullptr, false});
    return parts;
}

QString partText(const TextPart& part, const DisplayFormat& memoFormat, const Value& value, const QLocale& locale)
{
    return applyFormat(part.hasFormat ? part.format : memoFormat, value, locale);
}

void setMemoText(TemplateObject& o, const QString& text, QStringList* warnings)
{
    o.rawText = text;
    o.parts.clear();
    o.hasTotalPages = false;
    if (!o.allowExpressions) {
        o.parts.push_back(TextPart{text, nullptr, false});
        return;
    }
    o.parts = parseMemoText(text, warnings);
    for (TextPart& p : o.parts) {
        if (!p.expr)
            continue;
        forEachExpr(*p.expr, [&](Expr& e) {
            if (e.kind == Expr::Kind::Name
                && (e.name.compare(QLatin1String("TotalPages#"), Qt::CaseInsensitive) == 0
                    || e.name.compare(QLatin1String("TotalPages"), Qt::CaseInsensitive) == 0))
                o.hasTotalPages = true;
        });
    }
}

void setFileLink(TemplateObject& o, const QString& link)
{
    o.fileLink = link;
    o.fileExpr.reset();
    o.fileLiteral.clear();
    const QString t = link.trimmed();
    if (t.isEmpty())
        return;
    // A plain name such as "logo.png" is a file name, though it would parse
    // as an expression. "[ImagePath] + 'logo.png'" and a quoted name are
    // expressions; "C:\x.png" or "[ImagePath]logo.png" is text with [parts].
    const bool quoted = t.size() > 1 && t.startsWith(QLatin1Char('\'')) && t.endsWith(QLatin1Char('\''));
    if (!t.contains(QLatin1Char('[')) && !quoted) {
        o.fileLiteral = t;
        return;
    }
    QString err;
    o.fileExpr = parseExpression(t, &err);
    if (!o.fileExpr)
        o.fileLiteral = t;
}

} // namespace borvik::report
