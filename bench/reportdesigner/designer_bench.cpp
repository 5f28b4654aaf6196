// The report designer:
//  (a) opening a real-world-sized template of 30 report pages (about 1,450
//      objects: headers, data bands with formatted fields and frames,
//      group bands, totals, lines, shapes, a picture and a barcode per page)
//      until the window has painted, against reading the same bytes with
//      QXmlStreamReader alone in the same run; goal: under 300 ms;
//  (b) the longest GUI-thread block while one object is dragged across a
//      page of 500 objects: each mouse move is sent as the platform would,
//      then the event loop runs until the repaint it asked for has been
//      painted, which is what the person waits for; goal: under 8 ms.
//      One full repaint of the view is the reference.

#include "report/DesignModel.h"
#include "report/Report.h"
#include "report/designer/DesignCanvas.h"
#include "report/designer/DesignerUi.h"
#include "report/designer/ReportDesigner.h"
#include "support/Goals.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace borvik::report;

namespace {

QString Memo(const QString& name, double left, double top, double width, double height, const QString& text,
             const QString& extra = {})
{
    return QStringLiteral(
               "<TfrxMemoView Name=\"%1\" Left=\"%2\" Top=\"%3\" Width=\"%4\" Height=\"%5\" Font.Charset=\"238\" "
               "Font.Color=\"0\" Font.Height=\"-12\" Font.Name=\"Arial\" Font.Style=\"0\" Frame.Typ=\"15\" "
               "Frame.Width=\"0,5\" %7 Text=\"%6\"/>\n")
        .arg(name)
        .arg(left)
        .arg(top)
        .arg(width)
        .arg(height)
        .arg(QString(text).toHtmlEscaped(), extra);
}

// One report page of a real-world list: about 50 objects.
QString Page(int p, double& top)
{
    QString bands;
    auto band = [&](const char* tag, const QString& name, double height, const QString& objects,
                    const QString& attrs = {}) {
        bands += QStringLiteral("<%1 Name=\"%2\" Height=\"%3\" Left=\"0\" Top=\"%4\" Width=\"718,1107\" %5>\n%6</%1>\n")
                     .arg(QString::fromLatin1(tag), name)
                     .arg(height)
                     .arg(top)
                     .arg(attrs, objects);
        top += height + 20;
    };
    const QString n = QString::number(p);
    QString header = Memo(QStringLiteral("Title") + n, 0, 0, 500, 26, QStringLiteral("Zoznam firiem %1").arg(p),
                          QStringLiteral("HAlign=\"haLeft\""));
    header += QStringLiteral("<TfrxPictureView Name=\"Logo%1\" Left=\"600\" Top=\"0\" Width=\"110\" Height=\"40\" "
                             "FileLink=\"[ImagePath] + 'logo.png'\"/>\n").arg(p);
    const char* columns[] = {"name", "city", "ico", "turnover", "employees", "email"};
    for (int c = 0; c < 6; ++c)
        header += Memo(QStringLiteral("H%1_%2").arg(p).arg(c), c * 119.6, 44, 119.6, 20,
                       QString::fromLatin1(columns[c]), QStringLiteral("Fill.BackColor=\"15790320\""));
    band("TfrxPageHeader", QStringLiteral("PageHeader") + n, 66, header);
    band("TfrxGroupHeader", QStringLiteral("GroupHeader") + n, 22,
         Memo(QStringLiteral("G%1").arg(p), 0, 2, 300, 18, QStringLiteral("[Company.\"city\"]")),
         QStringLiteral("Condition=\"Company.&#34;city&#34;\""));
    QString data;
    for (int c = 0; c < 6; ++c)
        data += Memo(QStringLiteral("D%1_%2").arg(p).arg(c), c * 119.6, 0, 119.6, 20,
                     QStringLiteral("[Company.\"%1\"]").arg(QString::fromLatin1(columns[c])),
                     c == 3 ? QStringLiteral("HAlign=\"haRight\" DisplayFormat.FormatStr=\"%2.2n\" DisplayFormat.Kind=\"fkNumeric\"")
                            : QString());
    data += QStringLiteral("<TfrxLineView Name=\"DL%1\" Left=\"0\" Top=\"20\" Width=\"718\" Height=\"0\" Frame.Typ=\"4\"/>\n").arg(p);
    band("TfrxMasterData", QStringLiteral("MasterData") + n, 22, data,
         QStringLiteral("DataSet=\"Company\" DataSetName=\"Company\""));
    QString footer;
    for (int c = 0; c < 6; ++c)
        footer += Memo(QStringLiteral("F%1_%2").arg(p).arg(c), c * 119.6, 2, 119.6, 18,
                       c == 3 ? QStringLiteral("[SUM(<Company.\"turnover\">, MasterData%1)]").arg(p) : QString());
    band("TfrxGroupFooter", QStringLiteral("GroupFooter") + n, 22, footer);
    QString summary;
    for (int i = 0; i < 24; ++i)
        summary += Memo(QStringLiteral("S%1_%2").arg(p).arg(i), (i % 6) * 119.6, (i / 6) * 22, 119.6, 20,
                        QStringLiteral("Súhrn %1: [COUNT(MasterData%2)]").arg(i).arg(p));
    summary += QStringLiteral("<TfrxShapeView Name=\"Box%1\" Left=\"0\" Top=\"90\" Width=\"718\" Height=\"30\"/>\n").arg(p);
    summary += QStringLiteral("<TfrxBarCodeView Name=\"Code%1\" Left=\"500\" Top=\"124\" Width=\"200\" Height=\"50\" "
                              "BarType=\"bcCode128\" Text=\"%1000123\"/>\n").arg(p);
    band("TfrxReportSummary", QStringLiteral("Summary") + n, 180, summary);
    band("TfrxPageFooter", QStringLiteral("PageFooter") + n, 24,
         Memo(QStringLiteral("PN%1").arg(p), 518, 2, 200, 18, QStringLiteral("Strana [Page#] / [TotalPages#]"),
              QStringLiteral("HAlign=\"haRight\"")));
    return QStringLiteral("<TfrxReportPage Name=\"Page%1\" PaperWidth=\"210\" PaperHeight=\"297\" PaperSize=\"9\" "
                          "LeftMargin=\"10\" RightMargin=\"10\" TopMargin=\"10\" BottomMargin=\"10\">\n%2</TfrxReportPage>\n")
        .arg(p)
        .arg(bands);
}

QByteArray BigTemplate(int pages)
{
    QString xml = QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<TfrxReport Version=\"4.15\" "
                                 "ScriptLanguage=\"PascalScript\" ScriptText.Text=\"begin&#13;&#10;&#13;&#10;end.\">\n"
                                 "<Datasets><item DataSetName=\"Company\"/></Datasets>\n"
                                 "<TfrxDataPage Name=\"Data\" Height=\"1000\" Left=\"0\" Top=\"0\" Width=\"1000\"/>\n");
    for (int p = 1; p <= pages; ++p) {
        double top = 20;
        xml += Page(p, top);
    }
    return (xml + QStringLiteral("</TfrxReport>\n")).toUtf8();
}

// 500 memos in 10 bands of 50 (5 rows of 10).
QByteArray Crowded()
{
    QString bands;
    double top = 20;
    int n = 0;
    for (int b = 0; b < 10; ++b) {
        QString objects;
        for (int i = 0; i < 50; ++i, ++n)
            objects += Memo(QStringLiteral("M%1").arg(n), (i % 10) * 71.8, (i / 10) * 18, 71.8, 18,
                            QStringLiteral("[Company.\"name\"] %1").arg(n));
        bands += QStringLiteral("<TfrxMasterData Name=\"Band%1\" Height=\"90\" Left=\"0\" Top=\"%2\" Width=\"718\" "
                                "DataSet=\"Company\" DataSetName=\"Company\">\n%3</TfrxMasterData>\n")
                     .arg(b)
                     .arg(top)
                     .arg(objects);
        top += 110;
    }
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<TfrxReport><TfrxReportPage Name=\"Page1\" "
                          "PaperWidth=\"210\" PaperHeight=\"297\">\n%1</TfrxReportPage></TfrxReport>\n")
        .arg(bands)
        .toUtf8();
}

class PaintCounter : public QObject {
public:
    int Paints = 0;
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Paint)
            ++Paints;
        return false;
    }
};

double median(const std::vector<double>& v)
{
    return bench::Median(v);
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    const QString big = dir.filePath(QStringLiteral("big.fr3"));
    const QByteArray bytes = BigTemplate(30);
    {
        QFile f(big);
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
    }
    // A bench never waits on a message box: it prints the message and fails.
    int messages = 0;
    TReportDesignerUi ui;
    ui.ShowMessage = [&messages](QWidget*, const QString& text) {
        std::fprintf(stderr, "bench_report_designer: %s\n", qPrintable(text));
        ++messages;
    };
    TScopedReportDesignerUi scope(ui);
    int objects = 0;
    {
        DesignModel m;
        if (const Status s = m.load(bytes); !s) {
            std::fprintf(stderr, "bench_report_designer: %s\n", qPrintable(s.error));
            return 1;
        }
        for (TemplateNode* p : m.pages())
            for (TemplateNode* b : m.bands(p))
                objects += int(DesignModel::objects(b).size());
    }

    // (a) Opening.
    const int Runs = bench::Rounds(7);
    std::vector<double> open, xml;
    Report source;
    for (int run = 0; run < Runs; ++run) {
        QElapsedTimer t;
        t.start();
        QXmlStreamReader r(bytes);
        int elements = 0;
        while (!r.atEnd())
            elements += r.readNext() == QXmlStreamReader::StartElement;
        xml.push_back(t.nsecsElapsed() / 1e6);
        if (elements == 0)
            return 1;

        t.restart();
        {
            TReportDesigner designer(source, big, QStringLiteral("Bench"));
            designer.resize(1400, 900);
            designer.show();
            designer.repaint();
            QCoreApplication::processEvents();
            open.push_back(t.nsecsElapsed() / 1e6);
        }
        QCoreApplication::processEvents();
    }

    // (b) Dragging on a crowded page.
    const QString crowded = dir.filePath(QStringLiteral("crowded.fr3"));
    {
        QFile f(crowded);
        f.open(QIODevice::WriteOnly);
        f.write(Crowded());
    }
    TReportDesigner designer(source, crowded, QStringLiteral("Bench"));
    designer.resize(1400, 900);
    designer.show();
    QCoreApplication::processEvents();
    DesignCanvas* canvas = designer.Canvas();
    canvas->setZoom(1.0);
    QCoreApplication::processEvents();
    QWidget* vp = canvas->viewport();
    std::vector<double> repaints;
    for (int i = 0; i < 10; ++i) {
        QElapsedTimer t;
        t.start();
        vp->repaint();
        repaints.push_back(t.nsecsElapsed() / 1e6);
    }
    TemplateNode* target = designer.Model()->findByName(QStringLiteral("M123"));
    const QPoint from = canvas->viewPoint(canvas->objectSceneRect(target).center());
    auto send = [&](QEvent::Type type, QPoint pos, Qt::MouseButton b, Qt::MouseButtons bs) {
        QMouseEvent e(type, pos, vp->mapToGlobal(pos), b, bs, Qt::NoModifier);
        QApplication::sendEvent(vp, &e);
    };
    PaintCounter counter;
    vp->installEventFilter(&counter);
    send(QEvent::MouseMove, from, Qt::NoButton, Qt::NoButton);
    // The press selects the object: the window shows that (the property
    // list and the object tree repaint too) before the person moves the
    // mouse. Its own figure, not the first move's: one turn of the event
    // loop left those repaints to the first move.
    QElapsedTimer press;
    press.start();
    send(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    for (int turn = 0; turn < 5; ++turn)
        QCoreApplication::processEvents();
    const double pressMs = press.nsecsElapsed() / 1e6;
    std::vector<double> moves;
    double worst = 0;
    int unpainted = 0;
    QPoint at = from;
    int shifted = 0;
    for (int step = 1; step <= 240; ++step) {
        // Across the page and down through the other bands.
        at = from + QPoint((step * 3) % 420, (step * 2) % 300);
        const int paints = counter.Paints;
        const QRectF before = canvas->objectSceneRect(target);
        QElapsedTimer t;
        t.start();
        send(QEvent::MouseMove, at, Qt::NoButton, Qt::LeftButton);
        QCoreApplication::processEvents();
        // A move that shifted the object (the grid snaps most small ones
        // away) is waited for until its repaint has been painted.
        const QRectF visible = canvas->mapToScene(vp->rect()).boundingRect();
        if (canvas->objectSceneRect(target) != before
            && (visible.intersects(before) || visible.intersects(canvas->objectSceneRect(target)))) {
            ++shifted;
            while (counter.Paints == paints && t.elapsed() < 1000)
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
            if (counter.Paints == paints)
                ++unpainted;
        }
        const double ms = t.nsecsElapsed() / 1e6;
        worst = std::max(worst, ms);
        moves.push_back(ms);
    }
    QElapsedTimer drop;
    drop.start();
    send(QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
    QCoreApplication::processEvents();
    const double dropMs = drop.nsecsElapsed() / 1e6;
    vp->removeEventFilter(&counter);
    const bool moved = target->parent->attr(u"Name") != QStringLiteral("Band2");

    auto percentile = [](std::vector<double> v, int p) {
        std::sort(v.begin(), v.end());
        return v.empty() ? 0.0 : v[std::min(v.size() - 1, v.size() * size_t(p) / 100)];
    };
    std::printf("report designer: template of 30 pages, %d objects, %lld KiB\n", objects,
                qint64(bytes.size() / 1024));
    bench::Figure("XML read alone (reference), median", median(xml), " ms");
    bench::Under("open until painted (median)", median(open), 300);
    bench::Figure("  against the XML read", median(open) / median(xml), "x");
    bench::Figure("page of 500 objects: one full repaint", median(repaints), " ms");
    bench::Figure("press on an object: selected and shown, side panels included", pressMs, " ms");
    bench::Under("drag on a page of 500 objects: longest block", worst, 8);
    std::printf("        over %zu moves, %d of them shifting the object on the grid; median %.2f ms, 95th percentile "
                "%.2f ms; the longest is %.2f x one full repaint\n",
                moves.size(), shifted, percentile(moves, 50), percentile(moves, 95), worst / median(repaints));
    bench::Figure("drop into another band (one undo step, canvas updated)", dropMs, " ms");
    if (unpainted)
        std::printf("  FAULT of the measurement: %d moves shifted the object and painted nothing\n", unpainted);
    if (!moved)
        std::printf("  FAULT: the object did not land in another band\n");
    return messages ? 1 : 0;
}
