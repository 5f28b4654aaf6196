#pragma once
// The spreadsheet-writing module: libxlsxwriter, which the report's and the
// grid's Excel exports use. The table holds the library's calls the program
// makes, with the library's own types (the header alone needs no library).

#include "platform/Modules.h"

#include <xlsxwriter.h>

#define BORVIK_XLSX_CALLS(X)       \
    X(format_set_align)            \
    X(format_set_bg_color)         \
    X(format_set_bold)             \
    X(format_set_bottom)           \
    X(format_set_bottom_color)     \
    X(format_set_fg_color)         \
    X(format_set_font_color)       \
    X(format_set_font_name)        \
    X(format_set_font_size)        \
    X(format_set_font_strikeout)   \
    X(format_set_italic)           \
    X(format_set_left)             \
    X(format_set_left_color)       \
    X(format_set_num_format)       \
    X(format_set_num_format_index) \
    X(format_set_pattern)          \
    X(format_set_right)            \
    X(format_set_right_color)      \
    X(format_set_text_wrap)        \
    X(format_set_top)              \
    X(format_set_top_color)        \
    X(format_set_underline)        \
    X(lxw_strerror)                \
    X(lxw_workbook_free)           \
    X(workbook_add_format)         \
    X(workbook_add_worksheet)      \
    X(workbook_close)              \
    X(workbook_new)                \
    X(workbook_new_opt)            \
    X(workbook_set_properties)     \
    X(worksheet_autofilter)        \
    X(worksheet_fit_to_pages)      \
    X(worksheet_freeze_panes)      \
    X(worksheet_merge_range)       \
    X(worksheet_print_across)      \
    X(worksheet_print_area)        \
    X(worksheet_repeat_columns)    \
    X(worksheet_repeat_rows)       \
    X(worksheet_set_column)        \
    X(worksheet_set_footer)        \
    X(worksheet_set_h_pagebreaks)  \
    X(worksheet_set_header)        \
    X(worksheet_set_landscape)     \
    X(worksheet_set_paper)         \
    X(worksheet_set_row)           \
    X(worksheet_write_blank)       \
    X(worksheet_write_datetime)    \
    X(worksheet_write_number)      \
    X(worksheet_write_string)

namespace borvik::modules {

struct TXlsxModule {
    static constexpr int kVersion = 1;
    int Version = kVersion;
#define BORVIK_XLSX_MEMBER(Name) decltype(&::Name) Name;
    BORVIK_XLSX_CALLS(BORVIK_XLSX_MEMBER)
#undef BORVIK_XLSX_MEMBER
};

} // namespace borvik::modules

// Weak: null in the client, which loads the module instead.
extern "C" __attribute__((weak)) const borvik::modules::TXlsxModule* borvik_module_xlsx();

namespace borvik::modules {

// The table, loaded at the first call; null with Error (in the user's
// language) when it cannot be. Any thread.
inline const TXlsxModule* XlsxModule(QString* Error = nullptr)
{
    return borvik::Module<TXlsxModule>("xlsx", &borvik_module_xlsx, Error);
}

// Only once the export's start has loaded the module.
inline const TXlsxModule* xlsx()
{
    return XlsxModule();
}

} // namespace borvik::modules
