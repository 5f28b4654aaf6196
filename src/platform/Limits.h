#pragma once
// Every size the client reads from a file or a reply it did not write is
// checked against one of these limits before memory is taken for it. They
// lie far above what real data needs and far below what would exhaust the
// machine; a passed limit is a clear error naming the file or request,
// never an abort.

#include <cstdint>

namespace borvik::limits {

// Report templates (.fr3): the file, one attribute or text value, and the
// [expression] parts of one memo.
inline constexpr std::int64_t TemplateFileBytes = std::int64_t(64) << 20;
inline constexpr int TemplateDepth = 64;
inline constexpr std::int64_t TemplateTextChars = std::int64_t(4) << 20;
inline constexpr int MemoExpressionParts = 10000;
// A chart's component stream, the points of one chart series and the
// cells of one cross-tab.
inline constexpr std::int64_t ChartStreamBytes = std::int64_t(4) << 20;
inline constexpr int ChartPoints = 10000;
inline constexpr std::int64_t CrossTabCells = 1000000;

} // namespace borvik::limits
