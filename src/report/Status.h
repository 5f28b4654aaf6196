#pragma once

#include <QString>

namespace borvik::report {

// Errors travel as values: the engine never shows a message. Empty error
// means success.
struct Status {
    QString error;
    static Status ok() { return {}; }
    static Status fail(const QString& e) { return {e.isEmpty() ? QStringLiteral("Error") : e}; }
    bool isOk() const { return error.isEmpty(); }
    explicit operator bool() const { return isOk(); }
};

} // namespace borvik::report
