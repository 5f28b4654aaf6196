#pragma once
// What a layout lays out: the template, the report's variables and data
// sources, and what it reports back through.

#include "report/DataSource.h"
#include "report/MissingName.h"
#include "report/Template.h"

#include <QLocale>
#include <QMap>
#include <QString>
#include <functional>
#include <vector>

namespace borvik::report {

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

} // namespace borvik::report
