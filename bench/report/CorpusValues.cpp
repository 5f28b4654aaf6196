#include "CorpusValues.h"


#include <QDate>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QStringDecoder>
#include <QTextDocumentFragment>
#include <QFontDatabase>
#include <QFontMetricsF>

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>

using namespace borvik::report;

namespace corpus {

namespace {

// The template's attributes as the runner reads them, apart from the
// engine's readers.
QString attrText(const TemplateNode& n, const char* name) { return n.attr(QString::fromLatin1(name)); }

double attrNumber(const TemplateNode& n, const char* name)
{
    bool ok = false;
    const double v = attrText(n, name).trimmed().replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
    return ok ? v : 0;
}

bool attrFlag(const TemplateNode& n, const char* name, bool fallback)
{
    const QString v = attrText(n, name).trimmed();
    if (v.isEmpty())
        return fallback;
    return v.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0 || v == QLatin1String("1");
}

QString attrDataSet(const TemplateNode& n)
{
    const QString name = attrText(n, "DataSetName");
    return name.isEmpty() ? attrText(n, "DataSet") : name;
}

// Rows a data set gets: one driving a top-level data band enough for two
// levels of groups, one under another band a few, one no band walks a
// single row (its "current row" is then beyond doubt).
constexpr int kMasterRows = 8;
constexpr int kDetailRows = 3;

enum class BandType {
    Title,
    Summary,
    PageHeader,
    PageFooter,
    ColumnHeader,
    ColumnFooter,
    Header,
    Footer,
    Data,
    GroupHeader,
    GroupFooter,
    Child,
    Other
};

BandType bandType(const QString& tag)
{
    static const QHash<QString, BandType> types{
        {QStringLiteral("TfrxReportTitle"), BandType::Title},
        {QStringLiteral("TfrxReportSummary"), BandType::Summary},
        {QStringLiteral("TfrxPageHeader"), BandType::PageHeader},
        {QStringLiteral("TfrxPageFooter"), BandType::PageFooter},
        {QStringLiteral("TfrxColumnHeader"), BandType::ColumnHeader},
        {QStringLiteral("TfrxColumnFooter"), BandType::ColumnFooter},
        {QStringLiteral("TfrxHeader"), BandType::Header},
        {QStringLiteral("TfrxFooter"), BandType::Footer},
        {QStringLiteral("TfrxMasterData"), BandType::Data},
        {QStringLiteral("TfrxDetailData"), BandType::Data},
        {QStringLiteral("TfrxSubdetailData"), BandType::Data},
        {QStringLiteral("TfrxDataBand4"), BandType::Data},
        {QStringLiteral("TfrxDataBand5"), BandType::Data},
        {QStringLiteral("TfrxDataBand6"), BandType::Data},
        {QStringLiteral("TfrxGroupHeader"), BandType::GroupHeader},
        {QStringLiteral("TfrxGroupFooter"), BandType::GroupFooter},
        {QStringLiteral("TfrxChild"), BandType::Child},
        {QStringLiteral("TfrxOverlay"), BandType::Other},
        {QStringLiteral("TfrxNullBand"), BandType::Other},
    };
    return types.value(tag, BandType::Other);
}

bool isBandTag(const QString& tag)
{
    return bandType(tag) != BandType::Other || tag == QLatin1String("TfrxOverlay")
           || tag == QLatin1String("TfrxNullBand");
}

int dataLevel(const QString& tag)
{
    if (tag == QLatin1String("TfrxMasterData"))
        return 1;
    if (tag == QLatin1String("TfrxDetailData"))
        return 2;
    if (tag == QLatin1String("TfrxSubdetailData"))
        return 3;
    if (tag.startsWith(QLatin1String("TfrxDataBand")))
        return tag.right(1).toInt();
    return 0;
}

// ---- values -------------------------------------------------------------

struct Val {
    enum class Kind { Unknown, Number, Text, Date };
    Kind kind = Kind::Unknown;
    double number = 0;
    QString text;
    QDate date;
    static Val num(double v)
    {
        Val x;
        x.kind = Kind::Number;
        x.number = v;
        return x;
    }
    static Val str(const QString& s)
    {
        Val x;
        x.kind = Kind::Text;
        x.text = s;
        return x;
    }
    static Val day(const QDate& d)
    {
        Val x;
        x.kind = Kind::Date;
        x.date = d;
        return x;
    }
    bool known() const { return kind != Kind::Unknown; }
};

enum class FieldType { Text, Number, Integer, Date };

struct Field {
    QString name;
    FieldType type = FieldType::Text;
    int groupLevel = 0; // > 0: the field of a group condition at that level
    int ordinal = 0;    // among the fields of its type in its set
};

struct DataSet {
    QString name;
    std::vector<Field> fields;
    int rows = 1;
    bool walked = false; // some data band walks it
    Field* field(const QString& n)
    {
        for (Field& f : fields)
            if (f.name == n)
                return &f;
        return nullptr;
    }
    Field& ensure(const QString& n)
    {
        if (Field* f = field(n))
            return *f;
        fields.push_back(Field{n, FieldType::Text, 0, 0});
        return fields.back();
    }
};

// ---- the template's bands -------------------------------------------------

struct Band;

struct Memo {
    const TemplateNode* node = nullptr;
    QString name;
    QString text;
    Band* band = nullptr;
    double left = -1; // on the paper, in pixels
};

struct Band {
    const TemplateNode* node = nullptr;
    QString tag, name;
    BandType type = BandType::Other;
    double top = 0;
    int page = 0;
    bool visible = true;
    QString dataSet;                  // data bands
    QString condition;                // group headers
    int level = 0;                    // data bands: 1 master, 2 detail...
    Band* parent = nullptr;           // data bands: the band they are the detail of
    Band* owner = nullptr;            // header, footer, group bands, children: their data band or parent
    std::vector<Band*> groups;        // data bands: group headers, outer first
    std::vector<QString> groupFields; // per group: its field, empty when the condition is more
    int groupLevel = 0;               // group header/footer: 1 outermost
    std::vector<Memo> memos;
    QString skip; // why its memos are not checked
};

// The rows of a data band one of its instances covers, with the rows of
// the bands above it.
struct Context {
    QHash<QString, int> row;  // data set -> current row
    QHash<QString, int> line; // data set -> Line#
    // Aggregates: the band whose rows are summed and the rows of it in
    // scope (absent: every row of the named band).
    const Band* scopeBand = nullptr;
    std::vector<int> scopeRows;
    int runningEnd = -1; // last row of the scope band summed by a running total
    bool wholeReport = false;
    bool onePage = false;
};

QString normalized(const QString& s) { return s.simplified(); }

// ---- expressions --------------------------------------------------------

class Expr {
public:
    using FieldValue = std::function<Val(const QString& ds, const QString& field, const Context& c)>;
    using Aggregate = std::function<Val(const QString& fn, const QString& arg, const QString& band, int flags,
                                        const Context& c)>;

    Expr(const QString& text, const Context& c, FieldValue field, Aggregate agg)
        : m_s(text), m_c(c), m_field(std::move(field)), m_agg(std::move(agg))
    {
    }

    Val run(bool* formatted)
    {
        m_formatted = false;
        Val v = expr();
        skipBlanks();
        if (m_pos != m_s.size())
            return {};
        if (formatted)
            *formatted = m_formatted;
        return v;
    }

    // DS."field" or <DS."field"> at the start of s, with its length.
    static bool fieldRef(QStringView s, QString* ds, QString* field, qsizetype* length)
    {
        static const QRegularExpression angled(QStringLiteral(R"re(^<\s*([^<>"\[\]]+?)\s*\.\s*"([^"]+)"\s*>)re"));
        static const QRegularExpression plain(QStringLiteral(R"re(^([^\s<>"\[\]()+\-*/,=']+(?: [^\s<>"\[\]()+\-*/,=']+)*)\."([^"]+)")re"));
        for (const QRegularExpression* re : {&angled, &plain}) {
            const auto m = re->match(s.toString());
            if (m.hasMatch()) {
                *ds = m.captured(1).trimmed();
                *field = m.captured(2);
                *length = m.capturedLength(0);
                return true;
            }
        }
        return false;
    }

private:
    void skipBlanks()
    {
        while (m_pos < m_s.size() && m_s[m_pos].isSpace())
            ++m_pos;
    }
    bool eat(QChar c)
    {
        skipBlanks();
        if (m_pos < m_s.size() && m_s[m_pos] == c) {
            ++m_pos;
            return true;
        }
        return false;
    }
    Val expr()
    {
        Val a = term();
        for (;;) {
            if (eat(QLatin1Char('+'))) {
                const Val b = term();
                if (a.kind == Val::Kind::Number && b.kind == Val::Kind::Number)
                    a = Val::num(a.number + b.number);
                else if (a.kind == Val::Kind::Text && b.kind == Val::Kind::Text)
                    a = Val::str(a.text + b.text);
                else
                    a = Val();
            } else if (eat(QLatin1Char('-'))) {
                const Val b = term();
                a = a.kind == Val::Kind::Number && b.kind == Val::Kind::Number ? Val::num(a.number - b.number) : Val();
            } else {
                return a;
            }
        }
    }
    Val term()
    {
        Val a = factor();
        for (;;) {
            if (eat(QLatin1Char('*'))) {
                const Val b = factor();
                a = a.kind == Val::Kind::Number && b.kind == Val::Kind::Number ? Val::num(a.number * b.number) : Val();
            } else if (eat(QLatin1Char('/'))) {
                const Val b = factor();
                a = a.kind == Val::Kind::Number && b.kind == Val::Kind::Number && b.number != 0
                        ? Val::num(a.number / b.number)
                        : Val();
            } else {
                return a;
            }
        }
    }
    // The text of one argument, up to the comma or bracket that closes it.
    QString argument()
    {
        skipBlanks();
        const qsizetype from = m_pos;
        int depth = 0;
        bool quoted = false;
        QChar quote;
        while (m_pos < m_s.size()) {
            const QChar c = m_s[m_pos];
            if (quoted) {
                if (c == quote)
                    quoted = false;
            } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
                quoted = true;
                quote = c;
            } else if (c == QLatin1Char('(')) {
                ++depth;
            } else if (c == QLatin1Char(')')) {
                if (depth == 0)
                    break;
                --depth;
            } else if (c == QLatin1Char(',') && depth == 0) {
                break;
            }
            ++m_pos;
        }
        return m_s.mid(from, m_pos - from).trimmed();
    }
    Val factor()
    {
        skipBlanks();
        if (m_pos >= m_s.size())
            return {};
        if (eat(QLatin1Char('('))) {
            const Val v = expr();
            return eat(QLatin1Char(')')) ? v : Val();
        }
        if (eat(QLatin1Char('-'))) {
            const Val v = factor();
            return v.kind == Val::Kind::Number ? Val::num(-v.number) : Val();
        }
        const QChar c = m_s[m_pos];
        if (c == QLatin1Char('\'')) {
            QString out;
            ++m_pos;
            while (m_pos < m_s.size()) {
                if (m_s[m_pos] == QLatin1Char('\'')) {
                    if (m_pos + 1 < m_s.size() && m_s[m_pos + 1] == QLatin1Char('\'')) {
                        out += QLatin1Char('\'');
                        m_pos += 2;
                        continue;
                    }
                    ++m_pos;
                    return Val::str(out);
                }
                out += m_s[m_pos++];
            }
            return {};
        }
        if (c.isDigit()) {
            const qsizetype from = m_pos;
            while (m_pos < m_s.size() && (m_s[m_pos].isDigit() || m_s[m_pos] == QLatin1Char('.')))
                ++m_pos;
            bool ok = false;
            const double v = m_s.mid(from, m_pos - from).toDouble(&ok);
            return ok ? Val::num(v) : Val();
        }
        QString ds, field;
        qsizetype length = 0;
        if (fieldRef(QStringView(m_s).mid(m_pos), &ds, &field, &length)) {
            m_pos += length;
            return m_field(ds, field, m_c);
        }
        // A name, a function call or one of the format's system names.
        const qsizetype from = m_pos;
        while (m_pos < m_s.size() && (m_s[m_pos].isLetterOrNumber() || m_s[m_pos] == QLatin1Char('_')
                                      || m_s[m_pos] == QLatin1Char('#')))
            ++m_pos;
        const QString name = m_s.mid(from, m_pos - from);
        if (name.isEmpty())
            return {};
        const QString upper = name.toUpper();
        if (upper == QLatin1String("LINE#") || upper == QLatin1String("LINE"))
            return lineNumber();
        if (!eat(QLatin1Char('(')))
            return {}; // a variable, Page#, Date...: not the data's
        if (upper == QLatin1String("SUM") || upper == QLatin1String("AVG") || upper == QLatin1String("MIN")
            || upper == QLatin1String("MAX") || upper == QLatin1String("COUNT")) {
            QStringList args;
            do
                args << argument();
            while (eat(QLatin1Char(',')));
            if (!eat(QLatin1Char(')')))
                return {};
            m_formatted = m_formatted || upper != QLatin1String("COUNT");
            if (upper == QLatin1String("COUNT"))
                return m_agg(upper, QString(), args.value(0), args.value(1).toInt(), m_c);
            return m_agg(upper, args.value(0), args.value(1), args.value(2).toInt(), m_c);
        }
        std::vector<Val> args;
        if (!eat(QLatin1Char(')'))) {
            do
                args.push_back(expr());
            while (eat(QLatin1Char(',')));
            if (!eat(QLatin1Char(')')))
                return {};
        }
        if ((upper == QLatin1String("FORMATFLOAT") || upper == QLatin1String("FORMATCURR")) && args.size() == 2
            && args[1].kind == Val::Kind::Number) {
            m_formatted = true;
            return args[1];
        }
        if (upper == QLatin1String("FORMATDATETIME") && args.size() == 2 && args[1].kind == Val::Kind::Date) {
            m_formatted = true;
            return args[1];
        }
        if ((upper == QLatin1String("INTTOSTR") || upper == QLatin1String("FLOATTOSTR")
             || upper == QLatin1String("CURRTOSTR"))
            && args.size() == 1 && args[0].kind == Val::Kind::Number) {
            m_formatted = true;
            return args[0];
        }
        if ((upper == QLatin1String("DATETOSTR") || upper == QLatin1String("DATETIMETOSTR")) && args.size() == 1
            && args[0].kind == Val::Kind::Date)
            return args[0];
        if (args.size() == 1 && args[0].kind == Val::Kind::Text) {
            if (upper == QLatin1String("UPPERCASE"))
                return Val::str(args[0].text.toUpper());
            if (upper == QLatin1String("LOWERCASE"))
                return Val::str(args[0].text.toLower());
            if (upper == QLatin1String("TRIM"))
                return Val::str(args[0].text.trimmed());
        }
        return {};
    }
    Val lineNumber()
    {
        if (m_c.line.size() != 1)
            return {};
        return Val::num(m_c.line.cbegin().value());
    }

    QString m_s;
    qsizetype m_pos = 0;
    const Context& m_c;
    FieldValue m_field;
    Aggregate m_agg;
    bool m_formatted = false;
};

// Every DS."field" written in s.
void collectRefs(const QString& s, const std::function<void(const QString&, const QString&)>& found)
{
    static const QRegularExpression ref(
        QStringLiteral(R"re((?:<\s*([^<>"\[\]]+?)\s*\.\s*"([^"]+)"\s*>)|(?:([^\s<>"\[\]()+\-*/,=':;]+(?: [^\s<>"\[\]()+\-*/,=':;]+)*)\."([^"]+)"))re"));
    for (auto it = ref.globalMatch(s); it.hasNext();) {
        const auto m = it.next();
        if (m.capturedLength(1))
            found(m.captured(1).trimmed(), m.captured(2));
        else
            found(m.captured(3).trimmed(), m.captured(4));
    }
}

// Parts of a memo's text: literal runs and the expressions between the
// delimiters.
struct Part {
    bool expression = false;
    QString text;
};

std::vector<Part> splitMemo(const QString& text, const QString& open, const QString& close)
{
    std::vector<Part> out;
    qsizetype i = 0;
    QString literal;
    while (i < text.size()) {
        if (text.mid(i, open.size()) == open) {
            // Nested delimiters (an aggregate holding [..]) count.
            int depth = 1;
            qsizetype j = i + open.size();
            bool quoted = false;
            while (j < text.size() && depth > 0) {
                if (text[j] == QLatin1Char('\''))
                    quoted = !quoted;
                else if (!quoted && text.mid(j, open.size()) == open && open != close)
                    ++depth;
                else if (!quoted && text.mid(j, close.size()) == close)
                    --depth;
                if (depth > 0)
                    ++j;
            }
            if (depth > 0) {
                literal += text.mid(i);
                break;
            }
            if (!literal.isEmpty())
                out.push_back({false, literal});
            literal.clear();
            out.push_back({true, text.mid(i + open.size(), j - i - open.size())});
            i = j + close.size();
        } else {
            literal += text[i++];
        }
    }
    if (!literal.isEmpty())
        out.push_back({false, literal});
    return out;
}

QString stripTags(QString s)
{
    static const QRegularExpression tags(QStringLiteral(R"(</?(?:b|i|u|s|sub|sup|font[^>]*)>)"),
                                         QRegularExpression::CaseInsensitiveOption);
    return s.remove(tags);
}

// ---- matching -------------------------------------------------------------

QString numberPattern(double v)
{
    QStringList alternatives;
    const double a = std::fabs(v);
    for (int d = 0; d <= 4; ++d) {
        const double scaled = a * std::pow(10.0, d);
        QList<double> rounded{std::round(scaled)};
        if (std::fabs(scaled - std::floor(scaled) - 0.5) < 1e-6)
            rounded << std::floor(scaled) << std::ceil(scaled);
        for (double r : rounded) {
            const QString digits = QString::number(r, 'f', 0).rightJustified(d + 1, QLatin1Char('0'));
            const QString whole = digits.left(digits.size() - d);
            const QString frac = digits.right(d);
            QString grouped;
            for (qsizetype i = 0; i < whole.size(); ++i) {
                if (i > 0 && (whole.size() - i) % 3 == 0)
                    grouped += QStringLiteral("[ .,'\\x{00A0}\\x{202F}]?");
                grouped += whole[i];
            }
            alternatives << (d == 0 ? grouped : grouped + QStringLiteral("[.,]") + frac);
        }
    }
    alternatives.removeDuplicates();
    const QString sign = v < 0 ? QStringLiteral("[-\\x{2212}(]\\s*") : QString();
    return QStringLiteral("(?<![\\d]|\\d[.,])") + sign + QStringLiteral("(?:") + alternatives.join(QLatin1Char('|'))
           + QStringLiteral(")(?![\\d]|[.,]\\d)");
}

// A date in the orders and separators formats give it ("01.03.2024",
// "3/1/24", "2024 年 03 月 01 日", "March 01, 2024"); withDay false: a
// format that shows month and year only.
QString datePattern(const QDate& d, bool withDay)
{
    const QString day = QStringLiteral("0?%1").arg(d.day());
    const QString month = QStringLiteral("0?%1").arg(d.month());
    const QString year = QStringLiteral("(?:%1|%2)").arg(d.year()).arg(d.year() % 100, 2, 10, QLatin1Char('0'));
    const QString sep = QStringLiteral("[^\\d]{1,4}?");
    if (!withDay)
        return QStringLiteral("(?<!\\d)(?:%1%3%2|%4%3%1|\\p{L}+\\.?\\s*(?:de\\s+)?%2)(?!\\d)")
            .arg(month, year, sep, QString::number(d.year()));
    // Month names in any language: the day and the year are what is checked.
    const QString named = QStringLiteral("\\p{L}+\\.?\\s*(?:de\\s+)?");
    return QStringLiteral("(?<!\\d)(?:%1%4%2%4%3|%2%4%1%4%3|%5%4%2%4%1|%6%1,?\\s+(?:de\\s+)?%3|%1\\.?\\s*(?:de\\s+)?%6%3)(?!\\d)")
        .arg(day, month, year, sep, QString::number(d.year()), named);
}

QString literalPattern(const QString& s)
{
    QString out;
    const QStringList words = normalized(s).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (qsizetype i = 0; i < words.size(); ++i) {
        if (i > 0)
            out += QStringLiteral("\\s*");
        out += QRegularExpression::escape(words[i]);
    }
    return out;
}

QString display(const Val& v)
{
    switch (v.kind) {
    case Val::Kind::Number:
        return QStringLiteral("<%1>").arg(QString::number(v.number, 'f', std::fabs(v.number - std::round(v.number)) < 1e-9 ? 0 : 2));
    case Val::Kind::Date:
        return QStringLiteral("<%1>").arg(v.date.toString(QStringLiteral("dd.MM.yyyy")));
    case Val::Kind::Text:
        return v.text;
    case Val::Kind::Unknown:
        break;
    }
    return QStringLiteral("<?>");
}

int distance(const QString& a, const QString& b)
{
    const qsizetype n = std::min<qsizetype>(a.size(), 120), m = std::min<qsizetype>(b.size(), 120);
    std::vector<int> prev(m + 1), cur(m + 1);
    for (qsizetype j = 0; j <= m; ++j)
        prev[j] = int(j);
    for (qsizetype i = 1; i <= n; ++i) {
        cur[0] = int(i);
        for (qsizetype j = 1; j <= m; ++j)
            cur[j] = std::min({prev[j] + 1, cur[j - 1] + 1, prev[j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)});
        std::swap(prev, cur);
    }
    return prev[m];
}

struct Expectation {
    QString memo, construct, shown;
    double left = -1; // where the memo starts on the paper, in pixels
    QRegularExpression pattern;
    bool once = false; // a heading: printed at least once, however many pages
    bool data = false; // holds a value of the data
};

QString bandWords(const Band& b)
{
    switch (b.type) {
    case BandType::Title: return QStringLiteral("report title");
    case BandType::Summary: return QStringLiteral("report summary");
    case BandType::PageHeader: return QStringLiteral("page header");
    case BandType::PageFooter: return QStringLiteral("page footer");
    case BandType::ColumnHeader: return QStringLiteral("column header");
    case BandType::ColumnFooter: return QStringLiteral("column footer");
    case BandType::Header: return QStringLiteral("header of a data band");
    case BandType::Footer: return QStringLiteral("footer of a data band");
    case BandType::Data: return b.level <= 1 ? QStringLiteral("master row") : QStringLiteral("detail row");
    case BandType::GroupHeader: return QStringLiteral("group header");
    case BandType::GroupFooter: return QStringLiteral("group footer");
    case BandType::Child: return QStringLiteral("child band");
    case BandType::Other: break;
    }
    if (b.tag == QLatin1String("page"))
        return QStringLiteral("page outside bands");
    return QStringLiteral("band %1").arg(b.tag);
}

} // namespace

// Data sets by name, without regard to case: the engine, like the format's
// own designer, finds "frxDBDS_Empresa" and "frxDBDS_empresa" as one source,
// so the data made for a template must be one set too.
class DataSetsByName {
public:
    DataSet& operator[](const QString& name)
    {
        auto it = m_sets.find(name.toCaseFolded());
        if (it == m_sets.end()) {
            it = m_sets.insert(name.toCaseFolded(), DataSet{});
            it->name = name;
        }
        return *it;
    }
    QMap<QString, DataSet>::const_iterator constFind(const QString& name) const
    {
        return m_sets.constFind(name.toCaseFolded());
    }
    QMap<QString, DataSet>::const_iterator cend() const { return m_sets.cend(); }
    DataSet value(const QString& name) const { return m_sets.value(name.toCaseFolded()); }
    QMap<QString, DataSet>::iterator begin() { return m_sets.begin(); }
    QMap<QString, DataSet>::iterator end() { return m_sets.end(); }
    QMap<QString, DataSet>::const_iterator begin() const { return m_sets.begin(); }
    QMap<QString, DataSet>::const_iterator end() const { return m_sets.end(); }

private:
    QMap<QString, DataSet> m_sets;
};

// ---- the model ----------------------------------------------------------

struct Checker::Model {
    std::vector<std::unique_ptr<Band>> bands;
    DataSetsByName sets;
    QString script;
    QHash<QString, int> skipped;
    std::vector<std::pair<QString, QString>> captions; // dialog element, caption
    int pages = 0;                                     // report pages of the template
    int printedPages = 0;                              // pages the report printed

    bool scriptNames(const QString& name) const
    {
        if (name.isEmpty() || script.isEmpty())
            return false;
        const QRegularExpression word(QStringLiteral("(?<![\\w])%1(?![\\w])").arg(QRegularExpression::escape(name)),
                                      QRegularExpression::CaseInsensitiveOption);
        return word.match(script).hasMatch();
    }

    Band* dataBand(const QString& name) const
    {
        for (const auto& b : bands)
            if (b->type == BandType::Data && b->name.compare(name, Qt::CaseInsensitive) == 0)
                return b.get();
        return nullptr;
    }

    // The text a memo prints from.
    static QString memoText(const TemplateNode& n)
    {
        for (const char* a : {"Text", "Memo.UTF8W", "Memo.UTF8", "Memo.Text", "Memo"})
            if (n.has(QString::fromLatin1(a)))
                return attrText(n, a);
        if (const TemplateNode* memo = n.child(u"Memo"))
            return memo->text;
        return {};
    }

    void read(const TemplateDocument& tree);
    void structure(std::vector<Band*>& page);
    void typeFields();
    int groupRow(const DataSet& s, int level, int row) const;
    Val fieldValue(const QString& ds, const QString& field, int row) const;
    Val field(const QString& ds, const QString& field, const Context& c) const;
    Val aggregate(const QString& fn, const QString& arg, const QString& bandName, int flags, const Context& c) const;
    void expect(const Memo& memo, std::vector<Expectation>& out, int& unchecked);
    std::vector<Context> instances(const Band& b, QString* why) const;
    std::vector<Context> dataInstances(const Band& d) const;
};

void Checker::Model::read(const TemplateDocument& tree)
{
    const TemplateNode* root = tree.root();
    if (!root)
        return;
    script = root->attr(u"ScriptText.Text");
    if (script.isEmpty())
        if (const TemplateNode* s = root->child(u"ScriptText"))
            script = s->text;
    // Pages a sub-report shows print inside another band: their values
    // are not walked here.
    QSet<QString> subreportPages;
    std::function<void(const TemplateNode&)> findSub = [&](const TemplateNode& n) {
        if (n.tag == u"TfrxSubreport")
            subreportPages.insert(n.attr(u"Page").toUpper());
        for (const auto& c : n.children)
            findSub(*c);
    };
    findSub(*root);
    for (const auto& page : root->children) {
        if (page->tag != u"TfrxDialogPage")
            continue;
        if (!page->attr(u"Caption").trimmed().isEmpty())
            captions.push_back({page->attr(u"Name"), page->attr(u"Caption")});
        for (const auto& c : page->children)
            if (!c->attr(u"Caption").trimmed().isEmpty() && attrFlag(*c, "Visible", true))
                captions.push_back({c->attr(u"Name"), c->attr(u"Caption")});
    }
    int pageNo = 0;
    for (const auto& page : root->children) {
        if (page->tag != u"TfrxReportPage" && page->tag != u"TfrxDMPPage")
            continue;
        ++pageNo;
        // A page that does not print, or prints inside another band.
        if (!attrFlag(*page, "Visible", true))
            continue;
        const bool sub = subreportPages.contains(page->attr(u"Name").toUpper());
        const double margin = attrNumber(*page, "LeftMargin") * kPixelsPerMm;
        std::vector<Band*> onPage;
        // Objects standing on the page outside any band print once on it.
        auto loose = std::make_unique<Band>();
        loose->node = page.get();
        loose->name = page->attr(u"Name");
        loose->tag = QStringLiteral("page");
        loose->page = pageNo;
        if (sub)
            loose->skip = QStringLiteral("on a sub-report's page");
        for (const auto& o : page->children)
            if (o->tag.endsWith(u"MemoView") && !o->tag.contains(u"Rich"))
                loose->memos.push_back(Memo{o.get(), o->attr(u"Name"), memoText(*o), loose.get(), margin + attrNumber(*o, "Left")});
        if (!loose->memos.empty())
            bands.push_back(std::move(loose));
        for (const auto& child : page->children) {
            if (!isBandTag(child->tag))
                continue;
            auto b = std::make_unique<Band>();
            b->node = child.get();
            b->tag = child->tag;
            b->name = child->attr(u"Name");
            b->type = bandType(child->tag);
            b->top = attrNumber(*child, "Top");
            b->page = pageNo;
            b->visible = attrFlag(*child, "Visible", true);
            b->level = dataLevel(child->tag);
            if (b->type == BandType::Data)
                b->dataSet = attrDataSet(*child);
            if (b->type == BandType::GroupHeader)
                b->condition = child->attr(u"Condition");
            if (sub)
                b->skip = QStringLiteral("on a sub-report's page");
            else if (!child->attr(u"Filter").trimmed().isEmpty())
                b->skip = QStringLiteral("band has a filter");
            else if (!b->visible)
                b->skip = QStringLiteral("band not visible");
            else if (scriptNames(b->name))
                b->skip = QStringLiteral("script handles the band");
            std::function<void(const TemplateNode&, double)> objects = [&](const TemplateNode& n, double x) {
                for (const auto& o : n.children) {
                    const double left = x + attrNumber(*o, "Left");
                    if (o->tag.endsWith(u"MemoView") && !o->tag.contains(u"Rich"))
                        b->memos.push_back(Memo{o.get(), o->attr(u"Name"), memoText(*o), b.get(), left});
                    objects(*o, left); // memos inside a table or container
                }
            };
            objects(*child, margin + attrNumber(*child, "Left"));
            onPage.push_back(b.get());
            bands.push_back(std::move(b));
        }
        structure(onPage);
    }
    pages = pageNo;
    // Every data set and field the template names, wherever.
    std::function<void(const TemplateNode&)> walk = [&](const TemplateNode& n) {
        for (const auto& a : n.attributes)
            if (a.second.contains(QLatin1Char('"')) || a.second.contains(QLatin1Char('.')))
                collectRefs(a.second, [&](const QString& ds, const QString& f) { sets[ds].ensure(f); });
        if (!n.text.isEmpty())
            collectRefs(n.text, [&](const QString& ds, const QString& f) { sets[ds].ensure(f); });
        const QString ds = attrDataSet(n);
        if (!ds.isEmpty() && (n.tag.endsWith(u"View") || n.tag.startsWith(u"Tfrx"))) {
            sets[ds];
            const QString f = n.attr(u"DataField");
            if (!f.isEmpty())
                sets[ds].ensure(f);
        }
        if (n.tag == u"item" && n.has(u"DataSetName"))
            sets[n.attr(u"DataSetName")];
        for (const auto& c : n.children)
            walk(*c);
    };
    walk(*root);
    typeFields();
}

// Which header, footer and group belongs to which data band, and which
// data band is the detail of which, from the bands' order on the page.
void Checker::Model::structure(std::vector<Band*>& page)
{
    std::stable_sort(page.begin(), page.end(), [](const Band* a, const Band* b) { return a->top < b->top; });
    // Children hang off the band that names them.
    for (Band* b : page) {
        const QString child = b->node->attr(u"Child");
        if (child.isEmpty())
            continue;
        for (Band* c : page)
            if (c->type == BandType::Child && c->name.compare(child, Qt::CaseInsensitive) == 0)
                c->owner = b;
    }
    std::vector<Band*> open; // data bands by level
    std::vector<Band*> pendingGroups;
    Band* pendingHeader = nullptr;
    for (size_t i = 0; i < page.size(); ++i) {
        Band* b = page[i];
        switch (b->type) {
        case BandType::GroupHeader:
            pendingGroups.push_back(b);
            break;
        case BandType::Header:
            pendingHeader = b;
            break;
        case BandType::Data: {
            while (!open.empty() && open.back()->level >= b->level)
                open.pop_back();
            b->parent = open.empty() ? nullptr : open.back();
            // A detail over the set its master walks moves the master's
            // cursor too: what prints then is the format's business alone.
            for (Band* a = b->parent; a; a = a->parent)
                if (!b->dataSet.isEmpty() && a->dataSet.compare(b->dataSet, Qt::CaseInsensitive) == 0)
                    for (Band* x = b; x; x = x->parent)
                        x->skip = QStringLiteral("nested data bands walk one data set");
            for (Band* g : pendingGroups) {
                g->owner = b;
                b->groups.push_back(g);
                g->groupLevel = int(b->groups.size());
                QString ds, field;
                qsizetype length = 0;
                const QString cond = g->condition.trimmed();
                const bool simple = Expr::fieldRef(cond, &ds, &field, &length) && length == cond.size()
                                    && ds.compare(b->dataSet, Qt::CaseInsensitive) == 0;
                b->groupFields.push_back(simple ? field : QString());
            }
            pendingGroups.clear();
            if (pendingHeader)
                pendingHeader->owner = b;
            pendingHeader = nullptr;
            open.push_back(b);
            // Group footers and the footer below it, inner group first.
            size_t groupFooters = 0;
            for (size_t j = i + 1; j < page.size(); ++j) {
                Band* f = page[j];
                if (f->type == BandType::Data || f->type == BandType::GroupHeader || f->type == BandType::Header)
                    break;
                if (f->type == BandType::GroupFooter && !f->owner && groupFooters < b->groups.size()) {
                    f->owner = b;
                    f->groupLevel = int(b->groups.size() - groupFooters);
                    ++groupFooters;
                } else if (f->type == BandType::Footer && !f->owner) {
                    f->owner = b;
                    break;
                }
            }
            break;
        }
        default:
            break;
        }
    }
    // Footers of a master printed after its details (below them).
    for (size_t i = 0; i < page.size(); ++i) {
        Band* f = page[i];
        if ((f->type != BandType::Footer && f->type != BandType::GroupFooter) || f->owner)
            continue;
        for (size_t j = i; j-- > 0;) {
            Band* d = page[j];
            if (d->type != BandType::Data)
                continue;
            // The nearest data band above whose footer is still free.
            Band* m = d;
            while (m && f->type == BandType::Footer
                   && std::any_of(page.begin(), page.end(), [m](const Band* x) {
                          return x->type == BandType::Footer && x->owner == m;
                      }))
                m = m->parent;
            if (f->type == BandType::GroupFooter) {
                while (m && std::count_if(page.begin(), page.end(), [m](const Band* x) {
                                return x->type == BandType::GroupFooter && x->owner == m;
                            }) >= qsizetype(m->groups.size()))
                    m = m->parent;
                if (m)
                    f->groupLevel = int(m->groups.size()) - int(std::count_if(page.begin(), page.end(), [m](const Band* x) {
                                        return x->type == BandType::GroupFooter && x->owner == m;
                                    }));
            }
            f->owner = m;
            break;
        }
    }
}

void Checker::Model::typeFields()
{
    // Where a field is summed, formatted as a number or a date, or named
    // like one.
    QSet<QString> numeric, dates;
    auto key = [](const QString& ds, const QString& f) { return ds + QLatin1Char('\x1f') + f; };
    static const QRegularExpression agg(QStringLiteral(R"((?i)\b(?:SUM|AVG|MIN|MAX|FormatFloat|FormatCurr|FloatToStr|CurrToStr)\s*\(([^()]*(?:\([^()]*\)[^()]*)*)\))"));
    static const QRegularExpression dateFn(QStringLiteral(R"((?i)\b(?:FormatDateTime|DateToStr|DateTimeToStr)\s*\(([^()]*)\))"));
    std::function<void(const TemplateNode&)> walk = [&](const TemplateNode& n) {
        for (const auto& a : n.attributes) {
            for (auto it = agg.globalMatch(a.second); it.hasNext();)
                collectRefs(it.next().captured(1), [&](const QString& ds, const QString& f) { numeric.insert(key(ds, f)); });
            for (auto it = dateFn.globalMatch(a.second); it.hasNext();)
                collectRefs(it.next().captured(1), [&](const QString& ds, const QString& f) { dates.insert(key(ds, f)); });
        }
        const QString kind = n.attr(u"DisplayFormat.Kind");
        const QString format = n.attr(u"DisplayFormat.FormatStr");
        const bool asNumber = kind == u"fkNumeric"
                              || (kind.isEmpty() && QRegularExpression(QStringLiteral(R"(%[-\d.]*[dfngmeDFNGME]|[#0][,.]?[#0])")).match(format).hasMatch());
        const bool asDate = kind == u"fkDateTime";
        if (asNumber || asDate)
            collectRefs(memoText(n), [&](const QString& ds, const QString& f) {
                (asNumber ? numeric : dates).insert(key(ds, f));
            });
        if ((asNumber || asDate) && !n.attr(u"DataField").isEmpty())
            (asNumber ? numeric : dates).insert(key(attrDataSet(n), n.attr(u"DataField")));
        for (const auto& c : n.children)
            walk(*c);
    };
    for (const auto& b : bands)
        walk(*b->node);
    static const QRegularExpression dateName(QStringLiteral(R"((?i)(^|_)(data|date|dt|dat|vencimento|venc|emissao|emissão|fecha|datum)(_|$)|^dt|date$|^data|datum)"));
    static const QRegularExpression numberName(QStringLiteral(R"((?i)valor|vlr|^vl_|total|preco|preço|price|qtd|quant|qty|amount|saldo|soma|^sum|desconto|taxa|peso|custo|cost|comiss|percent|juros|multa|liquido|bruto|сумм|цена|кол|итог|остат|importe|precio|cantidad|betrag|summe|menge)"));
    static const QRegularExpression integerName(QStringLiteral(R"((?i)^(id|cod|codigo|código|num|numero|número|nr|no)(_|$)|_id$|^id_|^cod)"));
    for (DataSet& s : sets) {
        int numbers = 0, integers = 0, days = 0, texts = 0;
        for (Field& f : s.fields) {
            const QString k = key(s.name, f.name);
            if (numeric.contains(k))
                f.type = FieldType::Number;
            else if (dates.contains(k) || dateName.match(f.name).hasMatch())
                f.type = FieldType::Date;
            else if (numberName.match(f.name).hasMatch())
                f.type = FieldType::Number;
            else if (integerName.match(f.name).hasMatch())
                f.type = FieldType::Integer;
            else
                f.type = FieldType::Text;
            switch (f.type) {
            case FieldType::Number: f.ordinal = numbers++; break;
            case FieldType::Integer: f.ordinal = integers++; break;
            case FieldType::Date: f.ordinal = days++; break;
            case FieldType::Text: f.ordinal = texts++; break;
            }
        }
    }
    // Who walks which set: a set under a top-level band gets room for its
    // groups, one under another band a few rows.
    for (const auto& b : bands) {
        if (b->type != BandType::Data || b->dataSet.isEmpty())
            continue;
        DataSet& s = sets[b->dataSet];
        s.name = b->dataSet;
        s.walked = true;
        s.rows = std::max(s.rows, b->parent ? kDetailRows : kMasterRows);
        for (size_t g = 0; g < b->groupFields.size(); ++g)
            if (!b->groupFields[g].isEmpty()) {
                Field& f = s.ensure(b->groupFields[g]);
                f.groupLevel = std::max(f.groupLevel, int(g + 1));
            }
    }
}

// Rows a group covers: at level L the rows fall in 2^L runs.
int Checker::Model::groupRow(const DataSet& s, int level, int row) const
{
    const int runs = 1 << std::min(level, 3);
    const int per = std::max(1, s.rows / runs);
    return row / per;
}

Val Checker::Model::fieldValue(const QString& ds, const QString& name, int row) const
{
    const auto it = sets.constFind(ds);
    if (it == sets.cend() || row < 0 || row >= it->rows)
        return {};
    const DataSet& s = *it;
    const Field* f = nullptr;
    for (const Field& x : s.fields)
        if (x.name == name)
            f = &x;
    if (!f)
        return {};
    if (f->groupLevel > 0) {
        const int g = groupRow(s, f->groupLevel, row) + 1;
        switch (f->type) {
        case FieldType::Number:
        case FieldType::Integer: return Val::num(1000 * f->groupLevel + g);
        case FieldType::Date: return Val::day(QDate(2023, 1, 15).addMonths(g + 12 * f->groupLevel));
        case FieldType::Text: return Val::str(QStringLiteral("%1 G%2").arg(name).arg(g));
        }
    }
    switch (f->type) {
    case FieldType::Number: return Val::num(100.0 * (f->ordinal + 1) + 1.25 * (row + 1));
    case FieldType::Integer: return Val::num(10 * f->ordinal + row + 1);
    case FieldType::Date: return Val::day(QDate(2024, 3, 1).addDays(3 * row + f->ordinal));
    case FieldType::Text: return Val::str(QStringLiteral("%1 %2").arg(name).arg(row + 1));
    }
    return {};
}

Val Checker::Model::field(const QString& ds, const QString& name, const Context& c) const
{
    const auto set = sets.constFind(ds);
    if (set == sets.cend())
        return {};
    if (c.row.contains(ds))
        return fieldValue(ds, name, c.row.value(ds));
    // A set no band walks has one row: wherever it is read, that row.
    if (!set->walked)
        return fieldValue(ds, name, 0);
    return {};
}

Val Checker::Model::aggregate(const QString& fn, const QString& arg, const QString& bandName, int flags,
                              const Context& c) const
{
    const Band* b = bandName.isEmpty() ? c.scopeBand : dataBand(bandName.trimmed());
    if (!b || b->dataSet.isEmpty() || (!b->skip.isEmpty() && b->visible))
        return {};
    // The rows summed: the scope's rows of that band, or of its details
    // under each of them, or every row the report prints of it.
    std::vector<Context> rows;
    auto detailRows = [&](const Band* d, Context base) {
        std::vector<const Band*> chain;
        for (const Band* x = d; x; x = x->parent)
            chain.insert(chain.begin(), x);
        std::vector<Context> out{base};
        for (const Band* x : chain) {
            if (base.row.contains(x->dataSet) && x != d)
                continue;
            std::vector<Context> next;
            const int n = sets.value(x->dataSet).rows;
            for (const Context& o : out)
                for (int r = 0; r < n; ++r) {
                    Context k = o;
                    k.row[x->dataSet] = r;
                    next.push_back(k);
                }
            out = next;
        }
        return out;
    };
    if (c.wholeReport || !c.scopeBand) {
        if (!c.wholeReport && !c.onePage)
            return {};
        rows = detailRows(b, Context());
    } else if (b == c.scopeBand) {
        const int last = (flags & 2) && c.runningEnd >= 0 ? c.runningEnd : -1;
        const std::vector<int> scope = last >= 0 ? [&] {
            std::vector<int> all;
            for (int r = 0; r <= last; ++r)
                all.push_back(r);
            return all;
        }()
                                                 : c.scopeRows;
        for (int r : scope) {
            Context k = c;
            k.row[b->dataSet] = r;
            rows.push_back(k);
        }
    } else {
        bool below = false;
        for (const Band* x = b->parent; x; x = x->parent)
            below = below || x == c.scopeBand;
        if (!below)
            return {};
        for (int r : c.scopeRows) {
            Context k = c;
            k.row[c.scopeBand->dataSet] = r;
            const auto more = detailRows(b, k);
            rows.insert(rows.end(), more.begin(), more.end());
        }
    }
    if (!b->visible && !(flags & 1))
        rows.clear();
    if (fn == QLatin1String("COUNT"))
        return Val::num(double(rows.size()));
    double sum = 0, lo = 0, hi = 0;
    bool first = true;
    for (const Context& k : rows) {
        Expr e(arg, k, [this](const QString& ds, const QString& f, const Context& x) { return field(ds, f, x); },
               [](const QString&, const QString&, const QString&, int, const Context&) { return Val(); });
        const Val v = e.run(nullptr);
        if (v.kind != Val::Kind::Number)
            return {};
        sum += v.number;
        lo = first ? v.number : std::min(lo, v.number);
        hi = first ? v.number : std::max(hi, v.number);
        first = false;
    }
    if (fn == QLatin1String("SUM"))
        return Val::num(sum);
    if (rows.empty())
        return Val::num(0);
    if (fn == QLatin1String("AVG"))
        return Val::num(sum / double(rows.size()));
    if (fn == QLatin1String("MIN"))
        return Val::num(lo);
    if (fn == QLatin1String("MAX"))
        return Val::num(hi);
    return {};
}

// Every printed instance of a data band, with the rows of the bands above.
std::vector<Context> Checker::Model::dataInstances(const Band& d) const
{
    std::vector<Context> base{Context()};
    if (d.parent)
        base = dataInstances(*d.parent);
    std::vector<Context> out;
    const int n = sets.value(d.dataSet).rows;
    for (const Context& b : base)
        for (int r = 0; r < n; ++r) {
            Context c = b;
            c.row[d.dataSet] = r;
            c.line.clear();
            c.line[d.dataSet] = r + 1;
            out.push_back(c);
        }
    return out;
}

std::vector<Context> Checker::Model::instances(const Band& b, QString* why) const
{
    auto parents = [&](const Band* d) { return d->parent ? dataInstances(*d->parent) : std::vector<Context>{Context()}; };
    switch (b.type) {
    case BandType::Data:
        if (b.dataSet.isEmpty()) {
            *why = QStringLiteral("data band without data set");
            return {};
        }
        return dataInstances(b);
    case BandType::GroupHeader:
    case BandType::GroupFooter: {
        const Band* d = b.owner;
        if (!d || b.groupLevel <= 0) {
            *why = QStringLiteral("group band without its data band");
            return {};
        }
        for (int l = 0; l < b.groupLevel; ++l)
            if (d->groupFields[size_t(l)].isEmpty()) {
                *why = QStringLiteral("group condition is an expression");
                return {};
            }
        const DataSet s = sets.value(d->dataSet);
        // A group ends where the value of its condition or of one outside
        // it changes.
        auto key = [&](int row) {
            QString k;
            for (int l = 0; l < b.groupLevel; ++l)
                k += display(fieldValue(d->dataSet, d->groupFields[size_t(l)], row)) + QLatin1Char('\x1f');
            return k;
        };
        std::vector<Context> out;
        for (Context p : parents(d)) {
            int r = 0;
            while (r < s.rows) {
                const QString g = key(r);
                std::vector<int> rows;
                while (r < s.rows && key(r) == g)
                    rows.push_back(r++);
                Context c = p;
                c.line.clear();
                c.row[d->dataSet] = b.type == BandType::GroupHeader ? rows.front() : rows.back();
                c.scopeBand = d;
                c.scopeRows = rows;
                c.runningEnd = rows.back();
                out.push_back(c);
            }
        }
        return out;
    }
    case BandType::Header:
    case BandType::Footer: {
        const Band* d = b.owner;
        if (!d || d->dataSet.isEmpty()) {
            *why = QStringLiteral("header or footer without its data band");
            return {};
        }
        std::vector<Context> out;
        const int n = sets.value(d->dataSet).rows;
        for (Context p : parents(d)) {
            p.line.clear();
            p.row[d->dataSet] = b.type == BandType::Header ? 0 : n - 1;
            p.scopeBand = d;
            for (int r = 0; r < n; ++r)
                p.scopeRows.push_back(r);
            out.push_back(p);
        }
        return out;
    }
    case BandType::Summary: {
        Context c;
        c.wholeReport = true;
        // Every set the report walked stands on its last row.
        for (const auto& x : bands)
            if (x->type == BandType::Data && !x->parent && !x->dataSet.isEmpty())
                c.row[x->dataSet] = sets.value(x->dataSet).rows - 1;
        return {c};
    }
    case BandType::Child:
        if (b.owner && !b.owner->skip.isEmpty()) {
            *why = b.owner->skip;
            return {};
        }
        if (b.owner && b.owner != &b)
            return instances(*b.owner, why);
        *why = QStringLiteral("child band of an unknown band");
        return {};
    default: {
        Context c;
        c.onePage = printedPages == 1;
        return {c};
    }
    }
}

void Checker::Model::expect(const Memo& memo, std::vector<Expectation>& out, int& unchecked)
{
    auto skip = [&](const QString& why) {
        ++skipped[why];
        ++unchecked;
    };
    const TemplateNode& n = *memo.node;
    if (!memo.band->skip.isEmpty())
        return skip(memo.band->skip);
    if (!attrFlag(n, "Visible", true))
        return skip(QStringLiteral("memo not visible"));
    if (scriptNames(memo.name))
        return skip(QStringLiteral("script handles the memo"));
    if (!n.attr(u"OnBeforePrint").isEmpty() || !n.attr(u"OnAfterData").isEmpty())
        return skip(QStringLiteral("memo has an event"));
    if (attrFlag(n, "SuppressRepeated", false))
        return skip(QStringLiteral("memo suppresses repeated values"));
    QString text = memo.text;
    if (text.trimmed().isEmpty() && !n.attr(u"DataField").isEmpty())
        text = QStringLiteral("[%1.\"%2\"]").arg(attrDataSet(n), n.attr(u"DataField"));
    if (normalized(text).isEmpty())
        return;
    const bool html = attrFlag(n, "AllowHTMLTags", false);
    const bool expressions = attrFlag(n, "AllowExpressions", true);
    QString open = QStringLiteral("["), close = QStringLiteral("]");
    const QString delimiters = n.attr(u"ExpressionDelimiters");
    if (delimiters.contains(QLatin1Char(','))) {
        open = delimiters.section(QLatin1Char(','), 0, 0);
        close = delimiters.section(QLatin1Char(','), 1);
    }
    const std::vector<Part> parts = expressions ? splitMemo(text, open, close) : std::vector<Part>{{false, text}};
    const bool hasExpression = std::any_of(parts.begin(), parts.end(), [](const Part& p) { return p.expression; });
    const bool formattedMemo = !n.attr(u"DisplayFormat.FormatStr").isEmpty() || !n.attr(u"DisplayFormat.Kind").isEmpty();
    const bool hideZeros = attrFlag(n, "HideZeros", false);
    const QString dateFormat = n.attr(u"DisplayFormat.Kind") == u"fkDateTime" ? n.attr(u"DisplayFormat.FormatStr") : QString();
    const bool withDay = dateFormat.isEmpty() || dateFormat.contains(QLatin1Char('d'), Qt::CaseInsensitive);
    const QString construct = bandWords(*memo.band);
    if (!hasExpression) {
        QString literal;
        for (const Part& p : parts)
            literal += p.text;
        if (html)
            literal = stripTags(literal);
        if (normalized(literal).isEmpty())
            return;
        Expectation e;
        e.memo = memo.name;
        e.left = memo.left;
        e.construct = QStringLiteral("text in ") + construct;
        e.shown = normalized(literal);
        e.pattern = QRegularExpression(QStringLiteral("^\\s*") + literalPattern(literal) + QStringLiteral("\\s*$"));
        e.once = true;
        out.push_back(e);
        return;
    }
    QString why;
    const std::vector<Context> contexts = instances(*memo.band, &why);
    if (!why.isEmpty())
        return skip(why);
    QString kinds;
    for (const Part& p : parts) {
        if (!p.expression)
            continue;
        const QString up = p.text.trimmed().toUpper();
        static const QRegularExpression fn(QStringLiteral(R"(^(SUM|AVG|MIN|MAX|COUNT)\s*\()"));
        const auto m = fn.match(up);
        if (m.hasMatch())
            kinds += m.captured(1).toLower() + QLatin1Char(' ');
        else if (up.startsWith(QLatin1String("LINE")))
            kinds += QStringLiteral("line number ");
        else
            kinds += QStringLiteral("field ");
    }
    kinds = kinds.trimmed().split(QLatin1Char(' ')).join(QStringLiteral(" + "));
    int made = 0;
    for (const Context& c : contexts) {
        QString pattern, shown;
        bool known = true, formatted = formattedMemo, any = false;
        for (const Part& p : parts) {
            if (!p.expression) {
                const QString lit = html ? stripTags(p.text) : p.text;
                pattern += literalPattern(lit);
                if (!lit.trimmed().isEmpty())
                    pattern += QStringLiteral("\\s*");
                shown += lit;
                continue;
            }
            bool f = false;
            Expr e(p.text, c, [this](const QString& ds, const QString& fl, const Context& x) { return field(ds, fl, x); },
                   [this](const QString& fnName, const QString& arg, const QString& band, int flags, const Context& x) {
                       return aggregate(fnName, arg, band, flags, x);
                   });
            const Val v = e.run(&f);
            formatted = formatted || f;
            if (!v.known()) {
                known = false;
                break;
            }
            if (hideZeros && v.kind == Val::Kind::Number && v.number == 0) {
                shown += QString();
                continue;
            }
            any = true;
            switch (v.kind) {
            case Val::Kind::Number: pattern += numberPattern(v.number); break;
            case Val::Kind::Date: pattern += datePattern(v.date, withDay); break;
            case Val::Kind::Text: pattern += literalPattern(html ? stripTags(v.text) : v.text); break;
            case Val::Kind::Unknown: break;
            }
            pattern += QStringLiteral("\\s*");
            shown += display(v);
        }
        if (!known) {
            if (made == 0)
                skip(QStringLiteral("expression the runner does not read"));
            return;
        }
        if (!any)
            continue;
        Expectation e;
        e.memo = memo.name;
        e.left = memo.left;
        e.construct = kinds + QStringLiteral(" in ") + construct;
        e.shown = normalized(shown);
        const QString edge = formatted ? QStringLiteral("[^\\d]{0,12}?") : QStringLiteral("\\s*");
        e.pattern = QRegularExpression(QStringLiteral("^") + edge + pattern + edge + QStringLiteral("$"));
        e.data = true;
        // Headings of the page print on every page; their data too.
        e.once = memo.band->type == BandType::PageHeader || memo.band->type == BandType::PageFooter
                 || memo.band->type == BandType::ColumnHeader || memo.band->type == BandType::ColumnFooter;
        out.push_back(e);
        ++made;
    }
}

// The script of the first character of s no font of this machine has
// (empty when every one has a font): such text is printed, but its
// glyphs are missing from the PDF whatever the engine does.
static QString undrawable(const QString& s)
{
    struct Ws {
        QChar::Script script;
        QFontDatabase::WritingSystem ws;
        const char* name;
    };
    static const Ws systems[] = {
        {QChar::Script_Han, QFontDatabase::SimplifiedChinese, "Han"},
        {QChar::Script_Hiragana, QFontDatabase::Japanese, "Japanese"},
        {QChar::Script_Katakana, QFontDatabase::Japanese, "Japanese"},
        {QChar::Script_Hangul, QFontDatabase::Korean, "Hangul"},
        {QChar::Script_Arabic, QFontDatabase::Arabic, "Arabic"},
        {QChar::Script_Hebrew, QFontDatabase::Hebrew, "Hebrew"},
        {QChar::Script_Thai, QFontDatabase::Thai, "Thai"},
    };
    for (const QChar c : s)
        for (const Ws& w : systems)
            if (c.script() == w.script && QFontDatabase::families(w.ws).isEmpty())
                return QString::fromLatin1(w.name);
    return {};
}

Checker::Checker(const TemplateDocument& tree) : m(std::make_unique<Model>()) { m->read(tree); }

Checker::~Checker() = default;

Data Checker::makeData() const
{
    Data out;
    for (const DataSet& s : m->sets) {
        QStringList names;
        for (const Field& f : s.fields)
            names << f.name;
        auto source = std::make_unique<TableDataSource>(s.name, names);
        for (int r = 0; r < s.rows; ++r) {
            std::vector<Value> row;
            for (const Field& f : s.fields) {
                const Val v = m->fieldValue(s.name, f.name, r);
                switch (v.kind) {
                case Val::Kind::Number:
                    if (f.type == FieldType::Integer || (f.groupLevel > 0 && f.type != FieldType::Number))
                        row.emplace_back(qint64(v.number));
                    else
                        row.emplace_back(v.number);
                    break;
                case Val::Kind::Date: row.emplace_back(v.date); break;
                case Val::Kind::Text: row.emplace_back(v.text); break;
                case Val::Kind::Unknown: row.emplace_back(); break;
                }
            }
            source->addRow(std::move(row));
        }
        out.sources.push_back(std::move(source));
    }
    return out;
}

Outcome Checker::check(const PreparedReport& report, const QStringList& pdfPages, const QStringList& dialogTexts) const
{
    Outcome o;
    m->printedPages = report.pageCount();
    m->skipped.clear();
    std::vector<Expectation> expected;
    for (const auto& b : m->bands)
        for (const Memo& memo : b->memos)
            m->expect(memo, expected, o.unchecked);
    // The captions of dialog pages as the report showed them.
    for (const auto& [name, caption] : m->captions) {
        ++o.checked;
        if (!dialogTexts.contains(normalized(caption)))
            o.misses.push_back({name, QStringLiteral("caption of a dialog"), normalized(caption), QString()});
    }
    for (auto it = m->skipped.cbegin(); it != m->skipped.cend(); ++it)
        o.skipped << QStringLiteral("%1 (%2)").arg(it.key()).arg(it.value());
    o.skipped.sort();
    struct Printed {
        QString text;
        int page;
        double left;
        bool clipped;
        bool used = false;
    };
    // Wider than its box on one line, or taller when wrapped: the PDF
    // shows a part of it.
    auto clipped = [](const Primitive& q) {
        QFont f(q.fontFamily);
        f.setPixelSize(std::max(1, int(std::lround(q.fontPixels))));
        f.setBold(q.fontStyle & FontBold);
        f.setItalic(q.fontStyle & FontItalic);
        const QFontMetricsF fm(f);
        const double width = q.rect.width() - 2 * q.gapX;
        if (!q.wordWrap)
            return fm.horizontalAdvance(q.text) > width + 0.5;
        return fm.boundingRect(QRectF(0, 0, std::max(1.0, width), 1e6), Qt::TextWordWrap, q.text).height()
               > q.rect.height() - 2 * q.gapY + 0.5;
    };
    std::vector<Printed> printed;
    for (int p = 0; p < report.pageCount(); ++p)
        for (const Primitive& q : report.pages[size_t(p)].items)
            if (q.kind == Primitive::Kind::Text && !q.sheetSkip)
                printed.push_back({normalized(q.text), p, q.rect.left(), clipped(q)});
            else if (q.kind == Primitive::Kind::RichText)
                printed.push_back({normalized(QTextDocumentFragment::fromHtml(q.text).toPlainText()), p, q.rect.left(), false});
    QString pdfAll;
    QStringList pdfFlat;
    for (const QString& page : pdfPages) {
        // Right-to-left text comes out of the PDF in its presentation forms
        // between direction marks.
        QString flat = page.normalized(QString::NormalizationForm_KC);
        static const QRegularExpression marks(QStringLiteral("[\\x{200E}\\x{200F}\\x{202A}-\\x{202E}\\x{2066}-\\x{2069}]"));
        flat.remove(marks);
        flat.remove(QRegularExpression(QStringLiteral("\\s+")));
        pdfFlat << flat;
        pdfAll += flat;
    }
    auto matches = [](const Expectation& e, const Printed& p) { return e.pattern.match(p.text).hasMatch(); };
    // Values of the data first, each taking the printed text it matches;
    // headings need to be there once.
    std::stable_sort(expected.begin(), expected.end(),
                     [](const Expectation& a, const Expectation& b) { return (a.data && !a.once) > (b.data && !b.once); });
    for (const Expectation& e : expected) {
        if (!e.pattern.isValid()) {
            ++m->skipped[QStringLiteral("pattern not valid")];
            continue;
        }
        ++o.checked;
        // Where the memo stands first: two memos printing the same value
        // (a group's count, the summary's) are told apart by their place.
        Printed* hit = nullptr;
        for (int pass = 0; pass < 2 && !hit; ++pass)
            for (Printed& p : printed)
                if ((e.once || !p.used) && (pass == 1 || std::fabs(p.left - e.left) < 1.5) && matches(e, p)) {
                    hit = &p;
                    break;
                }
        if (hit) {
            if (!e.once)
                hit->used = true;
            if (e.data && !pdfPages.isEmpty() && !hit->clipped) {
                // Word by word: a narrow memo wraps, and the reader may
                // put the pieces of a line apart.
                QStringList lacking;
                auto inPdf = [&](QString piece) {
                    piece = piece.normalized(QString::NormalizationForm_KC);
                    return (hit->page < pdfFlat.size() && pdfFlat[hit->page].contains(piece)) || pdfAll.contains(piece);
                };
                static const QRegularExpression cut(QStringLiteral("(?<=[,./])"));
                for (const QString& word : hit->text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
                    if (inPdf(word))
                        continue;
                    // A word the memo wrapped at its punctuation.
                    const QStringList pieces = word.split(cut, Qt::SkipEmptyParts);
                    if (pieces.size() < 2 || !std::all_of(pieces.begin(), pieces.end(), inPdf))
                        lacking << word;
                }
                if (!lacking.isEmpty()) {
                    const QString script = undrawable(lacking.join(QString()));
                    if (!script.isEmpty())
                        o.noFont.insert(script);
                    else
                        o.notInPdf << QStringLiteral("%1: %2 (lacks %3)").arg(e.memo, hit->text, lacking.join(QLatin1Char(' ')));
                }
            }
            continue;
        }
        Miss miss{e.memo, e.construct, e.shown, QString()};
        int best = 1 << 30;
        for (const Printed& p : printed) {
            if (p.used || p.text.isEmpty())
                continue;
            const int d = distance(e.shown, p.text);
            if (d < best && d <= std::max<int>(3, int(e.shown.size() * 2 / 3))) {
                best = d;
                miss.near = p.text.left(80);
            }
        }
        o.misses.push_back(miss);
    }
    return o;
}

QByteArray decodeTemplate(const QByteArray& bytes, const QByteArray& codePage)
{
    if (codePage.isEmpty())
        return bytes;
    QStringDecoder decoder(codePage.constData());
    if (!decoder.isValid())
        return bytes;
    // Double-byte pages keep their trail bytes in the ASCII range.
    const bool dbcs = codePage.startsWith("GB") || codePage.startsWith("gb") || codePage.contains("936")
                      || codePage.toLower().contains("big5") || codePage.toLower().contains("shift")
                      || codePage.contains("932") || codePage.contains("949") || codePage.toLower().contains("euc");
    QString out;
    const char* b = bytes.constData();
    const qsizetype n = bytes.size();
    for (qsizetype i = 0; i < n;) {
        const uchar c = uchar(b[i]);
        if (c < 0x80) {
            out += QChar(c);
            ++i;
            continue;
        }
        if (dbcs) {
            qsizetype j = i;
            while (j < n && uchar(b[j]) >= 0x80)
                j += (j + 1 < n) ? 2 : 1;
            out += decoder.decode(QByteArrayView(b + i, std::min(j, n) - i));
            i = std::min(j, n);
            continue;
        }
        // A word that is valid UTF-8 stays: older writers mixed both in
        // one file, word by word.
        qsizetype j = i;
        while (j < n && uchar(b[j]) >= 0x80)
            ++j;
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString word = utf8.decode(QByteArrayView(b + i, j - i));
        if (!utf8.hasError() && !word.contains(QChar::ReplacementCharacter))
            out += word;
        else
            out += QString(decoder.decode(QByteArrayView(b + i, j - i)));
        i = j;
    }
    static const QRegularExpression declaration(QStringLiteral(R"re(^(\s*<\?xml[^>]*?encoding\s*=\s*["'])[^"']+)re"));
    out.replace(declaration, QStringLiteral("\\1utf-8"));
    return out.toUtf8();
}

} // namespace corpus
