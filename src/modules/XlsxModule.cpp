#include "modules/XlsxModule.h"

namespace borvik::modules {

namespace {

#define BORVIK_XLSX_ENTRY(Name) &::Name,
const TXlsxModule table{TXlsxModule::kVersion, BORVIK_XLSX_CALLS(BORVIK_XLSX_ENTRY)};
#undef BORVIK_XLSX_ENTRY

} // namespace

} // namespace borvik::modules

extern "C" __attribute__((visibility("default"))) const borvik::modules::TXlsxModule* borvik_module_xlsx()
{
    return &borvik::modules::table;
}
