#include "report/Export.h"
#include "report/EngineText.h"
#include "report/Renderer.h"

#include <QDateTime>
#include <QFile>
#include <QPainter>
#include <QPdfWriter>
#include <QRandomGenerator>
#include <QRegularExpression>

#include "modules/PdfModule.h"
#include "platform/Modules.h"

#include <algorithm>

namespace borvik::report {

namespace {

QString xmlEscaped(const QString& s) { return s.toHtmlEscaped(); }

// The document information also as XMP, which PDF/A requires to agree
// with the information dictionary.
QByteArray xmp(const PdfOptions& o, const QString& producer, const QDateTime& now)
{
    const QString date = now.toString(Qt::ISODate);
    QString x = QStringLiteral(
                    "<?xpacket begin=\"\xFEFF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
                    "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">\n"
                    "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
                    "<rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\">\n"
                    "<dc:format>application/pdf</dc:format>\n"
                    "<dc:title><rdf:Alt><rdf:li xml:lang=\"x-default\">%1</rdf:li></rdf:Alt></dc:title>\n"
                    "<dc:creator><rdf:Seq><rdf:li>%2</rdf:li></rdf:Seq></dc:creator>\n"
                    "<dc:description><rdf:Alt><rdf:li xml:lang=\"x-default\">%3</rdf:li></rdf:Alt></dc:description>\n"
                    "</rdf:Description>\n"
                    "<rdf:Description rdf:about=\"\" xmlns:pdf=\"http://ns.adobe.com/pdf/1.3/\">\n"
                    "<pdf:Keywords>%4</pdf:Keywords>\n"
                    "<pdf:Producer>%6</pdf:Producer>\n"
                    "</rdf:Description>\n"
                    "<rdf:Description rdf:about=\"\" xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\">\n"
                    "<xmp:CreatorTool>%5</xmp:CreatorTool>\n"
                    "<xmp:CreateDate>%7</xmp:CreateDate>\n"
                    "<xmp:ModifyDate>%7</xmp:ModifyDate>\n"
                    "</rdf:Description>\n")
                    .arg(xmlEscaped(o.title), xmlEscaped(o.author), xmlEscaped(o.subject), xmlEscaped(o.keywords),
                         xmlEscaped(o.creator), xmlEscaped(producer), date);
    if (o.pdfA && !o.protect)
        x += QStringLiteral("<rdf:Description rdf:about=\"\" xmlns:pdfaid=\"http://www.aiim.org/pdfa/ns/id/\">\n"
                            "<pdfaid:part>1</pdfaid:part>\n<pdfaid:conformance>B</pdfaid:conformance>\n"
                            "</rdf:Description>\n");
    x += QStringLiteral("</rdf:RDF>\n</x:xmpmeta>\n<?xpacket end=\"w\"?>");
    return x.toUtf8();
}

QByteArray pdfText(const QString& s)
{
    // UTF-16BE with its byte order mark, as a hex string.
    QByteArray out = "<FEFF";
    for (QChar c : s)
        out += QByteArray::number(c.unicode() + 0x10000, 16).mid(1).toUpper();
    return out + '>';
}

// Qt writes only the title and creator into the information dictionary; an
// incremental update adds a complete one (author, subject, keywords).
bool appendInfo(const QString& fileName, const PdfOptions& o, const QString& producer, const QDateTime& now)
{
    QFile f(fileName);
    if (!f.open(QIODevice::ReadWrite))
        return false;
    const QByteArray all = f.readAll();
    const QByteArray tail = all.right(2048);
    static const QRegularExpression sizeRe(QStringLiteral(R"(/Size\s+(\d+))"));
    static const QRegularExpression rootRe(QStringLiteral(R"(/Root\s+(\d+\s+\d+\s+R))"));
    static const QRegularExpression idRe(QStringLiteral(R"((/ID\s*\[[^\]]*\]))"));
    static const QRegularExpression startRe(QStringLiteral(R"(startxref\s+(\d+)\s+%%EOF\s*$)"));
    const QString t = QString::fromLatin1(tail);
    const auto size = sizeRe.match(t);
    const auto root = rootRe.match(t);
    const auto start = startRe.match(t);
    if (!size.hasMatch() || !root.hasMatch() || !start.hasMatch())
        return false;
    const auto id = idRe.match(t);
    const int obj = size.captured(1).toInt();
    const QString tz = now.toString(QStringLiteral("yyyyMMddHHmmss"));
    QByteArray add;
    if (!all.endsWith('\n'))
        add += '\n';
    const qint64 objPos = all.size() + add.size();
    add += QByteArray::number(obj) + " 0 obj\n<<\n";
    const std::pair<const char*, QString> entries[] = {
        {"/Title ", o.title}, {"/Author ", o.author}, {"/Subject ", o.subject}, {"/Keywords ", o.keywords}, {"/Creator ", o.creator}};
    for (const auto& [key, value] : entries)
        if (!value.isEmpty())
            add += key + pdfText(value) + "\n";
    add += "/Producer " + pdfText(producer) + "\n";
    add += "/CreationDate (D:" + tz.toLatin1() + ")\n";
    add += ">>\nendobj\n";
    const qint64 xrefPos = all.size() + add.size();
    add += "xref\n0 1\n0000000000 65535 f \n" + QByteArray::number(obj) + " 1\n"
           + QByteArray::number(objPos).rightJustified(10, '0') + " 00000 n \n";
    add += "trailer\n<<\n/Size " + QByteArray::number(obj + 1) + "\n/Root " + root.captured(1).toLatin1() + "\n/Info "
           + QByteArray::number(obj) + " 0 R\n";
    if (id.hasMatch())
        add += id.captured(1).toLatin1() + "\n";
    add += "/Prev " + start.captured(1).toLatin1() + "\n>>\nstartxref\n" + QByteArray::number(xrefPos) + "\n%%EOF\n";
    f.seek(all.size());
    return f.write(add) == add.size() && f.flush();
}

} // namespace

namespace {

bool hasOutline(const PreparedReport& report)
{
    return std::any_of(report.pages.begin(), report.pages.end(),
                       [](const PreparedPage& p) { return !p.outline.isEmpty(); });
}

// What Qt's writer cannot say: the outline, the viewer preferences and the
// permissions. The part file is rewritten through the PDF module (qpdf)
// when any is asked.
Status addStructure(const QString& part, const QString& fileName, const PreparedReport& report, const PdfOptions& o)
{
    const bool outline = hasOutline(report);
    if (!outline && !o.fitWindow && !o.centerWindow && !o.protect)
        return Status::ok();
    QString missing;
    const auto* module = Module<modules::TPdfModule>("pdf", &borvik_module_pdf, &missing);
    if (!module)
        return Status::fail(engineText(QStringLiteral("Súbor %1 sa nedá zapísať: %2")).arg(fileName, missing));
    const QString rewritten = part + QStringLiteral(".q");
    modules::TPdfStructure pdf;
    pdf.Source = QFile::encodeName(part).toStdString();
    pdf.Target = QFile::encodeName(rewritten).toStdString();
    if (outline) {
        for (const PreparedPage& page : report.pages) {
            modules::TPdfPageOutline& p = pdf.Pages.emplace_back();
            p.Height = page.size.height() * 72.0 / kPixelsPerInch;
            for (const OutlineEntry& e : page.outline)
                p.Entries.push_back({e.text.simplified().toStdString(), e.level, e.y * 72.0 / kPixelsPerInch});
        }
    }
    pdf.FitWindow = o.fitWindow;
    pdf.CenterWindow = o.centerWindow;
    pdf.Protect = o.protect;
    pdf.AllowCopy = o.allowCopy;
    pdf.AllowModify = o.allowModify;
    pdf.AllowAnnotate = o.allowAnnotate;
    pdf.AllowPrint = o.allowPrint;
    // Nobody knows the owner password: the permissions hold.
    pdf.OwnerPassword = (QByteArray::number(QRandomGenerator::system()->generate64(), 16)
                         + QByteArray::number(QRandomGenerator::system()->generate64(), 16))
                            .toStdString();
    std::string error;
    if (!module->Rewrite(pdf, &error)) {
        QFile::remove(rewritten);
        return Status::fail(engineText(QStringLiteral("Súbor %1 sa nedá zapísať: %2")).arg(fileName, QString::fromLocal8Bit(error)));
    }
    if (!QFile::remove(part) || !QFile::rename(rewritten, part)) {
        QFile::remove(rewritten);
        return Status::fail(engineText(QStringLiteral("Súbor %1 sa nedá zapísať")).arg(fileName));
    }
    return Status::ok();
}

Status writePdf(const PreparedReport& report, const QString& part, const QString& fileName, const PdfOptions& options)
{
    const QString producer = QStringLiteral("Qt ") + QString::fromLatin1(qVersion());
    const QDateTime now = QDateTime::currentDateTime();
    {
        QPdfWriter writer(part);
        writer.setResolution(int(kPixelsPerInch));
        writer.setTitle(options.title);
        writer.setCreator(options.creator);
        if (options.pdfA && !options.protect)
            writer.setPdfVersion(QPagedPaintDevice::PdfVersion_A1b);
        writer.setDocumentXmpMetadata(xmp(options, producer, now));
        writer.setPageLayout(pageLayoutOf(report.pages.front()));
        QPainter painter;
        if (!painter.begin(&writer))
            return Status::fail(engineText(QStringLiteral("Súbor %1 sa nedá zapísať")).arg(fileName));
        if (options.printOptimized)
            painter.setRenderHint(QPainter::LosslessImageRendering, true);
        for (int i = 0; i < report.pageCount(); ++i) {
            const PreparedPage& page = report.pages[i];
            if (i > 0) {
                writer.setPageLayout(pageLayoutOf(page));
                writer.newPage();
            }
            renderPage(painter, page);
            if (options.progress && !options.progress(i + 1, report.pageCount())) {
                painter.end();
                return Status::fail(engineText(QStringLiteral("Export bol zrušený")));
            }
        }
        if (!painter.end())
            return Status::fail(engineText(QStringLiteral("Súbor %1 sa nedá zapísať")).arg(fileName));
    }
    if (!QFile::exists(part) || QFile(part).size() == 0)
        return Status::fail(engineText(QStringLiteral("Súbor %1 sa nedá zapísať")).arg(fileName));
    appendInfo(part, options, producer, now);
    return addStructure(part, fileName, report, options);
}

} // namespace

Status exportPdf(const PreparedReport& report, const QString& fileName, const PdfOptions& options)
{
    if (report.pageCount() == 0)
        return Status::fail(engineText(QStringLiteral("Nie sú žiadne strany na export")));
    const QString part = ExportPartName(fileName);
    if (part.isEmpty())
        return Status::fail(engineText(QStringLiteral("Súbor %1 sa nedá zapísať")).arg(fileName));
    return FinishExportPart(writePdf(report, part, fileName, options), part, fileName);
}

} // namespace borvik::report
