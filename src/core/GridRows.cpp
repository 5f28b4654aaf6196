#include "core/GridRows.h"

#include "api/ApiRoutines.h"
#include "api/CrmApi.h"
#include "api/CrmDataSet.h"
#include "logic/ColorValues.h"
#include "logic/CrmMain.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QImageReader>
#include <QTime>

#include <cmath>

namespace {

QRgb colorValue(const QString& text)
{
    if (text.isEmpty())
        return 0;
    const QColor c = TColorToQColor(HtmlToColor(text));
    return c.isValid() ? c.rgba() : 0; // unreadable colour text: no colour
}

// A row-set column read by position, or by key when the header does not
// list it but a row may still carry it (a reply's rows can hold keys beyond
// its header, and the row's special columns are read as keys). A field that
// no row holds reads as empty.
struct Reader {
    int index = -1;
    bool byKey = false;
    QString name;
    Reader(const TCrmDataSet& ds, const QString& field) : name(field)
    {
        if (!field.isEmpty()) {
            if (const TCrmDataField* f = ds.FindField(field))
                index = f->Index();
            else
                byKey = ds.HasExtraKeys();
        }
        if (index < 0 && !byKey)
            name.clear();
    }
    bool reads() const { return index >= 0 || byKey; }
    QString read(const TCrmDataSet& ds) const
    {
        return index >= 0 ? ds.AsString(index) : byKey ? ds.AsStringByName(name) : QString();
    }
};

// DbTextToFloatDef without its copies. Plain decimal text of at most 15
// digits takes the exact fast path (an integer mantissa divided by a power of
// ten is correctly rounded); anything else goes the general way.
double sumValue(QStringView text)
{
    static constexpr double powers[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    qsizetype i = 0;
    const qsizetype n = text.size();
    bool negative = false;
    if (i < n && (text[i] == u'-' || text[i] == u'+'))
        negative = text[i++] == u'-';
    qint64 mantissa = 0;
    int digits = 0, decimals = 0;
    bool dot = false, fast = i < n;
    for (; i < n && fast; ++i) {
        const char16_t c = text[i].unicode();
        if (c >= u'0' && c <= u'9') {
            mantissa = mantissa * 10 + (c - u'0');
            if (++digits > 15)
                fast = false;
            if (dot)
                ++decimals;
        } else if (c == u'.' && !dot) {
            dot = true;
        } else {
            fast = false;
        }
    }
    if (fast && digits > 0) {
        const double v = double(mantissa) / powers[decimals];
        return negative ? -v : v;
    }
    return DbTextToFloatDef(text.toString(), 0);
}

// The exact sum of a number column, kept beside the floating one while every
// cell is a whole number: 128 bits hold any sum of 64-bit values, and the
// server's integers may be wider still (then the floating sum shows).
struct ExactSum {
    __int128 value = 0;
    bool exact = true;

    void add(QStringView text)
    {
        if (!exact)
            return;
        qsizetype i = 0;
        bool negative = false;
        if (i < text.size() && (text[i] == u'-' || text[i] == u'+'))
            negative = text[i++] == u'-';
        if (i >= text.size() || text.size() - i > 36) {
            // empty cells count 0, like the floating sum; longer numbers may not fit
            exact = text.isEmpty();
            return;
        }
        __int128 n = 0;
        for (; i < text.size(); ++i) {
            const char16_t c = text[i].unicode();
            if (c < u'0' || c > u'9') {
                exact = false;
                return;
            }
            n = n * 10 + (c - u'0');
        }
        if (__builtin_add_overflow(value, negative ? -n : n, &value))
            exact = false;
    }

    QString text() const
    {
        unsigned __int128 m = value < 0 ? -static_cast<unsigned __int128>(value) : static_cast<unsigned __int128>(value);
        char digits[48];
        int at = int(sizeof digits);
        do {
            digits[--at] = char('0' + int(m % 10));
            m /= 10;
        } while (m != 0);
        if (value < 0)
            digits[--at] = '-';
        return QString::fromLatin1(digits + at, qsizetype(sizeof digits) - at);
    }
};

// A floating sum as a whole number, in full for any size (no conversion to a
// 64-bit integer, which a sum beyond its range would overflow).
QString wholeNumberText(double v)
{
    if (!std::isfinite(v))
        return FloatToStr(v);
    const double r = std::nearbyint(v);
    return r == 0 ? QStringLiteral("0") : QString::number(r, 'f', 0);
}

} // namespace

// ---- store -------------------------------------------------------------------

int TGridRowStore::ChildCount(int parent) const
{
    return parent < 0 ? int(Top.size()) : int(Rows[size_t(parent)].Children.size());
}

int TGridRowStore::ChildAt(int parent, int i) const
{
    const std::vector<int>& list = parent < 0 ? Top : Rows[size_t(parent)].Children;
    return i >= 0 && size_t(i) < list.size() ? list[size_t(i)] : -1;
}

int TGridRowStore::PositionOf(int row) const
{
    const int parent = Rows[size_t(row)].Parent;
    const std::vector<int>& list = parent < 0 ? Top : Rows[size_t(parent)].Children;
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i] == row)
            return int(i);
    return -1;
}

std::vector<int> TGridRowStore::TreeOrder() const
{
    std::vector<int> out;
    out.reserve(Rows.size());
    std::vector<std::pair<const std::vector<int>*, size_t>> stack{{&Top, 0}};
    while (!stack.empty()) {
        auto& [list, pos] = stack.back();
        if (pos >= list->size()) {
            stack.pop_back();
            continue;
        }
        const int r = (*list)[pos++];
        out.push_back(r);
        if (!Rows[size_t(r)].Children.empty())
            stack.push_back({&Rows[size_t(r)].Children, 0});
    }
    return out;
}

bool TGridRowStore::IsAncestor(int ancestor, int row) const
{
    for (int p = row; p >= 0; p = Rows[size_t(p)].Parent)
        if (p == ancestor)
            return true;
    return false;
}

bool TGridRowStore::MoveRow(int row, int newParent, int before)
{
    if (row < 0 || size_t(row) >= Rows.size() || newParent >= int(Rows.size()))
        return false;
    if (newParent >= 0 && IsAncestor(row, newParent))
        return false; // into its own subtree
    TGridRow& r = Rows[size_t(row)];
    std::vector<int>& from = r.Parent < 0 ? Top : Rows[size_t(r.Parent)].Children;
    std::erase(from, row);
    std::vector<int>& to = newParent < 0 ? Top : Rows[size_t(newParent)].Children;
    if (before < 0 || size_t(before) > to.size())
        to.push_back(row);
    else
        to.insert(to.begin() + before, row);
    r.Parent = newParent;
    r.ParentID = newParent < 0 ? QString() : Rows[size_t(newParent)].ID;
    return true;
}

bool TGridRowStore::MoveRowBeside(int row, int target, bool after)
{
    if (row < 0 || target < 0 || size_t(row) >= Rows.size() || size_t(target) >= Rows.size() || row == target)
        return false;
    if (IsAncestor(row, target))
        return false;
    const int parent = Rows[size_t(target)].Parent;
    TGridRow& r = Rows[size_t(row)];
    std::vector<int>& from = r.Parent < 0 ? Top : Rows[size_t(r.Parent)].Children;
    std::erase(from, row);
    std::vector<int>& to = parent < 0 ? Top : Rows[size_t(parent)].Children;
    const auto at = std::find(to.begin(), to.end(), target);
    to.insert(after ? at + 1 : at, row);
    r.Parent = parent;
    r.ParentID = parent < 0 ? QString() : Rows[size_t(parent)].ID;
    return true;
}

// ---- building ------------------------------------------------------------------

QSize GridThumbSize(const QSize& picture, int size)
{
    const int w = picture.width(), h = picture.height();
    if (w <= size && h <= size)
        return picture;
    if (w >= h)
        return QSize(size, int(std::nearbyint(double(h) * size / w)));
    return QSize(int(std::nearbyint(double(w) * size / h)), size);
}

QImage LoadGridThumb(const QString& folder, const QString& name, int size)
{
    if (folder.isEmpty() || name.isEmpty())
        return QImage();
    // The name comes from the server: it must stay inside the folder.
    const QString base = QDir::cleanPath(folder);
    const QString path = QDir::cleanPath(base + u'/' + QString(name).replace(u'\\', u'/'));
    if (QDir::isAbsolutePath(name) || !path.startsWith(base + u'/'))
        return QImage();
    QImageReader reader(path);
    const QImage img = reader.read();
    if (img.isNull())
        return QImage();
    const QSize t = GridThumbSize(img.size(), size);
    if (t == img.size())
        return img;
    return img.scaled(t, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

std::shared_ptr<TGridRowStore> BuildGridRows(TCrmDataSet& ds, const TGridBuildSpec& spec)
{
    auto store = std::make_shared<TGridRowStore>();
    const int nCols = int(spec.Columns.size());
    store->Failed = ds.Failed();
    store->FailureText = ds.FailureText();

    // Kinds: inference from the row-set types, for text columns only.
    std::vector<int> fieldIndex(size_t(nCols), -1);
    std::vector<Reader> iconReaders, colorReaders;
    bool anyPicture = false;
    for (int c = 0; c < nCols; ++c) {
        const TGridColumn& col = spec.Columns[c];
        TGridColumnType kind = col.ColType;
        if (const TCrmDataField* f = col.Field.isEmpty() ? nullptr : ds.FindField(col.Field)) {
            fieldIndex[size_t(c)] = f->Index();
            if (kind == ctText) {
                switch (ds.FieldType(f->Index())) {
                case dftDate: kind = ctDate; break;
                case dftDateTime: kind = ctDateTime; break;
                case dftFloat: kind = ctFloat; break;
                case dftInteger: kind = ctNumber; break;
                default: break;
                }
            }
        }
        store->Kinds.append(kind);
        store->FieldIndex.append(fieldIndex[size_t(c)]);
        store->Sums.append(0.0);
        iconReaders.emplace_back(ds, col.IconField);
        const bool colourKind = kind == ctColorValue || kind == ctFrameColorValue || kind == ctBlendColorValue;
        colorReaders.emplace_back(ds, colourKind ? col.Field + QStringLiteral("_color") : QString());
        anyPicture = anyPicture || kind == ctPicture;
    }
    const bool thumbs = anyPicture && !spec.ThumbFolder.isEmpty();

    // Style rules find their column in this row set.
    std::vector<std::vector<int>> ruleIndex;
    for (const TGridRowStyle& s : spec.RowStyles) {
        std::vector<int> idx;
        for (const TGridRule& r : s.Rules) {
            const TCrmDataField* f = ds.FindField(r.Field);
            idx.push_back(f ? f->Index() : -1);
        }
        ruleIndex.push_back(std::move(idx));
    }

    const Reader parentR(ds, QStringLiteral("parent_id")), textR(ds, QStringLiteral("sys_row_text")),
        idR(ds, spec.RowIDField), typeR(ds, spec.RowTypeField), colorR(ds, spec.ColorField);
    QHash<QString, int> iconIds;

    store->Rows.reserve(ds.RowsCount() + 1);
    store->Top.reserve(ds.RowsCount() + 1);
    const std::vector<TGridColumnType> kinds(store->Kinds.cbegin(), store->Kinds.cend());
    std::vector<double> sums(size_t(nCols), 0.0);
    std::vector<ExactSum> exactSums(static_cast<size_t>(nCols));
    // 0: plain text, 1: a date, 2: a date with time (display form).
    std::vector<char> human(size_t(nCols), 0);
    // The row ID is usually one of the shown columns: read once, for both.
    int idColumn = -1;
    for (int c = 0; c < nCols; ++c) {
        const int fi = fieldIndex[size_t(c)];
        if (fi >= 0)
            human[size_t(c)] = ds.FieldType(fi) == dftDate ? 1 : ds.FieldType(fi) == dftDateTime ? 2 : 0;
        if (fi >= 0 && fi == idR.index && !human[size_t(c)] && idColumn < 0)
            idColumn = c;
    }
    std::vector<QStringView> views(static_cast<size_t>(nCols)); // the row's cells, in place
    // Copied into each row: one block copy instead of a cell-by-cell start.
    const std::vector<TGridCell> blankCells(static_cast<size_t>(nCols));
    ds.First();
    while (ds.Step()) {
        // Made in its place in the store, not moved there.
        store->Top.push_back(int(store->Rows.size()));
        TGridRow& row = store->Rows.emplace_back();
        row.ParentID = parentR.read(ds);
        row.RowText = textR.read(ds);
        row.IsCaption = !row.RowText.isEmpty();
        if (idColumn < 0)
            row.ID = idR.read(ds);
        row.FontColor = colorR.name.isEmpty() ? 0 : colorValue(colorR.read(ds));
        row.RowType = typeR.read(ds);

        for (qsizetype s = 0; s < spec.RowStyles.size(); ++s) {
            const TGridRowStyle& style = spec.RowStyles[s];
            bool applies = true;
            for (qsizetype r = 0; r < style.Rules.size() && applies; ++r) {
                const int fi = ruleIndex[size_t(s)][size_t(r)];
                if (fi < 0) {
                    applies = false;
                    break;
                }
                const bool equal = ds.AsString(fi) == style.Rules[r].TargetValue;
                applies = style.Rules[r].FieldOperator == foNotEqual ? !equal : equal;
            }
            if (applies) {
                row.FontStyle = style.FontStyle;
                row.FontSize = style.FontSize;
                row.FontColor = style.FontColor.isValid() ? style.FontColor.rgba() : 0;
            }
        }

        // The texts go straight into the row, sized once: a date's display
        // form is as long as its server text ("-" for a zero date and time,
        // shorter, is the only exception). They are copied in place, not
        // appended: a grid fills millions of cells.
        ds.RowViews(fieldIndex.data(), nCols, views.data());
        qsizetype length = 0;
        for (const QStringView& v : views)
            length += v.size();
        QString texts(length, Qt::Uninitialized);
        qsizetype at = 0;
        // Room for n more units at `at`: only a text that reads longer for
        // display than as sent (none does today) grows the buffer.
        auto room = [&texts, &at](qsizetype n) {
            if (at + n > texts.size())
                texts.resize(at + n);
            return reinterpret_cast<char16_t*>(texts.data()) + at;
        };
        row.Cells = blankCells;
        if (thumbs)
            row.Thumbs.resize(size_t(nCols));
        for (int c = 0; c < nCols; ++c) {
            TGridCell& cell = row.Cells[size_t(c)];
            const Reader& ir = iconReaders[size_t(c)];
            if (ir.reads()) {
                const QString name = ir.read(ds);
                auto it = iconIds.constFind(name);
                if (it == iconIds.constEnd()) {
                    it = iconIds.insert(name, int(store->IconNames.size()));
                    store->IconNames.append(name);
                }
                cell.Icon = it.value();
            }
            const Reader& cr = colorReaders[size_t(c)];
            if (!cr.name.isEmpty())
                cell.Color = colorValue(cr.read(ds));
            const int fi = fieldIndex[size_t(c)];
            if (fi < 0)
                continue;
            const TGridColumnType kind = kinds[size_t(c)];
            // Only date columns read differently for display.
            cell.Offset = quint32(at);
            const QStringView read = views[size_t(c)];
            qsizetype written = -1;
            if (human[size_t(c)])
                written = WriteDisplayDate(room(read.size()), read, human[size_t(c)] == 2);
            if (written < 0) {
                const QString other = human[size_t(c)] ? ds.AsHumanString(fi) : QString();
                const QStringView shown = human[size_t(c)] ? QStringView(other) : read;
                std::copy(shown.utf16(), shown.utf16() + shown.size(), room(shown.size()));
                written = shown.size();
            }
            at += written;
            const QStringView text = QStringView(texts).mid(cell.Offset, written);
            cell.Length = quint32(written);
            if (c == idColumn)
                row.ID = text.toString();
            if (kind == ctCurrency || kind == ctNumber || kind == ctFloat)
                sums[size_t(c)] += sumValue(text);
            if (kind == ctNumber)
                exactSums[size_t(c)].add(text);
            if (thumbs && kind == ctPicture) {
                QImage img = LoadGridThumb(spec.ThumbFolder, text.toString(), spec.ThumbSize);
                if (!img.isNull() && img.height() + 4 > 25)
                    row.Height = std::max(row.Height, img.height() + 4);
                row.Thumbs[size_t(c)] = std::move(img);
            }
        }
        texts.truncate(at);
        row.Texts = std::move(texts);
    }
    for (int c = 0; c < nCols; ++c)
        store->Sums[c] = sums[size_t(c)];
    store->DataRows = int(store->Rows.size());
    store->RowsCount = std::max<int>(int(ds.TotalRowsCount()), store->DataRows);

    if (spec.ShowSummaryRow && store->RowsCount > 0) {
        TGridRow sum;
        sum.IsSummary = true;
        sum.FontStyle.Bold = true;
        sum.Cells.resize(size_t(nCols));
        for (int c = 0; c < nCols; ++c) {
            const double v = store->Sums[c];
            switch (store->Kinds[c]) {
            case ctCurrency: sum.SetCellText(c, FloatToDBStr(v)); break;
            case ctFloat: sum.SetCellText(c, FloatToStr(v)); break;
            case ctNumber:
                sum.SetCellText(c, exactSums[size_t(c)].exact ? exactSums[size_t(c)].text() : wholeNumberText(v));
                break;
            default: break;
            }
        }
        store->Top.push_back(int(store->Rows.size()));
        store->Rows.push_back(std::move(sum));
    }

    if (spec.GroupType == gtParent)
        GroupGridByParent(*store);
    else if (spec.GroupType == gtColumn)
        GroupGridByColumn(*store, spec);
    return store;
}

void GroupGridByParent(TGridRowStore& store)
{
    store.Grouped = true;
    QHash<QString, std::vector<int>> byParent;
    for (int r = 0; r < int(store.Rows.size()); ++r)
        if (!store.Rows[size_t(r)].IsSummary)
            byParent[store.Rows[size_t(r)].ParentID].push_back(r);
    for (int c = 0; c < int(store.Rows.size()); ++c) {
        const TGridRow& caption = store.Rows[size_t(c)];
        // A caption without ID takes no children: every row without parent
        // would otherwise land under it.
        if (!caption.IsCaption || caption.IsGroup || caption.ID.isEmpty())
            continue;
        const auto it = byParent.constFind(caption.ID);
        if (it == byParent.constEnd())
            continue;
        for (int r : it.value())
            if (r != c && !store.IsAncestor(r, c))
                store.MoveRow(r, c, -1);
    }
}

QString GridCellText(const TGridRowStore& store, const TGridRow& row, int headerColumn)
{
    const int c = headerColumn - 1;
    if (c < 0 || size_t(c) >= row.Cells.size() || c >= store.Kinds.size())
        return QString();
    const QStringView text = row.CellText(c);
    QString out;
    switch (store.Kinds[c]) {
    case ctPercentage: out = text.isEmpty() ? QString() : text.toString() + QStringLiteral(" %"); break;
    case ctPicture: break;
    case ctCurrency:
        if (!row.IsSummary && store.FieldIndex.value(c, -1) < 0)
            break;
        out = FloatToStr(DbTextToFloatDef(text.toString(), 0));
        if (row.IsSummary && text.isEmpty())
            out.clear();
        break;
    default: out = text.toString();
    }
    return out.isEmpty() ? QStringLiteral(" ") : out;
}

QString GroupCountText(const TGridRowStore& store, const TGridRow& row)
{
    const int count = int(row.Children.size());
    // A group of a page would otherwise look like the whole of it.
    if (row.IsGroup && store.RowsCount > store.DataRows)
        return TranslateText(QStringLiteral("(%1 na tejto strane)")).arg(count);
    return QStringLiteral("(%1)").arg(count);
}

void GroupGridByColumn(TGridRowStore& store, const TGridBuildSpec& spec)
{
    const int g = spec.GroupColumnIndex;
    if (g < 0 || g > spec.Columns.size())
        return;
    store.Grouped = true;
    const QString caption = g >= 1 ? spec.Columns[g - 1].Caption : QString();
    const QString prefix = caption.isEmpty() ? QString() : caption.toUpper() + QStringLiteral(":");
    // Captions and tree lines move to the first data column still shown.
    store.MainColumn = g == 1 ? (spec.Columns.size() > 1 ? 2 : 1) : 1;

    const std::vector<int> top = store.Top;
    QHash<QString, int> groups;
    for (int r : top) {
        if (store.Rows[size_t(r)].IsSummary)
            continue; // the sum row stays last, outside the groups
        const TGridRow& row = store.Rows[size_t(r)];
        const QString key = row.IsCaption ? QStringLiteral(" ") : GridCellText(store, row, g);
        const QString text = prefix + key;
        const QString parentId = row.ParentID; // `row` dangles once a group row is added
        int group = groups.value(text, -1);
        if (group < 0) {
            TGridRow gr;
            gr.IsCaption = true;
            gr.IsGroup = true;
            gr.RowText = text;
            gr.Height = 25;
            group = int(store.Rows.size());
            store.Rows.push_back(std::move(gr));
            // Before the sum row, if there is one.
            auto pos = std::find_if(store.Top.begin(), store.Top.end(),
                                    [&](int t) { return store.Rows[size_t(t)].IsSummary; });
            store.Top.insert(pos, group);
            groups.insert(text, group);
        }
        store.MoveRow(r, group, -1);
        store.Rows[size_t(r)].ParentID = parentId; // grouping is not a parent change
    }
}
