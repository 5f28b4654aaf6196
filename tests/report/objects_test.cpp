// The objects drawn by their own code: barcodes read back by zbarimg from
// the rendered PDF, check boxes, gradients, rich text, overlays and
// columns.
#include "ReportTestSupport.h"

#include "report/kinds/Barcode.h"
#include "report/kinds/DialogPage.h"
#include "report/Export.h"
#include "report/ObjectPrimitives.h"
#include "platform/Cancellation.h"
#include "platform/Limits.h"
#include "report/Renderer.h"
#include "report/Report.h"
#include "report/ObjectKind.h"
#include "report/Rtf.h"
#include "report/TemplateReader.h"
#include "report/kinds/Memo.h"

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextDocument>
#include <gtest/gtest.h>

using namespace borvik::report;
using namespace reporttest;

namespace {

// The page rendered at 200 dpi (or another), as zbarimg and the pixel
// checks read it.
QImage RenderedPage(const QString& pdf, int page = 1, int dpi = 200)
{
    // Asks pdftoppm for exactly one page (the same number for -f and -l) with -singlefile, so the
    // PNG gets no page-number suffix and sits at base plus ".png". For example, "a.pdf" becomes
    // "a.pdf-page.png".
    const QString base = pdf + QStringLiteral("-page");
    QString err;
    RunTool(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-png"),
                                         QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"),
                                         QString::number(page), QStringLiteral("-singlefile"), pdf, base},
            &err);
    // Anything the tool printed on stderr fails the test but does not stop it. If no file was
    // written, the returned QImage is null, and the callers' later save or isNull checks catch
    // that.
    EXPECT_TRUE(err.isEmpty()) << err.toStdString();
    return QImage(base + QStringLiteral(".png"));
}

// zbarimg -q prints one "TYPE:data" line per symbol it finds. Blank lines are dropped and the rest
// sorted, so the comparison does not depend on the order zbar reports symbols in. An image with no
// readable code yields an empty list.
QStringList Decoded(const QString& png)
{
    QString err;
    const QString out = RunTool(QStringLiteral("zbarimg"), {QStringLiteral("-q"), png}, &err);
    QStringList lines = out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    lines.sort();
    return lines;
}

// pdfimages -list prints its header and then one line per embedded raster image. More lines than
// the header alone means the PDF holds at least one bitmap. The barcode and gradient tests use
// this to show they were drawn as vector paths.
bool PdfHasImages(const QString& pdf)
{
    const QString list = RunTool(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf});
    return list.split(QLatin1Char('\n'), Qt::SkipEmptyParts).size() > 2; // two header lines
}

// Builds a bar code element with left 20, width 300 and height 60. Only the name, the top and the
// extra attributes vary. attrs is spliced in verbatim, so it must already be valid XML attribute
// text with its own escaping.
QString Barcode(const QString& name, double top, const QString& attrs)
{
    return QStringLiteral(R"(<TfrxBarCodeView Name="%1" Left="20" Top="%2" Width="300" Height="60" Font.Height="-12" Font.Name="Arial" %3/>)")
        .arg(name)
        .arg(top)
        .arg(attrs);
}

} // namespace

// For each bar type, builds a one-row report, checks it gives no bar code warning, exports it to
// PDF and checks that the vector-drawn code scans back as the expected zbar string.
TEST(ReportBarcodes, EveryLinearAndMatrixTypeScansBackFromThePdf)
{
    // Each row of the source is one code; the template reads it through
    // the field, an expression or literal text.
    struct Case {
        // The template's BarType attribute value.
        const char* barType;
        // The value placed in the data row, or in the Text attribute for literal cases.
        const char* data;
        const char* read; // as zbarimg names it; empty: zbar cannot read the type
        // "field" binds DataSet and DataField, "expression" binds an Expression, and any other
        // value writes the data as a literal Text attribute.
        const char* how;
    };
    // The expected reads include what the scanner reports beyond the data. The EAN cases gain a
    // check digit (590123412345 is read as 5901234123457), and the UPC-A data is reported as
    // EAN-13 with a leading zero.
    const Case cases[] = {
        {"bcCode39", "BORVIK-42", "CODE-39:BORVIK-42", "field"},
        {"bcCode128", "Borvik crm 42", "CODE-128:Borvik crm 42", "expression"},
        {"bcCodeEAN13", "590123412345", "EAN-13:5901234123457", "field"},
        {"bcCodeEAN8", "9638507", "EAN-8:96385074", "text"},
        {"bcCodeUPC_A", "03600029145", "EAN-13:0036000291452", "field"},
        {"bcCode_2_5_interleaved", "12345678", "I2/5:12345678", "field"},
    };
    // One temporary directory serves every case. Each PDF is named after its bar type, so the
    // cases never overwrite each other's files.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.barType);
        // The source is a local whose address goes to the report. It is declared before r, so it
        // outlives the report within each iteration.
        TableDataSource codes(QStringLiteral("Codes"), {QStringLiteral("code")});
        codes.addRow({Value(QString::fromLatin1(c.data))});
        // The trailing space lets the second attribute be appended directly.
        QString attrs = QStringLiteral(R"(BarType="%1" )").arg(QLatin1String(c.barType));
        // Only the three known spellings of how are compared. The expression is written with XML
        // entities so it loads as <Codes."code"> inside the attribute.
        if (QLatin1String(c.how) == QLatin1String("field"))
            attrs += QStringLiteral(R"(DataSet="Codes" DataField="code")");
        else if (QLatin1String(c.how) == QLatin1String("expression"))
            attrs += QStringLiteral(R"(Expression="&lt;Codes.&quot;code&quot;&gt;")");
        else
            attrs += QStringLiteral(R"(Text="%1")").arg(QLatin1String(c.data));
        Report r;
        ASSERT_TRUE(r.loadFromBytes(Fr3(QStringLiteral(R"(<TfrxMasterData Name="M" Height="100" Top="100" DataSetName="Codes">%1</TfrxMasterData>)")
                                            .arg(Barcode(QStringLiteral("B"), 10, attrs)))));
        // The data source is attached after loading and before prepare, which is the order every
        // test here uses.
        r.addDataSource(&codes);
        ASSERT_TRUE(r.prepare());
        // Any warning carrying the bar code prefix means the code was not printed. The whole
        // warning list is printed on failure so the cause is visible.
        EXPECT_TRUE(r.warnings().filter(QStringLiteral("Čiarový kód")).isEmpty()) << r.warnings().join(QLatin1Char('\n')).toStdString();
        const QString pdf = dir.filePath(QStringLiteral("%1.pdf").arg(QLatin1String(c.barType)));
        ASSERT_TRUE(exportPdf(r.prepared(), pdf));
        EXPECT_FALSE(PdfHasImages(pdf)) << "bars are vectors";
        // zbarimg reads files, not QImage objects, so the rendered page is saved as a PNG next to
        // the PDF.
        const QImage page = RenderedPage(pdf);
        const QString png = pdf + QStringLiteral(".png");
        ASSERT_TRUE(page.save(png));
        // Exactly one symbol must be found, and it must equal the expected read; a second, misread
        // symbol also fails.
        EXPECT_EQ(Decoded(png), QStringList{QString::fromLatin1(c.read)});
    }
}

// Prepares one page holding a QR code, a Data Matrix, a PDF417 and an EAN-13 with letters. It then
// checks the Slovak warning, the exported texts, the count of drawn paths and that the QR code
// scans with its diacritics intact.
TEST(ReportBarcodes, MatrixCodesTurnedCodesTextAndBadData)
{
    // A QR code of Slovak text, matrix codes zbar cannot read (drawn, their
    // data in spreadsheets) and data an EAN-13 cannot hold.
    const QString bands = QStringLiteral(R"(<TfrxMasterData Name="M" Height="700" Top="100" RowCount="1">%1%2%3%4</TfrxMasterData>)")
                              .arg(QStringLiteral(R"(<TfrxBarcode2DView Name="Q" Left="20" Top="0" Width="150" Height="150" BarType="bcCodeQR" Text="Objednávka č. 42 – Žilina"/>)"),
                                   QStringLiteral(R"(<TfrxBarcode2DView Name="DM" Left="20" Top="350" Width="100" Height="100" BarType="bcCodeDataMatrix" Text="DM-1"/>)"),
                                   QStringLiteral(R"(<TfrxBarcode2DView Name="P" Left="200" Top="350" Width="300" Height="100" BarType="bcCodePDF417" Text="PDF-417"/>)"),
                                   Barcode(QStringLiteral("Bad"), 500, QStringLiteral(R"(BarType="bcCodeEAN13" Text="ABC" Frame.Typ="15")")));
    Report r;
    ASSERT_TRUE(r.loadFromBytes(Fr3(bands)));
    ASSERT_TRUE(r.prepare());
    // In the program's words, not zint's English.
    EXPECT_EQ(r.warnings().filter(QStringLiteral("Čiarový kód Bad sa netlačí: údaje „ABC“ obsahujú znaky, ktoré tento druh kódu nepripúšťa")).size(), 1)
        << r.warnings().join(QLatin1Char('\n')).toStdString();
    // Only the first page is examined; the band's height keeps all four objects on it.
    const PreparedPage& page = r.prepared().pages[0];
    // Collects every non-empty exported text on the page. The two codes zbar cannot read are
    // checked through the data they export instead.
    QStringList sheet;
    for (const Primitive& p : page.items)
        if (!exportedText(p).isEmpty())
            sheet << exportedText(p);
    EXPECT_TRUE(sheet.contains(QStringLiteral("DM-1")));
    EXPECT_TRUE(sheet.contains(QStringLiteral("PDF-417")));
    // Counts path primitives that hold a path. The total must be three, so the rejected EAN-13
    // adds no non-empty path.
    int paths = 0;
    for (const Primitive& p : page.items)
        paths += p.kind == Primitive::Kind::Path && !p.path.isEmpty();
    EXPECT_EQ(paths, 3); // QR, Data Matrix, PDF417

    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("codes.pdf"));
    ASSERT_TRUE(exportPdf(r.prepared(), pdf));
    const QString png = pdf + QStringLiteral(".png");
    ASSERT_TRUE(RenderedPage(pdf).save(png));
    // contains, not equality, tolerates other symbols zbar may also report from the page. The
    // failure message runs zbarimg a second time to show everything it read.
    EXPECT_TRUE(Decoded(png).contains(QStringLiteral("QR-Code:Objednávka č. 42 – Žilina"))) << Decoded(png).join(QLatin1Char('|')).toStdString();
}

// Draws a Code 128 at 90, 180 and 270 degrees and checks that each scans back with its own text
// and that every path stays inside its object.
TEST(ReportBarcodes, TurnedCodesAndTheirTextScan)
{
    QTemporaryDir dir;
    for (int rotation : {90, 180, 270}) {
        SCOPED_TRACE(rotation);
        // For 180 degrees the box is 300 wide and 90 high; for 90 and 270 it is 90 wide and 300
        // high, so the bars run along the long side. %3 fills both Rotation and the text, giving
        // TURN-90 and so on.
        const QString bands = QStringLiteral(R"(<TfrxMasterData Name="M" Height="400" Top="100" RowCount="1"><TfrxBarCodeView Name="T" Left="100" Top="0" Width="%1" Height="%2" Rotation="%3" BarType="bcCode128" Text="TURN-%3" Zoom="2" Font.Height="-12"/></TfrxMasterData>)")
                                  .arg(rotation == 180 ? 300 : 90)
                                  .arg(rotation == 180 ? 90 : 300)
                                  .arg(rotation);
        Report r;
        ASSERT_TRUE(r.loadFromBytes(Fr3(bands)));
        ASSERT_TRUE(r.prepare());
        const QString pdf = dir.filePath(QStringLiteral("turned%1.pdf").arg(rotation));
        ASSERT_TRUE(exportPdf(r.prepared(), pdf));
        const QString png = pdf + QStringLiteral(".png");
        const QImage img = RenderedPage(pdf);
        ASSERT_TRUE(img.save(png));
        EXPECT_EQ(Decoded(png), QStringList{QStringLiteral("CODE-128:TURN-%1").arg(rotation)});
        // The bars stay inside the object.
        for (const Primitive& p : r.prepared().pages[0].items) {
            if (p.kind == Primitive::Kind::Path) {
                // Each path's bounding box must lie within its primitive's rect grown by one pixel
                // on every side, which absorbs rounding at the edges.
                EXPECT_TRUE(p.rect.adjusted(-1, -1, 1, 1).contains(p.path.boundingRect()));
            }
        }
    }
}

// Runs the same 44-digit code with and without auto-size. It checks the unfit warning count, and
// for the auto-sized case the scan result and the grown width.
TEST(ReportBarcodes, LongCodesGrowToModulesAScannerReadsAt300Dpi)
{
    // A bank slip's 44-digit interleaved 2 of 5 in a frame of 79 px: with
    // the format's auto-size the object grows to modules of a pixel and
    // scans from a 300 dpi rendering; without it the code that cannot fit
    // is said.
    const QString digits = QStringLiteral("23793381286000000001234567890123456789012345");
    QTemporaryDir dir;
    // With autoSize true the attribute is left out so the default applies. With false,
    // AutoSize="False" is written.
    for (const bool autoSize : {true, false}) {
        SCOPED_TRACE(autoSize);
        const QString bands = QStringLiteral(R"(<TfrxMasterData Name="M" Height="80" Top="100" RowCount="1"><TfrxBarCodeView Name="Slip" Left="20" Top="0" Width="79" Height="50" BarType="bcCode_2_5_interleaved" ShowText="False" Text="%1" %2/></TfrxMasterData>)")
                                  .arg(digits, autoSize ? QString() : QStringLiteral(R"(AutoSize="False")"));
        Report r;
        ASSERT_TRUE(r.loadFromBytes(Fr3(bands)));
        ASSERT_TRUE(r.prepare());
        // Exactly one "does not fit" warning is expected when auto-size is off, and none when it
        // is on.
        const QStringList unfit = r.warnings().filter(QStringLiteral("Čiarový kód Slip sa nezmestí"));
        EXPECT_EQ(unfit.size(), autoSize ? 0 : 1) << r.warnings().join(QLatin1Char('\n')).toStdString();
        const QString pdf = dir.filePath(QStringLiteral("slip%1.pdf").arg(autoSize));
        ASSERT_TRUE(exportPdf(r.prepared(), pdf));
        const QString png = pdf + QStringLiteral(".png");
        // Rendered at 300 dpi instead of the default 200 so a one-pixel module gets about three
        // raster pixels.
        ASSERT_TRUE(RenderedPage(pdf, 1, 300).save(png));
        // Only the auto-sized code is required to scan; the fixed 79 px code is checked solely
        // through its warning.
        if (autoSize) {
            EXPECT_EQ(Decoded(png), QStringList{QStringLiteral("I2/5:") + digits});
            for (const Primitive& p : r.prepared().pages[0].items) {
                if (p.kind == Primitive::Kind::Path) {
                    // Every path must be far wider than the template's 79 px frame, which shows
                    // the object was widened rather than the bars squeezed.
                    EXPECT_GT(p.rect.width(), 400) << "44 digits are some 405 modules";
                }
            }
        }
    }
}

namespace {

// The first primitive whose exported text is text.
const Primitive* WithSheetText(const PreparedPage& page, const QString& text)
{
    // Linear scan in page order. The returned pointer aims into page.items and is valid only while
    // that list is untouched. nullptr means no match, which the callers test as a boolean.
    for (const Primitive& p : page.items)
        if (exportedText(p) == text)
            return &p;
    return nullptr;
}

} // namespace

// Checks, for each way of setting a check box, which ballot glyph it exports and whether a mark
// path is drawn.
TEST(ReportCheckBoxes, StateFromFieldExpressionOrLiteral)
{
    struct Case {
        const char* attrs;
        bool checked;
        // Set for the crosses of both the checked and the unchecked styles.
        bool mark; // a check or a cross is drawn
    };
    // The field case reads flag 1 as checked. The expression is false because n is 3, and with no
    // uncheck style nothing is drawn. usCross draws a cross even while unchecked.
    const Case cases[] = {
        {R"(DataSet="Rows" DataField="flag")", true, true},                  // flag 1
        {R"(Expression="&lt;Rows.&quot;n&quot;&gt; &gt; 5")", false, false}, // n = 3
        {R"(Checked="False" UncheckStyle="usCross")", false, true},
        {R"(Checked="True" CheckStyle="csCross" CheckColor="255")", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attrs);
        // One row with flag 1 and n 3 serves all four cases; only the attributes change.
        TableDataSource rows(QStringLiteral("Rows"), {QStringLiteral("flag"), QStringLiteral("n")});
        rows.addRow({Value(qint64(1)), Value(qint64(3))});
        Report r;
        ASSERT_TRUE(r.loadFromBytes(Fr3(QStringLiteral(R"(<TfrxMasterData Name="M" Height="30" Top="100" DataSetName="Rows"><TfrxCheckBoxView Name="C" Left="10" Top="2" Width="20" Height="20" Frame.Typ="15" %1/></TfrxMasterData>)")
                                            .arg(QLatin1String(c.attrs)))));
        r.addDataSource(&rows);
        ASSERT_TRUE(r.prepare());
        const PreparedPage& page = r.prepared().pages[0];
        // The exported text is the Unicode ballot box, U+2611 with a check when checked and U+2610
        // when empty, so text exports keep the state.
        EXPECT_TRUE(WithSheetText(page, c.checked ? QStringLiteral("\u2611") : QStringLiteral("\u2610")));
        // Exactly one non-empty path when a mark is expected, none otherwise.
        int marks = 0;
        for (const Primitive& p : page.items)
            marks += p.kind == Primitive::Kind::Path && !p.path.isEmpty();
        EXPECT_EQ(marks, c.mark ? 1 : 0);
    }
}

// Exports two gradients, checks the PDF has no bitmap, then samples the rendered page near each
// end of each gradient.
TEST(ReportGradients, ColoursRunAcrossTheObjectAsVectors)
{
    // Red to blue left to right, and white to black top to bottom.
    const QString bands = QStringLiteral(R"(<TfrxMasterData Name="M" Height="300" Top="100" RowCount="1">
      <TfrxGradientView Name="H" Left="0" Top="0" Width="400" Height="100" BeginColor="255" EndColor="16711680" Style="gsHorizontal"/>
      <TfrxGradientView Name="V" Left="0" Top="150" Width="400" Height="100" BeginColor="16777215" EndColor="0" Style="gsVertical"/>
    </TfrxMasterData>)");
    Report r;
    ASSERT_TRUE(r.loadFromBytes(Fr3(bands)));
    ASSERT_TRUE(r.prepare());
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("gradient.pdf"));
    ASSERT_TRUE(exportPdf(r.prepared(), pdf));
    // The gradients must be vector shading, not embedded images.
    EXPECT_FALSE(PdfHasImages(pdf));
    const QImage img = RenderedPage(pdf);
    ASSERT_FALSE(img.isNull());
    // Page pixels at 200 dpi: the band starts at the 10 mm margin.
    const double k = 200.0 / 96.0;
    // The band's design Top of 100 plays no part: the first printed band starts right at the
    // page's top margin.
    const double left = 10 * kPixelsPerMm, top = 10 * kPixelsPerMm;
    // Maps a point given in the objects' own coordinates to a raster pixel, truncating to int. For
    // example, at(5, 50) reads the pixel at ((left + 5) * k, (top + 50) * k).
    auto at = [&](double x, double y) { return QColor(img.pixel(int((left + x) * k), int((top + y) * k))); };
    // Samples sit 5 px inside each end of the horizontal gradient, at half its height. The
    // thresholds of 200 and 60 leave room for the blend not being pure at the sample point.
    EXPECT_GT(at(5, 50).red(), 200);
    EXPECT_LT(at(5, 50).blue(), 60);
    EXPECT_GT(at(395, 50).blue(), 200);
    EXPECT_LT(at(395, 50).red(), 60);
    // The vertical gradient spans y 150 to 250, so 155 and 245 lie just inside its top and bottom.
    EXPECT_GT(at(200, 155).lightness(), 200);
    EXPECT_LT(at(200, 245).lightness(), 60);
}

// Reads an RTF of three paragraphs into a QTextDocument and checks the text, alignment, weight,
// size, family, italics, underline and colour. It then checks that non-RTF and runaway nesting are
// rejected.
TEST(ReportRichText, RtfParagraphsFontsStylesColoursAndAlignment)
{
    const QByteArray rtf = "{\\rtf1\\ansi\\ansicpg1250\\deff0{\\fonttbl{\\f0\\fswiss\\fcharset238 Arial;}{\\f1\\froman Times New Roman;}}"
                           "{\\colortbl ;\\red255\\green0\\blue0;}"
                           "{\\*\\generator Msftedit 5.41;}\\viewkind4\\uc1"
                           "\\pard\\qc\\f0\\fs28\\b Fakt\\'fara \\'e8. 7\\b0\\par"
                           "\\pard\\qr\\f1\\fs20\\i kurz\\i0 , \\ul pod\\'e8\\ulnone , \\cf1 \\'e8erven\\'e1\\cf0  \\u269?ierna\\par"
                           "\\pard\\qj koniec{\\pict\\pngblip 89504e47}\\par}";
    QTextDocument doc;
    ASSERT_TRUE(readRtf(rtf, doc));
    const QTextBlock first = doc.firstBlock();
    // The hex escapes read through code page 1250 give the accented letters of "Faktúra č. 7".
    EXPECT_EQ(first.text(), QStringLiteral("Faktúra č. 7"));
    EXPECT_EQ(first.blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    EXPECT_EQ(first.begin().fragment().charFormat().fontWeight(), QFont::Bold);
    // RTF \fs counts half points, so \fs28 gives 14 points.
    EXPECT_EQ(first.begin().fragment().charFormat().fontPointSize(), 14);
    EXPECT_EQ(first.begin().fragment().charFormat().fontFamilies().toStringList().value(0), QStringLiteral("Arial"));
    const QTextBlock second = first.next();
    EXPECT_EQ(second.text(), QStringLiteral("kurz, podč, červená čierna"));
    EXPECT_EQ(second.blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
    // Each flag is set only if a fragment with exactly that text carries the format. Fragments
    // split where the format changes, so "kurz" and "červená" stand alone.
    bool italic = false, underline = false, red = false;
    for (auto it = second.begin(); !it.atEnd(); ++it) {
        const QTextCharFormat f = it.fragment().charFormat();
        italic = italic || (f.fontItalic() && it.fragment().text() == QStringLiteral("kurz"));
        // startsWith is used because the underlined fragment is "podč", whose last letter came
        // from a hex escape.
        underline = underline || (f.fontUnderline() && it.fragment().text().startsWith(QStringLiteral("pod")));
        red = red || (f.foreground().color() == QColor(255, 0, 0) && it.fragment().text() == QStringLiteral("červená"));
    }
    EXPECT_TRUE(italic);
    EXPECT_TRUE(underline);
    EXPECT_TRUE(red);
    EXPECT_EQ(second.next().text(), QStringLiteral("koniec")); // the picture is left out

    // What is not RTF, or nests without end, is an error.
    for (const QByteArray& bad : {QByteArray("plain text"), QByteArray("{\\rtf1 ") + QByteArray(5000, '{')}) {
        QTextDocument d;
        EXPECT_FALSE(readRtf(bad, d));
    }
}

// What a rich text's [expression] puts into its RTF, and what the RTF
// export writes of a text, reads back as the text.
TEST(ReportRichText, TextPutIntoRtfReadsBackAsItself)
{
    // The case's label, shown through SCOPED_TRACE.
    struct Case {
        const char* name;
        // The text passed to rtfEscaped.
        QString text;
        QString read; // lines joined by '\n'
    };
    const QList<Case> cases{
        {"braces and backslashes", QStringLiteral("{a}\\b"), QStringLiteral("{a}\\b")},
        {"tab", QStringLiteral("a\tb"), QStringLiteral("a\tb")},
        {"LF", QStringLiteral("a\nb"), QStringLiteral("a\nb")},
        {"CR LF is one break", QStringLiteral("a\r\nb"), QStringLiteral("a\nb")},
        {"a CR alone breaks", QStringLiteral("a\rb"), QStringLiteral("a\nb")},
        {"beyond ASCII", QStringLiteral("Čučoriedka ŕ €"), QStringLiteral("Čučoriedka ŕ €")},
        {"beyond the BMP", QStringLiteral("x\U0001F600y"), QStringLiteral("x\U0001F600y")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTextDocument doc;
        // The escaped text is wrapped in a minimal RTF header and font table, so the check covers
        // only rtfEscaped's output.
        ASSERT_TRUE(readRtf("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\f0 " + rtfEscaped(c.text) + "}", doc));
        // toPlainText gives a paragraph break as '\n' but keeps a line break within a paragraph as
        // U+2028. The replacement makes both forms compare equal to the expected '\n'.
        QString read = doc.toPlainText();
        read.replace(QChar::LineSeparator, QLatin1Char('\n'));
        EXPECT_EQ(read, c.read);
        // Escaped, the text is ASCII: no raw control character is left for
        // a reader to drop.
        for (const char ch : rtfEscaped(c.text))
            EXPECT_TRUE(ch >= 0x20 && ch < 0x7F) << int(ch);
    }
}

// A page drawn as the preview draws it, on white.
QImage Drawn(const PreparedPage& page)
{
    // Format_RGB32 starts with undefined contents, so the image is filled white before drawing.
    // The size comes straight from the page's size in pixels.
    QImage image(page.size.toSize(), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    renderPage(painter, page);
    return image;
}

// Counts pixels whose gray value is below 128 inside box, with the box's bounds truncated and
// clamped to the image. For example, box (10.7, 5, 20, 10) scans x 10 to 29 and y 5 to 14. A box
// fully outside the image counts 0.
int InkIn(const QImage& image, const QRectF& box)
{
    int n = 0;
    for (int x = std::max(0, int(box.left())); x < std::min(image.width(), int(box.right())); ++x)
        for (int y = std::max(0, int(box.top())); y < std::min(image.height(), int(box.bottom())); ++y)
            n += qGray(image.pixel(x, y)) < 128;
    return n;
}

// Returns the first RichText primitive in page order, or nullptr if the page has none.
const Primitive* RichTextOf(const PreparedPage& page)
{
    for (const Primitive& p : page.items)
        if (p.kind == Primitive::Kind::RichText)
            return &p;
    return nullptr;
}

// Loads deeply nested tags from a fixture file or from a field value. For each it checks the plain
// text, the number of <b> tags left, the bold and italic words and that something is drawn.
TEST(ReportRichText, MemoTagsNestedPastTheirDepthAreLeftOutAndTheTextStays)
{
    // Every level of nesting cost the rich text's reader more than the one
    // before: 8,000 in a template took 0.6 s on every paint, 64,000 (or
    // 16,000 from a data field) held the program for minutes, deaf to
    // quitting. Past the depth the tags are left out; what they close
    // first are the tags left out, so the text after them is as written.
    const auto repeated = [](const char* s, int n) { return QString(QLatin1String(s)).repeated(n); };
    // The depth limit; the cases around it are built from this value, not from a fixed number.
    const int deep = borvik::limits::MemoTagDepth;
    struct Case {
        const char* name;
        QString value; // a field's value; empty: the template file
        // The expected plain text, which also serves as sheetText.
        QString plain;
        // Words that must be bold, must not be bold, and must be italic in the stored HTML.
        QStringList bold, notBold, italic;
    };
    // "deepest level allowed" nests deep - 1 bold tags plus one italic, reaching the limit
    // exactly, so z must be both bold and italic. "stray closing tags" has no opener, so w must
    // not be bold.
    const QList<Case> cases{
        {"template of 8,000 levels", {}, QStringLiteral("x"), {QStringLiteral("x")}, {}, {}},
        {"field of 16,000 levels", repeated("<b>", 16000) + QLatin1String("x") + repeated("</b>", 16000),
         QStringLiteral("x"), {QStringLiteral("x")}, {}, {}},
        {"64,000 never closed", repeated("<B>", 64000) + QLatin1String("x"), QStringLiteral("x"), {QStringLiteral("x")}, {}, {}},
        {"closed, then more text", repeated("<b>", 40) + QLatin1String("x") + repeated("</b>", 40) + QLatin1String(" <i>y</i>"),
         QStringLiteral("x y"), {QStringLiteral("x")}, {QStringLiteral("y")}, {QStringLiteral("y")}},
        {"the deepest level allowed", repeated("<b>", deep - 1) + QLatin1String("<i>z</i>") + repeated("</b>", deep - 1),
         QStringLiteral("z"), {QStringLiteral("z")}, {}, {QStringLiteral("z")}},
        {"stray closing tags", repeated("</b>", 5000) + QLatin1String("w"), QStringLiteral("w"), {}, {QStringLiteral("w")}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Report r;
        TableDataSource names(QStringLiteral("Names"), {QStringLiteral("name")});
        if (c.value.isEmpty()) {
            // An empty value selects the fixture template; the macro's directory string is joined
            // with the file name at compile time.
            ASSERT_TRUE(r.loadFromFile(QStringLiteral(BORVIK_FIXTURES_DIR "/hostile/memo-html-nested.fr3")));
        } else {
            names.addRow({Value(c.value)});
            // The memo's text is the [Names."name"] expression with AllowHTMLTags, so the field's
            // value is read as tags once it is filled in.
            ASSERT_TRUE(r.loadFromBytes(Fr3(Band(QStringLiteral("TfrxMasterData"), QStringLiteral("Rows"), 20, 40,
                                                 Memo(QStringLiteral("Name"), 0, 0, 300, 30, QStringLiteral("[Names.\"name\"]"),
                                                      QStringLiteral(R"(AllowHTMLTags="True")")),
                                                 QStringLiteral(R"(DataSet="Names")")))));
            r.addDataSource(&names);
        }
        ASSERT_TRUE(r.prepare());
        ASSERT_EQ(r.pageCount(), 1);
        const Primitive* p = RichTextOf(r.prepared().pages[0]);
        ASSERT_NE(p, nullptr);
        // sheetText holds the text without tags.
        EXPECT_EQ(p->sheetText, c.plain);
        // Counted without regard to case, the stored HTML keeps at most deep <b> tags. So the tags
        // past the limit are removed from the prepared text itself, not only when it is drawn.
        EXPECT_LE(p->text.count(QLatin1String("<b>"), Qt::CaseInsensitive), deep);

        QTextDocument doc;
        // The prepared HTML is parsed again on its own to check the formats it carries.
        doc.setHtml(p->text);
        EXPECT_EQ(doc.toPlainText(), c.plain);
        // Finds the first fragment containing the word across all blocks. If there is none, it
        // records a failure and returns a default format, so the check that follows fails as well
        // instead of reading an invalid fragment.
        const auto format = [&](const QString& word) {
            for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
                for (auto it = b.begin(); !it.atEnd(); ++it)
                    if (it.fragment().text().contains(word))
                        return it.fragment().charFormat();
            ADD_FAILURE() << word.toStdString();
            return QTextCharFormat();
        };
        for (const QString& w : c.bold)
            EXPECT_EQ(format(w).fontWeight(), QFont::Bold) << w.toStdString();
        for (const QString& w : c.notBold)
            EXPECT_NE(format(w).fontWeight(), QFont::Bold) << w.toStdString();
        for (const QString& w : c.italic)
            EXPECT_TRUE(format(w).fontItalic()) << w.toStdString();

        // Ink inside the primitive's rect shows the text is actually painted, not only stored.
        EXPECT_GT(InkIn(Drawn(r.prepared().pages[0]), p->rect), 0);
    }
}

// Checks that a copied prepared report shares the rich text layout, and that changing a copy's
// text makes it draw the new text while the original draws as before.
TEST(ReportRichText, LaidOutOnceForItsCopiesAndAgainWhenItsTextChanges)
{
    // The preview, the printer and the exports draw copies of the pages:
    // they share the layout made at the first drawing. A copy whose text
    // changed draws its own text, never the one laid out before.
    Report r;
    ASSERT_TRUE(r.loadFromBytes(Fr3(Band(QStringLiteral("TfrxReportTitle"), QStringLiteral("Title"), 0, 40,
                                         Memo(QStringLiteral("Tagged"), 0, 0, 300, 30, QStringLiteral("<b>I</b>"),
                                              QStringLiteral(R"(AllowHTMLTags="True")"))))));
    ASSERT_TRUE(r.prepare());
    // first is a copy of the prepared report, and second a copy of that.
    const PreparedReport first = r.prepared();
    PreparedReport second = first;
    const Primitive* p = RichTextOf(first.pages[0]);
    ASSERT_NE(p, nullptr);
    // The layout already exists when prepare returns, before any drawing.
    ASSERT_NE(p->laidOut, nullptr);
    // Copying the report copies the layout handle, so both primitives point at the same object.
    EXPECT_EQ(RichTextOf(second.pages[0])->laidOut, p->laidOut);
    const int narrow = InkIn(Drawn(first.pages[0]), p->rect);
    EXPECT_GT(narrow, 0);

    // The index is taken from the const pointer before non-const access. That access may detach
    // second's list from first's and move its items, so the pointer itself could no longer be
    // used.
    Primitive& changed = second.pages[0].items[int(RichTextOf(second.pages[0]) - second.pages[0].items.constData())];
    // Only the text changes; laidOut still points at the layout shared with first.
    changed.text.replace(QLatin1String(">I<"), QLatin1String(">WWWWWWWW<"));
    const QImage wide = Drawn(second.pages[0]);
    // The second drawing has no kept layout. Equal images show the first one already drew the
    // changed text rather than the stale layout.
    changed.laidOut.reset(); // drawn without a kept layout
    EXPECT_EQ(wide, Drawn(second.pages[0]));
    // Eight W's must leave more than four times the ink of one I.
    EXPECT_GT(InkIn(wide, p->rect), 4 * narrow);
    // The original page still draws its single I, so changing the copy did not touch the shared
    // layout.
    EXPECT_EQ(InkIn(Drawn(first.pages[0]), p->rect), narrow);
}

// Compares memoTextHeight and memoTextWidth on long texts with one-pass QFontMetricsF
// measurements. It also checks that the callback is asked repeatedly, that a height limit is
// honoured and that an early "no" stops after the first part.
TEST(ReportLongText, MeasuredASliceAtATimeAsWhole)
{
    // A long text was measured in one go: a handler's 60M characters held
    // the program 8 to 16 s a row and took 2 GB. Measured in slices it
    // comes out as measured whole (a line cut between slices may wrap into
    // one line more), and a "no" between slices ends the measuring.
    const auto lines = [](const char* line, int n) {
        // Builds n lines numbered through %1 and joined with '\n', then drops the final newline.
        QString s;
        for (int i = 0; i < n; ++i)
            s += QString(QLatin1String(line)).arg(i) + QLatin1Char('\n');
        s.chop(1);
        return s;
    };
    struct Case {
        const char* name;
        QString text;
        // Marks texts with lines so long the slack for a re-wrapped line applies.
        bool cutLines; // lines longer than a slice
    };
    // In "empty lines among them" each entry expands to a number followed by three newlines,
    // giving two empty lines after every number.
    const QList<Case> cases{
        {"20,000 lines", lines("Riadok %1 zostavy", 20000), false},
        {"empty lines among them", lines("%1\n\n", 8000), false},
        {"one line of words", QStringLiteral("slovo ").repeated(30000), true},
        {"one line without a space", QStringLiteral("x").repeated(60000), true},
        {"a long line among short ones", lines("kratky %1", 3000) + QLatin1Char('\n') + QStringLiteral("dlhy ").repeated(9000)
                                              + QLatin1Char('\n') + lines("koniec %1", 3000),
         true},
    };
    // A default object with a 300 by 20 box; the font comes from its default family, size and
    // style.
    TemplateObject o;
    o.rect = QRectF(0, 0, 300, 20);
    const QFont font = makeFont(o.fontFamily, o.fontPixels, o.fontStyle);
    const QFontMetricsF fm(font);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The wrap width excludes the horizontal gap on both sides, as the measured height adds
        // the vertical gap on both sides.
        const double wrapW = o.rect.width() - 2 * o.gapX;
        const double wholeHeight = fm.boundingRect(QRectF(0, 0, wrapW, 1e6), Qt::TextWordWrap, c.text).height() + 2 * o.gapY;
        // Flags 0 means no wrapping, so this is the widest line's width.
        const double wholeWidth = fm.boundingRect(QRectF(0, 0, 1e6, 1e6), 0, c.text).width() + 2 * o.gapX;
        int asked = 0;
        // ++asked > 0 is true on every call, so this callback always lets measuring go on while
        // counting the questions.
        const auto more = [&asked] { return ++asked > 0; };
        const double height = memoTextHeight(o, font, c.text, std::numeric_limits<double>::max(), more);
        EXPECT_GT(asked, 2);
        // For texts with cut lines the slack is one line spacing per 16384 characters plus one.
        // For example, the 60,000 'x' case allows about 4.66 line spacings. Otherwise half a pixel
        // covers rounding.
        const double slack = c.cutLines ? fm.lineSpacing() * (double(c.text.size()) / 16384 + 1) : 0.5;
        // The sliced height may exceed the one-pass height but never fall short of it by more than
        // half a pixel.
        EXPECT_GE(height, wholeHeight - 0.5);
        EXPECT_LE(height, wholeHeight + slack);
        EXPECT_NEAR(memoTextWidth(o, font, c.text, std::numeric_limits<double>::max(), more), wholeWidth,
                    wholeWidth * 0.01);

        // Enough at once: the height passes its limit; a "no" at the first
        // question: what the first slice measured.
        if (wholeHeight > 300) {
            EXPECT_DOUBLE_EQ(memoTextHeight(o, font, c.text, 200, more), 200 + 2 * o.gapY);
        }
        // A callback that says no at once ends the measuring after the first part. The result must
        // hold some text yet stay below the full height.
        const double first = memoTextHeight(o, font, c.text, std::numeric_limits<double>::max(), [] { return false; });
        EXPECT_GT(first, 2 * o.gapY);
        EXPECT_LT(first, height);
    }
}

// For each case, memoShownText must drop more than half the characters, and drawing the shortened
// text must give the same pixels as drawing the whole text. A text of some pages is left whole.
TEST(ReportLongText, FarMoreTextThanItsBoxShowsIsDrawnAsWhole)
{
    // Drawing lays out all of a text, seen or not: a memo of millions of
    // characters held every paint. What lies far outside its box is left
    // out, and the box shows what it showed with the whole text.
    const QString words = QStringLiteral("Hlavná 12, 811 01 Bratislava; ").repeated(20000);
    QString rows;
    for (int i = 0; i < 12000; ++i)
        rows += QStringLiteral("riadok %1\n").arg(i);
    struct Case {
        const char* name;
        QString text;
        // The size of the text area, without the gaps, which drawn adds around it.
        QSizeF box;
        bool wrap;
        HAlign h;
        VAlign v = VAlign::Top;
        // When set, the text is memo tags and is drawn as rich text.
        bool tags = false;
    };
    const QString digits = QStringLiteral("0123456789").repeated(50000);
    const QList<Case> cases{
        {"wrapped", words, {300, 60}, true, HAlign::Left},
        {"wrapped, a whole page", words, {718, 1000}, true, HAlign::Block},
        {"one long line", digits, {300, 20}, false, HAlign::Left},
        {"one long line to the right", digits, {300, 20}, false, HAlign::Right},
        {"many lines", rows, {300, 200}, false, HAlign::Left},
        // Too tall for its box, a text shows its top whatever its alignment.
        {"many lines from the bottom", rows, {300, 200}, false, HAlign::Left, VAlign::Bottom},
        {"many lines centred", rows, {300, 200}, true, HAlign::Center, VAlign::Center},
        {"tagged", QStringLiteral("<b>Hlavná</b> 12, <font color=\"red\">Bratislava</font>;<br>").repeated(6000), {300, 60},
         true, HAlign::Left, VAlign::Top, true},
    };
    // Draws one primitive on a white 740 by 1040 image. Its rect is placed at (10, 10) and is the
    // case's box grown by the gaps on both axes. Tagged text is drawn as rich text converted from
    // memo tags.
    const auto drawn = [](const QString& text, const Case& c) {
        Primitive p;
        p.text = text;
        if (c.tags)
            setRichText(p, memoTagsToHtml(text));
        p.fontFamily = QStringLiteral("Arial");
        p.rect = QRectF(QPointF(10, 10), c.box + QSizeF(2 * p.gapX, 2 * p.gapY));
        p.wordWrap = c.wrap;
        p.hAlign = c.h;
        p.vAlign = c.v;
        QImage image(QSize(740, 1040), QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        renderItems(painter, {p});
        return image;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString shown = memoShownText(c.text, c.tags, c.box, 13, c.wrap, c.h);
        // What is kept must be under half the text, so a real cut has happened.
        EXPECT_LT(shown.size(), c.text.size() / 2);
        // Pixel-identical images: dropping the far text changes nothing the box shows.
        EXPECT_EQ(drawn(shown, c), drawn(c.text, c));
    }
    // A text of some pages is drawn whole.
    const QString tall = QStringLiteral("x\n").repeated(30000);
    // 30,000 lines in a 20 px box still come back unchanged, character for character.
    EXPECT_EQ(memoShownText(tall, false, {300, 20}, 13, true, HAlign::Left), tall);
}

// A script fills two memos with millions of characters. The test checks the page-size caps on the
// stretched height and the auto width, the memory kept, that text is drawn, and that a shutdown
// request during prepare ends the run with an error.
TEST(ReportLongText, AHandlersLongTextStretchesNoFurtherThanThePageAndIsStopped)
{
    // A handler giving memos 6M characters: the stretching one grows to the
    // paper's height at most, the one as wide as its text to the paper's
    // width, and the page keeps no more of the text than it shows.
    const QString script = QStringLiteral(R"(procedure RowOnBeforePrint(Sender: TfrxComponent);
begin
  Tall.Text := DupeString('slovo ', 1000000);
  Wide.Text := DupeString('riadok' + #10, 1000000) + DupeString('x', 2000);
end;

begin
end.)");
    // The band is printed once with stretching on, and OnBeforePrint runs the script's handler
    // before it. Tall stretches to its text height; Wide sizes itself to its text width.
    const QByteArray fr3 = ScriptedFr3(
        script, Band(QStringLiteral("TfrxMasterData"), QStringLiteral("Row"), 20, 30,
                     Memo(QStringLiteral("Tall"), 0, 0, 300, 20, QString(), QStringLiteral(R"(StretchMode="smActualHeight")"))
                         + Memo(QStringLiteral("Wide"), 320, 0, 100, 20, QString(), QStringLiteral(R"(AutoWidth="True")")),
                     QStringLiteral(R"(RowCount="1" Stretched="True" OnBeforePrint="RowOnBeforePrint")")));
    Report r;
    ASSERT_TRUE(r.loadFromBytes(fr3));
    ASSERT_TRUE(r.prepare()) << ScriptMessages(r).toStdString();
    ASSERT_GE(r.pageCount(), 1);
    const PreparedPage& page = r.prepared().pages[0];
    const Primitive* tall = nullptr;
    const Primitive* wide = nullptr;
    // The conditional yields the pointer variable itself, so each primitive is assigned to tall or
    // to wide. Any text not starting with "slovo" goes to wide, and the last such item wins.
    for (const Primitive& p : page.items)
        (p.text.startsWith(QLatin1String("slovo")) ? tall : wide) = &p;
    ASSERT_NE(tall, nullptr);
    ASSERT_NE(wide, nullptr);
    EXPECT_GT(tall->rect.height(), 900);
    // The stretched height may reach the paper height plus both vertical gaps, with half a pixel
    // for rounding, and no more.
    EXPECT_LE(tall->rect.height(), page.size.height() + 2 * tall->gapY + 0.5);
    EXPECT_GT(wide->rect.width(), 500);
    EXPECT_LE(wide->rect.width(), page.size.width() + 2 * wide->gapX + 0.5);
    // The limit is 4 << 20, which is 4,194,304 bytes. The 6,000,000 characters of Tall alone would
    // take about 12 MB as UTF-16 QString data, so most of the text is not kept.
    EXPECT_LT(r.prepared().memoryBytes(), std::size_t(4) << 20);
    EXPECT_GT(InkIn(Drawn(page), tall->rect), 1000);

    // Quitting while such a text is measured ends the run.
    Report quit;
    ASSERT_TRUE(quit.loadFromBytes(fr3));
    // The progress callback requests shutdown and still returns true. The run must end because of
    // the shutdown request, not because the callback returned false.
    quit.setProgress([](int) {
        borvik::RequestShutdown();
        return true;
    });
    const Status s = quit.prepare();
    // The process-wide shutdown request is cleared before any check, so later tests are not
    // affected whatever the outcome here.
    borvik::ResetShutdownForTests();
    EXPECT_FALSE(s);
    // The error must carry the Slovak word the program uses for quitting.
    EXPECT_TRUE(s.error.contains(QStringLiteral("ukončuje"))) << s.error.toStdString();
}

// Prints a rich text whose RTF holds a data expression. The RTF is stored once as uppercase hex
// and once as plain escaped text, and the test checks the exported text and the PDF text of both
// rows. A rich text that is not RTF gives a single warning.
TEST(ReportRichText, PrintsWithItsExpressionsFilledFromHexOrPlainStorage)
{
    const QByteArray rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs24 Firma: \\b [Companies.\"name\"]\\b0\\par}";
    for (const bool hex : {true, false}) {
        SCOPED_TRACE(hex);
        // Hex form: the RTF bytes as uppercase hex digits. Plain form: HTML-escaped so quotes and
        // angle brackets survive inside the XML attribute. Both must load to the same RTF.
        const QString stored = hex ? QString::fromLatin1(rtf.toHex().toUpper()) : QString::fromLatin1(rtf).toHtmlEscaped();
        const QString bands = QStringLiteral(R"(<TfrxMasterData Name="M" Height="40" Top="100" DataSetName="Companies"><TfrxRichView Name="R" Left="0" Top="0" Width="400" Height="30" RichEdit="%1"/></TfrxMasterData>)")
                                  .arg(stored);
        TableDataSource companies = Companies(2);
        Report r;
        ASSERT_TRUE(r.loadFromBytes(Fr3(bands)));
        r.addDataSource(&companies);
        ASSERT_TRUE(r.prepare());
        // Both rows fit on the first page, so the second row's filled text is found there.
        EXPECT_TRUE(WithSheetText(r.prepared().pages[0], QStringLiteral("Firma: Company 2")));
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("rich.pdf"));
        ASSERT_TRUE(exportPdf(r.prepared(), pdf));
        // "-" makes pdftotext write to stdout, which RunTool returns.
        const QString text = RunTool(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
        EXPECT_TRUE(text.contains(QStringLiteral("Firma: Company 1"))) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("Firma: Company 2")));
    }
    // A rich text that is not RTF prints nothing and is told once.
    Report r;
    ASSERT_TRUE(r.loadFromBytes(Fr3(QStringLiteral(R"(<TfrxMasterData Name="M" Height="40" Top="100" RowCount="3"><TfrxRichView Name="R" Left="0" Top="0" Width="400" Height="30" RichEdit="not rtf"/></TfrxMasterData>)"))));
    ASSERT_TRUE(r.prepare());
    EXPECT_EQ(r.warnings().filter(QStringLiteral("Formátovaný text R")).size(), 1);
}

// With the overlay under and then over the content, checks that 60 rows make two pages and that
// each page carries its own numbered overlay text, at the bottom or top of the drawing order.
TEST(ReportOverlays, PrintOnEveryPageUnderOrOverTheContent)
{
    for (const bool onTop : {false, true}) {
        SCOPED_TRACE(onTop);
        const QString bands = QStringLiteral(R"(
    <TfrxOverlay Name="O" Height="100" Top="400" Width="700" PrintOnTop="%1">%2</TfrxOverlay>
    <TfrxMasterData Name="M" Height="30" Top="100" DataSetName="Companies">%3</TfrxMasterData>)")
                                  .arg(onTop ? QStringLiteral("True") : QStringLiteral("False"),
                                       Memo(QStringLiteral("W"), 100, 0, 300, 40, QStringLiteral("KONCEPT [Page#]")),
                                       Memo(QStringLiteral("N"), 0, 0, 300, 20, QStringLiteral("[Companies.\"name\"]")));
        // Sixty rows of 30 px give exactly two pages, as the assertion requires.
        TableDataSource companies = Companies(60);
        Report r;
        ASSERT_TRUE(r.loadFromBytes(Fr3(bands)));
        r.addDataSource(&companies);
        ASSERT_TRUE(r.prepare());
        ASSERT_EQ(r.pageCount(), 2);
        for (int i = 0; i < 2; ++i) {
            const PreparedPage& page = r.prepared().pages[std::size_t(i)];
            // An overlay printed under the content is the first item on its page, and one printed
            // on top is the last.
            const Primitive& mark = onTop ? page.items.last() : page.items.first();
            // [Page#] is filled per page, so the two pages read "KONCEPT 1" and "KONCEPT 2".
            EXPECT_EQ(mark.text, QStringLiteral("KONCEPT %1").arg(i + 1));
            // The overlay keeps its design Top of 400 below the 10 mm top margin. Data bands, by
            // contrast, print from the margin down.
            EXPECT_NEAR(mark.rect.top(), 10 * kPixelsPerMm + 400, 0.01);
        }
    }
}

// Checks that page columns fill down then across, starting below the title, and that a data band's
// own columns place three rows on each line with the summary after the last line.
TEST(ReportColumns, PageColumnsFillDownThenAcrossAndBandColumnsGoAcross)
{
    // A single-memo row showing each company's name, shared by both layouts.
    const QString row = Memo(QStringLiteral("N"), 0, 0, 200, 20, QStringLiteral("[Companies.\"name\"]"));
    {
        // Two page columns of 95 mm: the rows fill the left column, then
        // the right one below the title, then the next page.
        const QString bands = QStringLiteral(R"(
    <TfrxReportTitle Name="T" Height="40" Top="20">%1</TfrxReportTitle>
    <TfrxMasterData Name="M" Height="30" Top="100" DataSetName="Companies">%2</TfrxMasterData>)")
                                  .arg(Memo(QStringLiteral("Title"), 0, 0, 300, 20, QStringLiteral("Zoznam")), row);
        TableDataSource companies = Companies(80);
        Report r;
        // Page attributes: A4 with 10 mm margins, two columns 95 mm wide, positions 0 and 95
        // separated by an encoded CR LF.
        ASSERT_TRUE(r.loadFromBytes(Fr3(bands, QStringLiteral(R"(PaperWidth="210" PaperHeight="297" LeftMargin="10" RightMargin="10" TopMargin="10" BottomMargin="10" Columns="2" ColumnWidth="95" ColumnPositions.Text="0&#13;&#10;95")"))));
        r.addDataSource(&companies);
        ASSERT_TRUE(r.prepare());
        ASSERT_EQ(r.pageCount(), 2);
        // Maps each text to its top-left corner; a text that appears twice keeps its later
        // position.
        QHash<QString, QPointF> at;
        for (const Primitive& p : r.prepared().pages[0].items)
            at.insert(p.text, p.rect.topLeft());
        const double left = 10 * kPixelsPerMm, step = 95 * kPixelsPerMm;
        // The top margin equals the left one, so left also serves as the top offset, and 40 is the
        // title's height.
        const double firstRow = left + 40; // below the title
        EXPECT_NEAR(at.value(QStringLiteral("Company 1")).x(), left, 0.01);
        EXPECT_NEAR(at.value(QStringLiteral("Company 1")).y(), firstRow, 0.01);
        // Rows per column: the paper height less both margins and the 40 px title, divided by the
        // 30 px row height and truncated. The second column must start with the next company at
        // the same y as the first.
        const int perColumn = int((297 * kPixelsPerMm - 2 * left - 40) / 30);
        const QString firstOfSecond = QStringLiteral("Company %1").arg(perColumn + 1);
        ASSERT_TRUE(at.contains(firstOfSecond));
        EXPECT_NEAR(at.value(firstOfSecond).x(), left + step, 0.01);
        EXPECT_NEAR(at.value(firstOfSecond).y(), firstRow, 0.01);
        // Page two begins with the first row after two full columns, so the title is printed once
        // and not above the second page's columns.
        EXPECT_EQ(Texts(r.prepared().pages[1]).value(0), QStringLiteral("Company %1").arg(2 * perColumn + 1));
    }
    {
        // A data band of three columns 200 px apart: three rows a line.
        const QString bands = QStringLiteral(R"(
    <TfrxMasterData Name="M" Height="30" Top="100" DataSetName="Companies" Columns="3" ColumnWidth="200">%1</TfrxMasterData>
    <TfrxReportSummary Name="S" Height="20" Top="200">%2</TfrxReportSummary>)")
                                  .arg(row, Memo(QStringLiteral("S1"), 0, 0, 200, 20, QStringLiteral("koniec")));
        TableDataSource companies = Companies(7);
        Report r;
        ASSERT_TRUE(r.loadFromBytes(Fr3(bands)));
        r.addDataSource(&companies);
        ASSERT_TRUE(r.prepare());
        QHash<QString, QPointF> at;
        for (const Primitive& p : r.prepared().pages[0].items)
            at.insert(p.text, p.rect.topLeft());
        const double left = 10 * kPixelsPerMm, top = 10 * kPixelsPerMm;
        for (int i = 1; i <= 7; ++i) {
            SCOPED_TRACE(i);
            // Row i goes to column (i - 1) % 3 and line (i - 1) / 3. For example, Company 5 lands
            // at left + 200 and top + 30.
            EXPECT_NEAR(at.value(QStringLiteral("Company %1").arg(i)).x(), left + ((i - 1) % 3) * 200, 0.01);
            EXPECT_NEAR(at.value(QStringLiteral("Company %1").arg(i)).y(), top + ((i - 1) / 3) * 30, 0.01);
        }
        // Seven rows need three lines of 30 px, so the summary starts 90 px below the top.
        EXPECT_NEAR(at.value(QStringLiteral("koniec")).y(), top + 90, 0.01); // below the third line
    }
}

// Reads each of eight object kinds from the template without preparing it, and draws each from its
// design content. It checks that something is drawn, that it fits the box, and how literal and
// expression bar codes and rich text appear.
TEST(ReportObjects, TheDesignerDrawsEveryKindFromItsRawText)
{
    const QString objects = QStringLiteral(R"(
      <TfrxBarCodeView Name="B" Left="0" Top="0" Width="200" Height="50" BarType="bcCode39" Text="RAW-1"/>
      <TfrxBarCodeView Name="BE" Left="0" Top="0" Width="200" Height="50" BarType="bcCode39" Expression="&lt;Items.&quot;code&quot;&gt;"/>
      <TfrxCheckBoxView Name="C" Left="0" Top="0" Width="20" Height="20" Checked="True"/>
      <TfrxGradientView Name="G" Left="0" Top="0" Width="20" Height="20"/>
      <TfrxRichView Name="R" Left="0" Top="0" Width="200" Height="20" RichEdit="{\rtf1 Text [Items.&quot;name&quot;]\par}"/>
      <TfrxChartView Name="Ch" Left="0" Top="0" Width="200" Height="100" Chart="00"/>
      <TfrxSubreport Name="S" Left="0" Top="0" Width="200" Height="20" Page="Page2"/>
      <TfrxDBCrossView Name="X" Left="0" Top="0" Width="200" Height="20" RowFields.Text="region" ColumnFields.Text="year" CellFields.Text="amount"/>)");
    Report r;
    // Only loaded, never prepared, and no data source is attached, so what is drawn comes from the
    // raw template alone.
    ASSERT_TRUE(r.loadFromBytes(Fr3(QStringLiteral(R"(<TfrxMasterData Name="M" Height="100" Top="100" RowCount="1">%1</TfrxMasterData>)").arg(objects))));
    QStringList warnings;
    int n = 0;
    // Walks the template's children of the band named M in document order.
    for (const auto& child : r.document().root()->findByName(u"M")->children) {
        TemplateObject o;
        ASSERT_TRUE(readObject(*child, o, warnings)) << child->tag.toStdString();
        QList<Primitive> out;
        // Each object is drawn at offset (10, 10) and must produce at least one primitive.
        EXPECT_GE(objectPrimitives(o, designContent(o), QPointF(10, 10), out), 1) << child->tag.toStdString();
        for (const Primitive& p : out)
            EXPECT_TRUE(QRectF(10, 10, 200, 100).adjusted(-1, -1, 1, 1).contains(p.rect)) << child->tag.toStdString();
        const QString name = child->attr(QStringLiteral("Name"));
        // Both bar codes must produce a path, whether their data is literal or an expression.
        if (name == QLatin1String("B") || name == QLatin1String("BE")) {
            // A literal is drawn as it is, an expression with sample data.
            EXPECT_TRUE(std::any_of(out.begin(), out.end(), [](const Primitive& p) { return !p.path.isEmpty(); }));
        }
        // The rich text shows its bracketed expression as written, not a value.
        if (name == QLatin1String("R")) {
            EXPECT_TRUE(std::any_of(out.begin(), out.end(), [](const Primitive& p) {
                return p.kind == Primitive::Kind::RichText && p.sheetText.contains(QStringLiteral("[Items.\"name\"]"));
            }));
        }
        ++n;
    }
    // Exactly eight children were visited, one per object in the template.
    EXPECT_EQ(n, 8);
}

namespace {

// The dialog's eleven controls appear in this order; the tests index them by position, with the
// image control last.
const char* kDialog = R"(<TfrxDialogPage Name="Ask" Caption="Výber" ClientWidth="300" ClientHeight="200">
    <TfrxLabelControl Name="L" Left="8" Top="8" Width="100" Height="16" Caption="Mesto:"/>
    <TfrxEditControl Name="City" Left="8" Top="28" Width="150" Height="21" Text="Žilina"/>
    <TfrxMemoControl Name="Note" Left="8" Top="52" Width="150" Height="40" Lines.Text="a&#13;&#10;b"/>
    <TfrxCheckBoxControl Name="Done" Left="8" Top="96" Width="150" Height="17" Caption="Hotové" Checked="True"/>
    <TfrxRadioButtonControl Name="R1" Left="160" Top="8" Width="80" Height="17" Caption="Áno" GroupIndex="1"/>
    <TfrxComboBoxControl Name="Kind" Left="160" Top="28" Width="120" Height="21" Items.Text="call&#13;&#10;meeting&#13;&#10;task" ItemIndex="1"/>
    <TfrxListBoxControl Name="List" Left="160" Top="52" Width="120" Height="40" Items.Text="x&#13;&#10;y"/>
    <TfrxDateEditControl Name="From" Left="8" Top="120" Width="100" Height="21" Date="45292"/>
    <TfrxButtonControl Name="Ok" Left="120" Top="160" Width="75" Height="25" Caption="OK" ModalResult="1" Default="True"/>
    <TfrxButtonControl Name="Cancel" Left="200" Top="160" Width="75" Height="25" Caption="Zrušiť" ModalResult="2"/>
    <TfrxImageControl Name="Img" Left="0" Top="0" Width="10" Height="10"/>
  </TfrxDialogPage>)";

// Splices the dialog page into the generated template just ahead of the report page element, so
// the dialog comes first in the report.
QByteArray WithDialog(const QString& bands)
{
    QByteArray xml = Fr3(bands);
    xml.replace("<TfrxReportPage", QByteArray(kDialog) + "\n  <TfrxReportPage");
    return xml;
}

} // namespace

// Checks the dialog's caption, size and controls, the warning for the image control, and each
// control's value as read by property name. It also checks templateDate.
TEST(ReportDialogs, ControlsAreReadWithTheirValues)
{
    Report r;
    ASSERT_TRUE(r.loadFromBytes(WithDialog(QStringLiteral(R"(<TfrxMasterData Name="M" Height="20" Top="100" RowCount="1"/>)"))));
    // Exactly one dialog page is loaded.
    ASSERT_EQ(r.dialogPages().size(), 1u);
    const DialogPage& d = *r.dialogPages()[0];
    EXPECT_EQ(d.caption, QStringLiteral("Výber"));
    EXPECT_EQ(d.size, QSizeF(300, 200));
    ASSERT_EQ(d.controls.size(), 10u); // the image control is not one we show
    // The skipped image control is reported once by its class name.
    EXPECT_EQ(r.warnings().filter(QStringLiteral("TfrxImageControl")).size(), 1);
    struct Case {
        int index;
        const char* property;
        Value expected;
    };
    // Index 4 is the radio button with no Checked attribute, read as false. The combo's ItemIndex
    // 1 selects "meeting" from call, meeting, task, and a list box without ItemIndex reads -1. The
    // buttons' ModalResult 1 and 2 compare as mrOk and mrCancel.
    const Case cases[] = {
        {0, "Caption", Value(QStringLiteral("Mesto:"))},
        {1, "Text", Value(QStringLiteral("Žilina"))},
        {2, "Lines", Value(QStringLiteral("a\nb"))},
        {3, "Checked", Value(true)},
        {4, "Checked", Value(false)},
        {5, "ItemIndex", Value(qint64(1))},
        {5, "Text", Value(QStringLiteral("meeting"))},
        {6, "ItemIndex", Value(qint64(-1))},
        {7, "Date", Value(QDate(2024, 1, 1))},
        {8, "ModalResult", Value(qint64(mrOk))},
        {9, "ModalResult", Value(qint64(mrCancel))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.property) + " of " + d.controls[std::size_t(c.index)].name.toStdString());
        // The values are compared with == inside EXPECT_TRUE; the trace names the property and the
        // control.
        EXPECT_TRUE(dialogControlValue(d.controls[std::size_t(c.index)], QString::fromLatin1(c.property)) == c.expected);
    }
    // Both the d.m.yyyy and the ISO form read as the same date.
    EXPECT_EQ(templateDate(QStringLiteral("15.3.2024")), QDate(2024, 3, 15));
    EXPECT_EQ(templateDate(QStringLiteral("2024-03-15")), QDate(2024, 3, 15));
    // A string holding a huge number gives an invalid date, not a date.
    EXPECT_FALSE(templateDate(QStringLiteral("1e300")).isValid());
}

// Checks that prepare without a handler still prints, that a handler runs on every prepare and its
// changes persist, and that a cancel fails the run but keeps the earlier pages.
TEST(ReportDialogs, AskedBeforeEveryRunKeepTheirValuesAndACancelPreparesNothing)
{
    Report r;
    ASSERT_TRUE(r.loadFromBytes(WithDialog(QStringLiteral(R"(<TfrxMasterData Name="M" Height="20" Top="100" RowCount="1">%1</TfrxMasterData>)")
                                               .arg(Memo(QStringLiteral("T"), 0, 0, 200, 20, QStringLiteral("riadok"))))));
    // Without a handler (no one to ask) the report prints with the values.
    ASSERT_TRUE(r.prepare());
    EXPECT_EQ(r.pageCount(), 1);

    QStringList seen;
    bool answer = true;
    // The handler records the city text, appends "+", sets the dialog's modal result to match
    // answer and returns answer.
    r.setDialogHandler([&](DialogPage& page) {
        DialogControl& city = page.controls[1];
        seen << city.text;
        city.text += QStringLiteral("+");
        page.modalResult = answer ? mrOk : mrCancel;
        return answer;
    });
    ASSERT_TRUE(r.prepare());
    // prepare(false) leaves the earlier run's page in place, which is why two pages are counted
    // after this run.
    ASSERT_TRUE(r.prepare(false));
    EXPECT_EQ(seen, (QStringList{QStringLiteral("Žilina"), QStringLiteral("Žilina+")}));
    EXPECT_EQ(r.pageCount(), 2);
    answer = false;
    // The cancelled call still appended a "+". So the calls see Žilina, Žilina+, Žilina++ and then
    // Žilina+++, which the last check confirms.
    const Status s = r.prepare();
    EXPECT_FALSE(s);
    EXPECT_TRUE(r.wasCancelled());
    // The failed run leaves the two pages prepared before it.
    EXPECT_EQ(r.pageCount(), 2) << "a cancelled dialog leaves what was prepared";
    answer = true;
    ASSERT_TRUE(r.prepare());
    EXPECT_FALSE(r.wasCancelled());
    EXPECT_EQ(seen.last(), QStringLiteral("Žilina+++"));
}

// Checks that the script and the template's expressions read the values a dialog handler set.
TEST(ReportDialogs, TheScriptAndExpressionsReadWhatThePersonChose)
{
    // The script fills Said only when Done is checked and the dialog was closed with OK; otherwise
    // it writes "nič".
    const QString script = QStringLiteral(
        "procedure RowBefore(Sender: TfrxComponent);\n"
        "begin\n"
        "  if Done.Checked and (Ask.ModalResult = mrOk) then\n"
        "    Said.Text := 'Vybrané: ' + City.Text + ', ' + Kind.Text + ' od ' + FormatDateTime('d.m.yyyy', From.Date)\n"
        "  else\n"
        "    Said.Text := 'nič';\n"
        "end;\n"
        "begin\nend.");
    const QString bands = QStringLiteral(R"(<TfrxMasterData Name="M" Height="40" Top="100" RowCount="1" OnBeforePrint="RowBefore">%1%2</TfrxMasterData>)")
                              .arg(Memo(QStringLiteral("Said"), 0, 0, 400, 20, QString()),
                                   Memo(QStringLiteral("Expr"), 0, 20, 400, 20,
                                        QStringLiteral("[City.Text]/[Kind.ItemIndex]/[IIF(Done.Checked, 'áno', 'nie')]")));
    // The scripted template gets the same dialog spliced in ahead of its report page.
    QByteArray xml = ScriptedFr3(script, bands);
    xml.replace("<TfrxReportPage", QByteArray(kDialog) + "\n  <TfrxReportPage");
    Report r;
    ASSERT_TRUE(r.loadFromBytes(xml));
    // The handler changes controls by position: City at 1, Kind at 5 and From at 7. Done keeps its
    // template value of checked.
    r.setDialogHandler([](DialogPage& page) {
        page.controls[1].text = QStringLiteral("Nitra"); // City
        page.controls[5].itemIndex = 2;                  // Kind
        page.controls[5].text = QStringLiteral("task");
        page.controls[7].date = QDate(2024, 5, 6); // From
        page.modalResult = mrOk;
        return true;
    });
    ASSERT_TRUE(r.prepare());
    // Any script message means the handler's values were not read.
    EXPECT_TRUE(r.scriptMessages().empty()) << r.warnings().join(QLatin1Char('\n')).toStdString();
    const QStringList texts = Texts(r.prepared().pages[0]);
    // 'd.m.yyyy' formats the date without leading zeros, giving 6.5.2024.
    EXPECT_TRUE(texts.contains(QStringLiteral("Vybrané: Nitra, task od 6.5.2024"))) << texts.join(QLatin1Char('|')).toStdString();
    // The three expressions read back Nitra, the changed index 2 and "áno", since Done stayed
    // checked.
    EXPECT_TRUE(texts.contains(QStringLiteral("Nitra/2/áno"))) << texts.join(QLatin1Char('|')).toStdString();
}
