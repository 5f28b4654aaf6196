// A report template from bytes: read, laid out over small in-memory data
// sources (the names the demo templates and the tests use), and the first
// page drawn into an image.

#include "report/DataSource.h"
#include "report/Renderer.h"
#include "report/Report.h"

#include "FuzzInput.h"

#include <QDate>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

using namespace borvik::report;

namespace {

TableDataSource Source(const QString& name, int rows)
{
    const QStringList fields = {QStringLiteral("id"),    QStringLiteral("name"),      QStringLiteral("city"),
                                QStringLiteral("amount"), QStringLiteral("created"),  QStringLiteral("company"),
                                QStringLiteral("subject"), QStringLiteral("date_from"), QStringLiteral("turnover")};
    TableDataSource s(name, fields);
    for (int i = 1; i <= rows; ++i)
        s.addRow({Value(qint64(i)), Value(QStringLiteral("Name %1 & <b>").arg(i)), Value(QStringLiteral("Košice")),
                  Value(i * -10.5), Value(QDate(2024, 1, 1).addDays(i)), Value(QStringLiteral("Firma")), Value(),
                  Value(QDateTime(QDate(2024, 2, i), QTime(10, i))), Value(1e15 * i)});
    return s;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzApplication<QGuiApplication>();
    static TableDataSource companies = Source(QStringLiteral("Companies"), 3);
    static TableDataSource company = Source(QStringLiteral("Company"), 2);
    static TableDataSource contact = Source(QStringLiteral("Contact"), 2);
    static TableDataSource activity = Source(QStringLiteral("Activity"), 4);

    Report report;
    if (!report.loadFromBytes(FuzzBytes(data, size)).isOk())
        return 0;
    for (DataSource* s : {static_cast<DataSource*>(&companies), static_cast<DataSource*>(&company),
                          static_cast<DataSource*>(&contact), static_cast<DataSource*>(&activity)})
        report.addDataSource(s);
    report.setVariable(QStringLiteral("Heading"), QStringLiteral("'Fuzz'"));
    if (!report.prepare().ok() || report.pageCount() == 0)
        return 0;
    QImage image(200, 280, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    renderPage(painter, report.prepared().pages.front(), QRectF(0, 0, 200, 280));
    return 0;
}
