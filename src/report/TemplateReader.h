#pragma once
// Reading a template: its pages with their bands and objects (each object
// by the reader its kind's entry names), its dialog pages, variables and
// script.

#include "report/Status.h"
#include "report/Template.h"

#include <QByteArray>
#include <QStringList>

namespace borvik::report {

// Reads a template. Unknown object kinds are skipped with one warning per
// kind; malformed XML is an error. The nodes the template points to belong
// to the document, which must outlive it.
Status readTemplate(const TemplateDocument& document, Template& out);
// Parses and reads in one step; the template then points to no nodes.
Status readTemplate(const QByteArray& xml, Template& out);

// Reads one object element of a band (the layout's reader and the designer
// both read objects through it). False for an element that is no object the
// engine prints; out is then left as it was.
bool readObject(const TemplateNode& node, TemplateObject& out, QStringList& warnings);

} // namespace borvik::report
