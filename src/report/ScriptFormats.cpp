#include "report/ScriptFormats.h"

#include "report/Formats.h"
#include "script/Environment.h"
#include "script/Executor.h"
#include "script/StdLib.h"

#include <QRegularExpression>

namespace borvik::report {

namespace {

// Format as the library has it, its %f and %n numbers with the report's
// separators; directives with an index or '*' leave all to the library.
QString reportFormat(const QString& fmt, const std::vector<script::Value>& args, const QLocale& locale)
{
    static const QRegularExpression directive(QStringLiteral(R"(%(?:%|(\d+:)?-?(\d+|\*)?(?:\.(\d+|\*))?([a-zA-Z])))"));
    QString out;
    std::size_t next = 0;
    qsizetype at = 0;
    for (auto it = directive.globalMatch(fmt); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        out += QStringView(fmt).mid(at, m.capturedStart() - at);
        at = m.capturedEnd();
        if (m.captured(0) == QLatin1String("%%")) {
            out += QLatin1Char('%');
            continue;
        }
        if (m.hasCaptured(1) || m.captured(2) == QLatin1String("*") || m.captured(3) == QLatin1String("*")
            || next >= args.size())
            return script::stdlib::format(fmt, args);
        const script::Value& a = args[next++];
        const QChar type = m.captured(4).at(0).toLower();
        const bool number = a.k == script::VK::Real || a.k == script::VK::Int;
        if (number && (type == QLatin1Char('f') || type == QLatin1Char('n')))
            out += formatNumber(m.captured(0), a.k == script::VK::Real ? a.d : double(a.i), locale);
        else
            out += script::stdlib::format(m.captured(0), {a});
    }
    out += QStringView(fmt).mid(at);
    return out;
}

} // namespace

void addReportFormatFunctions(script::Environment& env, const QLocale& locale)
{
    using script::NativeCall;
    const NumberSeparators sep = numberSeparators(locale);
    env.addFunction(QStringLiteral("function FormatFloat(const Format: String; Value: Extended): String"),
                    [sep](NativeCall& c) {
                        const QString picture = c.strArg(0);
                        c.setResult(picture.isEmpty() ? script::stdlib::floatToStr(c.realArg(1)).replace(QLatin1Char('.'), sep.decimal)
                                                      : formatPicture(picture, c.realArg(1), sep));
                    });
    env.addFunction(QStringLiteral("function FloatToStr(Value: Extended): String"), [sep](NativeCall& c) {
        c.setResult(script::stdlib::floatToStr(c.realArg(0)).replace(QLatin1Char('.'), sep.decimal));
    });
    env.addFunction(QStringLiteral("function Format(const Fmt: String; const Args: array of const): String"),
                    [locale](NativeCall& c) {
                        const script::Value& array = c.arg(1);
                        const std::vector<script::Value> args =
                            array.h ? static_cast<script::ArrayObj*>(array.h.get())->items : std::vector<script::Value>{};
                        c.setResult(reportFormat(c.strArg(0), args, locale));
                    });
    env.addFunction(QStringLiteral("function FormatDateTime(const Fmt: String; D: TDateTime): String"),
                    [locale](NativeCall& c) {
                        const DisplayFormat f{DisplayFormat::Kind::DateTime, c.strArg(0), {}, {}};
                        c.setResult(applyFormat(f, Value(c.realArg(1)), locale));
                    });
}

} // namespace borvik::report
