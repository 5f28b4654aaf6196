#pragma once
// The C library's numbers stay those of the "C" locale for the whole
// process. Qt's application object sets the C library's locale from the
// desktop (setlocale(LC_ALL, "")); on a Slovak desktop printf would then
// write "17,81" and strtod stop at the ".", and the libraries that format
// or read numbers through them (libxlsxwriter's cells, libzint, qpdf) would
// write files no other program reads. The user's number settings are Qt's
// and the client's own (logic/CrmMain.h), which never ask the C library.
//
// Call right after the application object is made, before any other
// thread starts: setlocale is not safe to call while others run.

#include <clocale>

namespace borvik {

inline void KeepCNumbers()
{
    std::setlocale(LC_NUMERIC, "C");
}

} // namespace borvik
