// Runs a folder of templates written by others through the engine: each is
// read, fed with three rows of made-up data for every data set and field it
// names, compiled and prepared. One line per template: whether it loaded,
// whether its script compiled, the script's messages and the pages.
//
//   report_corpus [-o OUTDIR] DIR [DIR...]
//
// With -o each prepared report is also written as OUTDIR/<name>.pdf. Each
// template also goes through the designer's model: saved unchanged it must
// give the same bytes, and after moving one object and reading the result
// back nothing but that object may differ.
//
// The templates stay outside the repository; this program only reports.

#include "report/DataSource.h"
#include "report/DesignModel.h"
#include "report/Export.h"
#include "report/Report.h"
#include "report/TemplateAttributes.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QTextStream>

#include <cstdio>
#include <memory>
#include <vector>

using namespace borvik::report;

namespace {

// Data set name -> the fields the template reads from it.
QMap<QString, QSet<QString>> FieldsOf(const QString& text)
{
    QMap<QString, QSet<QString>> out;
    static const QRegularExpression ref(QStringLiteral(R"re(([A-Za-z_][\w .]*?)\.(?:"|&quot;|&#34;)([^"&<>\]]+)(?:"|&quot;|&#34;))re"));
    for (auto it = ref.globalMatch(text); it.hasNext();) {
        const auto m = it.next();
        QString ds = m.captured(1).trimmed();
        // "[Prefix.DS" from a longer run of text: keep what follows the last
        // bracket or angle.
        const int cut = int(std::max({ds.lastIndexOf(QLatin1Char('[')), ds.lastIndexOf(QLatin1Char('<')),
                                      ds.lastIndexOf(QLatin1Char('('))}));
        if (cut >= 0)
            ds = ds.mid(cut + 1).trimmed();
        if (!ds.isEmpty())
            out[ds].insert(m.captured(2));
    }
    static const QRegularExpression named(QStringLiteral(R"re(DataSetName="([^"]+)")re"));
    for (auto it = named.globalMatch(text); it.hasNext();)
        out[it.next().captured(1)];
    static const QRegularExpression field(QStringLiteral(R"re(DataField="([^"]+)"[^>]*?DataSetName="([^"]+)")re"));
    for (auto it = field.globalMatch(text); it.hasNext();) {
        const auto m = it.next();
        out[m.captured(2)].insert(m.captured(1));
    }
    return out;
}

Value Sample(const QString& field, int row)
{
    const QString f = field.toLower();
    if (f.contains(QLatin1String("data")) || f.contains(QLatin1String("date")) || f.contains(QLatin1String("dt")))
        return Value(QDateTime(QDate(2024, 3, 10 + row), QTime(9, 30)));
    if (f.contains(QLatin1String("valor")) || f.contains(QLatin1String("total")) || f.contains(QLatin1String("qtd"))
        || f.contains(QLatin1String("preco")) || f.contains(QLatin1String("sum")) || f.contains(QLatin1String("amount")))
        return Value(100.5 * (row + 1));
    if (f == QLatin1String("id") || f.startsWith(QLatin1String("id_")) || f.startsWith(QLatin1String("cod")))
        return Value(qint64(row + 1));
    return Value(QStringLiteral("%1 %2").arg(field).arg(row + 1));
}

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

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QStringList files;
    QString outDir;
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        if (arg == QLatin1String("-o") && i + 1 < argc) {
            outDir = QString::fromLocal8Bit(argv[++i]);
            QDir().mkpath(outDir);
            continue;
        }
        if (QFileInfo(arg).isDir()) {
            const QDir dir(arg);
            for (const QString& f : dir.entryList({QStringLiteral("*.fr3")}, QDir::Files, QDir::Name))
                files << dir.filePath(f);
        } else {
            files << arg;
        }
    }
    int loaded = 0, compiled = 0;
    for (const QString& path : files) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QByteArray bytes = file.readAll();
        const QString text = QString::fromUtf8(bytes);
        std::vector<std::unique_ptr<TableDataSource>> sources;
        const auto fields = FieldsOf(text);
        for (auto it = fields.begin(); it != fields.end(); ++it) {
            QStringList names(it.value().begin(), it.value().end());
            names.sort();
            auto s = std::make_unique<TableDataSource>(it.key(), names);
            for (int row = 0; row < 3; ++row) {
                std::vector<Value> values;
                for (const QString& n : names)
                    values.push_back(Sample(n, row));
                s->addRow(std::move(values));
            }
            sources.push_back(std::move(s));
        }
        Report report;
        const Status load = report.loadFromBytes(bytes);
        QString line = QFileInfo(path).fileName() + QLatin1Char('\t');
        if (!load) {
            line += QStringLiteral("loaded: no (%1)").arg(load.error);
            std::printf("%s\n", qPrintable(line));
            continue;
        }
        ++loaded;
        for (const auto& s : sources)
            report.addDataSource(s.get());
        report.setDialogHandler([](DialogPage&) { return true; });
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
        line += QStringLiteral("loaded: yes\tscript: %1\tpages: %2").arg(ok ? QStringLiteral("compiled") : QStringLiteral("FAILED"))
                    .arg(prepared ? QString::number(report.pageCount()) : QStringLiteral("none (%1)").arg(prepared.error));
        if (prepared && !outDir.isEmpty()) {
            const Status pdf = exportPdf(report.prepared(), QDir(outDir).filePath(QFileInfo(path).completeBaseName() + QStringLiteral(".pdf")));
            if (!pdf)
                line += QStringLiteral("\tpdf: %1").arg(pdf.error);
        }
        line += QStringLiteral("\tround trip: ") + RoundTrip(bytes, outDir.isEmpty() ? QString() : QDir(outDir).filePath(QFileInfo(path).completeBaseName() + QStringLiteral(".saved.fr3")));
        if (!messages.isEmpty())
            line += QStringLiteral("\tmessages: ") + messages.join(QStringLiteral(" | "));
        std::printf("%s\n", qPrintable(line));
    }
    std::printf("templates %lld, loaded %d, scripts compiled %d\n", static_cast<long long>(files.size()), loaded, compiled);
    return 0;
}
