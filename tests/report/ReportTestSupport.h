#pragma once

#include "report/DataSource.h"
#include "report/PreparedPage.h"
#include "support/QtTestMain.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace borvik::report {
class Report;
}

namespace reporttest {

// A template around the given page content (bands), with the usual
// designer noise: data sets, a data page and a script.
QByteArray Fr3(const QString& bands, const QString& pageAttrs = {});

// A template with a script of its own (root attributes may add events or
// EngineOptions.DoublePass) around the given page content.
QByteArray ScriptedFr3(const QString& script, const QString& bands, const QString& rootAttrs = {});

// A memo element.
QString Memo(const QString& name, double left, double top, double width, double height, const QString& text,
             const QString& extra = {});

// A band element holding the given objects (extra: more attributes).
QString Band(const QString& tag, const QString& name, double top, double height, const QString& content,
             const QString& extra = {});

// A 40 x 20 picture of one red written as `name` into `folder`; its path.
QString RedPicture(const QString& folder, const QString& name);

// The report's script messages, one a line.
QString ScriptMessages(const borvik::report::Report& report);

// Texts of a page, top to bottom then left to right.
QStringList Texts(const borvik::report::PreparedPage& page);

// Runs a program with arguments; returns its standard output, or an empty
// string and a failure message in *error.
QString RunTool(const QString& program, const QStringList& args, QString* error = nullptr);

// The report's prepared pages as PDF, read back by pdftotext in their
// layout (pages apart by form feeds); empty when the export fails.
QString PdfText(const borvik::report::Report& report);

// A company list source with n rows: id, name, city, amount, created.
borvik::report::TableDataSource Companies(int n, const QString& name = QStringLiteral("Companies"));

} // namespace reporttest
