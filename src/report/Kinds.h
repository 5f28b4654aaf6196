#pragma once
// The registry of the kinds of elements a template holds: one line per
// kind (Kinds.cpp), each kind in a file pair of its own under
// src/report/kinds that declares its element, reader, drawing, inspector
// rows, new object and script class (ObjectKind.h). The reader, the
// drawing, the designer's catalogue and the script's classes all take their
// kinds from here, so a kind added later is one file pair and one line.

#include "report/ObjectKind.h"
#include "report/kinds/Band.h"
#include "report/kinds/DialogPage.h"

#include <QList>
#include <QStringView>

namespace borvik::report {

// The objects of report pages, in the order of the designer's tool bar;
// the kinds it does not insert last.
const QList<ObjectKind>& objectKinds();
// The kind of an object element; null for an element that is no object
// the engine prints.
const ObjectKind* objectKind(QStringView tag);
// The entry an object was read by; for an object made otherwise, the
// first of its TemplateObject::Kind.
const ObjectKind& objectKindOf(const TemplateObject& object);

// The pages of the report: report pages, dialog pages, the data page.
const QList<PageKind>& pageKinds();
// The kind of a page element; null for an element that is no page.
const PageKind* pageKind(QStringView tag);
// A page of bands and objects: the report page, or the dot-matrix page.
bool isReportPageTag(QStringView tag);
bool isDialogPageTag(QStringView tag);

} // namespace borvik::report
