/*
 * Holds the template tree the designer edits and turns every edit into one undo step. Queries such
 * as kindOf, bands, objects and pageOf classify nodes by their tag and their parents' tags. Edits
 * build a QUndoCommand holding leaf commands from DesignCommands.h; growToHold or restack often
 * add band changes to the same step before it is pushed. Commands report what they touched through
 * touch(). flush() runs after push, undo and redo and emits one changed signal with the touched
 * nodes and a structure flag. BandRoles relates a page's bands the way the engine does, and
 * bandPlace uses it to find where a new band may go.
 */
#include "report/DesignModel.h"
#include "report/DesignCommands.h"
#include "report/EngineText.h"

#include "report/TemplateReader.h"
#include "report/kinds/DialogPage.h"
#include "report/kinds/Memo.h"
#include "report/kinds/Page.h"
#include "report/kinds/Report.h"
#include "report/kinds/Subreport.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <functional>

namespace borvik::report {

using namespace design;

namespace {

// ---- helpers --------------------------------------------------------------

bool isBandTag(const TemplateNode& n) { return bandKind(n.tag) != nullptr; }

// -1 for bands without data and for unknown tags; BandRoles treats only 0 and above as data bands.
int dataLevel(const TemplateNode* n)
{
    const BandKind* k = bandKind(n->tag);
    return k ? k->dataLevel : -1;
}

// A band-like element of no known kind stands on its own.
BandRole roleOf(const TemplateNode* n)
{
    const BandKind* k = bandKind(n->tag);
    return k ? k->role : BandRole::Page;
}

// What a missing element reads as: every attribute at its fallback.
const TemplateNode& orEmpty(const TemplateNode* node)
{
    static const TemplateNode empty;
    return node ? *node : empty;
}

// Unknown tags rank 3, the same bound bandPlace uses when it places a master data band.
int rankOf(const TemplateNode* n)
{
    const BandKind* k = bandKind(n->tag);
    return k ? k->rank : 3;
}

// Gives nullopt for a missing attribute, so SetAttributes can tell an absent attribute from an
// empty one and restore it as absent.
std::optional<QString> attrOf(const TemplateNode* n, const QString& name)
{
    for (const auto& a : n->attributes)
        if (a.first == name)
            return a.second;
    return std::nullopt;
}

// -1 when the attribute is absent, and SetAttributes then appends it when it comes back.
int attrIndex(const TemplateNode* n, const QString& name)
{
    for (qsizetype k = 0; k < n->attributes.size(); ++k)
        if (n->attributes[k].first == name)
            return int(k);
    return -1;
}

// The bands of a page as the engine relates them: for each band of the
// print order, the data band it belongs to (headers, group headers and
// footers, footers; a child band goes with the band naming it) and each
// data band's parent data band.
struct BandRoles {
    QList<TemplateNode*> order;
    QList<int> owner;      // index of the data band, -1 for none
    QList<int> parentData; // data bands: index of their parent data band
    // groups counts the group headers each data band has; groupFooters counts how many of those a
    // group footer has already closed.
    QList<int> groups, groupFooters;
    // Per data band: whether a Header is assigned to it, and whether a Footer is.
    QList<bool> hasHeader, hasFooter;

    explicit BandRoles(const QList<TemplateNode*>& bands) : order(bands)
    {
        const int n = int(order.size());
        owner.fill(-1, n);
        parentData.fill(-1, n);
        groups.fill(0, n);
        groupFooters.fill(0, n);
        hasHeader.fill(false, n);
        hasFooter.fill(false, n);
        // Headers and group headers seen since the last data band; they all belong to the next
        // data band.
        QList<int> pending;
        int lastMaster = -1, lastDetail = -1, last = -1;
        // Worked example, bands in order Header, GroupHeader, Master(level 0), Detail(level 1),
        // Footer, GroupFooter, Footer. Both headers go to Master, setting hasHeader and groups=1.
        // Detail's parent is Master. The first Footer goes to Detail. The GroupFooter finds Detail
        // with no groups and goes to Master. The last Footer skips Detail, which already has a
        // footer, and goes to Master.
        for (int i = 0; i < n; ++i) {
            const BandRole role = roleOf(order[i]);
            const int level = dataLevel(order[i]);
            if (role == BandRole::Header || role == BandRole::GroupHeader) {
                pending << i;
            } else if (role == BandRole::Data) {
                for (int p : pending) {
                    owner[p] = i;
                    if (roleOf(order[p]) == BandRole::Header)
                        hasHeader[i] = true;
                    else
                        ++groups[i];
                }
                pending.clear();
                // Level 0 starts a new master and forgets the last detail. Level 1 hangs under the
                // last master. Deeper levels hang under the last detail, or under the master when
                // there is none. A data band before any master keeps parent -1.
                if (level == 0) {
                    lastMaster = last = i;
                    lastDetail = -1;
                } else if (level == 1) {
                    parentData[i] = lastMaster;
                    lastDetail = last = i;
                } else {
                    parentData[i] = lastDetail >= 0 ? lastDetail : lastMaster;
                    last = i;
                }
            } else if (role == BandRole::GroupFooter) {
                // Walks up from the last data band to the first one that still has a group header
                // without a footer; with none, owner stays -1.
                for (int d = last; d >= 0; d = parentData[d])
                    if (groupFooters[d] < groups[d]) {
                        ++groupFooters[d];
                        owner[i] = d;
                        break;
                    }
            } else if (role == BandRole::Footer) {
                // Walks up from the last data band to the nearest one without a footer yet; with
                // none, owner stays -1.
                for (int d = last; d >= 0; d = parentData[d])
                    if (!hasFooter[d]) {
                        hasFooter[d] = true;
                        owner[i] = d;
                        break;
                    }
            }
        }
        // Child bands go with the band that names them.
        for (int i = 0; i < n; ++i) {
            if (roleOf(order[i]) != BandRole::Child)
                continue;
            int at = i;
            // Follows the chain of naming bands for at most n steps, so a loop of names ends. The
            // first data band met, or the first band that already has an owner, decides the
            // child's owner; otherwise it stays -1.
            for (int guard = 0; guard < n; ++guard) {
                const int parent = namer(at);
                if (parent < 0)
                    break;
                at = parent;
                if (dataLevel(order[at]) >= 0) {
                    owner[i] = at;
                    break;
                }
                if (owner[at] >= 0) {
                    owner[i] = owner[at];
                    break;
                }
            }
        }
    }

    // Index of another band whose Child attribute names this one, compared ignoring case. With
    // several, the first one wins; -1 for an unnamed band.
    int namer(int child) const
    {
        const QString name = common::Name.text(*order[child]);
        for (int j = 0; j < int(order.size()); ++j)
            if (j != child && !name.isEmpty() && band::Child.text(*order[j]).compare(name, Qt::CaseInsensitive) == 0)
                return j;
        return -1;
    }

    // True when of is band itself or one of its ancestors through parentData.
    bool descends(int band, int of) const
    {
        for (int d = band; d >= 0; d = parentData[d])
            if (d == of)
                return true;
        return false;
    }

    // Whether band i is d's or belongs to d or to one of its details.
    bool inBlock(int i, int d, bool ownFooters) const
    {
        // A data band is in the block when it descends from d; any other band is in it through its
        // owner. With ownFooters false, d's own group footers and footer are left out, while those
        // of its details stay in.
        if (dataLevel(order[i]) >= 0)
            return descends(i, d);
        const int o = owner[i];
        if (o < 0 || !descends(o, d))
            return false;
        const BandRole role = roleOf(order[i]);
        if (o == d && !ownFooters && (role == BandRole::GroupFooter || role == BandRole::Footer))
            return false;
        return true;
    }

    // The earliest header or group header owned by d before it; d itself when there is none.
    int blockStart(int d) const
    {
        int start = d;
        for (int i = 0; i < d; ++i)
            if (owner[i] == d && (roleOf(order[i]) == BandRole::Header || roleOf(order[i]) == BandRole::GroupHeader))
                start = std::min(start, i);
        return start;
    }

    // The last band after d that lies in the block. Bands in between that belong elsewhere do not
    // stop the scan.
    int blockEnd(int d, bool ownFooters) const
    {
        int end = d;
        for (int i = d + 1; i < int(order.size()); ++i)
            if (inBlock(i, d, ownFooters))
                end = i;
        return end;
    }

    int lastMaster() const
    {
        for (int i = int(order.size()) - 1; i >= 0; --i)
            if (dataLevel(order[i]) == 0)
                return i;
        return -1;
    }
};

// A child band ranks as the band at the top of its naming chain. When several bands name it, the
// last match in the order is taken. An unnamed or unnamed-to child ranks 3, and the guard ends
// loops of names.
int effectiveRank(const QList<TemplateNode*>& order, int i)
{
    const TemplateNode* n = order[i];
    for (int guard = 0; guard <= int(order.size()) && roleOf(n) == BandRole::Child; ++guard) {
        const QString name = common::Name.text(*n);
        const TemplateNode* parent = nullptr;
        for (const TemplateNode* b : order)
            if (b != n && !name.isEmpty() && band::Child.text(*b).compare(name, Qt::CaseInsensitive) == 0)
                parent = b;
        if (!parent)
            return 3;
        n = parent;
    }
    return rankOf(n);
}

// A copy is named after its original ("CName" -> "CName1"), a new
// object after its kind.
QString namePrefixOf(const TemplateNode& n)
{
    // Trailing digits come off, so "CName12" gives "CName" for uniqueName to number anew. A name
    // made only of digits falls back to the tool's prefix, or else the tag.
    QString name = common::Name.text(n);
    while (!name.isEmpty() && name.back().isDigit())
        name.chop(1);
    if (!name.isEmpty())
        return name;
    if (const DesignerTool* t = designerTool(n.tag))
        return t->namePrefix;
    // An element no tool inserts is named after its element.
    return n.tag;
}

} // namespace

// ---- the model ------------------------------------------------------------

DesignModel::DesignModel(QObject* parent) : QObject(parent)
{
    m_undo.setUndoLimit(0); // as deep as memory allows: a step holds little
    // modifiedChanged carries the opposite of the undo stack's clean state.
    connect(&m_undo, &QUndoStack::cleanChanged, this, [this](bool clean) { emit modifiedChanged(!clean); });
}

DesignModel::~DesignModel()
{
    // Commands hold nodes of the tree; they go first.
    m_undo.clear();
}

// A parse failure returns before anything changes, so the current document and history stay as
// they were.
Status DesignModel::load(const QByteArray& xml)
{
    TemplateDocument d;
    if (Status s = TemplateDocument::parse(xml, d); !s)
        return s;
    return setDocument(std::move(d));
}

// All checks come before any change. On success the history is dropped, because its commands point
// into the old tree, and one structural change is signalled.
Status DesignModel::setDocument(TemplateDocument document)
{
    if (document.isEmpty())
        return Status::fail(engineText(QStringLiteral("Šablóna zostavy je prázdna")));
    if (Status s = checkReportRoot(*document.root()); !s)
        return s;
    m_undo.clear();
    m_doc = std::move(document);
    m_touched.clear();
    m_structure = true;
    flush();
    return Status::ok();
}

TemplateDocument DesignModel::newReport(const QString& dataSet)
{
    // Escapes '&' first, so the entities added after it are not escaped a second time; then double
    // quotes and '<' for the quoted attribute values.
    auto escape = [](QString s) {
        return s.replace(QLatin1Char('&'), QLatin1String("&amp;"))
            .replace(QLatin1Char('"'), QLatin1String("&quot;"))
            .replace(QLatin1Char('<'), QLatin1String("&lt;"));
    };
    auto attributes = [&](const AttributeList& list) {
        QString out;
        for (const auto& [name, value] : list)
            out += QStringLiteral(" %1=\"%2\"").arg(name, escape(value));
        return out;
    };
    // A page of the default paper, its bands one below the other as the
    // designer stacks them.
    const Paper paper = readPaper(TemplateNode());
    // Printable width: paper width less both side margins, from millimetres to template pixels. A
    // node without attributes gives the default paper.
    const double width = (paper.widthMm - paper.leftMm - paper.rightMm) * kPixelsPerMm;
    const AttributeList pageAttributes{common::Name(QString::fromLatin1(reportPageKind().namePrefix) + QStringLiteral("1")),
                                       page::PaperWidth.initial(), page::PaperHeight.initial(),
                                       page::PaperSize.initial(), page::LeftMargin.initial(),
                                       page::RightMargin.initial(), page::TopMargin.initial(),
                                       page::BottomMargin.initial()};
    // The first band's Top is 20, and each next one starts 20 below the one before. A band 20 high
    // at 20 puts the next band at 60.
    double top = 20;
    auto band = [&](TemplateBand::Kind kind, const AttributeList& extra, bool close) {
        const BandKind& b = *bandKind(kind);
        // close makes the element self-closing. The page footer stays open so that the page-number
        // memo can go inside it; it is closed further down.
        const QString line = QStringLiteral("<%1%2%3%4>\n")
                                 .arg(b.tagName(),
                                      attributes({common::Name(QString::fromLatin1(b.namePrefix) + QStringLiteral("1")),
                                                  band::Height(templateNumberText(b.height)),
                                                  common::Left(QStringLiteral("0")), common::Top(templateNumberText(top)),
                                                  common::Width(templateNumberText(width))}),
                                      attributes(extra), QLatin1String(close ? "/" : ""));
        top += b.height + 20;
        return line;
    };
    QString xml = QStringLiteral(
                      "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                      "<%1 Version=\"4.15\" DotMatrixReport=\"False\" PreviewOptions.Buttons=\"4095\" "
                      "ScriptLanguage=\"PascalScript\" ScriptText.Text=\"begin&#13;&#10;&#13;&#10;end.\">\n")
                      .arg(reportRootTag());
    // Without a data set name, neither the data set list nor the master band's data set attributes
    // are written.
    if (!dataSet.isEmpty())
        xml += QStringLiteral("<%1><%2 DataSetName=\"%3\"/></%1>\n")
                   .arg(QLatin1String(reportroot::DataSetsTag), QLatin1String(reportroot::ItemTag), escape(dataSet));
    xml += QStringLiteral("<%1 Name=\"Data\" Height=\"1000\" Left=\"0\" Top=\"0\" Width=\"1000\"/>\n")
               .arg(dataPageKind().tagName());
    xml += QStringLiteral("<%1%2>\n").arg(reportPageKind().tagName(), attributes(pageAttributes));
    xml += band(TemplateBand::Kind::PageHeader, {}, true);
    xml += band(TemplateBand::Kind::MasterData,
                (dataSet.isEmpty() ? AttributeList{} : dataSetAttributes(dataSet)) + AttributeList{band::RowCount.initial()},
                true);
    xml += band(TemplateBand::Kind::PageFooter, {}, false);
    // The page numbers at the footer's right edge.
    const ObjectKind& memo = memoKind();
    AttributeList numbers{common::Name(QString::fromLatin1(memo.namePrefix) + QStringLiteral("1")),
                          common::Left(templateNumberText(width - 200)), common::Top(QStringLiteral("2")),
                          common::Width(QStringLiteral("200")), common::Height(QStringLiteral("20"))};
    // Copies the memo kind's starting attributes except its text, which is set below.
    for (const auto& attribute : memo.newAttributes())
        if (attribute.first != memo::Text.name())
            numbers << attribute;
    numbers << memo::HAlign(QStringLiteral("haRight")) << memo::Text(QStringLiteral("[Page#] / [TotalPages#]"));
    // Closes the memo, then the page footer, the page and the root, in that order.
    xml += QStringLiteral("<%1%2/>\n</%3>\n</%4>\n</%5>\n")
               .arg(memo.tagName(), attributes(numbers), bandKind(TemplateBand::Kind::PageFooter)->tagName(),
                    reportPageKind().tagName(), reportRootTag());
    TemplateDocument d;
    TemplateDocument::parse(xml.toUtf8(), d);
    return d;
}

DesignModel::NodeKind DesignModel::kindOf(const TemplateNode* n) const
{
    // Classified by position: the root, then pages directly under the root, then children of a
    // report page (band, object, or band by having a height), then anything in a band or directly
    // on a dialog page as an object. Everything else, including elements nested inside objects, is
    // Other.
    if (!n)
        return NodeKind::Other;
    if (n == root())
        return NodeKind::Report;
    if ((isReportPageTag(n->tag) || isDialogPageTag(n->tag)) && n->parent == root())
        return NodeKind::Page;
    const TemplateNode* p = n->parent;
    // What stands on a report page outside any band is an object of the
    // page, as the engine prints it.
    if (p && isReportPageTag(p->tag) && p->parent == root())
        // A band of a kind not known here stays a band (it has a height).
        return isBandTag(*n)           ? NodeKind::Band
               : isPageObject(n)       ? NodeKind::Object
               : common::Height.in(*n) ? NodeKind::Band
                                       : NodeKind::Other;
    // The controls of a dialog page stand on it as objects stand in a band.
    if (p && (kindOf(p) == NodeKind::Band || (isDialogPageTag(p->tag) && p->parent == root())))
        return NodeKind::Object;
    return NodeKind::Other;
}

bool DesignModel::isContainer(const TemplateNode* n) const
{
    // Bands and pages of either kind accept objects; every other node is refused.
    const NodeKind k = kindOf(n);
    // A report page holds the objects placed on it outside any band.
    return k == NodeKind::Band || k == NodeKind::Page;
}

// Static: judged from the node's own tag and its parent's tag only.
bool DesignModel::isPageObject(const TemplateNode* n)
{
    // The object kinds the engine reads, also the format's other objects
    // ("...View") it does not, which the designer still moves.
    return n && n->parent && isReportPageTag(n->parent->tag) && !isBandTag(*n)
           && (objectKind(n->tag) || n->tag.endsWith(u"View"));
}

QList<TemplateNode*> DesignModel::pages() const
{
    QList<TemplateNode*> out;
    // Only report and dialog pages directly under the root count, in file order.
    if (root())
        for (const auto& c : root()->children)
            if (isReportPageTag(c->tag) || isDialogPageTag(c->tag))
                out << c.get();
    return out;
}

QList<TemplateNode*> DesignModel::bands(const TemplateNode* page) const
{
    QList<TemplateNode*> all;
    if (!page)
        return all;
    // A dialog page is its own and only area.
    if (isDialogPageTag(page->tag))
        return {const_cast<TemplateNode*>(page)};
    // Collects known band kinds, plus elements with a height that are not page objects. Objects on
    // the page outside any band are not collected.
    for (const auto& c : page->children)
        if (isBandTag(*c) || (common::Height.in(*c) && !isPageObject(c.get())))
            all << c.get();
    // Child bands named by another band are placed after it below.
    QSet<QString> named;
    // Names are upper-cased, so the match ignores case as the other name lookups do.
    for (const TemplateNode* b : all)
        if (!band::Child.text(*b).isEmpty())
            named.insert(band::Child.text(*b).toUpper());
    QList<TemplateNode*> main, children;
    // Only child bands that another band names are set apart. An unnamed child band is ordered
    // among the main bands by rank and Top.
    for (TemplateNode* b : all)
        (roleOf(b) == BandRole::Child && named.contains(common::Name.text(*b).toUpper()) ? children : main) << b;
    // Sorted by rank, then by Top. stable_sort keeps file order where both are equal.
    std::stable_sort(main.begin(), main.end(), [&](const TemplateNode* a, const TemplateNode* b) {
        const int ra = rankOf(a), rb = rankOf(b);
        if (ra != rb)
            return ra < rb;
        return common::Top.number(*a) < common::Top.number(*b);
    });
    QList<TemplateNode*> out;
    QSet<const TemplateNode*> placed;
    // Recursive, so a chain A→B→C comes out in that order. placed keeps a loop of names from
    // recursing forever.
    std::function<void(TemplateNode*)> add = [&](TemplateNode* b) {
        if (placed.contains(b))
            return;
        placed.insert(b);
        out << b;
        const QString child = band::Child.text(*b);
        if (child.isEmpty())
            return;
        for (TemplateNode* c : children)
            if (common::Name.text(*c).compare(child, Qt::CaseInsensitive) == 0) {
                add(c);
                break;
            }
    };
    for (TemplateNode* b : main)
        add(b);
    // Children in a loop of names: shown at the end rather than lost.
    for (TemplateNode* c : children)
        add(c);
    return out;
}

QList<TemplateNode*> DesignModel::objects(const TemplateNode* band)
{
    QList<TemplateNode*> out;
    // In a band or on a dialog page every child counts; on a report page only page objects count,
    // so its bands are not listed.
    if (band)
        for (const auto& c : band->children)
            if (!isReportPageTag(band->tag) || isPageObject(c.get()))
                out << c.get();
    return out;
}

TemplateNode* DesignModel::pageOf(const TemplateNode* node) const
{
    // The nearest page among the node itself and its ancestors.
    for (const TemplateNode* n = node; n; n = n->parent)
        if (kindOf(n) == NodeKind::Page)
            return const_cast<TemplateNode*>(n);
    return nullptr;
}

TemplateNode* DesignModel::bandOf(const TemplateNode* node) const
{
    // The nearest band or page among the node itself and its ancestors.
    for (const TemplateNode* n = node; n; n = n->parent)
        if (isContainer(n))
            return const_cast<TemplateNode*>(n);
    return nullptr;
}

TemplateNode* DesignModel::findByName(const QString& name) const
{
    return root() && !name.isEmpty() ? root()->findByName(name) : nullptr;
}

// Collects every Name in the tree, upper-cased, and adds alsoTaken, which callers pass
// upper-cased. It then tries prefix1, prefix2 and so on: "Memo" with Memo1 and memo2 in use gives
// Memo3.
QString DesignModel::uniqueName(const QString& prefix, const QSet<QString>& alsoTaken) const
{
    QSet<QString> used = alsoTaken;
    std::function<void(const TemplateNode&)> collect = [&](const TemplateNode& n) {
        const QString name = common::Name.text(n);
        if (!name.isEmpty())
            used.insert(name.toUpper());
        for (const auto& c : n.children)
            collect(*c);
    };
    if (root())
        collect(*root());
    for (int i = 1;; ++i) {
        const QString candidate = prefix + QString::number(i);
        if (!used.contains(candidate.toUpper()))
            return candidate;
    }
}

QRectF DesignModel::objectRect(const TemplateNode* object)
{
    // A null object reads as an element without attributes, so every coordinate is its fallback.
    const TemplateNode& o = orEmpty(object);
    return QRectF(common::Left.number(o), common::Top.number(o), common::Width.number(o), common::Height.number(o));
}

double DesignModel::bandHeight(const TemplateNode* band)
{
    const TemplateNode& b = orEmpty(band);
    // A dialog page keeps its height in the attribute dialog::heightOf names. A report page has no
    // height of its own: it measures to the lowest object bottom, or 0 when it holds none.
    if (isDialogPageTag(b.tag))
        return dialog::heightOf(b).number(b);
    // The objects of a report page reach as low as the lowest of them.
    if (isReportPageTag(b.tag)) {
        double bottom = 0;
        for (const TemplateNode* o : objects(band))
            bottom = std::max(bottom, objectRect(o).normalized().bottom());
        return bottom;
    }
    return band::Height.number(b);
}

double DesignModel::printableWidth(const TemplateNode* page)
{
    const TemplateNode& p = orEmpty(page);
    // A dialog page's width comes from its own attribute; a report page's from its paper less the
    // side margins.
    if (isDialogPageTag(p.tag))
        return dialog::widthOf(p).number(p);
    const Paper paper = readPaper(p);
    return (paper.widthMm - paper.leftMm - paper.rightMm) * kPixelsPerMm;
}

QString DesignModel::dataSetOf(const TemplateNode* node)
{
    if (!node)
        return {};
    return common::DataSet.text(*node);
}

QString DesignModel::scriptText() const { return root() ? reportroot::ScriptText.text(*root()) : QString(); }

// ---- history ----------------------------------------------------------------

void DesignModel::touch(const TemplateNode* node, bool structure)
{
    // Only records the node; nothing is emitted until flush.
    m_touched.insert(node);
    m_structure = m_structure || structure;
}

std::unique_ptr<TemplateNode> DesignModel::swapRoot(std::unique_ptr<TemplateNode> newRoot)
{
    // The very nodes change hands, never copies: the history points to them.
    std::unique_ptr<TemplateNode> old = m_doc.takeRoot();
    m_doc.setRoot(std::move(newRoot));
    // Replacing the root always counts as a structural change.
    m_structure = true;
    return old;
}

void DesignModel::push(QUndoCommand* command)
{
    // QUndoStack::push runs the command's redo, so the touches it records are emitted by the flush
    // just after.
    m_undo.push(command);
    flush();
}

void DesignModel::undo()
{
    m_undo.undo();
    flush();
}

void DesignModel::redo()
{
    m_undo.redo();
    flush();
}

void DesignModel::flush()
{
    // Nothing was touched and structure did not change (undo on an empty stack, for instance), so
    // no signal is sent.
    if (m_touched.isEmpty() && !m_structure)
        return;
    // Both are reset before the signal is emitted, so a slot that edits again starts a fresh set.
    const QSet<const TemplateNode*> touched = std::exchange(m_touched, {});
    const bool structure = std::exchange(m_structure, false);
    emit changed(touched, structure);
}

// ---- edits --------------------------------------------------------------------

bool DesignModel::change(const QList<AttributeChange>& changes, const QString& text)
{
    QList<SetAttributes::Item> items;
    // Later changes of the same attribute win; each is recorded against
    // the value the one before it left.
    QHash<QPair<const TemplateNode*, QString>, std::optional<QString>> state;
    for (const AttributeChange& c : changes) {
        // Changes without a node or a name are dropped. So is a change to the value the attribute
        // already has, or will have after an earlier change in the same list.
        if (!c.node || c.name.isEmpty())
            continue;
        const auto key = qMakePair(static_cast<const TemplateNode*>(c.node), c.name);
        // Top 10→20 then 20→30 in one list records two items, 10→20 and 20→30. Undo runs them
        // backwards, ending at 10.
        const std::optional<QString> before = state.contains(key) ? state.value(key) : attrOf(c.node, c.name);
        if (before == c.value)
            continue;
        // The index comes from the tree before any item runs, so repeated changes of one attribute
        // share its original position.
        items << SetAttributes::Item{c.node, c.name, before, c.value, attrIndex(c.node, c.name)};
        state.insert(key, c.value);
    }
    if (items.isEmpty())
        return false;
    // An object typed taller or lower than its band: the band grows too.
    QHash<TemplateNode*, double> bottoms;
    for (const SetAttributes::Item& i : items) {
        // Only Top or Height of an object that has a parent counts. The values used are those the
        // list leaves: Top 30 with the present Height 25 asks its band for 55.
        if ((i.name != common::Top.name() && i.name != common::Height.name()) || kindOf(i.node) != NodeKind::Object
            || !i.node->parent)
            continue;
        auto now = [&](const QString& Name) {
            const auto key = qMakePair(static_cast<const TemplateNode*>(i.node), Name);
            // An attribute this list removes reads as empty text here.
            return templateNumber(state.contains(key) ? state.value(key).value_or(QString()) : i.node->attr(Name));
        };
        TemplateNode* band = i.node->parent;
        bottoms[band] = std::max(bottoms.value(band), now(common::Top.name()) + now(common::Height.name()));
    }
    // Attribute edits and band growth form one step, undone together.
    auto* step = new QUndoCommand(text);
    new SetAttributes(this, items, step);
    growToHold(bottoms, step);
    push(step);
    return true;
}

bool DesignModel::setAttribute(const QList<TemplateNode*>& nodes, const QString& name, const QString& value)
{
    QList<AttributeChange> changes;
    for (TemplateNode* n : nodes)
        changes << AttributeChange{n, name, value};
    // The attribute's name doubles as the undo text.
    return change(changes, name);
}

bool DesignModel::setProperty(const QList<TemplateNode*>& nodes, const PropertyDef& property, const QString& value)
{
    // One value may become several attributes per node, such as the three parts of a font. A null
    // string removes the attribute.
    if (property.child.isEmpty()) {
        QList<AttributeChange> changes;
        for (TemplateNode* n : nodes)
            for (const auto& [name, v] : propertyAttributes(*n, property, value))
                changes << AttributeChange{n, name, v.isNull() ? std::nullopt : std::optional<QString>(v)};
        return change(changes, property.caption);
    }
    // A property of a child element (a chart's series item): the child is
    // made when the element has none yet, in the same step.
    PropertyDef own = property;
    own.child.clear();
    auto* step = new QUndoCommand(property.caption);
    QList<SetAttributes::Item> items;
    for (TemplateNode* n : nodes) {
        TemplateNode* target = propertyElement(*n, property);
        // With no child element yet, a new one is made holding only the non-null attributes and
        // inserted in the same step; the insertion alone records it.
        if (!target) {
            auto made = std::make_unique<TemplateNode>(property.child);
            for (const auto& [name, v] : propertyAttributes(*made, own, value))
                if (!v.isNull())
                    made->setAttr(name, v);
            new InsertNode(this, n, -1, std::move(made), step);
            continue;
        }
        for (const auto& [name, v] : propertyAttributes(*target, own, value)) {
            const std::optional<QString> after = v.isNull() ? std::nullopt : std::optional<QString>(v);
            // Unchanged attributes are skipped, so the step can end up empty; it is then deleted
            // and false returned.
            if (attrOf(target, name) != after)
                items << SetAttributes::Item{target, name, attrOf(target, name), after, attrIndex(target, name)};
        }
    }
    if (!items.isEmpty())
        new SetAttributes(this, items, step);
    if (step->childCount() == 0) {
        delete step;
        return false;
    }
    push(step);
    return true;
}

// Name comes first, then the kind's starting attributes, then the attributes the kind copies,
// taken from like where like has them.
std::unique_ptr<TemplateNode> DesignModel::newPage(const PageKind& kind, const TemplateNode* like) const
{
    auto page = std::make_unique<TemplateNode>(kind.tagName());
    page->setAttr(common::Name.name(), uniqueName(QString::fromLatin1(kind.namePrefix)));
    if (kind.newAttributes)
        for (const auto& [name, value] : kind.newAttributes())
            page->setAttr(name, value);
    for (const Attribute* a : kind.copied)
        if (like && like->has(a->name()))
            page->setAttr(a->name(), like->attr(a->name()));
    return page;
}

TemplateNode* DesignModel::insertPage(bool dialog)
{
    if (!root())
        return nullptr;
    const QList<TemplateNode*> existing = pages();
    TemplateNode* firstReport = nullptr;
    // The first report page in page order serves as the model for the new one.
    for (TemplateNode* p : existing)
        if (isReportPageTag(p->tag) && !firstReport)
            firstReport = p;
    // A new report page has the paper of the first.
    std::unique_ptr<TemplateNode> page = newPage(dialog ? dialogPageKind() : reportPageKind(), firstReport);
    // Dialogs are asked before the report: they stand before its pages.
    const int index = dialog && firstReport ? root()->indexOf(firstReport) : -1;
    // A page insert is one leaf command with no parent, pushed as a whole step of its own.
    auto* insert = new InsertNode(this, root(), index, std::move(page), nullptr);
    insert->setText(dialog ? QStringLiteral("Nový dialóg") : QStringLiteral("Nová stránka"));
    // The raw pointer is taken before push, while the command still holds the node.
    TemplateNode* raw = insert->node();
    push(insert);
    return raw;
}

std::optional<QString> DesignModel::sharedValue(const QList<TemplateNode*>& nodes, const PropertyDef& property)
{
    // nullopt when the nodes' values differ or the list is empty; otherwise their common value.
    std::optional<QString> out;
    for (const TemplateNode* n : nodes) {
        const QString v = propertyValue(*n, property);
        if (!out)
            out = v;
        else if (*out != v)
            return std::nullopt;
    }
    return out;
}

TemplateNode* DesignModel::insertObject(TemplateNode* band, const QString& tag, const QRectF& rect,
                                        const AttributeList& extra)
{
    // Anything but a band or page is refused: null is returned and nothing is pushed.
    if (!isContainer(band))
        return nullptr;
    const DesignerTool* kind = designerTool(tag);
    auto node = std::make_unique<TemplateNode>(tag);
    // A tag without a tool is named through namePrefixOf, which for a fresh node gives its tag.
    // Geometry, the tool's starting attributes and then extra follow.
    node->setAttr(common::Name.name(), uniqueName(kind ? kind->namePrefix : namePrefixOf(*node)));
    node->setAttr(common::Left.name(), templateNumberText(rect.left()));
    node->setAttr(common::Top.name(), templateNumberText(rect.top()));
    node->setAttr(common::Width.name(), templateNumberText(rect.width()));
    node->setAttr(common::Height.name(), templateNumberText(rect.height()));
    if (kind)
        for (const auto& [name, value] : kind->attributes)
            node->setAttr(name, value);
    for (const auto& [name, value] : extra)
        node->setAttr(name, value);
    if (kind)
        for (const auto& [childTag, attributes] : kind->children) {
            auto child = std::make_unique<TemplateNode>(childTag);
            child->attributes = attributes;
            node->insertChild(std::move(child));
        }
    auto* step = new QUndoCommand(QStringLiteral("Vložiť"));
    const ObjectKind* object = objectKind(tag);
    // A sub-report with no page named gets a new report page added at the root in the same step,
    // before the object itself.
    if (object && object->kind == TemplateObject::Kind::Subreport && subreport::Page.text(*node).isEmpty()) {
        // A sub-report prints a page of its own: it gets a new one with
        // the paper of the page it stands on.
        std::unique_ptr<TemplateNode> page = newPage(reportPageKind(), pageOf(band));
        node->setAttr(subreport::Page.name(), common::Name.text(*page));
        new InsertNode(this, root(), -1, std::move(page), step);
    }
    auto* insert = new InsertNode(this, band, -1, std::move(node), step);
    TemplateNode* raw = insert->node();
    // The band grows to the new object's bottom when that reaches below it.
    growToHold({{band, rect.bottom()}}, step);
    push(step);
    return raw;
}

void DesignModel::growToHold(const QHash<TemplateNode*, double>& bottoms, QUndoCommand* step)
{
    // A band grows to hold what is put into it or stretched past its lower
    // edge, rather than let it hang over the next one (it would print over
    // it): in the same step, so one undo takes both back.
    const QString height = band::Height.name();
    QList<SetAttributes::Item> items;
    for (auto it = bottoms.cbegin(); it != bottoms.cend(); ++it) {
        TemplateNode* band = it.key();
        // Only real bands grow; pages never do. A bottom within 0.005 above the height, or lower,
        // leaves the band alone: height 40 grows for 40.01 but not for 40.004.
        if (kindOf(band) != NodeKind::Band || it.value() <= band::Height.number(*band) + 0.005)
            continue;
        // The new height is written through templateNumberText with the old text given. The
        // recorded index keeps the attribute in its place on undo.
        items << SetAttributes::Item{band, height, attrOf(band, height),
                                     templateNumberText(it.value(), band::Height.text(*band)), attrIndex(band, height)};
    }
    if (!items.isEmpty())
        new SetAttributes(this, items, step);
}

TemplateNode* DesignModel::insertFieldMemo(TemplateNode* band, const QString& dataSet, const QString& field,
                                           const QRectF& rect, TemplateNode* header, const QRectF& headerRect)
{
    if (!isContainer(band))
        return nullptr;
    // The memo tool supplies the tag, starting attributes and name prefix.
    const DesignerTool* memo = designerTool(memoKind().tagName());
    // The first parameter is not used. Attributes are set as geometry, tool defaults, an optional
    // bold style, then text; Name is prepended afterwards so it stands first.
    auto make = [&](TemplateNode*, const QRectF& r, const QString& text, bool bold) {
        auto node = std::make_unique<TemplateNode>(memo->tag);
        node->setAttr(common::Left.name(), templateNumberText(r.left()));
        node->setAttr(common::Top.name(), templateNumberText(r.top()));
        node->setAttr(common::Width.name(), templateNumberText(r.width()));
        node->setAttr(common::Height.name(), templateNumberText(r.height()));
        for (const auto& [name, value] : memo->attributes)
            node->setAttr(name, value);
        if (bold)
            node->setAttr(common::FontStyle.name(), QString::number(FontBold));
        node->setAttr(memo::Text.name(), text);
        return node;
    };
    auto* step = new QUndoCommand(QStringLiteral("Vložiť pole"));
    // The data memo holds the field as an expression [dataSet."field"]; the header memo holds the
    // bare field name in bold.
    auto data = make(band, rect, QStringLiteral("[%1.\"%2\"]").arg(dataSet, field), false);
    const QString dataName = uniqueName(memo->namePrefix);
    data->attributes.prepend({common::Name.name(), dataName});
    if (header) {
        auto head = make(header, headerRect, field, true);
        // The data memo's name is not in the tree yet, so it is passed as taken to keep the two
        // names apart, e.g. Memo3 and Memo4.
        head->attributes.prepend({common::Name.name(), uniqueName(memo->namePrefix, {dataName.toUpper()})});
        new InsertNode(this, header, -1, std::move(head), step);
    }
    auto* insert = new InsertNode(this, band, -1, std::move(data), step);
    TemplateNode* raw = insert->node();
    // Both bands get the chance to grow in the same step.
    QHash<TemplateNode*, double> bottoms{{band, rect.bottom()}};
    if (header)
        bottoms.insert(header, headerRect.bottom());
    growToHold(bottoms, step);
    push(step);
    return raw;
}

TemplateNode* DesignModel::headerOf(const TemplateNode* dataBand) const
{
    const TemplateNode* page = pageOf(dataBand);
    // The band's page is related with BandRoles, and the Header band it owns is looked up. Null
    // when the band is not among its page's bands or has no header.
    const BandRoles roles(bands(page));
    const int d = int(roles.order.indexOf(const_cast<TemplateNode*>(dataBand)));
    if (d < 0)
        return nullptr;
    for (int i = 0; i < d; ++i)
        if (roles.owner[i] == d && roleOf(roles.order[i]) == BandRole::Header)
            return roles.order[i];
    return nullptr;
}

DesignModel::BandPlace DesignModel::bandPlace(const TemplateNode* page, const QString& tag,
                                              const TemplateNode* anchor) const
{
    // On failure only error is set. insertBand treats a negative index as failure.
    BandPlace out;
    const BandKind* info = bandKind(tag);
    if (!info || kindOf(page) != NodeKind::Page || !isReportPageTag(page->tag)) {
        out.error = QStringLiteral("Pásmo sa nedá pridať.");
        return out;
    }
    const QList<TemplateNode*> order = bands(page);
    const int n = int(order.size());
    // A singleton kind refuses a second band of the same tag on the page.
    if (info->singleton)
        for (const TemplateNode* b : order)
            if (b->tag == tag) {
                out.error = QStringLiteral("Na stránke už je pásmo „%1“.").arg(info->captionText());
                return out;
            }
    // A child band goes right after the last band in the anchor's chain of children, and that last
    // band becomes the one naming it. The guard ends loops of names.
    if (info->role == BandRole::Child) {
        int at = int(order.indexOf(const_cast<TemplateNode*>(bandOf(anchor))));
        if (at < 0) {
            out.error = QStringLiteral("Vyberte pásmo, ku ktorému podradené pásmo patrí.");
            return out;
        }
        // At the end of the chain of children the band already has.
        for (int guard = 0; guard < n; ++guard) {
            const QString child = band::Child.text(*order[at]);
            int next = -1;
            for (int j = 0; j < n && !child.isEmpty(); ++j)
                if (common::Name.text(*order[j]).compare(child, Qt::CaseInsensitive) == 0)
                    next = j;
            if (next < 0)
                break;
            at = next;
        }
        out.index = at + 1;
        out.childOf = order[at];
        return out;
    }
    // A band without data goes after every band whose effective rank is not above its own, so it
    // comes last among bands of equal rank.
    if (!info->withData()) {
        int i = 0;
        while (i < n && effectiveRank(order, i) <= info->rank)
            ++i;
        out.index = i;
        return out;
    }
    const BandRoles roles(order);
    // A master data band goes after all bands of effective rank 3 or less.
    if (info->role == BandRole::Data && info->dataLevel == 0) {
        int i = 0;
        while (i < n && effectiveRank(order, i) <= 3)
            ++i;
        out.index = i;
        return out;
    }
    // The data band the new band is for: the one worked on, else the last master.
    int d = -1;
    // A data band anchor is taken itself; any other band stands for the data band that owns it.
    const int a = int(order.indexOf(const_cast<TemplateNode*>(bandOf(anchor))));
    if (a >= 0)
        d = dataLevel(order[a]) >= 0 ? a : roles.owner[a];
    if (d < 0)
        d = roles.lastMaster();
    if (d < 0) {
        out.error = QStringLiteral("Najprv pridajte pásmo hlavných údajov.");
        return out;
    }
    // A detail goes after its top master's whole block, leaving out that master's own group
    // footers and footer, so those remain below all its details.
    if (info->role == BandRole::Data && info->dataLevel == 1) {
        int m = d;
        while (roles.parentData[m] >= 0)
            m = roles.parentData[m];
        out.index = roles.blockEnd(m, false) + 1;
    } else if (info->role == BandRole::Data) {
        // A level-2 band needs a detail: the data band itself if it is one, the parent of a
        // level-2 band, else the last detail under the master.
        int detail = -1;
        if (dataLevel(order[d]) == 1)
            detail = d;
        else if (dataLevel(order[d]) == 2)
            detail = roles.parentData[d];
        else
            for (int i = d + 1; i < n; ++i)
                if (dataLevel(order[i]) == 1 && roles.parentData[i] == d)
                    detail = i;
        if (detail < 0 || dataLevel(order[detail]) != 1) {
            out.error = QStringLiteral("Najprv pridajte pásmo podrobných údajov.");
            return out;
        }
        out.index = roles.blockEnd(detail, false) + 1;
    } else if (info->role == BandRole::Header) {
        if (roles.hasHeader[d]) {
            out.error = QStringLiteral("Pásmo údajov už má hlavičku.");
            return out;
        }
        // A header goes before d's earliest header or group header.
        out.index = roles.blockStart(d);
    } else if (info->role == BandRole::GroupHeader) {
        // A group header goes right before the data band, inside any group headers it already has.
        out.index = d;
    } else if (info->role == BandRole::GroupFooter) {
        if (roles.groupFooters[d] >= roles.groups[d]) {
            out.error = QStringLiteral("Každá skupina už má pätu; najprv pridajte hlavičku skupiny.");
            return out;
        }
        // A group footer goes after d's last group footer, else after d's block without its own
        // footers.
        int last = -1;
        for (int i = d + 1; i < n; ++i)
            if (roles.owner[i] == d && roleOf(order[i]) == BandRole::GroupFooter)
                last = i;
        out.index = (last >= 0 ? last : roles.blockEnd(d, false)) + 1;
    } else if (info->role == BandRole::Footer) {
        if (roles.hasFooter[d]) {
            out.error = QStringLiteral("Pásmo údajov už má pätu.");
            return out;
        }
        // A footer goes after d's whole block, including its own group footers.
        out.index = roles.blockEnd(d, true) + 1;
    } else {
        out.index = roles.blockEnd(d, true) + 1;
    }
    return out;
}

void DesignModel::restack(const QList<TemplateNode*>& order, double gap, QUndoCommand* parent)
{
    QList<SetAttributes::Item> items;
    // Writes Top values so the bands stand gap apart in order: gap 20 with heights 30 and 50 gives
    // Tops 20, 70 and 140 for the next band. Tops already within 0.01 are left.
    double y = gap;
    for (TemplateNode* b : order) {
        if (std::fabs(common::Top.number(*b) - y) > 0.01)
            items << SetAttributes::Item{b, common::Top.name(), attrOf(b, common::Top.name()),
                                         templateNumberText(y, common::Top.text(*b)), attrIndex(b, common::Top.name())};
        y += band::Height.number(*b) + gap;
    }
    if (!items.isEmpty())
        new SetAttributes(this, items, parent);
}

TemplateNode* DesignModel::insertBand(TemplateNode* page, const QString& tag, const TemplateNode* anchor,
                                      const AttributeList& extra, QString* error)
{
    const BandPlace place = bandPlace(page, tag, anchor);
    if (place.index < 0) {
        if (error)
            *error = place.error;
        return nullptr;
    }
    const BandKind* info = bandKind(tag);
    QList<TemplateNode*> order = bands(page);
    auto node = std::make_unique<TemplateNode>(tag);
    node->setAttr(common::Name.name(), uniqueName(QString::fromLatin1(info->namePrefix)));
    node->setAttr(common::Height.name(), templateNumberText(info->height));
    node->setAttr(common::Left.name(), QStringLiteral("0"));
    node->setAttr(common::Top.name(), QStringLiteral("0"));
    node->setAttr(common::Width.name(), templateNumberText(printableWidth(page)));
    for (const auto& [name, value] : extra)
        node->setAttr(name, value);
    auto* step = new QUndoCommand(QStringLiteral("Pridať pásmo"));
    // In the file the band stands before the band it prints before.
    const int childIndex = place.index < order.size() ? page->indexOf(order[place.index]) : -1;
    auto* insert = new InsertNode(this, page, childIndex, std::move(node), step);
    TemplateNode* raw = insert->node();
    // A child band is linked by setting the Child attribute of the band ending the chain to the
    // new band's name.
    if (place.childOf)
        new SetAttributes(this,
                          {SetAttributes::Item{place.childOf, band::Child.name(),
                                               attrOf(place.childOf, band::Child.name()), common::Name.text(*raw),
                                               attrIndex(place.childOf, band::Child.name())}},
                          step);
    // The new band joins the order at its place, and restack rewrites every Top to match that
    // order.
    order.insert(place.index, raw);
    // Bands print in the order of their Top: the new order is written.
    restack(order, 20, step);
    push(step);
    return raw;
}

bool DesignModel::remove(const QList<TemplateNode*>& nodes)
{
    // A node inside another removed one goes with it.
    QList<TemplateNode*> list;
    for (TemplateNode* n : nodes) {
        // The root and parentless nodes are never removed, and duplicates are dropped.
        if (!n || !n->parent || n == root() || kindOf(n) == NodeKind::Report)
            continue;
        bool inside = false;
        for (const TemplateNode* m : nodes)
            for (const TemplateNode* p = n->parent; p && !inside; p = p->parent)
                inside = p == m;
        if (!inside && !list.contains(n))
            list << n;
    }
    if (list.isEmpty())
        return false;
    auto* step = new QUndoCommand(QStringLiteral("Vymazať"));
    for (TemplateNode* n : list) {
        // Removing a named child band clears the Child attribute of every band left that names it.
        // This happens in the same step, before the removal, so undo restores the link.
        if (kindOf(n) == NodeKind::Band && roleOf(n) == BandRole::Child) {
            for (TemplateNode* b : bands(pageOf(n)))
                if (!list.contains(b) && band::Child.text(*b).compare(common::Name.text(*n), Qt::CaseInsensitive) == 0)
                    new SetAttributes(this,
                                      {SetAttributes::Item{b, band::Child.name(), attrOf(b, band::Child.name()),
                                                           std::nullopt, attrIndex(b, band::Child.name())}},
                                      step);
        }
        new RemoveNode(this, n, step);
    }
    push(step);
    return true;
}

bool DesignModel::place(const QList<Placement>& placements, const QString& text)
{
    auto* step = new QUndoCommand(text);
    QList<SetAttributes::Item> items;
    // Changes below 0.005 are skipped. A new value is written through templateNumberText with the
    // old text given.
    auto set = [&](TemplateNode* n, const QString& name, double v) {
        const std::optional<QString> before = attrOf(n, name);
        if (before && std::fabs(templateNumber(*before) - v) < 0.005)
            return;
        items << SetAttributes::Item{n, name, before, templateNumberText(v, before.value_or(QString())),
                                     attrIndex(n, name)};
    };
    QHash<TemplateNode*, double> bottoms;
    for (const Placement& p : placements) {
        // Nodes that are not objects are skipped. A node changes parent only when the target
        // differs and accepts objects; the geometry is then written for the target band.
        if (!p.node || kindOf(p.node) != NodeKind::Object)
            continue;
        TemplateNode* band = p.node->parent;
        if (p.band && p.band != p.node->parent && isContainer(p.band)) {
            new MoveNode(this, p.node, p.band, -1, step);
            band = p.band;
        }
        // Growth is measured in the target band, so an object dropped into a lower band can make
        // that band grow.
        bottoms[band] = std::max(bottoms.value(band), p.rect.bottom());
        set(p.node, common::Left.name(), p.rect.left());
        set(p.node, common::Top.name(), p.rect.top());
        set(p.node, common::Width.name(), p.rect.width());
        set(p.node, common::Height.name(), p.rect.height());
    }
    if (!items.isEmpty())
        new SetAttributes(this, items, step);
    if (step->childCount() == 0) {
        delete step;
        return false;
    }
    growToHold(bottoms, step);
    push(step);
    return true;
}

bool DesignModel::setBandHeight(TemplateNode* band, double height)
{
    if (!isContainer(band))
        return false;
    // Negative heights clamp to 0, and a change under 0.005 counts as no change.
    height = std::max(0.0, height);
    if (std::fabs(bandHeight(band) - height) < 0.005)
        return false;
    // A dialog page writes the attribute dialog::heightOf names; anything else writes
    // band::Height.
    const Attribute& attribute = isDialogPageTag(band->tag) ? dialog::heightOf(*band) : band::Height;
    return change({{band, attribute.name(), templateNumberText(height, attribute.text(*band))}},
                  QStringLiteral("Výška pásma"));
}

bool DesignModel::align(const QList<TemplateNode*>& nodes, Align mode)
{
    QList<TemplateNode*> list;
    for (TemplateNode* n : nodes)
        if (kindOf(n) == NodeKind::Object)
            list << n;
    if (list.size() < 2)
        return false;
    QList<Placement> out;
    // The first object of the list is the reference, not the bounds of the whole selection.
    const QRectF ref = objectRect(list.front());
    // Spreading keeps the two outermost objects in place and sets equal gaps between all of them;
    // it needs three or more. Widths 10, 10 and 10 from left 0 to right 100 give gap 35 and lefts
    // 0, 45 and 90.
    if (mode == Align::SpreadH || mode == Align::SpreadV) {
        if (list.size() < 3)
            return false;
        const bool h = mode == Align::SpreadH;
        std::stable_sort(list.begin(), list.end(), [h](const TemplateNode* a, const TemplateNode* b) {
            return h ? objectRect(a).left() < objectRect(b).left() : objectRect(a).top() < objectRect(b).top();
        });
        const QRectF first = objectRect(list.front()), last = objectRect(list.back());
        double sizes = 0;
        for (const TemplateNode* n : list)
            sizes += h ? objectRect(n).width() : objectRect(n).height();
        const double span = h ? last.right() - first.left() : last.bottom() - first.top();
        const double gap = (span - sizes) / double(list.size() - 1);
        double at = h ? first.left() : first.top();
        for (TemplateNode* n : list) {
            QRectF r = objectRect(n);
            if (h)
                r.moveLeft(at);
            else
                r.moveTop(at);
            at += (h ? r.width() : r.height()) + gap;
            // Each placement keeps the node's parent, so place writes only the geometry.
            out << Placement{n, n->parent, r};
        }
    } else {
        for (TemplateNode* n : list) {
            QRectF r = objectRect(n);
            switch (mode) {
            case Align::Left: r.moveLeft(ref.left()); break;
            case Align::Right: r.moveRight(ref.right()); break;
            case Align::Top: r.moveTop(ref.top()); break;
            case Align::Bottom: r.moveBottom(ref.bottom()); break;
            case Align::HCenter: r.moveLeft(ref.center().x() - r.width() / 2); break;
            case Align::VCenter: r.moveTop(ref.center().y() - r.height() / 2); break;
            case Align::SameWidth: r.setWidth(ref.width()); break;
            case Align::SameHeight: r.setHeight(ref.height()); break;
            default: break;
            }
            out << Placement{n, n->parent, r};
        }
    }
    return place(out, QStringLiteral("Zarovnať"));
}

bool DesignModel::bringToFront(const QList<TemplateNode*>& nodes)
{
    auto* step = new QUndoCommand(QStringLiteral("Dopredu"));
    QList<TemplateNode*> list = nodes;
    // In their present order, so several keep theirs among themselves.
    std::stable_sort(list.begin(), list.end(), [](const TemplateNode* a, const TemplateNode* b) {
        return a->parent == b->parent && a->parent && a->parent->indexOf(a) < b->parent->indexOf(b);
    });
    for (TemplateNode* n : list)
        if (kindOf(n) == NodeKind::Object)
            new MoveNode(this, n, n->parent, -1, step);
    if (step->childCount() == 0) {
        delete step;
        return false;
    }
    push(step);
    return true;
}

bool DesignModel::sendToBack(const QList<TemplateNode*>& nodes)
{
    auto* step = new QUndoCommand(QStringLiteral("Dozadu"));
    QList<TemplateNode*> list = nodes;
    // Sorted in reverse of the present order because each node is moved to index 0. The first node
    // in present order is moved last and ends up first, so the group keeps its order.
    std::stable_sort(list.begin(), list.end(), [](const TemplateNode* a, const TemplateNode* b) {
        return a->parent == b->parent && a->parent && a->parent->indexOf(a) > b->parent->indexOf(b);
    });
    for (TemplateNode* n : list)
        if (kindOf(n) == NodeKind::Object)
            new MoveNode(this, n, n->parent, 0, step);
    if (step->childCount() == 0) {
        delete step;
        return false;
    }
    push(step);
    return true;
}

QByteArray DesignModel::copy(const QList<TemplateNode*>& nodes) const
{
    // Only objects are cloned, under one wrapper element of the clipboard tag. With nothing to
    // copy an empty array is returned.
    auto wrapper = std::make_unique<TemplateNode>(clipboardTag());
    for (const TemplateNode* n : nodes)
        if (kindOf(n) == NodeKind::Object)
            wrapper->insertChild(n->clone());
    if (wrapper->children.empty())
        return {};
    TemplateDocument d;
    d.setRoot(std::move(wrapper));
    return d.serialize();
}

QList<TemplateNode*> DesignModel::paste(TemplateNode* band, const QByteArray& fragment, const QPointF& offset)
{
    QList<TemplateNode*> out;
    if (!isContainer(band))
        return out;
    TemplateDocument d;
    // The fragment must parse and have the clipboard tag at its root; otherwise nothing happens.
    if (!TemplateDocument::parse(fragment, d) || d.root()->tag != clipboardTag())
        return out;
    auto* step = new QUndoCommand(QStringLiteral("Vložiť"));
    double bottom = 0;
    QSet<QString> taken; // names given in this paste, upper case
    // Renames a pasted node and its descendants whose names the tree or this paste already uses.
    // taken grows as it goes, so two pasted copies of Memo1 get different names.
    std::function<void(TemplateNode&)> rename = [&](TemplateNode& n) {
        const QString name = common::Name.text(n);
        if (!name.isEmpty() && (findByName(name) || taken.contains(name.toUpper())))
            n.setAttr(common::Name.name(), uniqueName(namePrefixOf(n), taken));
        if (!common::Name.text(n).isEmpty())
            taken.insert(common::Name.text(n).toUpper());
        for (auto& c : n.children)
            rename(*c);
    };
    while (!d.root()->children.empty()) {
        // Taking each child out of the fragment is what ends the loop. Bands, pages and report
        // roots are taken and dropped.
        std::unique_ptr<TemplateNode> n = d.root()->takeChild(d.root()->children.front().get());
        // Only objects: bands and pages have no place inside a band.
        if (bandKind(n->tag) || pageKind(n->tag) || isReportRoot(n->tag))
            continue;
        rename(*n);
        // The offset moves only the top-level nodes; their children keep their own coordinates.
        n->setAttr(common::Left.name(), templateNumberText(common::Left.number(*n) + offset.x(), common::Left.text(*n)));
        n->setAttr(common::Top.name(), templateNumberText(common::Top.number(*n) + offset.y(), common::Top.text(*n)));
        bottom = std::max(bottom, objectRect(n.get()).bottom());
        out << (new InsertNode(this, band, -1, std::move(n), step))->node();
    }
    if (step->childCount() == 0) {
        delete step;
        return out;
    }
    growToHold({{band, bottom}}, step);
    push(step);
    return out;
}

Status DesignModel::replaceDocument(const QString& xml)
{
    TemplateDocument d;
    // The text must parse and also read as a template, so text that would not load is refused
    // before the history changes.
    if (Status s = TemplateDocument::parseText(xml, m_doc, d); !s)
        return s;
    Template check;
    if (Status s = readTemplate(d, check); !s)
        return s;
    // Text that gives the same tree pushes nothing, so no empty step appears.
    if (root() && sameTree(*root(), *d.root()))
        return Status::ok();
    // The whole tree is swapped as one undo step.
    push(new ReplaceRoot(this, d.takeRoot(), QStringLiteral("XML")));
    return Status::ok();
}

bool DesignModel::setScriptText(const QString& text)
{
    if (!root() || scriptText() == text)
        return false;
    return change({{root(), reportroot::ScriptText.name(), text}}, QStringLiteral("Skript"));
}

QString DesignModel::createEventHandler(TemplateNode* node, const QString& event)
{
    if (!node || event.isEmpty())
        return {};
    // A handler name already on the event is kept. Otherwise the owner's name and the event are
    // joined: Memo1 with OnBeforePrint gives Memo1OnBeforePrint, and an unnamed node uses Report.
    QString name = node->attr(event);
    if (name.isEmpty()) {
        QString owner = common::Name.text(*node);
        if (owner.isEmpty())
            owner = QStringLiteral("Report");
        name = owner + event;
    }
    QString script = scriptText();
    // A procedure or function of that name, in any case, means the handler exists already, and the
    // script is left alone.
    const QRegularExpression declared(
        QStringLiteral("\\b(procedure|function)\\s+%1\\b").arg(QRegularExpression::escape(name)),
        QRegularExpression::CaseInsensitiveOption);
    if (!declared.match(script).hasMatch()) {
        // Line ends follow the script: CRLF when it has any or is empty, otherwise LF. The
        // skeleton's line ends are converted to match.
        const QString eol = script.contains(QLatin1String("\r\n")) || script.isEmpty() ? QStringLiteral("\r\n")
                                                                                       : QStringLiteral("\n");
        QString skeleton = eventHandlerSkeleton(*node, event, name);
        skeleton.replace(QLatin1String("\n"), eol);
        // Before the main block: the last line that is only "begin".
        const QRegularExpression mainBlock(QStringLiteral("^[ \\t]*begin[ \\t]*\\r?$"),
                                           QRegularExpression::CaseInsensitiveOption
                                               | QRegularExpression::MultilineOption);
        qsizetype at = -1;
        // The last line holding only begin marks the main block, and the skeleton goes in front of
        // it.
        for (auto it = mainBlock.globalMatch(script); it.hasNext();)
            at = it.next().capturedStart();
        // A blank script gets the skeleton and an empty main block. A script with no such begin
        // line gets the skeleton appended at the end.
        if (at < 0 && script.trimmed().isEmpty())
            script = skeleton + eol + QStringLiteral("begin") + eol + eol + QStringLiteral("end.");
        else if (at < 0)
            script += eol + skeleton;
        else
            script.insert(at, skeleton + eol);
    }
    // The event attribute and the script change in one step, and change drops whatever already
    // holds its value. The name is returned even when nothing changed.
    QList<AttributeChange> changes{{node, event, name}};
    if (script != scriptText())
        changes << AttributeChange{root(), reportroot::ScriptText.name(), script};
    change(changes, QStringLiteral("Udalosť"));
    return name;
}

} // namespace borvik::report
