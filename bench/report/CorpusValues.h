#pragma once
// What a template written by others should print over made-up data, worked
// out apart from the engine: the corpus runner gives every data set the
// template names rows whose totals are known (numbers that add up to sums
// no single row has, group fields that change every few rows, one-row sets
// for the headings), reads what the engine printed and says per template
// which values came out right and, for each wrong one, the construct behind
// it (a field of a master row, a group header, a sum in a group footer, a
// count in the summary, a heading's text...).
//
// The reading of the template here is the runner's own: it knows bands,
// groups, aggregates and a small expression language, and leaves out what
// it cannot know (scripts that set a memo, expressions it does not read),
// so that a value it checks is one the format defines.

#include "report/DataSource.h"
#include "report/PreparedPage.h"
#include "report/TemplateDocument.h"

#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

namespace corpus {

// The made-up data of one template: a source for every data set it names.
struct Data {
    std::vector<std::unique_ptr<borvik::report::TableDataSource>> sources;
};

// One value the template should print and did not.
struct Miss {
    QString memo;      // the object's name
    QString construct; // what produced it, in words
    QString expected;  // as the runner expects it, values in <>
    QString near;      // the printed text most like it, when there is one
};

struct Outcome {
    int checked = 0;     // expected printed values
    int unchecked = 0;   // memos left out (script sets them, expression not read)
    QStringList skipped; // why, one line per kind of reason with its count
    std::vector<Miss> misses;
    QStringList notInPdf; // values the engine printed that the PDF's text lacks
    QSet<QString> noFont; // scripts printed that no font of this machine draws
};

class Checker {
public:
    // tree: the template as the runner reads it (its texts decoded from
    // the file's true code page, not from the engine's guess).
    explicit Checker(const borvik::report::TemplateDocument& tree);
    ~Checker();
    Checker(const Checker&) = delete;
    Checker& operator=(const Checker&) = delete;

    // The data to give the report.
    Data makeData() const;
    // Compares what the pages print with what the data gives; pdfPages is
    // pdftotext's text of each page (empty: no PDF to compare);
    // dialogTexts the captions of the dialog pages the report showed.
    Outcome check(const borvik::report::PreparedReport& report, const QStringList& pdfPages,
                  const QStringList& dialogTexts) const;

private:
    struct Model;
    std::unique_ptr<Model> m;
};

// The text of a template's bytes in the code page the file was written in
// (codePage empty: UTF-8, else the page of its 8-bit bytes; valid UTF-8
// stays UTF-8 for the single-byte pages, as older writers mixed both),
// as UTF-8 with an XML declaration that says so.
QByteArray decodeTemplate(const QByteArray& bytes, const QByteArray& codePage);

} // namespace corpus
