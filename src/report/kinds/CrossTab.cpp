#include "report/kinds/CrossTab.h"
#include "report/EngineText.h"

#include "platform/Limits.h"
#include "report/ComponentStream.h"
#include "report/ScriptObjects.h"
#include "script/Executor.h"

#include <QCollator>
#include <QHash>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QRegularExpression>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>
#include <optional>

namespace borvik::report {

namespace {

using T = AttributeType;

constexpr double kGap = 3;

// The fields are kept one a line, in templates of older designers without
// the ".Text".
constexpr Attribute RowFields{
    .key = "RowFields.Text", .type = T::Lines, .caption = "Polia riadkov", .group = group::Data, .older = "RowFields"};
constexpr Attribute ColumnFields{
    .key = "ColumnFields.Text", .type = T::Lines, .caption = "Polia stĺpcov", .group = group::Data, .older = "ColumnFields"};
constexpr Attribute CellFields{
    .key = "CellFields.Text", .type = T::Lines, .caption = "Polia buniek", .group = group::Data, .older = "CellFields"};
constexpr AttributeChoice kFunctions[] = {
    {"cfSum", "Súčet"}, {"cfCount", "Počet"}, {"cfMin", "Minimum"}, {"cfMax", "Maximum"}, {"cfAvg", "Priemer"}};
constexpr Attribute CellFunctions{"CellFunctions", T::Choice, "cfSum", "Funkcia buniek", group::Data, kFunctions};
constexpr Attribute ShowRowHeader{"ShowRowHeader", T::Bool, "True", "Hlavička riadkov", group::General};
constexpr Attribute ShowColumnHeader{"ShowColumnHeader", T::Bool, "True", "Hlavička stĺpcov", group::General};
constexpr Attribute ShowRowTotal{"ShowRowTotal", T::Bool, "True", "Súčty riadkov", group::General};
constexpr Attribute ShowColumnTotal{"ShowColumnTotal", T::Bool, "True", "Súčty stĺpcov", group::General};
constexpr Attribute ShowCorner{"ShowCorner", T::Bool, "True", "Rohová bunka", group::General};
constexpr AttributeChoice kSorts[] = {
    {"soAscending", "Vzostupne"}, {"soDescending", "Zostupne"}, {"soNone", "Bez triedenia"}};
constexpr Attribute RowSort{"RowSort", T::Choice, "soAscending", "Poradie riadkov", group::General, kSorts};
constexpr Attribute ColumnSort{"ColumnSort", T::Choice, "soAscending", "Poradie stĺpcov", group::General, kSorts};
// The cells' memos as hex-encoded XML (in older templates in PropData).
constexpr Attribute Memos{"Memos"};
// A cross-tab the script fills: how many row, column and cell values each
// AddValue gives.
constexpr Attribute RowLevels{"RowLevels", T::Integer, "1"};
constexpr Attribute ColumnLevels{"ColumnLevels", T::Integer, "1"};
constexpr Attribute CellLevels{"CellLevels", T::Integer, "1"};

// What a cell memo sets of its cells' look; what it lacks stays as the
// cross-tab's default for the cell.
constexpr const char* kCellMemoTags[] = {"TfrxMemoView", "TfrxCrossMemoView"};
constexpr Attribute CellHAlign{"HAlign"};
constexpr Attribute CellVAlign{"VAlign"};
constexpr Attribute CellFormatKind{"DisplayFormat.Kind"};
constexpr Attribute CellFormat{"DisplayFormat.FormatStr"};
constexpr Attribute CellDecimalSeparator{"DisplayFormat.DecimalSeparator"};
constexpr Attribute CellThousandSeparator{"DisplayFormat.ThousandSeparator"};
constexpr Attribute CellText{"Text"};
constexpr Attribute CellOlderText{"Memo.Text"};

QStringList fieldList(const TemplateNode& a, const Attribute& fields)
{
    const QString text = fields.text(a);
    QStringList out;
    for (QString line : text.split(QRegularExpression(QStringLiteral("[\\r\\n]+")), Qt::SkipEmptyParts)) {
        line = line.trimmed();
        if (!line.isEmpty())
            out << line;
    }
    return out;
}

int sortOf(const QString& v)
{
    if (v == QLatin1String("soDescending"))
        return 2;
    if (v == QLatin1String("soNone"))
        return 0;
    return 1;
}

// The memos' XML keeps the cells' functions and the fields' sort orders as
// lists whose entries the writer puts as <item 1/>, the value's number in
// place of an attribute, which is no well-formed XML: each is read as
// <item value="1"/>.
QByteArray readableMemos(const QByteArray& xml)
{
    static const QByteArray open("<item ");
    QByteArray out;
    out.reserve(xml.size() + 64);
    qsizetype at = 0;
    for (qsizetype i = xml.indexOf(open); i >= 0; i = xml.indexOf(open, i + 1)) {
        qsizetype j = i + open.size();
        while (j < xml.size() && xml[j] == ' ')
            ++j;
        const qsizetype digits = j;
        if (j < xml.size() && xml[j] == '-')
            ++j;
        const qsizetype firstDigit = j;
        while (j < xml.size() && std::isdigit(static_cast<unsigned char>(xml[j])))
            ++j;
        const qsizetype end = j;
        while (j < xml.size() && xml[j] == ' ')
            ++j;
        if (end == firstDigit || j + 1 >= xml.size() || xml[j] != '/' || xml[j + 1] != '>')
            continue;
        out += xml.mid(at, i - at);
        out += "<item value=\"" + xml.mid(digits, end - digits) + "\"/>";
        at = j + 2;
    }
    out += xml.mid(at);
    return out;
}

// The numbers of a list of the memos' XML (<cellfunctions>, <rowsort>...).
std::vector<int> memoList(const TemplateNode* list)
{
    std::vector<int> out;
    if (!list)
        return out;
    for (const auto& item : list->children)
        if (item->tag == QLatin1String("item"))
            out.push_back(item->attr(QStringLiteral("value")).toInt());
    return out;
}

// A cell function and a sort order as the writer numbers them.
CrossTabSpec::Function functionOfNumber(int n)
{
    using F = CrossTabSpec::Function;
    constexpr F byNumber[] = {F::None, F::Sum, F::Min, F::Max, F::Average, F::Count};
    return n >= 0 && n < int(std::size(byNumber)) ? byNumber[n] : F::Sum;
}

int sortOfNumber(int n)
{
    // Ascending, descending, none; our own numbering is none, ascending,
    // descending.
    return n == 1 ? 2 : n == 2 ? 0 : 1;
}

CrossTabSpec::Function functionOf(const QString& name)
{
    using F = CrossTabSpec::Function;
    const QString n = name.trimmed().toLower();
    if (n == QLatin1String("cfnone"))
        return F::None;
    if (n == QLatin1String("cfcount"))
        return F::Count;
    if (n == QLatin1String("cfmin"))
        return F::Min;
    if (n == QLatin1String("cfmax"))
        return F::Max;
    if (n == QLatin1String("cfavg") || n == QLatin1String("cfaverage"))
        return F::Average;
    return F::Sum;
}

CrossCellStyle styleOf(const TemplateNode& m, CrossCellStyle s)
{
    readTemplateFont(m, s.font);
    s.font.pixels = std::clamp(s.font.pixels, 1.0, 500.0);
    if (const QString ha = CellHAlign.text(m); !ha.isEmpty())
        s.hAlign = templateHAlign(ha, HAlign::Left);
    if (const QString va = CellVAlign.text(m); !va.isEmpty())
        s.vAlign = templateVAlign(va, VAlign::Center);
    if (const QString fill = common::Fill.text(m); !fill.isEmpty())
        s.fill = templateColor(fill, QColor());
    if (const QString lines = common::FrameLines.text(m); !lines.isEmpty())
        s.frameLines = templateFrameLines(lines);
    if (!common::FrameWidth.text(m).isEmpty())
        s.frameWidth = common::FrameWidth.number(m);
    if (!common::FrameColor.text(m).isEmpty())
        s.frameColor = common::FrameColor.color(m, Qt::black);
    // What a cell memo sets of its display format, read as a memo's.
    const DisplayFormat own = displayFormat(CellFormatKind.text(m), CellFormat.text(m), CellDecimalSeparator.text(m),
                                            CellThousandSeparator.text(m));
    if (!CellFormatKind.text(m).isEmpty())
        s.format.kind = own.kind;
    if (!own.format.isEmpty())
        s.format.format = own.format;
    if (!own.decimalSeparator.isEmpty())
        s.format.decimalSeparator = own.decimalSeparator;
    if (!own.thousandSeparator.isEmpty())
        s.format.thousandSeparator = own.thousandSeparator;
    s.width = std::clamp(common::Width.number(m), 0.0, 5000.0);
    s.height = std::clamp(common::Height.number(m), 0.0, 5000.0);
    QString text = CellText.in(m) ? CellText.text(m) : CellOlderText.text(m);
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    if (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    s.text = text;
    return s;
}

// The memos of one part of the cross-tab: a child element of that name,
// or the same inside the hex-encoded XML of the Memos attribute.
const TemplateNode* section(const TemplateNode& a, const TemplateDocument* memos, const char* name)
{
    const QString n = QString::fromLatin1(name);
    for (const auto& c : a.children)
        if (c->tag.compare(n, Qt::CaseInsensitive) == 0)
            return c.get();
    if (memos && memos->root()) {
        if (memos->root()->tag.compare(n, Qt::CaseInsensitive) == 0)
            return memos->root();
        for (const auto& c : memos->root()->children)
            if (c->tag.compare(n, Qt::CaseInsensitive) == 0)
                return c.get();
    }
    return nullptr;
}

CrossCellStyle sectionStyle(const TemplateNode* s, const CrossCellStyle& fallback)
{
    if (!s)
        return fallback;
    for (const auto& m : s->children)
        for (const char* tag : kCellMemoTags)
            if (m->tag == QLatin1String(tag))
                return styleOf(*m, fallback);
    return fallback;
}

struct Key {
    std::vector<Value> values;
    QStringList texts;
    std::size_t seen = 0; // the order the data brought it in: a level sorted by nothing keeps it
};

int compareValues(const Value& a, const Value& b, const QCollator& collator)
{
    if (a.isNumber() && b.isNumber()) {
        const double x = a.toDouble(), y = b.toDouble();
        return x < y ? -1 : x > y ? 1 : 0;
    }
    if (a.type() == Value::Type::Date || a.type() == Value::Type::DateTime) {
        const QDateTime x = a.toDateTime(), y = b.toDateTime();
        return x < y ? -1 : x > y ? 1 : 0;
    }
    return collator.compare(a.toString(), b.toString());
}

struct Acc {
    double sum = 0, min = 0, max = 0;
    qint64 count = 0;
    void add(const Value& v, bool counts)
    {
        if (counts) {
            if (!v.isNull())
                ++count;
            return;
        }
        if (v.isNull())
            return;
        const double d = v.toDouble();
        if (count == 0)
            min = max = d;
        min = std::min(min, d);
        max = std::max(max, d);
        sum += d;
        ++count;
    }
    void merge(const Acc& o)
    {
        if (o.count == 0)
            return;
        if (count == 0) {
            *this = o;
            return;
        }
        sum += o.sum;
        min = std::min(min, o.min);
        max = std::max(max, o.max);
        count += o.count;
    }
    std::optional<double> result(CrossTabSpec::Function f) const
    {
        using F = CrossTabSpec::Function;
        if (f == F::Count)
            return double(count);
        if (count == 0)
            return std::nullopt;
        switch (f) {
        case F::Min: return min;
        case F::Max: return max;
        case F::Average: return sum / double(count);
        default: return sum;
        }
    }
};

double measure(const ObjectFont& f, const QString& text)
{
    if (text.isEmpty())
        return 0;
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return text.size() * f.pixels * 0.55;
    QFont font(f.family);
    font.setPixelSize(std::max(1, int(std::lround(f.pixels))));
    font.setBold(f.style & FontBold);
    font.setItalic(f.style & FontItalic);
    double w = 0;
    const QFontMetricsF fm(font);
    for (const QString& line : text.split(QLatin1Char('\n')))
        w = std::max(w, fm.horizontalAdvance(line));
    return w;
}

} // namespace

namespace {

std::shared_ptr<ObjectSpec> readCrossTab(const TemplateNode& a, bool fromDataSet, QStringList& warnings)
{
    auto s = std::make_shared<CrossTabSpec>();
    s->fromDataSet = fromDataSet;
    s->dataSet = common::DataSet.text(a);
    s->rowFields = fieldList(a, RowFields);
    s->columnFields = fieldList(a, ColumnFields);
    s->cellFields = fieldList(a, CellFields);
    s->showRowTotal = ShowRowTotal.flag(a);
    s->showColumnTotal = ShowColumnTotal.flag(a);
    s->showRowHeader = ShowRowHeader.flag(a);
    s->showColumnHeader = ShowColumnHeader.flag(a);
    s->showCorner = ShowCorner.flag(a);

    TemplateDocument memos;
    const QString hex = Memos.text(a).trimmed();
    QByteArray xml = QByteArray::fromHex(hex.toLatin1());
    if (hex.isEmpty()) {
        // Older templates keep the cells' memos in PropData.
        for (const Tpf0Property& p : readPropData(a))
            if (p.first.compare(QLatin1String("Memos"), Qt::CaseInsensitive) == 0)
                xml = propDataBytes(&p.second);
    }
    if (!xml.isEmpty()) {
        if (!TemplateDocument::parse(readableMemos(xml), memos))
            warnings.append(engineText(QStringLiteral("Krížová tabuľka %1: jej texty sa nedajú načítať; tlačia sa predvolené bunky"))
                                .arg(common::Name.text(a)));
    }
    CrossCellStyle base;
    base.font.pixels = 13;
    CrossCellStyle header = base;
    header.hAlign = HAlign::Center;
    CrossCellStyle number = base;
    number.hAlign = HAlign::Right;
    s->cell = sectionStyle(section(a, &memos, "cellmemos"), number);
    s->columnHeader = sectionStyle(section(a, &memos, "columnmemos"), header);
    s->rowHeader = sectionStyle(section(a, &memos, "rowmemos"), base);
    CrossCellStyle total = s->cell;
    total.font.style |= FontBold;
    total.text = QStringLiteral("Total");
    s->columnTotal = sectionStyle(section(a, &memos, "columntotalmemos"), total);
    s->rowTotal = sectionStyle(section(a, &memos, "rowtotalmemos"), total);
    if (s->columnTotal.text.isEmpty())
        s->columnTotal.text = QStringLiteral("Total");
    if (s->rowTotal.text.isEmpty())
        s->rowTotal.text = QStringLiteral("Total");
    s->corner = sectionStyle(section(a, &memos, "cornermemos"), header);

    // The functions and sort orders the element names, else those its
    // memos list (one a field).
    if (const QString functions = CellFunctions.text(a); !functions.isEmpty()) {
        for (const QString& f : functions.split(QRegularExpression(QStringLiteral("[\\s,;\\[\\]]+")), Qt::SkipEmptyParts))
            s->functions.push_back(functionOf(f));
    } else {
        for (int f : memoList(section(a, &memos, "cellfunctions")))
            s->functions.push_back(functionOfNumber(f));
    }
    while (s->functions.size() < std::size_t(s->cellFields.size()))
        s->functions.push_back(CrossTabSpec::Function::Sum);
    const auto sorts = [&](const Attribute& attribute, const char* list) {
        std::vector<int> out;
        if (attribute.in(a) || !section(a, &memos, list)) {
            out.push_back(sortOf(attribute.text(a)));
        } else {
            for (int n : memoList(section(a, &memos, list)))
                out.push_back(sortOfNumber(n));
        }
        return out;
    };
    s->rowSort = sorts(RowSort, "rowsort");
    s->columnSort = sorts(ColumnSort, "columnsort");

    if (s->dataSet.isEmpty()) {
        // Filled by the script: as many levels as the template says, the
        // values come with AddValue.
        auto levels = [&](const Attribute& count, QStringList& fields) {
            const int n = std::clamp(int(count.number(a)), fields.isEmpty() ? 1 : 0, 16);
            while (fields.size() < n)
                fields << QString();
        };
        levels(RowLevels, s->rowFields);
        levels(ColumnLevels, s->columnFields);
        levels(CellLevels, s->cellFields);
        while (s->functions.size() < std::size_t(s->cellFields.size()))
            s->functions.push_back(CrossTabSpec::Function::Sum);
    } else if (s->rowFields.isEmpty() && s->columnFields.isEmpty()) {
        warnings.append(engineText(QStringLiteral("Krížová tabuľka %1 nemá polia riadkov ani stĺpcov")).arg(common::Name.text(a)));
    }
    return s;
}

void readScriptCrossTab(const TemplateNode& a, TemplateObject& o, QStringList& warnings)
{
    o.spec = readCrossTab(a, false, warnings);
}

void readDataCrossTab(const TemplateNode& a, TemplateObject& o, QStringList& warnings)
{
    o.spec = readCrossTab(a, true, warnings);
}

} // namespace

Status buildCrossGrid(const CrossTabSpec& spec, ObjectReader& r, CrossGrid& out)
{
    out = CrossGrid{};
    const bool byScript = spec.dataSet.isEmpty();
    const int cellCount = std::max<int>(1, int(spec.cellFields.size()));
    // Without cell fields the one cell counts the rows (a sum of ones); a
    // spec with fewer functions than cells sums the rest.
    auto function = [&spec](int f) {
        return std::size_t(f) < spec.functions.size() ? spec.functions[std::size_t(f)] : CrossTabSpec::Function::Sum;
    };
    std::map<QString, Key> rowKeys, colKeys;
    // Values by (row key, column key), per cell field.
    std::map<std::pair<QString, QString>, std::vector<Acc>> cells;
    ExprContext& ctx = r.context();
    bool tooLarge = false;
    const QLocale valueLocale = r.locale();
    auto keyOf = [&](const QStringList& fields, const std::vector<Value>* values, std::map<QString, Key>& keys) {
        Key k;
        for (int i = 0; i < fields.size(); ++i) {
            if (values) {
                const Value v = std::size_t(i) < values->size() ? (*values)[std::size_t(i)] : Value();
                k.values.push_back(v);
                k.texts << plainText(v, valueLocale);
            } else {
                k.values.push_back(ctx.field(spec.dataSet, fields[i]));
                k.texts << r.fieldText(spec.dataSet, fields[i]);
            }
        }
        const QString id = k.texts.join(QChar(0x1F));
        k.seen = keys.size();
        keys.emplace(id, std::move(k));
        return id;
    };
    auto add = [&](const CrossTabSpec::Added* given) {
        if (tooLarge)
            return;
        const QString row = keyOf(spec.rowFields, given ? &given->rows : nullptr, rowKeys);
        const QString col = keyOf(spec.columnFields, given ? &given->columns : nullptr, colKeys);
        if (std::int64_t(rowKeys.size()) * std::int64_t(colKeys.size()) * cellCount > limits::CrossTabCells) {
            tooLarge = true;
            return;
        }
        auto& acc = cells[{row, col}];
        acc.resize(std::size_t(cellCount));
        for (int c = 0; c < cellCount; ++c) {
            Value v;
            if (given)
                v = std::size_t(c) < given->cells.size() ? given->cells[std::size_t(c)] : Value();
            else
                v = spec.cellFields.isEmpty() ? Value(1) : ctx.field(spec.dataSet, spec.cellFields[c]);
            acc[std::size_t(c)].add(v, function(c) == CrossTabSpec::Function::Count);
        }
    };
    if (byScript) {
        for (const CrossTabSpec::Added& a : spec.added)
            add(&a);
    } else if (!r.forEachRow(spec.dataSet, [&] { add(nullptr); })) {
        return Status::fail(engineText(QStringLiteral("jej zdroj dát %1 nie je známy")).arg(spec.dataSet));
    }
    if (tooLarge)
        return Status::fail(engineText(QStringLiteral("má viac ako %1 buniek")).arg(limits::CrossTabCells));
    if (rowKeys.empty() && colKeys.empty())
        return Status::ok(); // nothing to show: no table

    QCollator collator(r.locale());
    collator.setNumericMode(true);
    auto sorted = [&collator](const std::map<QString, Key>& keys, const std::vector<int>& order, std::vector<QString>& ids,
                              std::vector<const Key*>& byId) {
        for (const auto& [id, k] : keys) {
            ids.push_back(id);
            byId.push_back(&k);
        }
        std::vector<int> idx(ids.size());
        for (std::size_t i = 0; i < idx.size(); ++i)
            idx[i] = int(i);
        // Each level in its own order; a level without one takes the last
        // one given.
        const auto orderOf = [&order](std::size_t level) {
            return order.empty() ? 1 : order[std::min(level, order.size() - 1)];
        };
        // A level sorted by nothing keeps its values where the data first
        // brought them, within the level above (a group stays together).
        const std::size_t levels = byId.empty() ? 0 : byId.front()->values.size();
        std::vector<std::vector<std::size_t>> firstSeen(byId.size(), std::vector<std::size_t>(levels));
        for (std::size_t l = 0; l < levels; ++l) {
            if (orderOf(l) != 0)
                continue;
            QHash<QString, std::size_t> first;
            const auto prefix = [&](const Key* k) { return k->texts.mid(0, int(l) + 1).join(QChar(0x1F)); };
            for (const Key* k : byId) {
                auto it = first.find(prefix(k));
                if (it == first.end())
                    first.insert(prefix(k), k->seen);
                else
                    *it = std::min(*it, k->seen);
            }
            for (std::size_t i = 0; i < byId.size(); ++i)
                firstSeen[i][l] = first.value(prefix(byId[i]));
        }
        std::stable_sort(idx.begin(), idx.end(), [&](int a, int b) {
            for (std::size_t l = 0; l < levels; ++l) {
                const int o = orderOf(l);
                if (o == 0) {
                    const std::size_t x = firstSeen[std::size_t(a)][l], y = firstSeen[std::size_t(b)][l];
                    if (x != y)
                        return x < y;
                    continue;
                }
                const int c = compareValues(byId[a]->values[l], byId[b]->values[l], collator);
                if (c != 0)
                    return o == 1 ? c < 0 : c > 0;
            }
            return false;
        });
        std::vector<QString> i2;
        std::vector<const Key*> k2;
        for (int i : idx) {
            i2.push_back(ids[std::size_t(i)]);
            k2.push_back(byId[std::size_t(i)]);
        }
        ids = std::move(i2);
        byId = std::move(k2);
    };
    std::vector<QString> rowIds, colIds;
    std::vector<const Key*> rows, cols;
    sorted(rowKeys, spec.rowSort, rowIds, rows);
    sorted(colKeys, spec.columnSort, colIds, cols);

    const int rowLevels = std::max<int>(1, int(spec.rowFields.size()));
    const int colLevels = int(spec.columnFields.size());
    const bool fieldHeader = cellCount > 1;
    out.headerColumns = spec.showRowHeader ? rowLevels : 0;
    out.headerRows = (spec.showColumnHeader ? colLevels : 0) + (fieldHeader ? 1 : 0);
    const int dataCols = int(cols.size()) * cellCount;
    const int totalCols = spec.showRowTotal && colLevels > 0 ? cellCount : 0;
    const int width = out.headerColumns + dataCols + totalCols;
    const QLocale locale = r.locale();

    auto text = [&](const QString& t, const CrossCellStyle& s, bool bold = false) {
        CrossGrid::Cell c;
        c.text = t;
        c.style = &s;
        c.bold = bold;
        return c;
    };
    auto valueCell = [&](const std::optional<double>& v, const CrossCellStyle& s, bool bold) {
        CrossGrid::Cell c;
        c.style = &s;
        c.bold = bold;
        if (v) {
            c.text = applyFormat(s.format, Value(*v), locale);
            c.isNumber = true;
            c.number = *v;
        }
        return c;
    };
    auto blankRow = [&] { return std::vector<CrossGrid::Cell>(std::size_t(width), text(QString(), spec.corner)); };

    // Column headers: one row per column level, then the cell fields.
    if (spec.showColumnHeader) {
        for (int l = 0; l < colLevels; ++l) {
            auto row = blankRow();
            for (int h = 0; h < out.headerColumns; ++h)
            {
                // The corner names the row fields, or says what its memo says.
                QString corner;
                if (l == colLevels - 1 && spec.showCorner && h < spec.rowFields.size())
                    corner = h == 0 && !spec.corner.text.isEmpty() ? spec.corner.text : spec.rowFields[h];
                row[std::size_t(h)] = text(corner, spec.corner);
            }
            for (std::size_t c = 0; c < cols.size(); ++c) {
                // A value repeated from the column before is left blank.
                const bool repeat = c > 0 && l < colLevels - 1 && cols[c]->texts.mid(0, l + 1) == cols[c - 1]->texts.mid(0, l + 1);
                row[std::size_t(out.headerColumns + int(c) * cellCount)] =
                    text(repeat ? QString() : cols[c]->texts.value(l), spec.columnHeader);
            }
            if (totalCols)
                row[std::size_t(out.headerColumns + dataCols)] = text(l == 0 ? spec.rowTotal.text : QString(), spec.rowTotal, true);
            out.rows.push_back(std::move(row));
        }
    }
    if (fieldHeader) {
        auto row = blankRow();
        for (int c = 0; c < int(cols.size()) + (totalCols ? 1 : 0); ++c)
            for (int f = 0; f < cellCount; ++f)
                row[std::size_t(out.headerColumns + c * cellCount + f)] = text(spec.cellFields[f], spec.columnHeader);
        out.rows.push_back(std::move(row));
    }

    std::vector<std::vector<Acc>> colTotals(cols.size(), std::vector<Acc>(std::size_t(cellCount)));
    std::vector<Acc> grand(static_cast<std::size_t>(cellCount));
    for (std::size_t ri = 0; ri < rows.size(); ++ri) {
        auto row = blankRow();
        for (int h = 0; h < out.headerColumns; ++h) {
            const bool repeat = ri > 0 && h < rowLevels - 1 && rows[ri]->texts.mid(0, h + 1) == rows[ri - 1]->texts.mid(0, h + 1);
            row[std::size_t(h)] = text(repeat ? QString() : rows[ri]->texts.value(h), spec.rowHeader);
        }
        std::vector<Acc> rowTotal(static_cast<std::size_t>(cellCount));
        for (std::size_t ci = 0; ci < cols.size(); ++ci) {
            const auto it = cells.find({rowIds[ri], colIds[ci]});
            for (int f = 0; f < cellCount; ++f) {
                Acc a;
                if (it != cells.end())
                    a = it->second[std::size_t(f)];
                rowTotal[std::size_t(f)].merge(a);
                colTotals[ci][std::size_t(f)].merge(a);
                grand[std::size_t(f)].merge(a);
                row[std::size_t(out.headerColumns + int(ci) * cellCount + f)] =
                    valueCell(a.count ? a.result(function(f)) : std::nullopt, spec.cell, false);
            }
        }
        for (int f = 0; f < totalCols; ++f)
            row[std::size_t(out.headerColumns + dataCols + f)] =
                valueCell(rowTotal[std::size_t(f)].result(function(f)), spec.rowTotal, true);
        out.rows.push_back(std::move(row));
    }
    if (spec.showColumnTotal && !spec.rowFields.isEmpty()) {
        auto row = blankRow();
        if (out.headerColumns > 0)
            row[0] = text(spec.columnTotal.text, spec.columnTotal, true);
        for (std::size_t ci = 0; ci < cols.size(); ++ci)
            for (int f = 0; f < cellCount; ++f)
                row[std::size_t(out.headerColumns + int(ci) * cellCount + f)] =
                    valueCell(colTotals[ci][std::size_t(f)].result(function(f)), spec.columnTotal, true);
        for (int f = 0; f < totalCols; ++f)
            row[std::size_t(out.headerColumns + dataCols + f)] =
                valueCell(grand[std::size_t(f)].result(function(f)), spec.columnTotal, true);
        out.rows.push_back(std::move(row));
    }

    // Sizes: each column as wide as its widest text, each row as its font.
    out.columnWidths.assign(std::size_t(width), 0);
    for (const auto& row : out.rows) {
        double h = 0;
        for (int c = 0; c < width; ++c) {
            const CrossGrid::Cell& cell = row[std::size_t(c)];
            ObjectFont f = cell.style->font;
            if (cell.bold)
                f.style |= FontBold;
            out.columnWidths[std::size_t(c)] = std::max({out.columnWidths[std::size_t(c)], measure(f, cell.text) + 2 * kGap + 2,
                                                         cell.style->width, 20.0});
            h = std::max({h, cell.style->height, f.pixels * 1.25 * (cell.text.count(QLatin1Char('\n')) + 1) + 2 * kGap});
        }
        out.rowHeights.push_back(h);
    }
    return Status::ok();
}

void crossRowPrimitives(const CrossGrid& grid, int row, int first, int last, const QPointF& origin, int band,
                        QList<Primitive>& out)
{
    if (row < 0 || row >= int(grid.rows.size()))
        return;
    const auto& cells = grid.rows[std::size_t(row)];
    double x = origin.x();
    auto put = [&](int c) {
        const CrossGrid::Cell& cell = cells[std::size_t(c)];
        const QRectF r(x, origin.y(), grid.columnWidths[std::size_t(c)], grid.rowHeights[std::size_t(row)]);
        x += r.width();
        ObjectFont f = cell.style->font;
        if (cell.bold)
            f.style |= FontBold;
        Primitive p = textPrimitive(cell.text, r, f, cell.style->hAlign, cell.style->vAlign);
        p.fill = cell.style->fill;
        p.frameLines = cell.style->frameLines;
        p.frameWidth = cell.style->frameWidth;
        p.frameColor = cell.style->frameColor;
        p.isNumber = cell.isNumber;
        p.number = cell.number;
        p.band = band;
        out.append(p);
    };
    for (int c = 0; c < grid.headerColumns; ++c)
        put(c);
    for (int c = std::max(first, grid.headerColumns); c <= last && c < int(cells.size()); ++c)
        put(c);
}

std::vector<std::pair<int, int>> crossColumnParts(const CrossGrid& grid, double width)
{
    std::vector<std::pair<int, int>> parts;
    const int n = int(grid.columnWidths.size());
    double headers = 0;
    for (int c = 0; c < grid.headerColumns && c < n; ++c)
        headers += grid.columnWidths[std::size_t(c)];
    int c = grid.headerColumns;
    if (c >= n)
        return {{c, c - 1}};
    while (c < n) {
        double used = headers;
        const int start = c;
        // Each part holds at least one column, even one wider than the page.
        while (c < n && (c == start || used + grid.columnWidths[std::size_t(c)] <= width + 0.01)) {
            used += grid.columnWidths[std::size_t(c)];
            ++c;
        }
        parts.emplace_back(start, c - 1);
    }
    return parts;
}

namespace {

// What the designer writes into a cross-tab's frame.
QString crossTabDesignLabel(const CrossTabSpec& spec, const QString& name)
{
    return QStringLiteral("%1\n%2 \u00D7 %3: %4")
        .arg(name, spec.rowFields.join(QStringLiteral(", ")), spec.columnFields.join(QStringLiteral(", ")),
             spec.cellFields.join(QStringLiteral(", ")));
}

void drawCrossTab(const TemplateObject& o, const ObjectContent& c, Primitive& box, QList<Primitive>& out)
{
    if (c.design && o.spec)
        labelledFrame(crossTabDesignLabel(static_cast<const CrossTabSpec&>(*o.spec), o.name), box.rect, out);
}

// ---- the script's cross-tab ---------------------------------------------------

using script::ClassBuilder;
using script::NativeCall;
using script::NativeError;

class CrossComponent : public ReportComponent {
public:
    CrossComponent(const QString& cls, TemplateObject& o) : ReportComponent(cls, o.name), object(o) {}
    bool visible() const override { return object.visible; }
    void setVisible(bool v) override { object.visible = v; }
    QRectF geometry() const override { return object.rect; }
    TemplateObject& object;
};

std::vector<Value> arrayValues(const script::Value& v)
{
    std::vector<Value> out;
    if (const auto* a = dynamic_cast<const script::ArrayObj*>(v.h.get()))
        for (const script::Value& item : a->items)
            out.push_back(fromScriptValue(item));
    return out;
}

void crossMembers(ClassBuilder& b)
{
    b.method(QStringLiteral("procedure AddValue(const Rows, Columns, Cells: array of const)"), [](NativeCall& c) {
        const auto* spec = static_cast<const CrossTabSpec*>(c.self<CrossComponent>().object.spec.get());
        if (!spec)
            return;
        if (std::int64_t(spec->added.size()) >= limits::CrossTabCells)
            throw NativeError(QStringLiteral("The cross-tab holds more than %1 values").arg(limits::CrossTabCells));
        spec->added.push_back({arrayValues(c.arg(0)), arrayValues(c.arg(1)), arrayValues(c.arg(2))});
    });
    b.method(QStringLiteral("procedure ClearValues"), [](NativeCall& c) {
        if (const auto* spec = static_cast<const CrossTabSpec*>(c.self<CrossComponent>().object.spec.get()))
            spec->added.clear();
    });
}

std::shared_ptr<ReportComponent> makeCrossComponent(const QString& cls, ReportScriptContext& ctx, const TemplateNode& node)
{
    TemplateObject* t = ctx.objectOf(node);
    return t && t->kind == TemplateObject::Kind::CrossTab ? std::make_shared<CrossComponent>(cls, *t) : nullptr;
}

// ---- the kinds --------------------------------------------------------------

constexpr const Attribute* kDataRows[] = {&common::DataSet, &RowFields, &ColumnFields, &CellFields,
                                          &CellFunctions, &ShowRowHeader, &ShowColumnHeader, &ShowRowTotal,
                                          &ShowColumnTotal, &ShowCorner, &RowSort, &ColumnSort,
                                          &common::FrameLines, &common::FrameWidth, &common::FrameColor, &common::Fill};
constexpr const Attribute* kScriptRows[] = {&common::FrameLines, &common::FrameWidth, &common::FrameColor, &common::Fill};

AttributeList newCrossTab()
{
    return {CellFields(QString()), ColumnFields(QString()), RowFields(QString()),
            CellFunctions.initial(), ShowColumnTotal.initial(), ShowRowTotal.initial()};
}

} // namespace

const ObjectKind& dataCrossTabKind()
{
    static const ObjectKind kind{.tag = "TfrxDBCrossView",
                                 .kind = TemplateObject::Kind::CrossTab,
                                 .read = readDataCrossTab,
                                 .draw = drawCrossTab,
                                 .rows = kDataRows,
                                 .caption = "Krížová tabuľka",
                                 .glyph = 0xf0ce,
                                 .namePrefix = "DBCross",
                                 .size = {200, 100},
                                 .newAttributes = newCrossTab};
    return kind;
}

const ObjectKind& crossTabKind()
{
    // Read, printed and filled by the script (Cross1.AddValue); the
    // designer does not insert it.
    static const ObjectKind kind{.tag = "TfrxCrossView",
                                 .kind = TemplateObject::Kind::CrossTab,
                                 .read = readScriptCrossTab,
                                 .draw = drawCrossTab,
                                 .rows = kScriptRows,
                                 .scriptMembers = crossMembers,
                                 .scriptObject = makeCrossComponent};
    return kind;
}

} // namespace borvik::report
