#include "report/Layout.h"
#include "report/LayoutContext.h"
#include "report/EngineText.h"

#include "platform/BoundedRead.h"
#include "platform/Cancellation.h"
#include "platform/Limits.h"
#include "report/Kinds.h"
#include "report/ObjectPrimitives.h"
#include "report/ReportScript.h"
#include "report/kinds/CrossTab.h"
#include "report/kinds/Memo.h"
#include "report/kinds/Page.h"
#include "report/kinds/Subreport.h"
#include "script/Supervision.h"

#include <QElapsedTimer>
#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QBuffer>
#include <QImageReader>
#include <QLoggingCategory>
#include <QSet>
#include <QTime>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <optional>

Q_LOGGING_CATEGORY(lcReportLayout, "borvik.report.layout")

namespace borvik::report {

namespace {

constexpr int kMaxPages = borvik::limits::ReportPages;
// Bands printed and data rows passed in one run: a band of no height never
// fills a page, so the page limit alone does not end it.
constexpr qint64 kMaxBands = borvik::limits::ReportBands;
constexpr qint64 kMaxItems = borvik::limits::ReportItems;
// The longest stretch of work between two calls of the progress callback
// (which keeps the window that prepares responsive).
constexpr qint64 kSliceMs = 10;
// Rows a chart or cross-tab reads from one source, and sub-reports inside
// sub-reports.
constexpr int kMaxObjectRows = 1000000;
constexpr int kMaxSubreportDepth = 8;

struct DataNode {
    const TemplateBand* band = nullptr;
    DataSource* source = nullptr;
    const TemplateBand* header = nullptr;
    const TemplateBand* footer = nullptr;
    std::vector<const TemplateBand*> groups;       // outer to inner
    std::vector<const TemplateBand*> groupFooters; // same index as groups
    std::vector<DataNode*> children;
    DataNode* parent = nullptr;
    bool active = false;
};

class Layout : public ObjectReader, private ScriptEngineSite, private LayoutContext::Site {
public:
    enum class Stop { None, Pages, Bands, Items, Cancelled, Shutdown };

    Layout(const LayoutInput& in, std::vector<PreparedPage>& pages, QStringList& warnings)
        : m_in(in), m_pages(pages), m_warnings(warnings), m_script(in.script), m_values(in, *this, m_totals)
    {
        m_slice.start();
    }

    // A sub-report's layout: it prints the bands of its page into the
    // parent's pages (flowing, breaking pages through the parent) or, on
    // its parent band, into pages of its own without page breaks.
    Layout(Layout& parent, std::vector<PreparedPage>& pages)
        : m_in(parent.m_in), m_pages(pages), m_warnings(parent.m_warnings), m_script(parent.m_script),
          m_values(parent.m_values, *this, m_totals), m_parent(&parent)
    {
        m_pageNo = parent.m_pageNo;
        m_outlineLevel = parent.m_outlineLevel;
    }

    Status run()
    {
        m_firstPage = int(m_pages.size());
        // A handler that runs long still has the progress callback asked
        // every slice; its "no" ends the handler and the run.
        std::optional<script::ScopedScriptPump> pump;
        if (m_script && m_in.progress)
            pump.emplace([this] { return askProgress(); }, std::chrono::milliseconds(kSliceMs));
        if (m_script) {
            m_script->setSite(this);
            if (m_in.firstPass)
                m_script->startReport();
        }
        for (const TemplatePage& tp : m_in.tmpl->pages)
            if (!m_stopped && !tp.isSubreport)
                runPage(tp);
        if (m_script) {
            if (m_in.finalPass)
                m_script->stopReport();
            m_script->setSite(nullptr);
        }
        switch (m_stop) {
        case Stop::None:
            break;
        case Stop::Shutdown:
            return Status::fail(engineText(QStringLiteral("Program sa ukončuje; príprava zostavy bola zastavená")));
        case Stop::Cancelled:
            return Status::fail(engineText(QStringLiteral("Príprava zostavy bola zrušená")));
        case Stop::Pages:
            return Status::fail(engineText(QStringLiteral("Zostava má viac ako %1 strán; jej príprava bola zastavená"))
                                    .arg(kMaxPages));
        case Stop::Bands:
            return Status::fail(engineText(QStringLiteral("Zostava tlačí viac ako %1 pásov a riadkov; jej príprava bola zastavená"))
                                    .arg(kMaxBands));
        case Stop::Items:
            return Status::fail(QStringLiteral("Zostava kreslí viac ako %1 prvkov; jej príprava bola zastavená")
                                    .arg(kMaxItems));
        }
        // Second pass: now the pages are counted.
        const QString total = QString::number(int(m_pages.size()) - m_firstPage);
        for (auto [page, item] : m_totalPageItems) {
            Primitive& p = m_pages[page].items[item];
            p.text.replace(LayoutContext::totalPagesMark(), total);
            p.sheetText.replace(LayoutContext::totalPagesMark(), total);
        }
        return Status::ok();
    }

    // ObjectReader and LayoutContext::Site
    ExprContext& context() override { return m_values; }
    QLocale locale() const override { return m_in.locale; }
    QString fieldText(const QString& source, const QString& field) override { return m_values.displayText(source, field); }
    void warn(const QString& line) override { warnOnce(line); }
    void missing(const MissingName& name) override { missingOnce(name); }
    int line() const override { return m_line; }
    const TemplateBand* printing() const override { return m_printing.empty() ? nullptr : m_printing.back(); }

    QString bandDataSet(const QString& band) const override
    {
        for (const TemplatePage& tp : m_in.tmpl->pages)
            for (const TemplateBand& b : tp.bands)
                if (b.name.compare(band, Qt::CaseInsensitive) == 0)
                    return b.dataSet;
        return {};
    }

    bool forEachRow(const QString& name, const std::function<void()>& row) override
    {
        DataSource* s = m_values.source(name);
        if (!s)
            return false;
        // The rows are read live, also where a footer shows the last row
        // of its group; the source's position is put back afterwards.
        const LayoutSnapshot* snap = m_values.snapshotOf(s);
        m_values.setSnapshot(s, nullptr);
        // A source already past its last row stays there (and reads as
        // that row).
        const bool past = s->eof();
        s->first();
        for (int n = 0; !s->eof() && n < kMaxObjectRows && !m_stopped; ++n) {
            row();
            s->next();
            if ((n & 255) == 255)
                poll();
        }
        if (!past || !s->eof()) {
            s->first();
            for (int i = 0, at = rowOf(s); i < at && !s->eof(); ++i)
                s->next();
        }
        if (snap)
            m_values.setSnapshot(s, snap);
        return true;
    }

private:
    // ---- the script's Engine --------------------------------------------

    // While a sub-report is laid out, the script's Engine is its layout.
    class ScriptSite {
    public:
        ScriptSite(ReportScript* script, Layout& inner, Layout& outer) : m_script(script), m_outer(outer)
        {
            if (m_script)
                m_script->setSite(&inner);
        }
        ~ScriptSite()
        {
            if (m_script)
                m_script->setSite(&m_outer);
        }
        ScriptSite(const ScriptSite&) = delete;
        ScriptSite& operator=(const ScriptSite&) = delete;

    private:
        ReportScript* m_script;
        Layout& m_outer;
    };

    double curY() const override { return m_y - m_top; }
    void setCurY(double y) override { m_y = std::clamp(m_top + y, m_top, std::max(m_top, m_bottomEdge)); }
    int pageNo() const override { return m_pageNo; }
    int totalPages() const override { return std::max(0, m_in.knownTotalPages); }
    double freeSpace() const override { return std::max(0.0, m_limit - m_y); }
    double pageWidth() const override { return m_width; }
    double pageHeight() const override { return m_bottomEdge - m_top; }
    bool finalPass() const override { return m_in.finalPass; }
    bool doublePass() const override { return m_in.doublePass; }
    ExprContext& expressions() override { return m_values; }
    DataSource* dataSource(const QString& name) override { return m_values.source(name); }

    void pageBreak() override
    {
        // Headers and footers cannot break their own page.
        if (m_tp && !m_inHeaders && !m_stopped)
            newPage();
    }

    bool showBand(TemplateBand& band) override
    {
        // A stopped run prints nothing more; the script's loop is no error.
        if (m_stopped)
            return true;
        if (!m_tp || m_printing.size() > 32
            || std::find(m_printing.begin(), m_printing.end(), &band) != m_printing.end())
            return false;
        printBand(&band);
        return true;
    }

    int rowOf(const DataSource* s) const
    {
        for (const Layout* l = this; l; l = l->m_parent)
            if (l->m_rowOf.contains(s))
                return l->m_rowOf.value(s);
        return 0;
    }

    // ---- stopping ------------------------------------------------------

    Layout& root()
    {
        Layout* l = this;
        while (l->m_parent)
            l = l->m_parent;
        return *l;
    }

    // Ends this layout and those it runs in; the first reason is the one
    // the run reports.
    void stop(Stop why)
    {
        Layout& r = root();
        if (r.m_stop == Stop::None)
            r.m_stop = why;
        for (Layout* l = this; l; l = l->m_parent)
            l->m_stopped = true;
    }

    // A band printed (or about to be: hidden ones count too), or a data row
    // passed without one.
    void step()
    {
        if (++root().m_steps > kMaxBands)
            stop(Stop::Bands);
        poll();
    }

    // Texts, lines, pictures... drawn.
    void drew(qsizetype items)
    {
        Layout& r = root();
        r.m_items += items;
        if (r.m_items > kMaxItems)
            stop(Stop::Items);
    }

    // Quitting ends the run; the progress callback is asked at most every
    // slice whether to go on.
    void poll()
    {
        if (borvik::ShutdownRequested())
            stop(Stop::Shutdown);
        Layout& r = root();
        // Cancelled inside a script handler this layout runs below.
        if (r.m_stop != Stop::None && !m_stopped)
            stop(r.m_stop);
        // Once stopped, the unwinding asks nobody again: a "no" is final.
        if (m_stopped || !m_in.progress || r.m_slice.elapsed() < kSliceMs)
            return;
        askProgress();
    }

    bool askProgress()
    {
        Layout& r = root();
        if (r.m_stop != Stop::None)
            return false;
        if (!m_in.progress(int(r.m_pages.size()) - r.m_firstPage)) {
            stop(borvik::ShutdownRequested() ? Stop::Shutdown : Stop::Cancelled);
            return false;
        }
        r.m_slice.restart();
        return true;
    }

    void missingOnce(const MissingName& m)
    {
        if (m_parent) {
            m_parent->missingOnce(m);
            return;
        }
        const QString line = missingNameText(m, {});
        if (m_warned.contains(line))
            return;
        m_warned.insert(line);
        qCInfo(lcReportLayout).noquote() << line;
        if (m_in.missing) {
            if (std::find(m_in.missing->begin(), m_in.missing->end(), m) == m_in.missing->end())
                m_in.missing->push_back(m);
        } else {
            m_warnings.append(line);
        }
    }

    void warnOnce(const QString& line)
    {
        if (m_parent) {
            m_parent->warnOnce(line);
            return;
        }
        if (m_warned.contains(line))
            return;
        m_warned.insert(line);
        qCInfo(lcReportLayout).noquote() << line;
        m_warnings.append(line);
    }

    // ---- structure ----------------------------------------------------

    void buildStructure(const TemplatePage& tp)
    {
        m_nodes.clear();
        m_masters.clear();
        m_title = m_summary = m_pageHeader = m_pageFooter = m_columnHeader = m_columnFooter = m_overlay = nullptr;
        m_pageObjects = nullptr;
        m_children.clear();

        std::vector<const TemplateBand*> sorted;
        for (const TemplateBand& b : tp.bands)
            sorted.push_back(&b);
        std::stable_sort(sorted.begin(), sorted.end(),
                         [](const TemplateBand* a, const TemplateBand* b) { return a->top < b->top; });

        const TemplateBand* pendingHeader = nullptr;
        std::vector<const TemplateBand*> pendingGroups;
        DataNode* lastMaster = nullptr;
        DataNode* lastDetail = nullptr;
        DataNode* last = nullptr;
        auto makeNode = [&](const TemplateBand* b, DataNode* parent) {
            auto n = std::make_unique<DataNode>();
            n->band = b;
            n->parent = parent;
            n->header = pendingHeader;
            n->groups = pendingGroups;
            n->groupFooters.assign(pendingGroups.size(), nullptr);
            pendingHeader = nullptr;
            pendingGroups.clear();
            if (!b->dataSet.isEmpty()) {
                n->source = m_values.source(b->dataSet);
                if (!n->source)
                    missingOnce({MissingName::Kind::Source, b->dataSet, {}});
            }
            DataNode* raw = n.get();
            if (parent)
                parent->children.push_back(raw);
            else
                m_masters.push_back(raw);
            m_nodes.push_back(std::move(n));
            return raw;
        };
        using K = TemplateBand::Kind;
        for (const TemplateBand* b : sorted) {
            switch (b->kind) {
            case K::ReportTitle: if (!m_title) m_title = b; break;
            case K::ReportSummary: if (!m_summary) m_summary = b; break;
            case K::PageHeader: if (!m_pageHeader) m_pageHeader = b; break;
            case K::PageFooter: if (!m_pageFooter) m_pageFooter = b; break;
            case K::ColumnHeader: if (!m_columnHeader) m_columnHeader = b; break;
            case K::ColumnFooter: if (!m_columnFooter) m_columnFooter = b; break;
            case K::Overlay: if (!m_overlay) m_overlay = b; break;
            case K::PageObjects: m_pageObjects = b; break;
            case K::Child: m_children.insert(b->name, b); break;
            case K::Header: pendingHeader = b; break;
            case K::GroupHeader: pendingGroups.push_back(b); break;
            case K::MasterData:
                last = lastMaster = makeNode(b, nullptr);
                lastDetail = nullptr;
                break;
            case K::DetailData:
                last = lastDetail = makeNode(b, lastMaster);
                break;
            case K::SubdetailData:
                last = makeNode(b, lastDetail ? lastDetail : lastMaster);
                break;
            case K::GroupFooter: {
                bool placed = false;
                for (DataNode* n = last; n && !placed; n = n->parent) {
                    for (int g = int(n->groups.size()) - 1; g >= 0; --g) {
                        if (!n->groupFooters[g]) {
                            n->groupFooters[g] = b;
                            placed = true;
                            break;
                        }
                    }
                }
                if (!placed)
                    warnOnce(engineText(QStringLiteral("Päta skupiny %1 nemá hlavičku skupiny; vynecháva sa")).arg(b->name));
                break;
            }
            case K::Footer: {
                bool placed = false;
                for (DataNode* n = last; n && !placed; n = n->parent) {
                    if (!n->footer) {
                        n->footer = b;
                        placed = true;
                    }
                }
                break;
            }
            }
        }

        // Aggregates read the rows of the band they name, or else of the
        // data band their footer belongs to, or else of the first master.
        Aggregates::Owners ownerData;
        for (const auto& n : m_nodes) {
            if (n->footer)
                ownerData.insert(n->footer, n->band);
            for (const TemplateBand* g : n->groupFooters)
                if (g)
                    ownerData.insert(g, n->band);
            for (const TemplateBand* g : n->groups)
                ownerData.insert(g, n->band);
            if (n->header)
                ownerData.insert(n->header, n->band);
        }
        const TemplateBand* firstMaster = m_masters.empty() ? nullptr : m_masters.front()->band;
        m_totals.build(tp, *m_in.tmpl, ownerData, firstMaster, [this](const MissingName& m) { missingOnce(m); });
    }

    // ---- pages --------------------------------------------------------

    void runPage(const TemplatePage& tp)
    {
        if (!tp.visible)
            return;
        // No page exists before the page's first one and after its last:
        // Engine.NewPage and ShowBand do nothing there.
        if (m_script)
            m_script->fire(tp.events, ScriptEvents::BeforePrint);
        if (!tp.visible)
            return;
        buildStructure(tp);
        m_tp = &tp;
        m_pageSize = QSizeF(tp.widthMm * kPixelsPerMm, tp.heightMm * kPixelsPerMm);
        m_left = tp.leftMm * kPixelsPerMm;
        m_top = tp.topMm * kPixelsPerMm;
        m_bottomEdge = m_pageSize.height() - tp.bottomMm * kPixelsPerMm;
        m_width = m_pageSize.width() - m_left - tp.rightMm * kPixelsPerMm;
        m_columnStep = tp.columns > 1 ? (tp.columnWidthMm + tp.columnGapMm) * kPixelsPerMm : 0;

        startPage(true);
        for (DataNode* m : m_masters)
            runNode(m);
        if (m_summary)
            printBand(m_summary);
        endPage(true);
        m_tp = nullptr;
        if (m_script)
            m_script->fire(tp.events, ScriptEvents::AfterPrint);
    }

    double footerSpace() const
    {
        double h = 0;
        if (m_pageFooter)
            h += m_pageFooter->height;
        if (m_columnFooter)
            h += m_columnFooter->height;
        return h;
    }

    void startPage(bool first)
    {
        PreparedPage page;
        page.size = m_pageSize;
        page.landscape = m_tp->landscape;
        m_pages.push_back(std::move(page));
        ++m_pageNo;
        // A data source that never ends must not take all memory; quitting
        // must not wait for a long report the GUI thread prepares.
        if (m_pageNo > kMaxPages)
            stop(Stop::Pages);
        poll();
        m_bandOnPage = 0;
        m_y = m_top;
        m_limit = m_bottomEdge - footerSpace();
        m_inHeaders = true;
        m_column = 0;
        m_across = Across{};
        pageFrame(*m_tp, m_pages.back().items);
        if (m_overlay && !m_overlay->printOnTop)
            printOverlay(m_overlay);
        if (m_pageObjects)
            printOverlay(m_pageObjects);
        const bool titleFirst = m_tp->titleBeforeHeader;
        if (first && m_title && titleFirst)
            printBand(m_title);
        if (m_pageHeader && (!first || m_pageHeader->printOnFirstPage))
            printBand(m_pageHeader);
        if (first && m_title && !titleFirst)
            printBand(m_title);
        m_columnTop = m_y;
        if (m_columnHeader)
            printBand(m_columnHeader);
        if (!first)
            reprintHeaders();
        m_inHeaders = false;
        m_contentTop = m_y;
    }

    void endPage(bool last)
    {
        endLine();
        const double saved = m_y;
        m_inHeaders = true;
        if (m_columnFooter) {
            m_y = m_bottomEdge - footerSpace();
            printBand(m_columnFooter);
        }
        if (m_pageFooter && (!last || m_pageFooter->printOnLastPage)
            && (m_pageNo != 1 || m_pageFooter->printOnFirstPage)) {
            m_y = m_bottomEdge - m_pageFooter->height;
            printBand(m_pageFooter);
        }
        if (m_overlay && m_overlay->printOnTop)
            printOverlay(m_overlay);
        m_inHeaders = false;
        m_y = saved;
    }

    // The overlay stands where the designer put it, under or over the
    // page's content; so do the objects placed on the page itself.
    void printOverlay(const TemplateBand* b)
    {
        const double saved = m_y;
        m_y = m_top + b->top;
        printBand(b);
        m_y = saved;
    }

    void newPage()
    {
        if (m_parent && !m_onParent) {
            // A flowing sub-report breaks its parent's page and goes on
            // below the parent's headers.
            endLine();
            m_parent->m_y = m_y;
            m_parent->m_bandOnPage = m_bandOnPage;
            m_parent->newPage();
            m_y = m_parent->m_y;
            m_limit = m_parent->m_limit;
            m_contentTop = m_y;
            m_pageNo = m_parent->m_pageNo;
            m_stopped = m_parent->m_stopped;
            m_bandOnPage = m_parent->m_bandOnPage;
            m_inHeaders = true;
            if (m_columnHeader)
                printBand(m_columnHeader);
            reprintHeaders();
            m_inHeaders = false;
            m_contentTop = m_y;
            return;
        }
        if (m_columnStep > 0 && m_column + 1 < m_tp->columns) {
            // The next column of the page, below the page's headers.
            endLine();
            ++m_column;
            m_y = m_columnTop;
            m_inHeaders = true;
            if (m_columnHeader)
                printBand(m_columnHeader);
            reprintHeaders();
            m_inHeaders = false;
            m_contentTop = m_y;
            return;
        }
        endPage(false);
        startPage(false);
    }

    void reprintHeaders()
    {
        for (const auto& n : m_nodes) {
            if (!n->active)
                continue;
            if (n->header && n->header->reprintOnNewPage)
                printBand(n->header);
            for (const TemplateBand* g : n->groups)
                if (g->reprintOnNewPage)
                    printBand(g);
        }
    }

    // ---- data bands ---------------------------------------------------

    void snapshot(DataNode* n, LayoutSnapshot& s)
    {
        s.fields.clear();
        if (!n->source || n->source->eof())
            return;
        for (const QString& f : n->source->fieldNames())
            s.fields.insert(f.toUpper(), {n->source->value(f), n->source->displayText(f)});
    }

    Value groupValue(const TemplateBand* g) { return g->condition ? evaluate(*g->condition, m_values) : Value(); }

    void runNode(DataNode* n)
    {
        DataSource* s = n->source;
        if (!s && !n->band->dataSet.isEmpty())
            return;
        const int fixedRows = s ? -1 : std::max(0, n->band->rowCount);
        if (s) {
            s->first();
            m_values.forgetLastRow(s);
            if (m_script && n->parent)
                m_script->fire(n->band->events, ScriptEvents::MasterDetail);
            if (s->eof())
                return;
        } else if (fixedRows == 0) {
            return;
        }
        if (s)
            m_rowOf.insert(s, 0);
        n->active = true;
        // Outline entries nest: a group's rows below its header's entry,
        // the details below their master row's entry.
        const int outlineBase = m_outlineLevel;
        auto groupLevel = [&](std::size_t g) {
            int level = outlineBase;
            for (std::size_t k = 0; k < g; ++k)
                level += n->groups[k]->outlineText ? 1 : 0;
            return level;
        };
        const int rowLevel = groupLevel(n->groups.size());
        if (n->header)
            printBand(n->header);
        std::vector<Value> groupValues;
        for (std::size_t g = 0; g < n->groups.size(); ++g) {
            groupValues.push_back(groupValue(n->groups[g]));
            m_outlineLevel = groupLevel(g);
            printBand(n->groups[g]);
        }
        m_outlineLevel = rowLevel;
        const bool needSnapshot = n->footer || std::any_of(n->groupFooters.begin(), n->groupFooters.end(),
                                                           [](const TemplateBand* b) { return b != nullptr; });
        LayoutSnapshot previous;
        int row = 0;
        int printed = 0;
        const int savedLine = m_line;
        for (;;) {
            poll();
            if (m_stopped || (s ? s->eof() : row >= fixedRows))
                break;
            if (row > 0 && !n->groups.empty()) {
                int changed = -1;
                for (std::size_t g = 0; g < n->groups.size(); ++g) {
                    if (!(groupValue(n->groups[g]) == groupValues[g])) {
                        changed = int(g);
                        break;
                    }
                }
                if (changed >= 0) {
                    printGroupFooters(n, changed, s, previous, row);
                    for (std::size_t g = std::size_t(changed); g < n->groups.size(); ++g) {
                        groupValues[g] = groupValue(n->groups[g]);
                        m_outlineLevel = groupLevel(g);
                        printBand(n->groups[g]);
                    }
                    m_outlineLevel = rowLevel;
                }
            }
            if (!n->band->printIfDetailEmpty && !n->children.empty() && !anyDetail(n)) {
                // As the designer's engine does: a master row without any
                // detail row is not printed unless the band says so.
                if (needSnapshot)
                    snapshot(n, previous);
                if (s)
                    s->next();
                ++row;
                if (s)
                    m_rowOf.insert(s, row);
                step(); // a row passed without a band
                continue;
            }
            m_line = ++printed;
            // The row counts for the page it lands on (page footer totals).
            printBand(n->band, [&] { m_totals.accumulate(n->band, Aggregates::Rows::OfOthers, m_values); });
            m_outlineLevel = rowLevel + (n->band->outlineText ? 1 : 0);
            for (DataNode* c : n->children) {
                runNode(c);
                m_line = printed;
            }
            m_outlineLevel = rowLevel;
            if (needSnapshot)
                snapshot(n, previous);
            if (s)
                s->next();
            ++row;
            if (s)
                m_rowOf.insert(s, row);
        }
        endLine();
        keepLastRow(n, needSnapshot ? &previous : nullptr, row);
        if (!n->groups.empty())
            printGroupFooters(n, 0, s, previous, row);
        if (n->footer) {
            BackOnLastRow back(*this, s, &previous, row);
            printBand(n->footer);
        }
        m_line = savedLine;
        m_outlineLevel = outlineBase;
        n->active = false;
        if (s)
            m_rowOf.remove(s);
    }

    // What reads the source after its walk ended reads its last row (the
    // snapshot of it when one was kept).
    void keepLastRow(DataNode* n, const LayoutSnapshot* kept, int row)
    {
        DataSource* s = n->source;
        if (!s || row == 0 || !s->eof())
            return;
        LayoutSnapshot last;
        if (kept) {
            last = *kept;
        } else {
            s->seek(row - 1);
            snapshot(n, last);
            // Back past the end: a band nested over the same source may
            // have walked it further than this walk's rows.
            s->seek(row);
            for (int i = 0; !s->eof() && i < kMaxObjectRows; ++i)
                s->next();
        }
        m_values.setLastRow(s, std::move(last));
    }

    bool anyDetail(const DataNode* n)
    {
        for (const DataNode* c : n->children) {
            if (c->source) {
                c->source->first();
                if (!c->source->eof())
                    return true;
            } else if (c->band->dataSet.isEmpty() && c->band->rowCount > 0) {
                return true;
            }
        }
        return false;
    }

    // Footers of groups [from, last], innermost first, showing the last
    // row of the group that ended.
    void printGroupFooters(DataNode* n, int from, DataSource* s, const LayoutSnapshot& previous, int row)
    {
        BackOnLastRow back(*this, s, &previous, row);
        for (int g = int(n->groups.size()) - 1; g >= from; --g)
            if (n->groupFooters[g])
                printBand(n->groupFooters[g]);
    }

    // While a footer prints, its source stands on the last row of what
    // ended (sub-reports and detail sources linked to it read that row, not
    // the next group's), then goes on at the row it reached.
    class BackOnLastRow {
    public:
        BackOnLastRow(Layout& layout, DataSource* s, const LayoutSnapshot* previous, int row)
            : m_layout(layout), m_source(row > 0 ? s : nullptr), m_row(row)
        {
            if (!s)
                return;
            m_layout.m_values.setSnapshot(s, previous);
            m_snapshotted = s;
            if (m_source) {
                m_source->seek(m_row - 1);
                m_layout.m_rowOf.insert(m_source, m_row - 1);
            }
        }
        ~BackOnLastRow()
        {
            if (m_snapshotted)
                m_layout.m_values.setSnapshot(m_snapshotted, nullptr);
            if (m_source) {
                m_source->seek(m_row);
                m_layout.m_rowOf.insert(m_source, m_row);
            }
        }
        BackOnLastRow(const BackOnLastRow&) = delete;
        BackOnLastRow& operator=(const BackOnLastRow&) = delete;

    private:
        Layout& m_layout;
        DataSource* m_source;
        DataSource* m_snapshotted = nullptr;
        int m_row;
    };

    // ---- one band -----------------------------------------------------

    static bool isZero(const Value& v) { return v.isNumber() && v.toDouble() == 0; }

    PrintedMemo memoText(const TemplateObject& o)
    {
        PrintedMemo out;
        int exprParts = 0;
        Value single;
        for (const TextPart& p : o.parts) {
            if (!p.expr) {
                out.text += p.literal;
                continue;
            }
            ++exprParts;
            const Expr& e = *p.expr;
            if (e.kind == Expr::Kind::Field && o.format.kind == DisplayFormat::Kind::Text && !p.hasFormat) {
                single = m_values.field(e.source, e.name);
                if (!(o.hideZeros && isZero(single)))
                    out.text += m_values.displayText(e.source, e.name);
                continue;
            }
            m_values.clearTotalPages();
            const Value v = evaluate(e, m_values);
            if (m_values.usedTotalPages())
                out.totalPages = true;
            single = v;
            if (!(o.hideZeros && isZero(v)))
                out.text += partText(p, o.format, v, m_in.locale);
        }
        if (exprParts == 1 && o.parts.size() == 1 && single.isNumber() && !(o.hideZeros && isZero(single))) {
            out.isNumber = true;
            out.number = single.toDouble();
        } else if (exprParts == 1 && o.parts.size() == 1
                   && (single.type() == Value::Type::Date || single.type() == Value::Type::DateTime)
                   && (o.format.kind == DisplayFormat::Kind::Text || o.format.kind == DisplayFormat::Kind::DateTime)) {
            // Spreadsheets get a date cell in the format the report shows.
            const QDateTime dt = single.toDateTime();
            if (dt.isValid()) {
                out.isDate = true;
                out.number = double(QDate(1899, 12, 30).daysTo(dt.date())) + dt.time().msecsSinceStartOfDay() / 86400000.0;
                out.dateFormat = o.format.kind == DisplayFormat::Kind::DateTime ? o.format.format : QString();
                if (out.dateFormat.isEmpty() && dt.time() != QTime(0, 0))
                    out.dateFormat = QStringLiteral("d.m.yyyy h:nn:ss");
            }
        }
        out.value = single;
        return out;
    }

    const Highlight* highlightOf(const TemplateObject& o, const PrintedMemo& printed)
    {
        for (const Highlight& h : o.highlights) {
            m_values.setHighlightValue(&printed.value);
            const bool holds = h.condition && evaluate(*h.condition, m_values).toBool();
            m_values.setHighlightValue(nullptr);
            if (holds)
                return &h;
        }
        return nullptr;
    }

    const QFont& font(const TemplateObject& o)
    {
        const QString key = o.fontFamily + QLatin1Char('|') + QString::number(o.fontPixels) + QLatin1Char('|')
                            + QString::number(o.fontStyle);
        auto it = m_fonts.find(key);
        if (it == m_fonts.end())
            it = m_fonts.insert(key, makeFont(o.fontFamily, o.fontPixels, o.fontStyle));
        return *it;
    }

    double textHeight(const TemplateObject& o, const QString& text)
    {
        // Fonts need the GUI application; without one memos keep their size.
        if (text.isEmpty() || !qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
            return 0;
        // Past the paper's height nothing of it shows.
        return memoTextHeight(o, font(o), text, m_pageSize.height(), measureMore());
    }

    // A long text is measured in slices, with quitting and the progress
    // callback heard between them.
    MeasureMore measureMore()
    {
        return [this] {
            poll();
            return !m_stopped;
        };
    }

    // A memo that takes its text's width: its longest line, unwrapped.
    double textWidth(const TemplateObject& o, const QString& text)
    {
        if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
            return o.rect.width();
        return memoTextWidth(o, font(o), text, m_pageSize.width(), measureMore());
    }

    QImage loadImage(const QString& pathOrData)
    {
        if (pathOrData.isEmpty())
            return {};
        auto it = m_images.find(pathOrData);
        if (it != m_images.end())
            return *it;
        QImage img;
        QString path = pathOrData;
        if (!m_in.templateFolder.isEmpty() && QFileInfo(path).isRelative())
            path = QDir(m_in.templateFolder).filePath(path);
        // A regular file only, read within the local files' limit: a named
        // pipe would hold the preparation for good.
        QFile file(path);
        QByteArray bytes;
        if (ReadRegularFile(file, bytes) == TReadResult::Ok) {
            QBuffer buffer(&bytes);
            QImageReader r(&buffer);
            img = r.read();
        }
        if (img.isNull())
            warnOnce(engineText(QStringLiteral("Obrázok %1 sa nedá načítať")).arg(pathOrData.left(200)));
        m_images.insert(pathOrData, img);
        return img;
    }

    QString pictureSource(const TemplateObject& o)
    {
        if (!o.dataField.isEmpty() && !o.dataSet.isEmpty())
            return m_values.displayText(o.dataSet, o.dataField);
        if (o.fileExpr)
            return evaluate(*o.fileExpr, m_values).toString();
        if (!o.fileLiteral.isEmpty()) {
            QString out;
            for (const TextPart& p : parseMemoText(o.fileLiteral, nullptr))
                out += p.expr ? evaluate(*p.expr, m_values).toString() : p.literal;
            return out;
        }
        return {};
    }

    static bool isDataBand(const TemplateBand* b) { return borvik::report::isDataBand(*b); }

    // Bands below the page header flow in the page's columns.
    double columnOffset(const TemplateBand* b) const
    {
        if (m_columnStep <= 0)
            return 0;
        using K = TemplateBand::Kind;
        switch (b->kind) {
        case K::ReportTitle:
        case K::PageHeader:
        case K::PageFooter:
        case K::Overlay:
        case K::PageObjects:
            return 0;
        default:
            return m_column * m_columnStep;
        }
    }

    double acrossStep(const TemplateBand* b) const
    {
        const double w = b->columnWidth > 0 ? b->columnWidth
                                            : (m_columnStep > 0 ? m_columnStep : m_width) / std::max(1, b->columns);
        return w + b->columnGap;
    }

    // Ends a line of a data band printed in columns: what follows goes
    // below its tallest row.
    void endLine()
    {
        if (!m_across.band)
            return;
        m_y = m_across.top + m_across.height;
        m_across = Across{};
    }

    struct SubOut {
        QList<Primitive> items;
        double height = 0;
    };

    const TemplatePage* subreportPage(const TemplateObject& o)
    {
        const auto* spec = static_cast<const SubreportSpec*>(o.spec.get());
        bool itself = false;
        for (const TemplatePage& tp : m_in.tmpl->pages) {
            if (tp.name.compare(spec->pageName, Qt::CaseInsensitive) != 0)
                continue;
            if (&tp != m_tp)
                return &tp;
            itself = true;
        }
        if (itself) {
            warnOnce(engineText(QStringLiteral("Podzostava %1 vkladá svoju vlastnú stranu %2; vynecháva sa"))
                         .arg(o.name, spec->pageName));
            return nullptr;
        }
        warnOnce(engineText(QStringLiteral("Podzostava %1 uvádza stranu %2, ktorú šablóna nemá"))
                     .arg(o.name, spec->pageName));
        return nullptr;
    }

    int nesting() const
    {
        int n = 0;
        for (const Layout* l = m_parent; l; l = l->m_parent)
            ++n;
        return n;
    }

    // The bands of a sub-report's page, from (x, y), in the parent's page.
    void runSub(const TemplatePage& tp, double x, double y, double width)
    {
        buildStructure(tp);
        m_tp = &tp;
        m_pageSize = m_parent->m_pageSize;
        m_left = x;
        m_top = m_parent->m_top;
        m_bottomEdge = m_parent->m_bottomEdge;
        m_width = width;
        m_columnStep = 0;
        m_y = y;
        if (m_onParent) {
            PreparedPage page;
            page.size = m_pageSize;
            m_pages.push_back(std::move(page));
            m_limit = std::numeric_limits<double>::max() / 4;
            m_contentTop = 0;
            m_bandOnPage = 0;
        } else {
            m_limit = m_parent->m_limit;
            m_contentTop = m_parent->m_contentTop;
            m_bandOnPage = m_parent->m_bandOnPage;
        }
        if (m_title)
            printBand(m_title);
        for (DataNode* m : m_masters)
            runNode(m);
        if (m_summary)
            printBand(m_summary);
        endLine();
    }

    bool subreportAllowed(const TemplateObject& o, const TemplatePage& page)
    {
        // A page inside itself would print without end.
        for (const Layout* l = this; l; l = l->m_parent) {
            if (l->m_tp == &page) {
                warnOnce(engineText(QStringLiteral("Podzostava %1 tlačí stranu %2 vnútri seba samej; vynecháva sa")).arg(o.name, page.name));
                return false;
            }
        }
        if (nesting() < kMaxSubreportDepth)
            return true;
        warnOnce(engineText(QStringLiteral("Podzostava %1 je vnorená hlbšie ako %2 úrovní; vynecháva sa")).arg(o.name).arg(kMaxSubreportDepth));
        return false;
    }

    SubOut subreportOnParent(const TemplateObject& o)
    {
        SubOut out;
        const TemplatePage* tp = subreportPage(o);
        if (!tp || !subreportAllowed(o, *tp))
            return out;
        std::vector<PreparedPage> pages;
        Layout sub(*this, pages);
        sub.m_onParent = true;
        {
            ScriptSite site(m_script, sub, *this);
            sub.runSub(*tp, 0, 0, o.rect.width());
        }
        m_stopped = m_stopped || sub.m_stopped;
        if (!pages.empty())
            out.items = pages.front().items;
        out.height = sub.m_y;
        return out;
    }

    void subreportFlow(const TemplateObject& o, double x, double y)
    {
        const TemplatePage* tp = subreportPage(o);
        if (!tp || !subreportAllowed(o, *tp))
            return;
        Layout sub(*this, m_pages);
        m_inFlow = true;
        {
            ScriptSite site(m_script, sub, *this);
            sub.runSub(*tp, x, y, o.rect.width());
        }
        m_inFlow = false;
        m_y = sub.m_y;
        m_bandOnPage = sub.m_bandOnPage;
        m_pageNo = sub.m_pageNo;
        m_stopped = m_stopped || sub.m_stopped;
        m_totalPageItems.insert(m_totalPageItems.end(), sub.m_totalPageItems.begin(), sub.m_totalPageItems.end());
    }

    // A cross-tab from (x of the object, y) on: its rows go down the pages
    // with the column headers repeated, its columns that do not fit go on
    // the next pages, each part with the row headers.
    void crossTabFlow(const TemplateObject& o, const TemplateBand* b, double y)
    {
        const auto& spec = static_cast<const CrossTabSpec&>(*o.spec);
        CrossGrid g;
        const Status st = buildCrossGrid(spec, *this, g);
        spec.added.clear(); // the script's values were for this print
        if (!st) {
            warnOnce(engineText(QStringLiteral("Krížová tabuľka %1 sa netlačí: %2")).arg(o.name, st.error));
            return;
        }
        if (g.rows.empty())
            return;
        auto x = [&] { return m_left + columnOffset(b) + o.rect.left(); };
        const double right = m_pageSize.width() - m_tp->rightMm * kPixelsPerMm;
        const auto parts = crossColumnParts(g, std::max(1.0, right - x()));
        m_y = y;
        for (std::size_t part = 0; part < parts.size() && !m_stopped; ++part) {
            // Plain variables: clang 14 cannot capture structured bindings.
            const int first = parts[part].first;
            const int last = parts[part].second;
            if (part > 0)
                newPage();
            auto row = [&](int r) {
                QList<Primitive>& items = m_pages.back().items;
                const qsizetype before = items.size();
                crossRowPrimitives(g, r, first, last, QPointF(x(), m_y), m_bandOnPage++, items);
                drew(items.size() - before);
                m_y += g.rowHeights[std::size_t(r)];
            };
            for (int r = 0; r < g.headerRows; ++r)
                row(r);
            for (int r = g.headerRows; r < int(g.rows.size()) && !m_stopped; ++r) {
                if (m_y + g.rowHeights[std::size_t(r)] > m_limit + 0.001 && m_y > m_contentTop + 0.001) {
                    newPage();
                    for (int h = 0; h < g.headerRows; ++h)
                        row(h);
                }
                row(r);
            }
        }
    }

    // The template script's part in printing a band, in the order the
    // format runs it: the band's OnBeforePrint (which may hide the band),
    // its objects' OnBeforePrint, the data filled in, the objects' and the
    // data band's OnAfterData, OnAfterCalcHeight, the band placed, the
    // band's and then its objects' OnAfterPrint. What a script changes in
    // the band's objects meanwhile lasts for this print.
    class BandScript {
    public:
        BandScript(ReportScript* script, const TemplateBand& b) : m_script(script), m_band(b)
        {
            if (!m_script)
                return;
            // The preparation's own copy of the template, which the script
            // changes as it runs.
            m_script->beginBand(const_cast<TemplateBand&>(b));
            for (const TemplateObject& o : b.objects)
                m_script->fire(o.events, ScriptEvents::BeforePrint);
        }
        ~BandScript()
        {
            if (!m_script)
                return;
            m_script->endBand();
        }
        BandScript(const BandScript&) = delete;
        BandScript& operator=(const BandScript&) = delete;

        void dataFilled(std::vector<PrintedMemo>& texts)
        {
            if (!m_script)
                return;
            m_script->dataFilled(texts);
            for (const TemplateObject& o : m_band.objects)
                m_script->fire(o.events, ScriptEvents::AfterData);
            if (isDataBand(&m_band))
                m_script->fire(m_band.events, ScriptEvents::AfterData);
        }

        double heightCalculated(double height)
        {
            if (!m_script)
                return height;
            const double designed = m_band.height;
            m_script->fire(m_band.events, ScriptEvents::AfterCalcHeight);
            return m_band.height != designed ? std::max(0.0, m_band.height) : height;
        }

        void printed()
        {
            if (!m_script)
                return;
            m_script->fire(m_band.events, ScriptEvents::AfterPrint);
            for (const TemplateObject& o : m_band.objects)
                m_script->fire(o.events, ScriptEvents::AfterPrint);
        }

    private:
        ReportScript* m_script;
        const TemplateBand& m_band;
    };

    void printBand(const TemplateBand* b, const std::function<void()>& placed = {})
    {
        // A chain of child bands that leads back to a band being printed
        // ends there.
        if (m_stopped || std::find(m_printing.begin(), m_printing.end(), b) != m_printing.end())
            return;
        step();
        if (m_stopped)
            return;
        // On the list from its OnBeforePrint on: a handler cannot show the
        // band it is printing.
        m_printing.push_back(b);
        if (m_script)
            m_script->fire(b->events, ScriptEvents::BeforePrint);
        if (b->visible && !m_stopped) {
            layBand(b, placed);
            if (!b->childName.isEmpty()) {
                if (const TemplateBand* c = m_children.value(b->childName))
                    printBand(c);
            }
        } else if (placed && !m_stopped) {
            m_totals.accumulateHidden(b, m_values);
        }
        m_printing.pop_back();
    }

    void layBand(const TemplateBand* b, const std::function<void()>& placed)
    {
        // A data row's own totals include it; a row that ends up not
        // printed takes its part back.
        Aggregates::Saved ownTotals;
        if (placed && isDataBand(b)) {
            ownTotals = m_totals.ownTotals(b);
            m_totals.accumulate(b, Aggregates::Rows::OfItself, m_values);
        }
        const auto takeBack = [&] { m_totals.restore(ownTotals); };
        BandScript script(m_script, *b);
        // Evaluate once, then measure and place.
        std::vector<PrintedMemo> texts(b->objects.size());
        std::vector<SubOut> onParent(b->objects.size());
        double height = b->height;
        bool flows = false;
        for (std::size_t i = 0; i < b->objects.size(); ++i) {
            const TemplateObject& o = b->objects[i];
            if (o.kind == TemplateObject::Kind::Subreport) {
                if (!o.visible)
                    continue;
                if (static_cast<const SubreportSpec&>(*o.spec).printOnParent) {
                    // On its parent band the sub-report makes the band taller.
                    onParent[i] = subreportOnParent(o);
                    height = std::max(height, o.rect.top() + onParent[i].height);
                } else {
                    flows = true;
                }
                continue;
            }
            if (o.kind == TemplateObject::Kind::CrossTab) {
                flows = true;
                continue;
            }
            if (o.kind == TemplateObject::Kind::Memo && o.visible)
                texts[i] = memoText(o);
        }
        script.dataFilled(texts);
        std::vector<const Highlight*> highlights(b->objects.size());
        for (std::size_t i = 0; i < b->objects.size(); ++i)
            if (b->objects[i].kind == TemplateObject::Kind::Memo && b->objects[i].visible)
                highlights[i] = highlightOf(b->objects[i], texts[i]);
        // Measured once unless a handler changes the text: a long text costs.
        std::vector<std::optional<std::pair<QString, double>>> measured(b->objects.size());
        for (std::size_t i = 0; i < b->objects.size(); ++i) {
            const TemplateObject& o = b->objects[i];
            if (o.kind == TemplateObject::Kind::Memo && o.visible && o.stretch && b->stretched) {
                measured[i].emplace(texts[i].text, std::max(o.rect.height(), textHeight(o, texts[i].text)));
                height = std::max(height, o.rect.top() + measured[i]->second);
            }
        }
        height = script.heightCalculated(height);
        if (!b->visible) {
            takeBack();
            if (placed)
                m_totals.accumulateHidden(b, m_values);
            return;
        }
        // Aggregates printed by a footer start again after it.
        if (!isDataBand(b))
            m_totals.restartAfter(b);

        using K = TemplateBand::Kind;
        // A data band in columns prints its rows side by side.
        const bool across = isDataBand(b) && b->columns > 1 && !m_inHeaders;
        if (m_across.band && m_across.band != b && b->kind != K::Overlay && b->kind != K::PageObjects
            && !m_inHeaders)
            endLine();
        const bool continuing = across && m_across.band == b;
        if (!m_inHeaders && !continuing) {
            const bool somethingOnPage = m_y > m_contentTop + 0.001;
            if (somethingOnPage && ((b->startNewPage && !m_onParent) || m_y + height > m_limit + 0.001)) {
                // The new page's headers were evaluated; our texts stay as
                // they were computed for this row.
                newPage();
            }
        }
        if (across && !continuing)
            m_across = Across{b, 0, m_y, 0};
        const double x = m_left + columnOffset(b) + (across ? m_across.column * acrossStep(b) : 0);

        if (placed)
            placed();
        PreparedPage& page = m_pages.back();
        const qsizetype itemsBefore = page.items.size();
        const int pageIndex = int(m_pages.size()) - 1;
        const int bandIndex = m_bandOnPage++;
        const double bandTop = m_y;
        if (b->outlineText)
            page.outline.append({evaluate(*b->outlineText, m_values).toString(), bandTop, m_outlineLevel});
        for (std::size_t i = 0; i < b->objects.size(); ++i) {
            const TemplateObject& o = b->objects[i];
            if (!o.visible)
                continue;
            ObjectContent c;
            if (o.kind == TemplateObject::Kind::Memo) {
                const PrintedMemo& t = texts[i];
                if (o.stretchToBand)
                    c.height = height - o.rect.top();
                else if (o.stretch && b->stretched)
                    c.height = measured[i] && measured[i]->first.isSharedWith(t.text)
                                   ? measured[i]->second
                                   : std::max(o.rect.height(), textHeight(o, t.text));
                if (o.autoWidth)
                    c.width = textWidth(o, t.text);
                c.text = t.text;
                c.isNumber = t.isNumber;
                c.number = t.number;
                c.highlight = highlights[i];
                c.isDate = t.isDate;
                c.dateFormat = t.dateFormat;
            } else if (o.kind == TemplateObject::Kind::Picture) {
                c.image = loadImage(pictureSource(o));
            } else if (o.kind == TemplateObject::Kind::Subreport) {
                // Laid out above; a flowing one follows the band.
                c.items = std::move(onParent[i].items);
            } else {
                c.reader = this;
            }
            c.band = bandIndex;
            const int first = int(page.items.size());
            const int added = objectPrimitives(o, c, QPointF(x, m_y), page.items);
            for (int k = first; k < first + added; ++k) {
                Primitive& q = page.items[k];
                q.band = bandIndex;
                if ((q.kind == Primitive::Kind::Text || q.kind == Primitive::Kind::RichText) && (o.kind == TemplateObject::Kind::Subreport || k == first)
                    && (o.kind == TemplateObject::Kind::Subreport ? q.text.contains(LayoutContext::totalPagesMark()) : texts[i].totalPages))
                    m_totalPageItems.push_back({pageIndex, k});
            }
        }
        drew(page.items.size() - itemsBefore);
        if (across) {
            m_across.height = std::max(m_across.height, height);
            if (++m_across.column >= b->columns)
                endLine();
        } else {
            m_y += height;
        }
        if (flows) {
            // Sub-reports and cross-tabs go on below their place in the
            // band, across pages when they must.
            for (const TemplateObject& o : b->objects) {
                if (!o.visible)
                    continue;
                const bool samePage = int(m_pages.size()) - 1 == pageIndex;
                const double end = m_y;
                const double y = samePage ? bandTop + o.rect.top() : m_y;
                if (o.kind == TemplateObject::Kind::CrossTab)
                    crossTabFlow(o, b, y);
                else if (o.kind == TemplateObject::Kind::Subreport
                         && !static_cast<const SubreportSpec&>(*o.spec).printOnParent)
                    subreportFlow(o, x + o.rect.left(), y);
                else
                    continue;
                if (int(m_pages.size()) - 1 == pageIndex)
                    m_y = std::max(m_y, end);
            }
        }
        script.printed();
    }

    const LayoutInput& m_in;
    std::vector<PreparedPage>& m_pages;
    QStringList& m_warnings;
    ReportScript* m_script = nullptr;
    std::vector<const TemplateBand*> m_printing; // bands being printed, outermost first
    QSet<QString> m_warned;
    QHash<QString, QFont> m_fonts;
    QHash<QString, QImage> m_images;
    Aggregates m_totals;
    LayoutContext m_values; // what the expressions read

    std::vector<std::unique_ptr<DataNode>> m_nodes;
    std::vector<DataNode*> m_masters;
    const TemplateBand* m_title = nullptr;
    const TemplateBand* m_summary = nullptr;
    const TemplateBand* m_pageHeader = nullptr;
    const TemplateBand* m_pageFooter = nullptr;
    const TemplateBand* m_columnHeader = nullptr;
    const TemplateBand* m_columnFooter = nullptr;
    const TemplateBand* m_overlay = nullptr;
    const TemplateBand* m_pageObjects = nullptr;
    QHash<QString, const TemplateBand*> m_children;

    const TemplatePage* m_tp = nullptr;
    QSizeF m_pageSize;
    double m_left = 0, m_top = 0, m_bottomEdge = 0, m_width = 0;
    double m_y = 0, m_limit = 0, m_contentTop = 0;
    bool m_inHeaders = false;
    int m_pageNo = 0;
    int m_firstPage = 0;
    int m_bandOnPage = 0;
    int m_outlineLevel = 0;
    int m_line = 0;
    bool m_stopped = false;
    // Kept by the outermost layout: why the run stopped, the bands and
    // rows counted, the items drawn, the time since the progress callback
    // was last called.
    Stop m_stop = Stop::None;
    qint64 m_steps = 0;
    qint64 m_items = 0;
    QElapsedTimer m_slice;
    std::vector<std::pair<int, int>> m_totalPageItems;

    // Page columns: the column printed into and where the columns start.
    int m_column = 0;
    double m_columnStep = 0;
    double m_columnTop = 0;
    // A line of a data band printed in columns.
    struct Across {
        const TemplateBand* band = nullptr;
        int column = 0;
        double top = 0;
        double height = 0;
    };
    Across m_across;
    // The row each running data source stands on, to put it back after an
    // object read all its rows.
    QHash<const DataSource*, int> m_rowOf;
    // Sub-reports.
    Layout* m_parent = nullptr;
    bool m_onParent = false;
    bool m_inFlow = false;
};

} // namespace

Status layoutReport(const LayoutInput& in, std::vector<PreparedPage>& pages, QStringList& warnings)
{
    if (!in.tmpl)
        return Status::fail(engineText(QStringLiteral("Zostava nemá šablónu")));
    Layout l(in, pages, warnings);
    return l.run();
}

} // namespace borvik::report
