// A report template from bytes: read, laid out over small in-memory data
// sources, one for every source the template names (with the fields it
// reads from each), and the first page drawn into an image.

#include "report/DataSource.h"
#include "report/Renderer.h"
#include "report/Report.h"
#include "report/TemplateDocument.h"

#include "FuzzInput.h"

#include <QDate>
#include <QGuiApplication>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>

#include <cstdlib>
#include <memory>
#include <vector>

using namespace borvik::report;

namespace {

constexpr int kMaxSources = 16;
constexpr int kMaxFields = 64;
constexpr int kRows = 4;

// The sources and their fields the template names: data set attributes and
// every Source."field" in its texts, expressions and script.
void collectSources(const TemplateNode& node, QHash<QString, QStringList>& sources)
{
    static const QRegularExpression fieldRef(QStringLiteral(R"re(([A-Za-z_][A-Za-z0-9_ ]{0,40})\."([^"\]>]{1,40})")re"));
    auto source = [&](const QString& name) -> QStringList* {
        const QString n = name.trimmed();
        if (n.isEmpty() || (!sources.contains(n) && sources.size() >= kMaxSources))
            return nullptr;
        return &sources[n];
    };
    for (const auto& [attr, value] : node.attributes) {
        if (attr == u"DataSet" || attr == u"DataSetName")
            source(value);
        for (auto it = fieldRef.globalMatch(value); it.hasNext();) {
            const auto m = it.next();
            if (QStringList* fields = source(m.captured(1)); fields && fields->size() < kMaxFields
                                                             && !fields->contains(m.captured(2)))
                fields->append(m.captured(2));
        }
    }
    for (const auto& child : node.children)
        collectSources(*child, sources);
}

std::unique_ptr<TableDataSource> makeSource(const QString& name, QStringList fields)
{
    // Cross-tabs and charts name their fields on lines of their own.
    for (const QString& extra : {QStringLiteral("id"), QStringLiteral("name"), QStringLiteral("city"),
                                 QStringLiteral("amount"), QStringLiteral("created")})
        if (!fields.contains(extra))
            fields << extra;
    auto s = std::make_unique<TableDataSource>(name, fields);
    for (int row = 1; row <= kRows; ++row) {
        std::vector<Value> values;
        for (int f = 0; f < fields.size(); ++f) {
            // Numbers, texts, dates and nulls in turn, with repeats for groups.
            switch ((f + row / 2) % 4) {
            case 0: values.emplace_back(qint64(row * (f + 1))); break;
            case 1: values.emplace_back(QStringLiteral("Text %1 & <b>").arg(row % 3)); break;
            case 2: values.emplace_back(QDate(2024, 1, 1).addDays(row * 31)); break;
            default: values.emplace_back(row % 2 ? Value(row * -10.5) : Value()); break;
            }
        }
        s->addRow(std::move(values));
    }
    return s;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzApplication<QGuiApplication>();
    Report report;
    if (!report.loadFromBytes(FuzzBytes(data, size)).isOk())
        return 0;
    QHash<QString, QStringList> named;
    if (const TemplateNode* root = report.document().root())
        collectSources(*root, named);
    std::vector<std::unique_ptr<TableDataSource>> sources;
    for (auto it = named.cbegin(); it != named.cend(); ++it) {
        sources.push_back(makeSource(it.key(), it.value()));
        report.addDataSource(sources.back().get());
    }
    report.setVariable(QStringLiteral("Heading"), QStringLiteral("'Fuzz'"));
    const Status prepared = report.prepare();
    if (!prepared) {
        // A failed preparation keeps no half report.
        if (report.pageCount() != 0)
            std::abort();
        return 0;
    }
    if (report.pageCount() == 0)
        return 0;
    QImage image(200, 280, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    renderPage(painter, report.prepared().pages.front(), QRectF(0, 0, 200, 280));
    return 0;
}
