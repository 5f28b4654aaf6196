#include "modules/PdfModule.h"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFWriter.hh>

#include <algorithm>
#include <exception>

namespace borvik::modules {

namespace {

// The outline of the pages' entries under the catalogue: each entry goes
// to the top of its band on its page; every level is open.
void addOutline(QPDF& pdf, const std::vector<TPdfPageOutline>& pages)
{
    const std::vector<QPDFObjectHandle>& pdfPages = pdf.getAllPages();
    struct Item {
        QPDFObjectHandle h;
        int parent = -1;
        std::vector<int> kids;
    };
    std::vector<Item> items;
    std::vector<int> top, open;
    auto rootOutline = pdf.makeIndirectObject(QPDFObjectHandle::newDictionary());
    rootOutline.replaceKey("/Type", QPDFObjectHandle::newName("/Outlines"));
    for (std::size_t p = 0; p < pages.size() && p < pdfPages.size(); ++p) {
        QPDFObjectHandle page = pdfPages[p];
        double height = pages[p].Height;
        QPDFObjectHandle box = page.getKey("/MediaBox");
        if (box.isArray() && box.getArrayNItems() == 4 && box.getArrayItem(3).isNumber())
            height = box.getArrayItem(3).getNumericValue();
        for (const TPdfOutlineEntry& e : pages[p].Entries) {
            // A level deeper than the one open below it hangs on the last.
            const int level = std::clamp(e.Level, 0, int(open.size()));
            open.resize(std::size_t(level));
            Item item;
            item.parent = open.empty() ? -1 : open.back();
            item.h = pdf.makeIndirectObject(QPDFObjectHandle::newDictionary());
            item.h.replaceKey("/Title", QPDFObjectHandle::newUnicodeString(e.Title));
            const double y = std::max(0.0, height - e.Top);
            item.h.replaceKey("/Dest", QPDFObjectHandle::newArray({page, QPDFObjectHandle::newName("/XYZ"),
                                                                   QPDFObjectHandle::newNull(),
                                                                   QPDFObjectHandle::newReal(y, 2),
                                                                   QPDFObjectHandle::newNull()}));
            const int index = int(items.size());
            (item.parent < 0 ? top : items[std::size_t(item.parent)].kids).push_back(index);
            items.push_back(std::move(item));
            open.push_back(index);
        }
    }
    // Descendants come after their parent: counted from the end.
    std::vector<long long> shown(items.size(), 0);
    for (std::size_t i = items.size(); i-- > 0;)
        for (int k : items[i].kids)
            shown[i] += 1 + shown[std::size_t(k)];
    auto link = [&](QPDFObjectHandle parent, const std::vector<int>& kids) {
        if (kids.empty())
            return;
        parent.replaceKey("/First", items[std::size_t(kids.front())].h);
        parent.replaceKey("/Last", items[std::size_t(kids.back())].h);
        for (std::size_t k = 0; k < kids.size(); ++k) {
            QPDFObjectHandle h = items[std::size_t(kids[k])].h;
            h.replaceKey("/Parent", parent);
            if (k > 0)
                h.replaceKey("/Prev", items[std::size_t(kids[k - 1])].h);
            if (k + 1 < kids.size())
                h.replaceKey("/Next", items[std::size_t(kids[k + 1])].h);
        }
    };
    long long total = 0;
    for (int k : top)
        total += 1 + shown[std::size_t(k)];
    link(rootOutline, top);
    rootOutline.replaceKey("/Count", QPDFObjectHandle::newInteger(total));
    for (std::size_t i = 0; i < items.size(); ++i) {
        link(items[i].h, items[i].kids);
        if (shown[i] > 0)
            items[i].h.replaceKey("/Count", QPDFObjectHandle::newInteger(shown[i]));
    }
    QPDFObjectHandle root = pdf.getRoot();
    root.replaceKey("/Outlines", rootOutline);
    root.replaceKey("/PageMode", QPDFObjectHandle::newName("/UseOutlines"));
}

bool rewrite(const TPdfStructure& o, std::string* error)
{
    try {
        QPDF pdf;
        pdf.setSuppressWarnings(true);
        pdf.processFile(o.Source.c_str());
        if (!o.Pages.empty())
            addOutline(pdf, o.Pages);
        if (o.FitWindow || o.CenterWindow) {
            QPDFObjectHandle prefs = QPDFObjectHandle::newDictionary();
            if (o.FitWindow)
                prefs.replaceKey("/FitWindow", QPDFObjectHandle::newBool(true));
            if (o.CenterWindow)
                prefs.replaceKey("/CenterWindow", QPDFObjectHandle::newBool(true));
            pdf.getRoot().replaceKey("/ViewerPreferences", prefs);
        }
        QPDFWriter writer(pdf, o.Target.c_str());
        if (o.Protect) {
            writer.setR6EncryptionParameters("", o.OwnerPassword.c_str(), true, o.AllowCopy, o.AllowModify,
                                             o.AllowAnnotate, o.AllowAnnotate, o.AllowModify,
                                             o.AllowPrint ? qpdf_r3p_full : qpdf_r3p_none, true);
        }
        writer.write();
        return true;
    } catch (const std::exception& e) {
        if (error)
            *error = e.what();
        return false;
    }
}

const TPdfModule table{TPdfModule::kVersion, &rewrite};

} // namespace

} // namespace borvik::modules

extern "C" __attribute__((visibility("default"))) const borvik::modules::TPdfModule* borvik_module_pdf()
{
    return &borvik::modules::table;
}
