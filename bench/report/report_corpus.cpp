// Runs a folder of templates written by others through the engine: each is
// read, fed with made-up data for every data set and field it names (rows
// whose totals, group sums and counts are known), compiled, prepared and
// written as PDF; what it printed is compared with what the data gives
// (CorpusValues.h), on the pages and in the PDF's text read back with
// pdftotext. One line per template: whether it loaded, whether its script
// compiled, whether its values came out right, its pages and the designer
// round trip; below it, each wrong value with the construct behind it.
//
//   report_corpus [-o OUTDIR] [-v] DIR|FILE...
//
// A file "encodings.tsv" in a folder names, per template, the code page its
// 8-bit bytes were written in (file, tab, page), so that the texts expected
// are the author's, not the engine's guess. With -o each prepared report is
// also written as OUTDIR/<name>.pdf with its text (.txt) and the designer's
// save. -v lists every value checked and the memos left out.
//
// Each template also goes through the designer's model: saved unchanged it
// must give the same bytes, and after moving one object and reading the
// result back nothing but that object may differ.
//
// The templates stay outside the repository; this program only reports.

#include "CorpusValues.h"
#include "support/ChildProgram.h"

#include "report/DataSource.h"
#include "report/DesignModel.h"
#include "report/kinds/DialogPage.h"
#include "report/Export.h"
#include "report/Report.h"
#include "report/TemplateAttributes.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QTextStream>

#include <cstdio>
#include <memory>
#include <vector>

using namespace borvik::report;

namespace {

// Lines of a and b that differ, compared position by position.
int DifferingLines(const QByteArray& a, const QByteArray& b)
{
    const auto la = a.split('\n');
    const auto lb = b.split('\n');
    int n = int(std::abs(la.size() - lb.size()));
    for (qsizetype i = 0; i < std::min(la.size(), lb.size()); ++i)
        n += la[i] == lb[i] ? 0 : 1;
    return n;
}

TemplateNode* FirstObject(DesignModel& model)
{
    for (TemplateNode* page : model.pages())
        for (TemplateNode* band : model.bands(page))
            for (TemplateNode* object : DesignModel::objects(band))
                if (object->has(u"Left"))
                    return object;
    return nullptr;
}

QString RoundTrip(const QByteArray& bytes, const QString& savedPath)
{
    DesignModel model;
    if (!model.load(bytes))
        return QStringLiteral("not loaded");
    const QByteArray saved = model.serialize();
    if (!savedPath.isEmpty()) {
        QFile out(savedPath);
        if (out.open(QIODevice::WriteOnly))
            out.write(saved);
    }
    TemplateDocument savedTree;
    QString difference;
    if (!TemplateDocument::parse(saved, savedTree) || !sameTree(*model.root(), *savedTree.root(), &difference))
        return QStringLiteral("unchanged save loses: %1").arg(difference);
    const QString bytesNote = saved == bytes ? QStringLiteral("same bytes")
                                             : QStringLiteral("bytes differ in %1 lines").arg(DifferingLines(saved, bytes));
    TemplateNode* object = FirstObject(model);
    if (!object)
        return bytesNote + QStringLiteral(", no object to move");
    const QString name = object->attr(u"Name");
    const QString originalLeft = object->attr(u"Left");
    const QString left = QString::number(common::Left.number(*object) + 8);
    model.setAttribute({object}, QStringLiteral("Left"), left);
    const QByteArray edited = model.serialize();
    DesignModel again;
    if (!again.load(edited))
        return QStringLiteral("edited not loaded");
    if (again.serialize() != edited)
        return QStringLiteral("edited save not stable");
    const int lines = DifferingLines(edited, saved);
    TemplateNode* moved = again.findByName(name);
    if (!moved || moved->attr(u"Left") != left)
        return QStringLiteral("edit lost");
    // Put back by hand, everything else must be as saved unchanged.
    moved->setAttr(QStringLiteral("Left"), originalLeft);
    if (!sameTree(*again.root(), *savedTree.root(), &difference))
        return QStringLiteral("edit loses: %1").arg(difference);
    return bytesNote + (lines == 1 ? QStringLiteral(", edit ok") : QStringLiteral(", edit changed %1 lines").arg(lines));
}

// Code pages of the 8-bit templates of a folder, from its encodings.tsv.
QMap<QString, QByteArray> CodePages(const QString& dir)
{
    QMap<QString, QByteArray> out;
    QFile f(QDir(dir).filePath(QStringLiteral("encodings.tsv")));
    if (!f.open(QIODevice::ReadOnly))
        return out;
    for (const QByteArray& line : f.readAll().split('\n')) {
        const QList<QByteArray> cols = line.trimmed().split('\t');
        if (cols.size() >= 2 && !line.startsWith('#'))
            out.insert(QString::fromUtf8(cols[0]), cols[1].trimmed());
    }
    return out;
}

bool ValidUtf8(const QByteArray& bytes)
{
    QStringDecoder d(QStringDecoder::Utf8);
    const QString s = d.decode(bytes);
    return !d.hasError() && !s.contains(QChar::ReplacementCharacter);
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    struct Input {
        QString path;
        QByteArray codePage;
        bool pageKnown = true;
    };
    std::vector<Input> files;
    QString outDir;
    bool verbose = false;
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        if (arg == QLatin1String("-o") && i + 1 < argc) {
            outDir = QString::fromLocal8Bit(argv[++i]);
            QDir().mkpath(outDir);
            continue;
        }
        if (arg == QLatin1String("-v")) {
            verbose = true;
            continue;
        }
        const QString dir = QFileInfo(arg).isDir() ? arg : QFileInfo(arg).absolutePath();
        const QMap<QString, QByteArray> pages = CodePages(dir);
        QStringList names;
        if (QFileInfo(arg).isDir()) {
            for (const QString& f : QDir(arg).entryList({QStringLiteral("*.fr3"), QStringLiteral("*.FR3")}, QDir::Files, QDir::Name))
                names << QDir(arg).filePath(f);
        } else {
            names << arg;
        }
        for (const QString& n : names) {
            const QString base = QFileInfo(n).fileName();
            files.push_back({n, pages.value(base), pages.contains(base)});
        }
    }
    int loaded = 0, compiled = 0, right = 0;
    for (const Input& in : files) {
        QFile file(in.path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QByteArray bytes = file.readAll();
        const QString base = QFileInfo(in.path).completeBaseName();
        QString line = QFileInfo(in.path).fileName() + QLatin1Char('\t');
        QStringList details;
        // The texts as their author wrote them: the runner's own reading
        // of the file, in the code page named for it.
        const bool utf8 = ValidUtf8(bytes);
        const QByteArray authored = corpus::decodeTemplate(bytes, utf8 ? QByteArray() : in.codePage);
        TemplateDocument tree;
        const bool readable = TemplateDocument::parse(authored, tree) && tree.root();
        if (!utf8 && !in.pageKnown)
            details << QStringLiteral("code page of its 8-bit bytes not named in encodings.tsv: texts expected as the engine reads them");
        std::unique_ptr<corpus::Checker> checker;
        corpus::Data data;
        if (readable) {
            checker = std::make_unique<corpus::Checker>(tree);
            data = checker->makeData();
        }
        Report report;
        const Status load = report.loadFromBytes(bytes);
        if (!load) {
            line += QStringLiteral("loaded: no (%1)").arg(load.error);
            std::printf("%s\n", qPrintable(line));
            continue;
        }
        ++loaded;
        for (const auto& s : data.sources)
            report.addDataSource(s.get());
        QStringList dialogTexts;
        report.setDialogHandler([&dialogTexts](DialogPage& page) {
            dialogTexts << page.caption.simplified();
            for (const DialogControl& c : page.controls)
                dialogTexts << c.caption.simplified();
            return true;
        });
        const Status prepared = report.prepare();
        bool ok = true;
        QStringList messages;
        for (const ReportScriptMessage& m : report.scriptMessages()) {
            // A handler the template names and its script lacks is told but
            // is no compile error.
            if (m.kind == ReportScriptMessage::Kind::Compile && !m.text.contains(QStringLiteral("v skripte nie je")))
                ok = false;
            messages << m.toString();
        }
        compiled += ok ? 1 : 0;
        line += QStringLiteral("loaded: yes\tscript: %1").arg(ok ? QStringLiteral("compiled") : QStringLiteral("FAILED"));
        // The PDF and its text, read back by an independent reader.
        QStringList pdfPages;
        QTemporaryDir scratch;
        const QString pdfDir = outDir.isEmpty() ? scratch.path() : outDir;
        if (prepared) {
            const QString pdf = QDir(pdfDir).filePath(base + QStringLiteral(".pdf"));
            const Status written = exportPdf(report.prepared(), pdf);
            if (!written) {
                details << QStringLiteral("pdf: %1").arg(written.error);
            } else {
                const auto text = borvik::test::RunChild(QStringLiteral("pdftotext"), {QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdf, QStringLiteral("-")});
                if (text.Ok()) {
                    pdfPages = QString::fromUtf8(text.Out).split(QLatin1Char('\f'));
                    if (!outDir.isEmpty()) {
                        QFile t(QDir(outDir).filePath(base + QStringLiteral(".txt")));
                        if (t.open(QIODevice::WriteOnly))
                            t.write(text.Out);
                    }
                } else {
                    details << QStringLiteral("pdftotext failed: %1").arg(QString::fromUtf8(text.Err));
                }
            }
        }
        if (!prepared || !checker) {
            line += QStringLiteral("\tvalues: none (%1)").arg(!readable ? QStringLiteral("runner cannot read the template") : prepared.error);
        } else {
            const corpus::Outcome o = checker->check(report.prepared(), pdfPages, dialogTexts);
            const bool good = o.checked > 0 && o.misses.empty() && o.notInPdf.isEmpty();
            right += good ? 1 : 0;
            if (o.checked == 0)
                line += QStringLiteral("\tvalues: none to check");
            else if (good)
                line += QStringLiteral("\tvalues: right (%1)").arg(o.checked);
            else
                line += QStringLiteral("\tvalues: WRONG %1 of %2").arg(o.misses.size() + size_t(o.notInPdf.size())).arg(o.checked);
            if (o.unchecked)
                line += QStringLiteral(", %1 memos left out").arg(o.unchecked);
            for (const corpus::Miss& miss : o.misses)
                details << QStringLiteral("wrong: %1 (%2): expected \u00ab%3\u00bb%4")
                               .arg(miss.memo, miss.construct, miss.expected,
                                    miss.near.isEmpty() ? QString() : QStringLiteral(", printed \u00ab%1\u00bb").arg(miss.near));
            for (const QString& n : o.notInPdf)
                details << QStringLiteral("not in the PDF's text: ") + n;
            if (!o.noFont.isEmpty())
                details << QStringLiteral("not in the PDF's text, no font on this machine draws it: ") + QStringList(o.noFont.values()).join(QStringLiteral(", "));
            if (verbose && !o.skipped.isEmpty())
                details << QStringLiteral("left out: ") + o.skipped.join(QStringLiteral("; "));
        }
        line += QStringLiteral("\tpages: %1").arg(prepared ? QString::number(report.pageCount()) : QStringLiteral("none (%1)").arg(prepared.error));
        line += QStringLiteral("\tround trip: ") + RoundTrip(bytes, outDir.isEmpty() ? QString() : QDir(outDir).filePath(base + QStringLiteral(".saved.fr3")));
        if (!messages.isEmpty())
            line += QStringLiteral("\tmessages: ") + messages.join(QStringLiteral(" | "));
        std::printf("%s\n", qPrintable(line));
        for (const QString& d : details)
            std::printf("    %s\n", qPrintable(d));
    }
    std::printf("templates %lld, loaded %d, scripts compiled %d, values right %d\n", static_cast<long long>(files.size()), loaded, compiled, right);
    return 0;
}
