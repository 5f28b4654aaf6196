#include "report/kinds/Report.h"

namespace borvik::report {

namespace {

constexpr const char* kRootTag = "TfrxReport";
constexpr const char* kScriptTag = "ScriptText";
constexpr const char* kDataElements[] = {reportroot::DataSetsTag, "DataSets", "Styles"};
constexpr const char* kClipboardTag = "TfrxDesignerClipboard";

constexpr Attribute ReportName{"ReportOptions.Name", AttributeType::Text, "", "Názov zostavy", group::General};
constexpr Attribute ScriptElementText{"Text"};

constexpr const Attribute* kRows[] = {&ReportName, &reportroot::DoublePass};
constexpr const Attribute* kEvents[] = {&event::StartReport, &event::StopReport};

} // namespace

QString reportRootTag() { return QString::fromLatin1(kRootTag); }

bool isReportRoot(QStringView tag) { return tag == QLatin1String(kRootTag); }

bool isScriptElement(QStringView tag) { return tag == QLatin1String(kScriptTag); }

QString scriptElementText(const TemplateNode& node)
{
    return ScriptElementText.in(node) ? ScriptElementText.text(node) : node.text;
}

bool isReportDataElement(QStringView tag)
{
    for (const char* t : kDataElements)
        if (tag == QLatin1String(t))
            return true;
    return false;
}

std::vector<TemplateVariable> readReportVariables(const TemplateNode& variables)
{
    std::vector<TemplateVariable> out;
    for (const auto& item : variables.children) {
        const QString name = common::Name.text(*item);
        if (!name.isEmpty() && !name.startsWith(QLatin1Char(' ')))
            out.push_back({name, reportroot::VariableValue.text(*item)});
    }
    return out;
}

AttributeRows reportRows() { return kRows; }

const char* reportCaption() { return "Zostava"; }

std::span<const Attribute* const> reportEvents() { return kEvents; }

QString clipboardTag() { return QString::fromLatin1(kClipboardTag); }

} // namespace borvik::report
