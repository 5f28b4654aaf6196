#pragma once
// What a template names and the report does not have: a data source, a
// field of one, a band an aggregate reads, a variable, a function. Such a
// part prints nothing (never a believable value such as a zero total);
// the windows that prepare the report say what was missing.

#include <QString>
#include <functional>

namespace borvik::report {

struct MissingName {
    enum class Kind { Source, Field, Band, Name, Function };
    Kind kind = Kind::Name;
    QString name;
    QString source; // of a field
    bool operator==(const MissingName&) const = default;
};

// The line that says it, its text through translate (the program's lookup
// of its Slovak texts).
QString missingNameText(const MissingName& missing, const std::function<QString(const QString&)>& translate);

} // namespace borvik::report
