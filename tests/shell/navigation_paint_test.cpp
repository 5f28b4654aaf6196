// The navigation tree's own drawing: expand triangles beside its sections.

#include "shell/NavigationTree.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>

namespace {

// Builds one section node for the tree: the IsSection flag, the caption from UTF-8 and the
// expanded state, plus `children` entries of base type crm_company captioned "Entry 0", "Entry 1"
// and so on. The IsSection flag is what sets these rows apart from the plain entries, which the
// test expects to have no button.
TNavigationNode Section(const char* caption, bool expanded, int children)
{
    TNavigationNode n;
    n.Data.IsSection = true;
    n.Data.Caption = QString::fromUtf8(caption);
    n.Expanded = expanded;
    for (int i = 0; i < children; ++i) {
        TNavigationData d;
        d.Caption = QStringLiteral("Entry %1").arg(i);
        d.BaseType = QStringLiteral("crm_company");
        n.Children << d;
    }
    return n;
}

// Pixels darker than the row background inside the rectangle.
int DarkPixels(const QImage& img, const QRect& r)
{
    // Scans the rectangle's edges inclusively, as QRect's right() and bottom() are, and counts
    // pixels whose QColor lightness is below 230. An empty rectangle gives zero.
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            n += QColor(img.pixel(x, y)).lightness() < 230 ? 1 : 0;
    return n;
}

} // namespace

TEST(NavigationTree, SectionsShowTriangleExpandButtons)
{
    TNavigationTree tree;
    tree.resize(220, 300);
    TWorkplace w;
    w.Nodes << Section("Adresár", true, 2) << Section("Obchod", false, 1);
    tree.ApplyWorkplace(w);
    tree.show();
    QApplication::processEvents();
    // The grab comes after show() and processEvents(), so the image holds the laid-out and painted
    // rows with the first section already expanded.
    const QImage img = tree.viewport()->grab().toImage();
    // The strip from the viewport's left edge up to where the row's item starts, at the row's
    // height: the indentation in which the expand triangle is drawn.
    const auto indentation = [&](const QModelIndex& index) {
        const QRect r = tree.visualRect(index);
        return QRect(0, r.top(), r.left(), r.height());
    };
    const QModelIndex open = tree.model()->index(0, 0), closed = tree.model()->index(1, 0);
    const QModelIndex entry = tree.model()->index(0, 0, open);
    ASSERT_TRUE(tree.isExpanded(open));
    // The sections must be indented by more than 10 pixels, so the strips below hold a triangle's
    // width and a zero count means a missing button, not an empty strip.
    ASSERT_GT(tree.visualRect(open).left(), 10);
    const int filled = DarkPixels(img, indentation(open));
    const int hollow = DarkPixels(img, indentation(closed));
    EXPECT_GT(filled, 8) << "expanded: a filled triangle";
    EXPECT_GT(hollow, 5) << "collapsed: an outlined triangle";
    // Entries sit one level deeper, so a fixed 20-pixel strip at the left of an entry's row lies
    // in the indentation and must show no dark pixel at all.
    EXPECT_EQ(DarkPixels(img, QRect(0, tree.visualRect(entry).top(), 20, tree.visualRect(entry).height())), 0)
        << "entries have no button";
    // The triangle follows the state.
    tree.setExpanded(closed, true);
    QApplication::processEvents();
    // Expanding the collapsed section turns its outline into a filled triangle, so the same strip
    // must now count more dark pixels than the outline did.
    EXPECT_GT(DarkPixels(tree.viewport()->grab().toImage(), indentation(closed)), hollow);
}
