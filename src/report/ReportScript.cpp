/*
 * Runs a template's PascalScript while a report is prepared. The constructor indexes the
 * template's pages, bands, objects and dialogs. It then builds an environment from the standard
 * library, the report's format functions and classes, and the natives below, rewrites and compiles
 * the script, and binds the globals and each event's handler. During preparation, runMain and
 * startReport run the main block once. After that, run, runHandler and call enter routines under
 * an instruction budget and a handler depth limit, and every registered component's afterScript
 * follows each run. Per-band stashes let text and rectangle changes made by a script last for one
 * print only.
 */
#include "report/ReportScript.h"

#include "report/EngineText.h"
#include "report/Kinds.h"
#include "report/ScriptClasses.h"
#include "report/Expression.h"
#include "report/ScriptFormats.h"
#include "report/ScriptPrompts.h"
#include "script/Supervision.h"
#include "script/Executor.h"
#include "script/StdLib.h"

#include <QLoggingCategory>
#include <QRegularExpression>

#include <cmath>

Q_LOGGING_CATEGORY(lcReportScript, "borvik.report.script")

namespace borvik::report {

namespace sv = script;
using script::NativeCall;
using script::NativeError;

namespace {

// A run that ran out of its budget, was stopped by the person (the script
// watch's "Zastaviť", quitting) or reached the memory ceiling ends the
// script for the rest of the preparation: the next row would only start it
// again.
bool endsScript(const script::RunResult& r)
{
    // The budget case is recognised from the error's message text, and the stop and memory cases
    // from its class name. Any other runtime error is reported but leaves the script running for
    // later rows.
    return r.error.message.contains(QLatin1String("instruction budget")) || r.error.className == script::kScriptStopped
           || r.error.className == script::kScriptOutOfMemory;
}

// What one entry of the script may do before it is stopped: far more than
// any handler of a real template needs, little enough that a template
// that loops for ever ends its preparation in moments.
constexpr int64_t kInstructionBudget = 20'000'000;
// Handed to the executor as its limit on nested routine calls within one run.
constexpr int kMaxCallDepth = 256;
// run and runHandler return without calling anything once this many handlers are nested.
constexpr int kMaxHandlerDepth = 32;

// Used as the unit name for every compile, including the empty fallback units compiled after a
// failure.
const QString kScriptName = QStringLiteral("ReportScript");

// Any Unicode letter may start a name; digits are allowed only after the first character.
bool isIdentStart(QChar c) { return c.isLetter() || c == QLatin1Char('_'); }
bool isIdentChar(QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_'); }

bool isPascalKeyword(const QString& w)
{
    static const QSet<QString> words{
        QStringLiteral("and"),   QStringLiteral("or"),     QStringLiteral("not"),    QStringLiteral("xor"),
        QStringLiteral("div"),   QStringLiteral("mod"),    QStringLiteral("shl"),    QStringLiteral("shr"),
        QStringLiteral("if"),    QStringLiteral("then"),   QStringLiteral("else"),   QStringLiteral("while"),
        QStringLiteral("do"),    QStringLiteral("repeat"), QStringLiteral("until"),  QStringLiteral("for"),
        QStringLiteral("to"),    QStringLiteral("downto"), QStringLiteral("case"),   QStringLiteral("of"),
        QStringLiteral("begin"), QStringLiteral("end"),    QStringLiteral("in"),     QStringLiteral("is"),
        QStringLiteral("as"),    QStringLiteral("with"),   QStringLiteral("try"),    QStringLiteral("except"),
        QStringLiteral("finally"), QStringLiteral("raise"), QStringLiteral("exit"),  QStringLiteral("result"),
    };
    // The check is case-insensitive. Result counts as a keyword here, so in preprocess a '<' right
    // after it opens a reference instead of comparing.
    return words.contains(w.toLower());
}

// A reference inside <...>: DS."field" anywhere, a variable or system
// name ("Page#", "My Variable") where a value is expected.
bool isFieldReference(const QString& inner)
{
    // The dataset part is a name that may contain spaces, followed by a dot and a double-quoted
    // field without quotes or line breaks. For example, Orders."Total Sum" matches, while a < b
    // does not.
    static const QRegularExpression field(QStringLiteral(R"re(^\s*[\p{L}_][\w ]*?\s*\.\s*"[^"\n]*"\s*$)re"),
                                          QRegularExpression::UseUnicodePropertiesOption);
    return field.match(inner).hasMatch();
}

// The index of the parenthesis that closes the one at open, on the same
// line (quoted text and field names skipped); -1 when there is none.
int callEnd(const QString& text, int open)
{
    // Depth starts at zero, so the parenthesis at open itself raises it to one, and the matching
    // close brings it back to zero.
    int depth = 0;
    for (int k = open; k < int(text.size()) && text[k] != QLatin1Char('\n'); ++k) {
        const QChar ch = text[k];
        // Either quote kind is skipped up to the next quote of the same kind. A quote left open,
        // or one that closes only on a later line, means there is no call end on this line.
        if (ch == QLatin1Char('\'') || ch == QLatin1Char('"')) {
            const int end = int(text.indexOf(ch, k + 1));
            const int eol = int(text.indexOf(QLatin1Char('\n'), k + 1));
            if (end < 0 || (eol >= 0 && eol < end))
                return -1;
            k = end;
        } else if (ch == QLatin1Char('(')) {
            ++depth;
        } else if (ch == QLatin1Char(')') && --depth == 0) {
            return k;
        }
    }
    return -1;
}

// The arguments of a call (the text between its parentheses) at its
// top-level commas.
QStringList splitArguments(const QString& inner)
{
    // An empty inner text still yields one empty argument, which is why isAggregateCall checks
    // that the first argument is not blank.
    QStringList args;
    int depth = 0, start = 0;
    QChar quote;
    for (int k = 0; k < int(inner.size()); ++k) {
        const QChar ch = inner[k];
        if (!quote.isNull()) {
            if (ch == quote)
                quote = QChar();
        } else if (ch == QLatin1Char('\'') || ch == QLatin1Char('"')) {
            // Inside quotes, brackets and commas are ignored until the same quote character comes
            // again.
            quote = ch;
        } else if (ch == QLatin1Char('(') || ch == QLatin1Char('[')) {
            ++depth;
        } else if (ch == QLatin1Char(')') || ch == QLatin1Char(']')) {
            --depth;
        } else if (ch == QLatin1Char(',') && depth == 0) {
            args << inner.mid(start, k - start);
            start = k + 1;
        }
    }
    args << inner.mid(start);
    return args;
}

// The aggregate functions of the format; in scripts MIN and MAX are the
// library's too, so a call is an aggregate only when it names a band (or
// has the one argument the library's never has).
bool isAggregateCall(const QString& upperName, const QStringList& args, const QSet<QString>& bands)
{
    static const QSet<QString> names{QStringLiteral("SUM"), QStringLiteral("AVG"), QStringLiteral("MIN"),
                                     QStringLiteral("MAX"), QStringLiteral("COUNT")};
    // For example, SUM(x) is an aggregate; MAX(a, b) is not unless b is a band's name; MAX(a,
    // MasterData1) is, when MasterData1 is a band. Band names are compared in upper case.
    if (!names.contains(upperName) || args.isEmpty() || args[0].trimmed().isEmpty())
        return false;
    // COUNT takes only the band, so COUNT(MasterData1) qualifies and COUNT(x, y) never does.
    if (upperName == QLatin1String("COUNT"))
        return args.size() == 1 && bands.contains(args[0].trimmed().toUpper());
    return args.size() == 1 || bands.contains(args[1].trimmed().toUpper());
}

bool isNameReference(const QString& inner)
{
    // Accepts names such as Page# or My Variable: a letter or underscore first, then word
    // characters or spaces, and an optional trailing '#'.
    static const QRegularExpression name(QStringLiteral(R"re(^[\p{L}_][\w ]*#?$)re"),
                                         QRegularExpression::UseUnicodePropertiesOption);
    return name.match(inner).hasMatch();
}

QString quoted(QString s)
{
    // Pascal quoting doubles each single quote, so O'Brien becomes 'O''Brien'.
    s.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + s + QLatin1Char('\'');
}

bool hasNumberedAggregate(std::vector<TextPart>& parts)
{
    // Only aggregates with an id of zero or more count, since those are the ones the layout's
    // totals refer to.
    bool found = false;
    for (TextPart& p : parts)
        if (p.expr)
            forEachExpr(*p.expr, [&found](Expr& e) { found = found || (e.kind == Expr::Kind::Aggregate && e.aggregateId >= 0); });
    return found;
}

bool validName(const QString& name)
{
    // The whole name must be one identifier, so names with spaces or a leading digit are never
    // declared as script objects.
    if (name.isEmpty() || !isIdentStart(name[0]))
        return false;
    for (QChar c : name)
        if (!isIdentChar(c))
            return false;
    return true;
}

const char* eventName(ScriptEvents::Event e)
{
    // The entries must follow the order of ScriptEvents::Event, because the event's value indexes
    // this array directly.
    static const char* const names[ScriptEvents::Count] = {"OnBeforePrint", "OnAfterPrint", "OnAfterData",
                                                           "OnAfterCalcHeight", "OnMasterDetail", "OnStartReport",
                                                           "OnStopReport"};
    return names[e];
}

// A value laid into an edit mask as the format's FormatMaskText does:
// "00.000.000/0000-00;0;_" makes 12345678000190 into 12.345.678/0001-90.
// The mask's second field says whether the value already holds the
// literals (1, the default) or not (0); the third is the blank for places
// the value does not fill.
QString formatMaskText(const QString& editMask, const QString& value)
{
    // The fields are split at unescaped semicolons.
    QStringList fields{QString()};
    // A backslash and the character after it are copied together into the current field, so an
    // escaped ';' does not split. Once there are three fields, any further semicolons stay in the
    // third.
    for (int i = 0; i < int(editMask.size()); ++i) {
        if (editMask[i] == QLatin1Char('\\') && i + 1 < int(editMask.size())) {
            fields.last() += editMask.mid(i, 2);
            ++i;
        } else if (editMask[i] == QLatin1Char(';') && fields.size() < 3) {
            fields << QString();
        } else {
            fields.last() += editMask[i];
        }
    }
    const QString& mask = fields[0];
    // Without a second field, the value is taken to hold the literals; only a second field of
    // exactly 0 after trimming turns this off.
    const bool valueHasLiterals = fields.size() < 2 || fields[1].trimmed() != QLatin1String("0");
    const QChar blank = fields.size() >= 3 && !fields[2].isEmpty() ? fields[2][0] : QLatin1Char('_');
    QString out;
    int v = 0;
    int caseMode = 0; // 1 upper, -1 lower
    // Example with the mask 00.000.000/0000-00;0; and the value 12345678000190: each 0 takes the
    // next digit and each literal is written without consuming input. This gives
    // 12.345.678/0001-90. Characters of the value beyond the mask's places are dropped.
    for (int i = 0; i < int(mask.size()); ++i) {
        const QChar m = mask[i];
        if (m == QLatin1Char('>')) {
            caseMode = 1;
            // '>' alone switches to upper case, '<' to lower case, and the pair '<>' returns to
            // the case as typed.
            if (i + 1 < int(mask.size()) && mask[i + 1] == QLatin1Char('<')) { // "<>": as typed
                ++i;
                caseMode = 0;
            }
            continue;
        }
        if (m == QLatin1Char('<')) {
            caseMode = -1;
            continue;
        }
        // '!' produces no output and does not change the case mode.
        if (m == QLatin1Char('!'))
            continue;
        const bool escaped = m == QLatin1Char('\\') && i + 1 < int(mask.size());
        static const QString places = QStringLiteral("09#LlAaCc");
        if (escaped || !places.contains(m)) {
            const QChar literal = escaped ? mask[++i] : m;
            out += literal;
            // With literals in the value, a matching literal character there is consumed, so a
            // value of 12.345 stays aligned with the mask's dot instead of filling a digit place
            // with it.
            if (valueHasLiterals && v < int(value.size()) && value[v] == literal)
                ++v;
            continue;
        }
        // Once the value runs out, every remaining place is filled with the blank character, while
        // literals are still written.
        if (v >= int(value.size())) {
            out += blank;
            continue;
        }
        QChar ch = value[v++];
        if (caseMode > 0)
            ch = ch.toUpper();
        else if (caseMode < 0)
            ch = ch.toLower();
        out += ch;
    }
    return out;
}

} // namespace

QString ReportScriptMessage::toString() const
{
    if (kind == Kind::Compile)
        return line > 0 ? QStringLiteral("Report script, line %1: %2").arg(line).arg(text)
                        : QStringLiteral("Report script: %1").arg(text);
    return QStringLiteral("Report script, %1 (line %2): %3").arg(routine).arg(line).arg(text);
}

// Rewrites the script text token by token, copying everything else unchanged. Report-style Set(
// becomes SetVariable(, each <reference> becomes Get('reference'), and when aggregates is given
// each band aggregate becomes ReportAggregate(n), with the original call text appended at index n.
// Without aggregates, no aggregate rewriting happens and declared names are not collected.
QString ReportScript::preprocess(const QString& text, const QSet<QString>& bands, QStringList* aggregates)
{
    // A script may define a Sum of its own; its calls stay its own.
    QSet<QString> own;
    if (aggregates) {
        // A routine named Sum, Avg, Min, Max or Count that the script declares itself keeps its
        // calls, whether or not they look like band aggregates.
        static const QRegularExpression declared(QStringLiteral(R"re(\b(?:function|procedure)\s+(sum|avg|min|max|count)\b)re"),
                                                 QRegularExpression::CaseInsensitiveOption);
        for (auto m = declared.globalMatch(text); m.hasNext();)
            own.insert(m.next().captured(1).toUpper());
    }
    QString out;
    out.reserve(text.size() + 64);
    const int n = int(text.size());
    int i = 0;
    // A "#language PascalScript" line at the top names the language.
    {
        // When the first non-blank character is '#', the directive line is dropped. The leading
        // whitespace and the line break after it are kept.
        int j = 0;
        while (j < n && text[j].isSpace())
            ++j;
        if (j < n && text[j] == QLatin1Char('#')) {
            const int end = int(text.indexOf(QLatin1Char('\n'), j));
            out += text.left(j);
            i = end < 0 ? n : end;
        }
    }
    // This flag tells a comparison such as a <b> from a reference: after a value, '<' compares.
    bool operand = false; // the last token gives a value: a '<' after it compares
    while (i < n) {
        const QChar c = text[i];
        if (c == QLatin1Char('\'')) {
            const int start = i++;
            // The string is copied as written. A doubled quote stays inside it, and an unclosed
            // string ends at the line break.
            while (i < n && text[i] != QLatin1Char('\n')) {
                if (text[i] == QLatin1Char('\'')) {
                    if (i + 1 < n && text[i + 1] == QLatin1Char('\'')) {
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                ++i;
            }
            out += text.mid(start, i - start);
            operand = true;
            continue;
        }
        if (c == QLatin1Char('{')) {
            // An unclosed brace comment runs to the end of the text. Comments leave the operand
            // state unchanged.
            const int end = int(text.indexOf(QLatin1Char('}'), i));
            const int stop = end < 0 ? n : end + 1;
            out += text.mid(i, stop - i);
            i = stop;
            continue;
        }
        if (c == QLatin1Char('(') && i + 1 < n && text[i + 1] == QLatin1Char('*')) {
            const int end = int(text.indexOf(QLatin1String("*)"), i + 2));
            const int stop = end < 0 ? n : end + 2;
            out += text.mid(i, stop - i);
            i = stop;
            continue;
        }
        if (c == QLatin1Char('/') && i + 1 < n && text[i + 1] == QLatin1Char('/')) {
            const int end = int(text.indexOf(QLatin1Char('\n'), i));
            const int stop = end < 0 ? n : end;
            out += text.mid(i, stop - i);
            i = stop;
            continue;
        }
        if (isIdentStart(c)) {
            const int start = i;
            while (i < n && isIdentChar(text[i]))
                ++i;
            const QString word = text.mid(start, i - start);
            int j = i;
            // Only spaces and tabs may separate a name from its '('; a line break in between means
            // it is not treated as a call.
            while (j < n && (text[j] == QLatin1Char(' ') || text[j] == QLatin1Char('\t')))
                ++j;
            // Set is a keyword of the language; the report's Set(...) is
            // SetVariable(...).
            if (word.compare(QLatin1String("set"), Qt::CaseInsensitive) == 0 && j < n && text[j] == QLatin1Char('(')) {
                // Only the name is replaced. The arguments are processed like any other text on
                // the following iterations.
                out += QStringLiteral("SetVariable");
                operand = false;
                continue;
            }
            if (aggregates && j < n && text[j] == QLatin1Char('(') && !own.contains(word.toUpper())) {
                int before = int(out.size()) - 1;
                while (before >= 0 && out[before].isSpace())
                    --before;
                // A call after a dot, such as List.Sum(...), is a method and is never treated as
                // an aggregate.
                const int close = before >= 0 && out[before] == QLatin1Char('.') ? -1 : callEnd(text, j);
                if (close > 0) {
                    const QStringList args = splitArguments(text.mid(j + 1, close - j - 1));
                    if (isAggregateCall(word.toUpper(), args, bands)) {
                        // Example: Sum(<DS."Amount">, MasterData1) becomes ReportAggregate(0) when
                        // it is the first one. The unrewritten call text is saved, so
                        // compileScript can parse it with its references still in place.
                        out += QStringLiteral("ReportAggregate(%1)").arg(aggregates->size());
                        aggregates->append(word + text.mid(j, close + 1 - j));
                        i = close + 1;
                        operand = true;
                        continue;
                    }
                }
            }
            out += word;
            // Any name except a keyword counts as a value, so in if <X> then the reference after
            // if is still rewritten.
            operand = !isPascalKeyword(word);
            continue;
        }
        if (c.isDigit()) {
            const int start = i;
            // Letters and dots stay part of the number, so 1.5e3 is copied as one token.
            while (i < n && (text[i].isLetterOrNumber() || text[i] == QLatin1Char('.')))
                ++i;
            out += text.mid(start, i - start);
            operand = true;
            continue;
        }
        if (c == QLatin1Char('<')) {
            const int close = int(text.indexOf(QLatin1Char('>'), i + 1));
            const int eol = int(text.indexOf(QLatin1Char('\n'), i + 1));
            // A reference must close on the same line. Otherwise the '<' is copied as an operator.
            if (close > i && (eol < 0 || close < eol)) {
                QString inner = text.mid(i + 1, close - i - 1).trimmed();
                // <[Name]>: a variable written as a memo writes it, in brackets.
                if (inner.size() > 2 && inner.front() == QLatin1Char('[') && inner.back() == QLatin1Char(']')
                    && isNameReference(inner.mid(1, inner.size() - 2).trimmed()))
                    inner = inner.mid(1, inner.size() - 2);
                // A dataset field is always a reference. A bare name is one only where a value is
                // expected, so in X <Y> 0 after X nothing is rewritten.
                if (isFieldReference(inner) || (!operand && isNameReference(inner.trimmed()))) {
                    out += QStringLiteral("Get(") + quoted(inner.trimmed()) + QLatin1Char(')');
                    i = close + 1;
                    operand = true;
                    continue;
                }
            }
        }
        // Whitespace keeps the previous state, and only a closing ')' or ']' leaves a value
        // behind.
        if (!c.isSpace())
            operand = c == QLatin1Char(')') || c == QLatin1Char(']');
        out += c;
        ++i;
    }
    return out;
}

ReportScript::ReportScript(Template& tmpl, QMap<QString, QString>& variables, const QLocale& locale)
    : m_tmpl(tmpl), m_variables(variables), m_locale(locale)
{
    // This must run first, because declareElements reads the element list it builds.
    indexTemplate();
    m_env = std::make_shared<sv::Environment>();
    m_env->addStandardLibrary();
    addReportFormatFunctions(*m_env, m_locale);
    declareReportScriptClasses(*m_env);

    auto fn = [this](const char* decl, sv::NativeFn f) { m_env->addFunction(QString::fromLatin1(decl), std::move(f)); };
    // A name containing a double quote is evaluated as a full expression, such as a dataset field.
    // Any other name is looked up through the preparing site's expressions, and outside
    // preparation the call fails.
    fn("function Get(const Name: String): Variant", [this](NativeCall& c) {
        const QString name = c.strArg(0).trimmed();
        if (!m_site)
            throw NativeError(QStringLiteral("The report is not being prepared"));
        c.result = toScriptValue(name.contains(QLatin1Char('"')) ? evaluateText(name) : m_site->expressions().name(name));
    });
    fn("procedure SetVariable(const Name: String; const Value: Variant)", [this](NativeCall& c) {
        // The value is turned into expression text. Reals keep 17 significant digits so they read
        // back unchanged, and text is stored as it is, without quotes. Objects, arrays and other
        // kinds store empty text.
        const sv::Value& v = c.arg(1);
        QString e;
        switch (v.k) {
        case sv::VK::Int: e = QString::number(v.i); break;
        case sv::VK::Real: e = QString::number(v.d, 'g', 17); break;
        case sv::VK::Bool: e = v.i ? QStringLiteral("True") : QStringLiteral("False"); break;
        case sv::VK::Str: case sv::VK::Char: e = v.text(); break;
        default: break;
        }
        setVariable(c.strArg(0), e);
    });
    // The index is the one preprocess gave the call. compileScript fills scriptAggregates in that
    // same order, and a null entry there (a call that did not parse as an aggregate) fails with
    // the original call text.
    fn("function ReportAggregate(Index: Integer): Variant", [this](NativeCall& c) {
        const int64_t i = c.intArg(0);
        if (!m_site)
            throw NativeError(QStringLiteral("The report is not being prepared"));
        if (i < 0 || i >= int64_t(m_tmpl.scriptAggregates.size()) || !m_tmpl.scriptAggregates[size_t(i)])
            throw NativeError(QStringLiteral("%1 cannot be read").arg(m_aggregateCalls.value(int(i))));
        c.result = toScriptValue(evaluate(*m_tmpl.scriptAggregates[size_t(i)], m_site->expressions()));
    });
    fn("function IIF(const Condition: Boolean; const TrueValue, FalseValue: Variant): Variant",
       [](NativeCall& c) { c.result = c.boolArg(0) ? c.arg(1) : c.arg(2); });
    auto datePart = [](int part) {
        return [part](NativeCall& c) {
            int y = 0, m = 0, d = 0;
            sv::stdlib::decodeDate(c.realArg(0), y, m, d);
            // Part 0 yields the day, 1 the month and 2 the year.
            c.setResult(part == 0 ? d : part == 1 ? m : y);
        };
    };
    fn("function DayOf(const AValue: TDateTime): Word", datePart(0));
    fn("function MonthOf(const AValue: TDateTime): Word", datePart(1));
    fn("function YearOf(const AValue: TDateTime): Word", datePart(2));
    fn("function DaysInMonth(nYear, nMonth: Integer): Integer", [](NativeCall& c) {
        // Clamping keeps the date valid, so DaysInMonth(2024, 14) reads December and gives 31.
        const QDate d(int(std::clamp<int64_t>(c.intArg(0), 1, 9999)), int(std::clamp<int64_t>(c.intArg(1), 1, 12)), 1);
        c.setResult(d.daysInMonth());
    });
    fn("function Tan(X: Extended): Extended", [](NativeCall& c) { c.setResult(std::tan(c.realArg(0))); });
    fn("function Pi: Extended", [](NativeCall& c) { c.setResult(M_PI); });
    // The format's Max and Min take any two numbers (or texts), not only
    // whole ones, and give the larger or smaller as it was.
    auto pick = [](bool larger) {
        return [larger](NativeCall& c) {
            const sv::Value& a = c.arg(0);
            const sv::Value& b = c.arg(1);
            // Integers and booleans compare by their integer field, and every other kind by its
            // real field.
            auto number = [](const sv::Value& v) { return v.k == sv::VK::Int || v.k == sv::VK::Bool ? double(v.i) : v.d; };
            const bool texts = (a.k == sv::VK::Str || a.k == sv::VK::Char) && (b.k == sv::VK::Str || b.k == sv::VK::Char);
            // On a tie, A is returned. The winner keeps its own kind, so Max(3, 2.5) returns the
            // integer 3.
            const bool aFirst = texts ? (a.text() >= b.text()) == larger : (number(a) >= number(b)) == larger;
            c.result = aFirst ? a : b;
        };
    };
    fn("function Max(const A, B: Variant): Variant", pick(true));
    fn("function Min(const A, B: Variant): Variant", pick(false));
    fn("function FormatMaskText(const EditMask: String; const Value: String): String",
       [](NativeCall& c) { c.setResult(formatMaskText(c.strArg(0), c.strArg(1))); });
    fn("function NameCase(const S: String): String", [](NativeCall& c) {
        // Everything is lowered first, then each letter that follows a non-letter is raised, so
        // o'NEIL-SMITH becomes O'Neil-Smith.
        QString s = c.strArg(0).toLower();
        bool start = true;
        for (QChar& ch : s) {
            if (start && ch.isLetter())
                ch = ch.toUpper();
            start = !ch.isLetter();
        }
        c.setResult(s);
    });
    fn("function ValidInt(const S: String): Boolean", [](NativeCall& c) {
        int64_t v = 0;
        c.setResult(sv::stdlib::tryStrToInt(c.strArg(0).trimmed(), v));
    });
    fn("function ValidFloat(const S: String): Boolean", [](NativeCall& c) {
        double v = 0;
        c.setResult(sv::stdlib::tryStrToFloat(c.strArg(0).trimmed(), v));
    });
    fn("function ValidDate(const S: String): Boolean", [](NativeCall& c) {
        // strToDate signals a bad date by throwing NativeError, so catching it turns the failure
        // into false.
        try {
            sv::stdlib::strToDate(c.strArg(0).trimmed());
            c.setResult(true);
        } catch (const NativeError&) {
            c.setResult(false);
        }
    });

    // What the script asks of the person goes to the program's windows; a
    // run stopped while one was open (the watch's "Zastaviť") ends there,
    // and a prompt opened in a loop still hands the run to the watch.
    auto settle = [] {
        // The checkpoint uses the current line, so a stop that was asked for is reported where the
        // script waited.
        if (sv::ScriptRun* run = sv::currentScriptRun())
            run->checkpoint(run->line());
    };
    fn("procedure ShowMessage(const Msg: String)", [settle](NativeCall& c) {
        settle();
        // When no message handler is installed, the text goes to the log instead.
        if (const auto show = scriptPrompts().message)
            show(c.strArg(0));
        else
            qCWarning(lcReportScript).noquote() << "message:" << c.strArg(0);
        settle();
    });
    fn("function MessageDlg(const Msg: String; DlgType: Integer; const Buttons: array of const; HelpCtx: Integer): Integer",
       [settle](NativeCall& c) {
           settle();
           QList<int> buttons;
           // Each element's integer field is taken as a button code; any other argument gives an
           // empty list.
           if (c.arg(2).k == sv::VK::Array && c.arg(2).h)
               for (const sv::Value& b : static_cast<sv::ArrayObj*>(c.arg(2).h.get())->items)
                   buttons << int(b.i);
           const auto ask = scriptPrompts().question;
           // When no question handler is installed, the answer is mrCancel.
           c.setResult(ask ? ask(c.strArg(0), int(c.intArg(1)), buttons) : int(mrCancel));
           settle();
       });
    auto input = [settle](const QString& caption, const QString& prompt, QString& value) {
        settle();
        const auto ask = scriptPrompts().input;
        // When no input handler is installed, the prompt counts as cancelled.
        const bool ok = ask && ask(caption, prompt, value);
        settle();
        return ok;
    };
    fn("function InputBox(const ACaption, APrompt, ADefault: String): String", [input](NativeCall& c) {
        QString value = c.strArg(2);
        // On cancel, InputBox returns the default it was given.
        c.setResult(input(c.strArg(0), c.strArg(1), value) ? value : c.strArg(2));
    });
    fn("function InputQuery(const ACaption, APrompt: String; var Value: String): Boolean", [input](NativeCall& c) {
        QString value = c.strArg(2);
        const bool ok = input(c.strArg(0), c.strArg(1), value);
        // The var parameter is written back only when the person confirms.
        if (ok)
            c.arg(2) = sv::Value::string(value);
        c.setResult(ok);
    });

    // Only the types are declared here; bindGlobals sets their values once the executor exists.
    m_env->addVariable(QStringLiteral("Report"), QStringLiteral("TfrxReport"));
    m_env->addVariable(QStringLiteral("Engine"), QStringLiteral("TfrxEngine"));
    declareElements(*m_env);
    // Declaration errors are only logged, not added to the report's messages.
    for (const QString& e : m_env->errors())
        qCWarning(lcReportScript).noquote() << "declaration:" << e;

    // Compiling needs every declaration above, and binding globals needs the executor that
    // compileScript creates.
    compileScript(m_env);
    bindGlobals();
}

ReportScript::~ReportScript()
{
    // Restore what a band left changed, so nothing points at freed parts.
    while (!m_scopes.empty())
        endBand();
}

void ReportScript::indexTemplate()
{
    // The node maps let script objects find the template structure behind a node.
    for (TemplatePage& p : m_tmpl.pages) {
        if (p.node)
            m_pages.insert(p.node, &p);
        for (TemplateBand& b : p.bands) {
            if (b.node)
                m_bands.insert(b.node, &b);
            for (TemplateObject& o : b.objects)
                if (o.node)
                    m_objects.insert(o.node, &o);
        }
    }
    for (const auto& d : m_tmpl.dialogs) {
        if (!d)
            continue;
        if (d->node)
            m_dialogs.insert(d->node, d.get());
        for (DialogControl& c : d->controls)
            if (c.node)
                m_dialogControls.insert(c.node, &c);
    }
    // Every named element of the pages (report, dialog and data pages)
    // is a script object, also those of kinds the engine does not print.
    const TemplateNode* root = nullptr;
    // The root is the parent of the last page that has one. Without it, no script elements are
    // collected.
    for (const TemplatePage& p : m_tmpl.pages)
        if (p.node && p.node->parent)
            root = p.node->parent;
    if (!root)
        return;
    QSet<QString> seen;
    std::function<void(const TemplateNode&)> walk = [&](const TemplateNode& node) {
        const QString name = common::Name.text(node);
        // Names are compared in upper case, so the first element with a name in tree order wins
        // and later duplicates are skipped.
        if (validName(name) && !seen.contains(name.toUpper())) {
            seen.insert(name.toUpper());
            m_elements.push_back({&node, name, scriptObjectKind(node.tag)});
        }
        for (const auto& child : node.children)
            walk(*child);
    };
    for (const auto& child : root->children)
        if (child->tag.endsWith(QLatin1String("Page")))
            walk(*child);
}

void ReportScript::declareElements(sv::Environment& env)
{
    for (const Element& e : m_elements) {
        const QString up = e.name.toUpper();
        // Report and Engine are bound as separate objects in bindGlobals.
        if (up == QLatin1String("REPORT") || up == QLatin1String("ENGINE"))
            continue;
        std::shared_ptr<ReportComponent> c;
        if (e.kind && e.kind->make)
            c = e.kind->make(*this, *e.node);
        if (!c) {
            // An element of a kind scripts cannot change still has a name
            // a script may use (Visible, Left... act on nothing).
            c = std::make_shared<ReportComponent>(QStringLiteral("TfrxView"), e.name);
        }
        // A memo named Date is the memo in Date.Text, the date elsewhere.
        if (!env.addVariable(e.name, c->scriptClassName(), true))
            continue;
        // Keys are upper case, matching the case-insensitive lookups in elementValue, member and
        // name.
        m_components.insert(up, Bound{c, sv::objectValue(c)});
    }
}

void ReportScript::compileScript(const std::shared_ptr<sv::Environment>& env)
{
    const QString language = m_tmpl.scriptLanguage.trimmed();
    QString source = m_tmpl.scriptText;
    // A script in another language is reported and replaced by empty text. Expressions still get
    // the function library.
    if (!language.isEmpty() && language.compare(QLatin1String("PascalScript"), Qt::CaseInsensitive) != 0) {
        report({ReportScriptMessage::Kind::Compile, 0, {},
                QStringLiteral("scripts in %1 are not run, only PascalScript").arg(language)});
        source.clear();
    }
    // Aggregates in the code read the rows of their band as the memos' do.
    QSet<QString> bands;
    // Band names are upper case, as isAggregateCall expects.
    for (const TemplatePage& p : m_tmpl.pages)
        for (const TemplateBand& b : p.bands)
            bands.insert(b.name.toUpper());
    m_aggregateCalls.clear();
    const QString code = preprocess(source, bands, &m_aggregateCalls);
    m_tmpl.scriptAggregates.clear();
    // Script aggregates are numbered after the template's own, so their ids do not clash. For
    // example, with 3 aggregates in the memos, the first script one gets id 3.
    int next = m_tmpl.aggregateCount;
    for (const QString& call : m_aggregateCalls) {
        QString err;
        std::unique_ptr<Expr> e = parseExpression(call, &err);
        if (e && e->kind == Expr::Kind::Aggregate)
            e->aggregateId = next++;
        else
            e.reset();
        m_tmpl.scriptAggregates.push_back(std::move(e));
    }
    sv::CompileResult c = sv::compile(code, env, kScriptName);
    if (!c.ok()) {
        // Every fault, so that the designer's check lists them all.
        for (const sv::CompileMessage& m : c.errors())
            report({ReportScriptMessage::Kind::Compile, m.line, {}, m.text});
        // The report goes on without the script; the function library
        // still serves the expressions.
        c = sv::compile(QString(), env, kScriptName);
    } else {
        // Only a script with some non-blank text counts as compiled. Otherwise runMain sets no
        // running state, and bindEvents binds no handlers.
        m_compiled = !source.trimmed().isEmpty();
    }
    m_exec = std::make_unique<sv::Executor>(c.unit);
    m_exec->setInstructionLimit(kInstructionBudget);
    m_exec->setMaxCallDepth(kMaxCallDepth);
    // A template may come from anywhere: its script reads what the format
    // allows (logos) but writes only into the client's own folders.
    m_exec->setWritesConfined(true);
    // If the unit fails to load, it is reported and replaced by an empty one, so later calls still
    // have an executor.
    if (!m_exec->isLoaded()) {
        report({ReportScriptMessage::Kind::Compile, 0, {}, m_exec->loadError()});
        m_compiled = false;
        m_exec = std::make_unique<sv::Executor>(sv::compile(QString(), env, kScriptName).unit);
    }
}

void ReportScript::bindGlobals()
{
    m_report = makeReportObject(*this);
    m_engine = makeEngineObject(*this);
    m_exec->setGlobal(QStringLiteral("Report"), sv::objectValue(m_report));
    m_exec->setGlobal(QStringLiteral("Engine"), sv::objectValue(m_engine));
    // Each component is bound under its own name, as it was declared in declareElements.
    for (auto it = m_components.cbegin(); it != m_components.cend(); ++it)
        m_exec->setGlobal(it->component->name(), it->value);

    bindEvents(m_tmpl.events, QStringLiteral("Report"), m_report);
    // Looks up the owner's script object by name. An owner that was not declared passes a null
    // component, which bindEvents turns into an empty value.
    auto sender = [this](const QString& name) {
        const auto it = m_components.constFind(name.toUpper());
        return it == m_components.cend() ? std::shared_ptr<ReportComponent>() : it->component;
    };
    for (TemplatePage& p : m_tmpl.pages) {
        bindEvents(p.events, p.name, sender(p.name));
        for (TemplateBand& b : p.bands) {
            bindEvents(b.events, b.name, sender(b.name));
            for (TemplateObject& o : b.objects)
                bindEvents(o.events, o.name, sender(o.name));
        }
    }
}

void ReportScript::bindEvents(ScriptEvents& events, const QString& owner, const std::shared_ptr<ReportComponent>& sender)
{
    // Everything is reset first, so a template without a compiled script keeps no indexes from an
    // earlier binding.
    events.bound.fill(-1);
    events.sender = -1;
    if (!events.any() || !m_compiled)
        return;
    for (int e = 0; e < ScriptEvents::Count; ++e) {
        const QString& handler = events.handlers[e];
        if (handler.isEmpty())
            continue;
        const sv::Routine* r = m_exec->findRoutine(handler);
        if (!r) {
            // Only a named handler with no routine is reported. The other events of the same owner
            // are still bound.
            report({ReportScriptMessage::Kind::Compile, 0, {},
                    engineText(QStringLiteral("procedúra %1 udalosti %2.%3 v skripte nie je"))
                        .arg(handler, owner, QLatin1String(eventName(ScriptEvents::Event(e))))});
            continue;
        }
        // Each owner gets one sender slot, created with its first resolved handler and shared by
        // all its events.
        if (events.sender < 0) {
            events.sender = int(m_senders.size());
            m_senders.push_back(sender ? sv::objectValue(sender) : sv::Value());
        }
        events.bound[e] = int(m_handlers.size());
        // The arity is stored so run passes the sender only to handlers that take a parameter.
        m_handlers.push_back({r, handler, m_exec->routineArity(r)});
    }
}

void ReportScript::report(ReportScriptMessage m)
{
    // The key joins kind, routine, line and text, so a fault repeated on every row is kept and
    // logged once.
    const QString key = QString::number(int(m.kind)) + QLatin1Char('|') + m.routine + QLatin1Char('|')
                        + QString::number(m.line) + QLatin1Char('|') + m.text;
    if (m_reported.contains(key))
        return;
    m_reported.insert(key);
    qCWarning(lcReportScript).noquote() << m.toString();
    m_messages.push_back(std::move(m));
}

void ReportScript::runMain()
{
    // The main block runs at most once per ReportScript, even when startReport is called again.
    if (m_mainDone)
        return;
    m_mainDone = true;
    m_running = m_compiled;
    if (!m_running)
        return;
    const sv::RunResult r = m_exec->runMain();
    for (ReportComponent* c : m_synced)
        c->afterScript();
    if (r.status == sv::RunResult::Error) {
        // Faults of the main block are reported under the routine label begin ... end.
        report({ReportScriptMessage::Kind::Run, r.error.line, QStringLiteral("begin ... end."), r.error.message});
        if (endsScript(r))
            m_running = false;
    }
}

void ReportScript::startReport()
{
    // The report's start handler runs only if the main block left the script running.
    runMain();
    if (m_running)
        fire(m_tmpl.events, ScriptEvents::StartReport);
}

void ReportScript::runHandler(const QString& handler, const QString& sender)
{
    // Dialogs name their handlers by text, so the routine is looked up at each call. A missing one
    // is reported, and the deduplication in report keeps it to a single message.
    if (!m_running || handler.isEmpty() || m_depth >= kMaxHandlerDepth)
        return;
    const sv::Routine* routine = m_exec->findRoutine(handler);
    if (!routine) {
        report({ReportScriptMessage::Kind::Compile, 0, {},
                engineText(QStringLiteral("procedúra %1 udalosti %2 v skripte nie je")).arg(handler, sender)});
        return;
    }
    ++m_depth;
    std::vector<sv::Value> args;
    // The sender is passed only to a routine that takes at least one parameter, and an unknown
    // sender name passes an empty value.
    if (m_exec->routineArity(routine) >= 1)
        args.push_back(elementValue(sender));
    const sv::RunResult r = m_exec->call(routine, std::move(args));
    --m_depth;
    for (ReportComponent* c : m_synced)
        c->afterScript();
    if (r.status == sv::RunResult::Ok)
        return;
    report({ReportScriptMessage::Kind::Run, r.error.line, handler, r.error.message});
    if (endsScript(r))
        m_running = false;
}

void ReportScript::stopReport() { fire(m_tmpl.events, ScriptEvents::StopReport); }

void ReportScript::run(const ScriptEvents& events, ScriptEvents::Event event)
{
    // Handlers that print bands whose handlers print bands...: a chain
    // this deep is a loop.
    if (!m_running || m_depth >= kMaxHandlerDepth)
        return;
    // The guard lowers the depth again however the call ends, including when it throws.
    struct Depth {
        int& d;
        explicit Depth(int& v) : d(++v) {}
        ~Depth() { --d; }
    } depth(m_depth);
    // The caller must pass an event that bindEvents bound: bound[event] has to be a valid index
    // into m_handlers.
    const Handler& h = m_handlers[std::size_t(events.bound[event])];
    std::vector<sv::Value> args;
    if (h.arity >= 1)
        args.push_back(events.sender >= 0 ? m_senders[std::size_t(events.sender)] : sv::Value());
    const sv::RunResult r = m_exec->call(h.routine, std::move(args));
    for (ReportComponent* c : m_synced)
        c->afterScript();
    if (r.status == sv::RunResult::Ok)
        return;
    report({ReportScriptMessage::Kind::Run, r.error.line, h.name, r.error.message});
    if (endsScript(r))
        m_running = false;
}

sv::Value ReportScript::elementValue(const QString& name)
{
    const auto it = m_components.constFind(name.toUpper());
    // An unknown name gives an empty value rather than failing.
    return it == m_components.cend() ? sv::Value() : it->value;
}

int ReportScript::showDialog(DialogPage& page)
{
    // Showing a page that is already on screen throws, as a modal window would.
    if (m_shownDialogs.contains(&page))
        throw NativeError(QStringLiteral("Cannot make a visible window modal"), QStringLiteral("EInvalidOperation"));
    // A stop asked while the page showed (or before) ends the script here:
    // a script that shows it again and again is stopped between two.
    const auto stopPoint = [] {
        if (sv::ScriptRun* run = sv::currentScriptRun())
            run->checkpoint(0);
    };
    stopPoint();
    // Without a show callback, the dialog counts as confirmed and is never presented.
    if (!m_showDialog)
        return page.modalResult = mrOk;
    const bool confirmed = presentDialog(page);
    stopPoint();
    // A modal result the dialog set itself is kept. Otherwise the confirmation decides between
    // mrOk and mrCancel.
    if (page.modalResult == mrNone)
        page.modalResult = confirmed ? mrOk : mrCancel;
    return page.modalResult;
}

bool ReportScript::presentDialog(DialogPage& page)
{
    if (!m_showDialog)
        return true;
    // The page stays in the set while it is shown, so showDialog can refuse to show it again from
    // its own handlers.
    m_shownDialogs.insert(&page);
    auto previous = std::move(page.runScript);
    // While the page is shown, its controls' handlers run in this script. The previous callback is
    // restored afterwards.
    page.runScript = [this](const QString& handler, const QString& sender) { runHandler(handler, sender); };
    // OnActivate runs before the page appears.
    runHandler(page.onActivate, page.name);
    const bool confirmed = m_showDialog(page);
    page.runScript = std::move(previous);
    m_shownDialogs.remove(&page);
    return confirmed;
}

void ReportScript::syncAfterRuns(ReportComponent& component)
{
    // Each component is added once, and afterwards every run of the script calls its afterScript.
    if (std::find(m_synced.begin(), m_synced.end(), &component) == m_synced.end())
        m_synced.push_back(&component);
}

// ---- variables and expressions ------------------------------------------

Value ReportScript::variableValue(const QString& name)
{
    if (!m_site)
        throw NativeError(QStringLiteral("The report is not being prepared"));
    // The name is trimmed and read through the preparing site's expressions.
    return m_site->expressions().name(name.trimmed());
}

void ReportScript::setVariable(const QString& name, const QString& expression)
{
    // Keys are trimmed and upper case, a blank name is ignored, and a later value replaces an
    // earlier one.
    const QString key = name.trimmed().toUpper();
    if (!key.isEmpty())
        m_variables.insert(key, expression);
}

Value ReportScript::evaluateText(const QString& expression)
{
    if (!m_site)
        throw NativeError(QStringLiteral("The report is not being prepared"));
    // Parsed trees are cached by their exact text.
    auto it = m_expressions.find(expression);
    if (it == m_expressions.end()) {
        QString err;
        std::shared_ptr<Expr> e(parseExpression(expression, &err).release());
        if (!e)
            throw NativeError(QStringLiteral("%1: %2").arg(expression, err));
        // Past 10000 entries, the whole cache is dropped rather than pruned.
        if (m_expressions.size() > 10000)
            m_expressions.clear();
        it = m_expressions.insert(expression, std::move(e));
    }
    // Holding a reference keeps the tree alive if a nested call clears the cache while it is being
    // evaluated.
    std::shared_ptr<Expr> keep = *it;
    return evaluate(*keep, m_site->expressions());
}

bool ReportScript::call(const QString& name, const std::vector<Value>& args, Value& out)
{
    std::vector<sv::Value> a;
    a.reserve(args.size());
    for (const Value& v : args)
        a.push_back(toScriptValue(v));
    sv::RunResult r;
    // Script routines come first, then library functions, then intrinsic. A stopped script makes
    // its routines return an empty value but still counts as handled.
    if (const sv::Routine* routine = m_exec->findRoutine(name)) {
        if (!m_running) {
            out = {};
            return true;
        }
        r = m_exec->call(routine, std::move(a));
        for (ReportComponent* c : m_synced)
            c->afterScript();
    } else if (m_env->function(name)) {
        r = m_exec->callFunction(name, std::move(a));
    } else {
        return intrinsic(name, args, out);
    }
    // NotFound tells the caller the name is unknown. Any other fault is reported and yields an
    // empty value.
    if (r.status == sv::RunResult::NotFound)
        return false;
    if (r.status != sv::RunResult::Ok) {
        report({ReportScriptMessage::Kind::Run, r.error.line, name, r.error.message});
        if (endsScript(r))
            m_running = false;
        out = {};
        return true;
    }
    out = fromScriptValue(r.value);
    return true;
}

bool ReportScript::name(const QString& name, Value& out)
{
    // A function of the library that takes nothing (Pi, Now) is a value;
    // an object of the report named like it gives way to it.
    const sv::NativeDef* library = m_env->function(name);
    // A library function counts as a value only when it is a function that takes no parameters,
    // such as Pi.
    const bool libraryValue = library && library->sig.isFunction() && library->sig.params.empty();
    // For example, a memo named Pi gives way to the library's Pi. Object globals read as an empty
    // value.
    if (m_exec->hasGlobal(name) && !(libraryValue && m_components.contains(name.toUpper()))) {
        const sv::Value v = m_exec->global(name);
        out = v.k == sv::VK::Object ? Value() : fromScriptValue(v);
        return true;
    }
    const sv::Routine* r = m_exec->findRoutine(name);
    // Only routines without parameters are called here. A library function is called only when no
    // script routine has the name.
    if ((r && m_exec->routineArity(r) == 0) || (!r && libraryValue))
        return call(name, {}, out);
    return false;
}

bool ReportScript::scriptVariable(const QString& name, Value& out)
{
    // Components and object-valued globals are not variables here, so only plain values are
    // returned.
    if (m_components.contains(name.toUpper()) || !m_exec->hasGlobal(name))
        return false;
    const sv::Value v = m_exec->global(name);
    if (v.k == sv::VK::Object)
        return false;
    out = fromScriptValue(v);
    return true;
}

bool ReportScript::member(const QString& path, Value& out)
{
    // For example, MasterData1.Visible starts at the component and reads Visible from it. A path
    // without a dot is not a member.
    const QStringList parts = path.split(QLatin1Char('.'));
    if (parts.size() < 2)
        return false;
    sv::Value cur;
    const QString head = parts.front().toUpper();
    if (head == QLatin1String("REPORT"))
        cur = sv::objectValue(m_report);
    else if (head == QLatin1String("ENGINE"))
        cur = sv::objectValue(m_engine);
    else if (const auto it = m_components.constFind(head); it != m_components.cend())
        cur = it->value;
    else if (m_exec->hasGlobal(parts.front()))
        cur = m_exec->global(parts.front());
    else
        return false;
    for (int i = 1; i < parts.size(); ++i) {
        const sv::RunResult r = m_exec->readMember(cur, parts[i]);
        // A member that does not exist lets the caller try something else, while a failed read is
        // reported and yields an empty value.
        if (r.status == sv::RunResult::NotFound)
            return false;
        if (r.status != sv::RunResult::Ok) {
            report({ReportScriptMessage::Kind::Run, 0, path, r.error.message});
            out = {};
            return true;
        }
        cur = r.value;
    }
    // If the path ends at an object, the result is an empty value.
    out = cur.k == sv::VK::Object ? Value() : fromScriptValue(cur);
    return true;
}

// The routines the interpreter compiles into scripts itself (they have no
// native to call), for [expressions] that use them.
bool ReportScript::intrinsic(const QString& name, const std::vector<Value>& args, Value& out)
{
    const QString n = name.toUpper();
    const auto argc = args.size();
    auto num = [&](std::size_t i) { return i < argc ? args[i].toDouble() : 0.0; };
    auto str = [&](std::size_t i) { return i < argc ? args[i].toString() : QString(); };
    auto whole = [](double d) -> Value {
        // Rounding beyond about 9e18, or of a value that is not finite, gives an empty value
        // instead of overflowing.
        if (!std::isfinite(d) || std::fabs(d) > 9e18)
            return {};
        return Value(qint64(d));
    };
    if (n == QLatin1String("COPY") && argc == 3) {
        const QString s = str(0);
        // Positions are 1-based and a start below 1 counts as 1, so Copy('Report', 2, 3) gives
        // epo, and a start past the end gives empty text.
        const qint64 from = std::max<qint64>(1, args[1].toInt());
        const qint64 count = std::max<qint64>(0, args[2].toInt());
        out = from > s.size() ? QString() : s.mid(from - 1, qsizetype(std::min<qint64>(count, s.size())));
    } else if (n == QLatin1String("POS") && argc == 2) {
        const QString sub = str(0);
        // indexOf returns -1 when nothing is found, so an absent substring gives 0; an empty
        // substring also gives 0.
        out = Value(qint64(sub.isEmpty() ? 0 : str(1).indexOf(sub) + 1));
    } else if (n == QLatin1String("LENGTH") && argc == 1) {
        out = Value(qint64(str(0).size()));
    } else if (n == QLatin1String("ROUND") && argc == 1) {
        // For example, Round(2.5) gives 2 and Round(3.5) gives 4.
        out = whole(std::nearbyint(num(0))); // ties to even, as the interpreter rounds
    } else if (n == QLatin1String("TRUNC") && argc == 1) {
        out = whole(std::trunc(num(0)));
    } else if (n == QLatin1String("INT") && argc == 1) {
        // Unlike Trunc, Int keeps a real result.
        out = Value(std::trunc(num(0)));
    } else if (n == QLatin1String("FRAC") && argc == 1) {
        const double d = num(0);
        out = Value(d - std::trunc(d));
    } else if (n == QLatin1String("ABS") && argc == 1) {
        out = args[0].type() == Value::Type::Int ? Value(qint64(std::llabs(args[0].toInt()))) : Value(std::fabs(num(0)));
    } else if (n == QLatin1String("SQR") && argc == 1) {
        out = args[0].type() == Value::Type::Int ? Value(args[0].toInt() * args[0].toInt()) : Value(num(0) * num(0));
    } else if (n == QLatin1String("SQRT") && argc == 1) {
        out = num(0) < 0 ? Value() : Value(std::sqrt(num(0)));
    } else if (n == QLatin1String("CHR") && argc == 1) {
        // Only the low 16 bits are used, so the code is one UTF-16 unit.
        out = Value(QString(QChar(char16_t(args[0].toInt() & 0xFFFF))));
    } else if (n == QLatin1String("ORD") && argc == 1) {
        const QString s = str(0);
        // Text gives the code of its first unit, or 0 when empty. Any other value gives its
        // integer.
        out = args[0].type() == Value::Type::Text ? Value(qint64(s.isEmpty() ? 0 : s[0].unicode()))
                                                  : Value(args[0].toInt());
    } else {
        return false;
    }
    return true;
}

// ---- changes that last one print ----------------------------------------

void ReportScript::beginBand(TemplateBand& band) { m_scopes.push_back(Scope{&band, {}, nullptr}); }

void ReportScript::dataFilled(std::vector<PrintedMemo>& texts)
{
    // The printed memos belong to the innermost open band, whose objects they parallel by index.
    if (!m_scopes.empty())
        m_scopes.back().printed = &texts;
}

PrintedMemo* ReportScript::printedOf(const TemplateObject& memo)
{
    for (auto it = m_scopes.rbegin(); it != m_scopes.rend(); ++it) {
        const std::vector<TemplateObject>& objects = it->band->objects;
        // The memo is matched by its address inside the band's object vector, so this depends on
        // that vector not being reallocated while the band is open.
        if (objects.empty() || &memo < objects.data() || &memo >= objects.data() + objects.size())
            continue;
        const std::size_t i = std::size_t(&memo - objects.data());
        // Gives the printed entry at the same index, or null when no data was filled or the list
        // is shorter.
        return it->printed && i < it->printed->size() ? &(*it->printed)[i] : nullptr;
    }
    return nullptr;
}

void ReportScript::endBand()
{
    if (m_scopes.empty())
        return;
    // The scope is taken off the stack first, so no later change lands in it while it is being
    // restored.
    Scope scope = std::move(m_scopes.back());
    m_scopes.pop_back();
    for (Stash& s : scope.stashes) {
        TemplateObject& o = *s.object;
        if (s.hasText) {
            // The parts the script set are moved out, and the saved original parts go back in
            // place.
            std::vector<TextPart> runtime = std::move(o.parts);
            o.parts = std::move(s.parts);
            o.rawText = s.text;
            o.hasTotalPages = false;
            // hasTotalPages is derived again from the restored parts. It is true when any name is
            // TotalPages or TotalPages#, in any case.
            for (TextPart& p : o.parts)
                if (p.expr)
                    forEachExpr(*p.expr, [&o](Expr& e) {
                        if (e.kind == Expr::Kind::Name
                            && (e.name.compare(QLatin1String("TotalPages#"), Qt::CaseInsensitive) == 0
                                || e.name.compare(QLatin1String("TotalPages"), Qt::CaseInsensitive) == 0))
                            o.hasTotalPages = true;
                    });
            // The script's parts are kept only if the layout may still point at their aggregates.
            retire(std::move(runtime));
        }
        // The rectangle from before the band's first move is restored.
        if (s.hasRect)
            o.rect = s.rect;
    }
}

ReportScript::Stash* ReportScript::stashFor(TemplateObject& o)
{
    // Only objects of the innermost open band get a stash, so a change to any other object lasts.
    if (m_scopes.empty())
        return nullptr;
    Scope& scope = m_scopes.back();
    const auto& objects = scope.band->objects;
    if (objects.empty() || &o < objects.data() || &o >= objects.data() + objects.size())
        return nullptr;
    // Each object has at most one stash per scope, and that stash keeps the state from before its
    // first change.
    for (Stash& s : scope.stashes)
        if (s.object == &o)
            return &s;
    scope.stashes.push_back(Stash{&o, false, {}, {}, false, {}});
    return &scope.stashes.back();
}

void ReportScript::replaceText(TemplateObject& memo, const QString& text)
{
    Stash* s = stashFor(memo);
    // The first replacement in a band saves the original text and parts for endBand to restore.
    if (s && !s->hasText) {
        s->hasText = true;
        s->text = memo.rawText;
        s->parts = std::move(memo.parts);
        setMemoText(memo, text, nullptr);
        return;
    }
    // A later replacement, or one made outside a band, discards the previous parts unless retire
    // keeps them.
    std::vector<TextPart> old = std::move(memo.parts);
    setMemoText(memo, text, nullptr);
    retire(std::move(old));
}

void ReportScript::willMove(TemplateObject& object)
{
    Stash* s = stashFor(object);
    // Only the first move in a band saves the rectangle, so endBand returns to the printed
    // position from before any move.
    if (s && !s->hasRect) {
        s->hasRect = true;
        s->rect = object.rect;
    }
}

void ReportScript::retire(std::vector<TextPart>&& parts)
{
    // The layout's totals point at the aggregates of the text it read;
    // those parts stay until the preparation ends.
    if (hasNumberedAggregate(parts))
        m_retired.push_back(std::move(parts));
}

} // namespace borvik::report
