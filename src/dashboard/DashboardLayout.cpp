#include "dashboard/DashboardLayout.h"

#include "logic/MyXmlParser.h"

#include <algorithm>
#include <vector>

namespace {

int readInt(const TMyXmlParser& p, const QString& name, int unreadable, bool* present = nullptr)
{
    bool has = false;
    for (const auto& a : p.CurAttributes())
        if (a.first == name)
            has = true;
    if (present)
        *present = has;
    bool ok = false;
    const int v = p.Attr(name).trimmed().toInt(&ok);
    return ok ? v : unreadable;
}

// Which cells are taken; grows by rows on demand.
class Occupancy {
public:
    explicit Occupancy(int columns) : m_columns(columns) {}
    bool Free(int row, int col, int rowSpan, int colSpan) const
    {
        for (int r = row; r < row + rowSpan; ++r)
            for (int c = col; c < col + colSpan; ++c)
                if (r < int(m_taken.size()) && m_taken[size_t(r)][size_t(c)])
                    return false;
        return true;
    }
    void Take(int row, int col, int rowSpan, int colSpan)
    {
        while (int(m_taken.size()) < row + rowSpan)
            m_taken.emplace_back(size_t(m_columns), false);
        for (int r = row; r < row + rowSpan; ++r)
            for (int c = col; c < col + colSpan; ++c)
                m_taken[size_t(r)][size_t(c)] = true;
    }
    int Rows() const { return int(m_taken.size()); }

private:
    int m_columns;
    std::vector<std::vector<bool>> m_taken;
};

} // namespace

TDashboardDefinition ReadDashboardXml(const QString& xml)
{
    TDashboardDefinition d;
    bool inside = false;
    TMyXmlParser p(xml);
    while (p.Scan()) {
        const TXmlPartType type = p.CurPartType();
        if (p.CurName() == u"dashboard") {
            if (type == TXmlPartType::StartTag) {
                d.HasTable = true;
                inside = true;
                d.Columns = std::clamp(readInt(p, QStringLiteral("columns"), 2), 1, DashboardMaxCells);
                d.Rows = std::clamp(readInt(p, QStringLiteral("rows"), 2), 1, DashboardMaxCells);
            } else if (type == TXmlPartType::EndTag) {
                inside = false;
            }
            continue;
        }
        if (!inside || p.CurName() != u"grid" ||
            (type != TXmlPartType::StartTag && type != TXmlPartType::EmptyTag))
            continue;
        TDashboardGrid g;
        g.Name = p.Attr(QStringLiteral("name"));
        g.Row = std::max(0, readInt(p, QStringLiteral("row"), 0, &g.HasRow));
        g.Col = std::max(0, readInt(p, QStringLiteral("col"), 0, &g.HasCol));
        g.RowSpan = std::clamp(readInt(p, QStringLiteral("rowspan"), 1), 1, DashboardMaxCells);
        g.ColSpan = std::clamp(readInt(p, QStringLiteral("colspan"), 1), 1, DashboardMaxCells);
        d.Grids.append(g);
    }
    return d;
}

TDashboardPlacement PlaceDashboardGrids(int columns, int rows, const QList<TDashboardGrid>& grids)
{
    TDashboardPlacement out;
    out.Columns = std::clamp(columns, 1, DashboardMaxCells);
    out.Rows = std::clamp(rows, 1, DashboardMaxCells);
    out.Cells.resize(grids.size());
    Occupancy taken(out.Columns);
    QList<int> automatic;

    for (int i = 0; i < grids.size(); ++i) {
        const TDashboardGrid& g = grids[i];
        TDashboardCell& c = out.Cells[i];
        c.Grid = i;
        c.Col = std::min(g.Col, out.Columns - 1);
        c.ColSpan = std::min(g.ColSpan, out.Columns - c.Col);
        c.Row = std::min(g.Row, DashboardMaxCells * 4);
        c.RowSpan = g.RowSpan;
        if ((g.HasRow || g.HasCol) && taken.Free(c.Row, c.Col, c.RowSpan, c.ColSpan))
            taken.Take(c.Row, c.Col, c.RowSpan, c.ColSpan);
        else
            automatic << i;
    }
    for (int i : automatic) {
        TDashboardCell& c = out.Cells[i];
        c.ColSpan = std::min(grids[i].ColSpan, out.Columns);
        c.RowSpan = grids[i].RowSpan;
        for (int r = 0;; ++r) {
            int col = 0;
            for (; col + c.ColSpan <= out.Columns; ++col)
                if (taken.Free(r, col, c.RowSpan, c.ColSpan))
                    break;
            if (col + c.ColSpan <= out.Columns) {
                c.Row = r;
                c.Col = col;
                break;
            }
        }
        taken.Take(c.Row, c.Col, c.RowSpan, c.ColSpan);
    }
    out.Rows = std::max(out.Rows, taken.Rows());
    return out;
}
