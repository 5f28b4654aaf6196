#include "report/ScriptFormats.h"

#include "report/Formats.h"
#include "script/Environment.h"
#include "script/Executor.h"
#include "script/StdLib.h"

namespace borvik::report {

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
    env.addFunction(QStringLiteral("function FormatDateTime(const Fmt: String; D: TDateTime): String"),
                    [locale](NativeCall& c) {
                        const DisplayFormat f{DisplayFormat::Kind::DateTime, c.strArg(0), {}, {}};
                        c.setResult(applyFormat(f, Value(c.realArg(1)), locale));
                    });
}

} // namespace borvik::report
