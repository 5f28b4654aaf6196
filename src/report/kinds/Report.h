#pragma once
// The report itself: the template's root element (TfrxReport) with its
// script and options, and the elements it holds beside its pages (the
// report's variables, the script as an element of its own, the designer's
// data sets and styles); and the element the designer carries objects on
// the clipboard in.

#include "report/ObjectKind.h"

#include <vector>

namespace borvik::report {

namespace reportroot {
inline constexpr Attribute ScriptText{"ScriptText.Text", AttributeType::Text};
inline constexpr Attribute ScriptLanguage{"ScriptLanguage"};
inline constexpr Attribute DoublePass{"EngineOptions.DoublePass", AttributeType::Bool, "False", "Dva prechody",
                                      group::General};
// The element of the report's variables, each an item with a Name and
// a Value (an expression).
inline constexpr const char* VariablesTag = "Variables";
inline constexpr Attribute VariableValue{"Value", AttributeType::Expression};
// The data sets the report uses, each an item naming it (DataSetName).
inline constexpr const char* DataSetsTag = "Datasets";
inline constexpr const char* ItemTag = "item";
} // namespace reportroot

// The root element of every template.
QString reportRootTag();
bool isReportRoot(QStringView tag);
// Some designers write the script as an element of its own.
bool isScriptElement(QStringView tag);
QString scriptElementText(const TemplateNode& node);
// Elements of the root that hold nothing the report prints (the data sets
// and styles of the designer).
bool isReportDataElement(QStringView tag);

// The report's variables; names with a leading blank are the designer's
// categories and left out.
std::vector<TemplateVariable> readReportVariables(const TemplateNode& variables);

// The inspector's rows of the report, its caption (Slovak, UTF-8) and its
// events.
AttributeRows reportRows();
const char* reportCaption();
std::span<const Attribute* const> reportEvents();

// What carries objects on the clipboard between designers.
QString clipboardTag();

} // namespace borvik::report
