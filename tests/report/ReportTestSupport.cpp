/*
 * Builds report definitions in the fr3 XML form for the report tests and reads their results back.
 * Fr3 and ScriptedFr3 wrap band markup in a report that lists a "Companies" dataset, and Band and
 * Memo build that markup with the attribute escaping it needs. Companies builds table data whose
 * columns match, Texts lists a prepared page's text in reading order, and PdfText and RunTool read
 * exported files through external tools. main sets the Qt platform before the GUI application
 * starts, so images and fonts work without a display.
 */
#include "ReportTestSupport.h"

#include "report/Export.h"
#include "report/Report.h"
#include "support/ChildProgram.h"
#include "support/QtTestMain.h"

#include <QApplication>
#include <QImage>
#include <QTemporaryDir>

#include <algorithm>

using namespace borvik::report;

namespace reporttest {

QByteArray Fr3(const QString& bands, const QString& pageAttrs)
{
    // An empty pageAttrs gives fixed paper dimensions with 10 for every margin; a non-empty string
    // replaces all of these attributes.
    const QString attrs = pageAttrs.isEmpty()
                              ? QStringLiteral(R"(PaperWidth="210" PaperHeight="297" LeftMargin="10" RightMargin="10" TopMargin="10" BottomMargin="10")")
                              : pageAttrs;
    // %1 is the page's attribute list and %2 the bands. Bands that read Companies need a data
    // source added under that name.
    return QStringLiteral(R"(<?xml version="1.0" encoding="utf-8"?>
<TfrxReport Version="4.9" ScriptLanguage="PascalScript" ScriptText.Text="procedure Memo1OnBeforePrint(Sender: TfrxComponent);&#13;&#10;begin&#13;&#10;end;&#13;&#10;&#13;&#10;begin&#13;&#10;&#13;&#10;end.">
  <Datasets>
    <item DataSet="Companies" DataSetName="Companies"/>
  </Datasets>
  <Variables>
    <item Name=" Texts"/>
    <item Name="Heading" Value="'Companies'"/>
  </Variables>
  <TfrxDataPage Name="Data" Height="1000" Left="0" Top="0" Width="1000"/>
  <TfrxReportPage Name="Page1" %1>
%2
  </TfrxReportPage>
</TfrxReport>
)")
        .arg(attrs, bands)
        .toUtf8();
}

QByteArray ScriptedFr3(const QString& script, const QString& bands, const QString& rootAttrs)
{
    // Escaping lets quotes, <, > and & sit inside the attribute. Writing newlines as &#13;&#10;
    // keeps line breaks that XML would otherwise turn into spaces in an attribute value.
    QString text = script.toHtmlEscaped();
    text.replace(QLatin1String("\n"), QLatin1String("&#13;&#10;"));
    // rootAttrs lands on the TfrxReport element itself, next to the script.
    return QStringLiteral(R"(<?xml version="1.0" encoding="utf-8"?>
<TfrxReport Version="4.9" ScriptLanguage="PascalScript" ScriptText.Text="%1" %2>
  <Datasets>
    <item DataSet="Companies" DataSetName="Companies"/>
  </Datasets>
  <TfrxDataPage Name="Data" Height="1000" Left="0" Top="0" Width="1000"/>
  <TfrxReportPage Name="Page1" PaperWidth="210" PaperHeight="297" LeftMargin="10" RightMargin="10" TopMargin="10" BottomMargin="10">
%3
  </TfrxReportPage>
</TfrxReport>
)")
        .arg(text, rootAttrs, bands)
        .toUtf8();
}

QString Band(const QString& tag, const QString& name, double top, double height, const QString& content,
             const QString& extra)
{
    // The multi-argument arg fills the lowest placeholder first, so content goes to %5 between the
    // tags and extra goes to %6 inside the attribute list.
    return QStringLiteral(R"(<%1 Name="%2" Left="0" Top="%3" Width="718" Height="%4" %6>%5</%1>)")
        .arg(tag, name)
        .arg(top)
        .arg(height)
        .arg(content, extra);
}

QString RedPicture(const QString& folder, const QString& name)
{
    const QString path = folder + QLatin1Char('/') + name;
    QImage image(40, 20, QImage::Format_RGB32);
    image.fill(Qt::red);
    // EXPECT rather than ASSERT, so the path is still returned when saving fails and the failure
    // is reported.
    EXPECT_TRUE(image.save(path)) << path.toStdString();
    return path;
}

QString ScriptMessages(const Report& report)
{
    QStringList out;
    for (const ReportScriptMessage& m : report.scriptMessages())
        out << m.toString();
    return out.join(QLatin1Char('\n'));
}

QString Memo(const QString& name, double left, double top, double width, double height, const QString& text,
             const QString& extra)
{
    // The same escaping as ScriptedFr3, so multi-line text keeps its breaks in the Text attribute.
    QString t = text.toHtmlEscaped();
    t.replace(QLatin1String("\n"), QLatin1String("&#13;&#10;"));
    // arg(t, extra) puts the text in %6 and extra in %7, which sits before Text so that extra adds
    // attributes.
    return QStringLiteral(R"(<TfrxMemoView Name="%1" Left="%2" Top="%3" Width="%4" Height="%5" Font.Height="-13" Font.Name="Arial" %7 Text="%6"/>)")
        .arg(name)
        .arg(left)
        .arg(top)
        .arg(width)
        .arg(height)
        .arg(t, extra);
}

QStringList Texts(const PreparedPage& page)
{
    std::vector<const Primitive*> items;
    for (const Primitive& p : page.items)
        if (p.kind == Primitive::Kind::Text)
            items.push_back(&p);
    // Tops within 0.5 of each other count as one line and are ordered left to right; stable_sort
    // keeps page order for equal positions.
    std::stable_sort(items.begin(), items.end(), [](const Primitive* a, const Primitive* b) {
        if (std::abs(a->rect.top() - b->rect.top()) > 0.5)
            return a->rect.top() < b->rect.top();
        return a->rect.left() < b->rect.left();
    });
    QStringList out;
    for (const Primitive* p : items)
        out << p->text;
    return out;
}

QString RunTool(const QString& program, const QStringList& args, QString* error)
{
    const borvik::test::ChildResult p = borvik::test::RunChild(program, args);
    // On failure the result is empty and the error is written only if a pointer was given; on
    // success *error is left as it was, so callers start it empty.
    if (!p.Ok()) {
        if (error)
            *error = program + QStringLiteral(" failed: ") + QString::fromUtf8(p.Err);
        return {};
    }
    return QString::fromUtf8(p.Out);
}

QString PdfText(const Report& report)
{
    // The folder and the PDF are removed on return, so the text is extracted before that.
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("out.pdf"));
    if (!exportPdf(report.prepared(), file))
        return {};
    // -layout keeps the page's columns, and "-" sends the text to standard output, which RunTool
    // returns.
    return RunTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), file, QStringLiteral("-")});
}

TableDataSource Companies(int n, const QString& name)
{
    TableDataSource s(name, {QStringLiteral("id"), QStringLiteral("name"), QStringLiteral("city"),
                             QStringLiteral("amount"), QStringLiteral("created")});
    // For n = 3, n/2 is 1, so row 1 is in Bratislava and rows 2–3 in Košice. Amounts are 10.5, 21
    // and 31.5, and created is i days after a fixed day.
    for (int i = 1; i <= n; ++i)
        s.addRow({Value(qint64(i)), Value(QStringLiteral("Company %1").arg(i)),
                  Value(i <= n / 2 ? QStringLiteral("Bratislava") : QStringLiteral("Košice")), Value(i * 10.5),
                  Value(QDate(2024, 1, 1).addDays(i))});
    return s;
}

} // namespace reporttest

int main(int argc, char** argv)
{
    // A value already set is kept. Otherwise the offscreen platform lets the QApplication start
    // without a display.
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen")
                                                                    : qgetenv("QT_QPA_PLATFORM"));
    return borvik::test::RunAllTests<QApplication>(argc, argv);
}
