#pragma once
// The report page (TfrxReportPage), its paper, margins and columns, and the
// dot-matrix page (TfrxDMPPage), read and printed as one; the report's data
// page (TfrxDataPage), which holds the designer's own connections and
// nothing the report prints.

#include "report/ObjectKind.h"

namespace borvik::report {

namespace page {
inline constexpr Attribute PaperWidth{"PaperWidth", AttributeType::Number, "210", "Šírka papiera (mm)", group::Paper};
inline constexpr Attribute PaperHeight{"PaperHeight", AttributeType::Number, "297", "Výška papiera (mm)", group::Paper};
inline constexpr Attribute LeftMargin{"LeftMargin", AttributeType::Number, "10", "Ľavý okraj (mm)", group::Paper};
inline constexpr Attribute TopMargin{"TopMargin", AttributeType::Number, "10", "Horný okraj (mm)", group::Paper};
inline constexpr Attribute RightMargin{"RightMargin", AttributeType::Number, "10", "Pravý okraj (mm)", group::Paper};
inline constexpr Attribute BottomMargin{"BottomMargin", AttributeType::Number, "10", "Dolný okraj (mm)", group::Paper};
// The paper's size code; without one the size that matches.
extern const Attribute PaperSize;
} // namespace page

// The paper of a page in millimetres, turned to lie wide where the page is
// landscape.
struct Paper {
    double widthMm = 0, heightMm = 0;
    double leftMm = 0, topMm = 0, rightMm = 0, bottomMm = 0;
    bool landscape = false;
};
Paper readPaper(const TemplateNode& page);
// The size code of the standard paper (A4, A3, A5, Letter, Legal) of that
// size either way round, within ToleranceMm; 0 when none is.
int standardPaperCode(double widthMm, double heightMm, double toleranceMm = 0.5);

// Reads what a page says of itself (paper, columns, visibility, events);
// its bands and objects are read by the template's reader.
void readPageAttributes(const TemplateNode& node, TemplatePage& page);

// The page's own frame along its margins, drawn under what the page prints
// and kept out of spreadsheets; nothing for a page without one.
void pageFrame(const TemplatePage& page, QList<Primitive>& out);

const PageKind& reportPageKind();
const PageKind& dotMatrixPageKind();
const PageKind& dataPageKind();

} // namespace borvik::report
