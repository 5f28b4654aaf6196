#pragma once

#include <QString>

namespace borvik::report {

// What went wrong with a template's script in a preparation.
struct ReportScriptMessage {
    enum class Kind {
        Compile, // the script does not compile: the report is prepared without it
        Run,     // an error ended a handler or a function the report called
    };
    Kind kind = Kind::Compile;
    int line = 0;
    QString routine; // Run: the handler or function
    QString text;
    // An English line for logs and the template editor's status.
    QString toString() const;
};

} // namespace borvik::report
