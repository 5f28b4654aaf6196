#pragma once

#include "report/DataSource.h"
#include "report/MissingName.h"
#include "report/PreparedPage.h"
#include "report/Status.h"
#include "report/Template.h"

#include <QHash>
#include <QLocale>
#include <QMap>
#include <QStringList>
#include <functional>
#include <vector>

namespace borvik::report {

// Gives every aggregate of the template its own accumulator index.
void numberAggregates(Template& t);

// Lays a template out into pages, band by band: report title, page header
// and column header on each page, data bands with their headers, group
// headers and footers and details, footers, the summary, and the page footer
// at the bottom of each page. [TotalPages#] is filled in a second pass over
// the pages made.
class ReportScript;

struct LayoutInput {
    const Template* tmpl = nullptr;
    const QMap<QString, QString>* variables = nullptr; // upper-case name -> expression
    const std::vector<DataSource*>* sources = nullptr;
    QLocale locale;
    // The folder of the template's file; relative picture files are found
    // there. Empty for a template read from memory (they stay as given).
    QString templateFolder;
    // The template's script, when the preparation runs one (it changes
    // the template it was made for, which must be tmpl).
    ReportScript* script = nullptr;
    // Two-pass reports: the first pass starts the script, the last ends
    // it; the second knows the page count of the first.
    bool firstPass = true;
    bool finalPass = true;
    bool doublePass = false;
    int knownTotalPages = -1;
    // Called at least every few milliseconds of work with the pages made so
    // far; false cancels the run.
    std::function<bool(int pages)> progress;
    // What the template names and the report does not have, each once;
    // null: said among the warnings.
    std::vector<MissingName>* missing = nullptr;
};

Status layoutReport(const LayoutInput& in, std::vector<PreparedPage>& pages, QStringList& warnings);

} // namespace borvik::report
