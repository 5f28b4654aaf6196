#pragma once
// The PDF module: what Qt's PDF writer cannot say (the outline, the viewer
// preferences, the permissions), written by rewriting the file through qpdf.
// Plain types only: the module is built apart from the report engine.

#include <string>
#include <vector>

namespace borvik::modules {

struct TPdfOutlineEntry {
    std::string Title; // UTF-8
    int Level = 0;
    double Top = 0; // points below the top of the page
};

struct TPdfPageOutline {
    double Height = 0; // points, when the page's own box says nothing
    std::vector<TPdfOutlineEntry> Entries;
};

struct TPdfStructure {
    std::string Source, Target;         // file names as the system spells them
    std::vector<TPdfPageOutline> Pages; // empty: no outline
    bool FitWindow = false, CenterWindow = false;
    bool Protect = false, AllowCopy = false, AllowModify = false, AllowAnnotate = false, AllowPrint = false;
    std::string OwnerPassword;
};

struct TPdfModule {
    static constexpr int kVersion = 1;
    int Version = kVersion;
    // Writes Source with the structure into Target; false with Error (qpdf's
    // own words) when it cannot.
    bool (*Rewrite)(const TPdfStructure& Pdf, std::string* Error);
};

} // namespace borvik::modules

// Weak: null in the client, which loads the module instead.
extern "C" __attribute__((weak)) const borvik::modules::TPdfModule* borvik_module_pdf();
