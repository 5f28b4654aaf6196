#pragma once
// The kinds of elements a template holds, each declared once: its element
// (tag), what the engine reads it as, how the designer inserts it and which
// class the script sees. The reader, the designer's catalogue and the
// script's classes all take their kinds from here, so a kind added later
// is one entry (and its reader and drawing).

#include "report/Template.h"

#include <QList>
#include <QSizeF>
#include <QString>
#include <QStringView>

#include <utility>

namespace borvik::report {

struct BandKind {
    const char* tag; // element, also the script's class
    TemplateBand::Kind kind;
    const char* caption;    // the designer's, Slovak (UTF-8)
    const char* namePrefix; // new bands are named prefix + number
    double height;          // a new band's, template pixels
    bool dataBand;          // asks for its data source; the script's TfrxDataBand
    bool singleton;         // one per page
    int rank;               // where it stands on the page (see DesignModel::bands)

    QString tagName() const { return QString::fromLatin1(tag); }
    // The class the script derives this band's class from.
    QString scriptParent() const;
};

// In the order the designer offers them.
const QList<BandKind>& bandKinds();
// The kind of a band element; null for an element that is no band.
const BandKind* bandKind(QStringView tag);

} // namespace borvik::report
