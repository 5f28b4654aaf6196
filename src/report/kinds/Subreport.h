#pragma once
// The sub-report (TfrxSubreport): the bands of another page of the
// template, printed where it stands, flowing on below its band or on its
// parent band. The layout lays its page out; the designer shows a frame.

#include "report/ObjectKind.h"

namespace borvik::report {

struct SubreportSpec : ObjectSpec {
    QString pageName;
    bool printOnParent = false;
};

// The pages named by sub-reports are marked (printed only inside them).
void markSubreportPages(Template& t);

namespace subreport {
// The page the sub-report prints; a new one gets a page of its own.
inline constexpr Attribute Page{"Page", AttributeType::PageName, "", "Stránka podzostavy", group::General};
} // namespace subreport

const ObjectKind& subreportKind();

} // namespace borvik::report
