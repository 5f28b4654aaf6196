#include "core/CategoryTree.h"

#include "WidgetTestMain.h"

#include <gtest/gtest.h>

namespace {

QString dump(const TCategoryTree& t)
{
    QStringList out;
    for (TCategoryNode* n : t.TreeOrder()) {
        int depth = 0;
        for (TCategoryNode* p = n->Parent; p; p = p->Parent)
            ++depth;
        out << QString(depth * 2, u' ') + (n->ID.isEmpty() ? QStringLiteral("<") + n->Caption + u'>' : n->Caption) +
                   QStringLiteral(" %1/%2").arg(n->Lft).arg(n->Rgt);
    }
    return out.join(u'\n');
}

const QList<TCategoryRow> rowsAB = {{"1", "A", "", 2, 5}, {"2", "B", "1", 3, 4}};

TEST(CategoryTree, LoadWithAndWithoutRoot)
{
    TCategoryTree t;
    t.Load(rowsAB, false, QString(), false);
    EXPECT_EQ(dump(t), QStringLiteral("A 2/5\n  B 3/4"));
    t.Load(rowsAB, true, QStringLiteral("All"), false);
    EXPECT_EQ(dump(t), QStringLiteral("<All> 0/0\n  A 2/5\n    B 3/4"));
    // Parents that come later, or not at all, hang under the root.
    t.Load({{"2", "B", "1", 3, 4}, {"1", "A", "NULL", 2, 5}, {"3", "C", "9", 0, 0}}, true, QStringLiteral("All"), false);
    EXPECT_EQ(dump(t), QStringLiteral("<All> 0/0\n  B 3/4\n  A 2/5\n  C 0/0"));
}

TEST(CategoryTree, NestedSetNumbering)
{
    TCategoryTree t;
    t.Load({{"a", "A", "", 0, 0}, {"b", "B", "a", 0, 0}, {"c", "C", "a", 0, 0}, {"d", "D", "", 0, 0}}, false, {}, false);
    t.Number();
    EXPECT_EQ(dump(t), QStringLiteral("A 2/7\n  B 3/4\n  C 5/6\nD 8/9"));
    t.Load({{"a", "A", "", 0, 0}, {"b", "B", "a", 0, 0}}, true, QStringLiteral("R"), false);
    t.Number();
    EXPECT_EQ(dump(t), QStringLiteral("<R> 2/7\n  A 3/6\n    B 4/5")) << "the root caption is numbered like a category";
}

TEST(CategoryTree, MovesRefuseOwnSubtree)
{
    TCategoryTree t;
    t.Load({{"a", "A", "", 0, 0}, {"b", "B", "a", 0, 0}, {"c", "C", "b", 0, 0}}, true, QStringLiteral("R"), false);
    TCategoryNode* a = t.FindByID(QStringLiteral("a"));
    TCategoryNode* c = t.FindByID(QStringLiteral("c"));
    EXPECT_FALSE(t.Move(a, c, TCategoryTree::DropMode::Inside));
    EXPECT_FALSE(t.Move(a, c, TCategoryTree::DropMode::After));
    EXPECT_FALSE(t.Move(a, a, TCategoryTree::DropMode::Inside));
    EXPECT_FALSE(t.Move(t.RootCaption(), a, TCategoryTree::DropMode::Inside)) << "the root caption stays";
    EXPECT_FALSE(t.Move(c, t.RootCaption(), TCategoryTree::DropMode::Before)) << "nothing beside the root";
    EXPECT_TRUE(t.Move(c, a, TCategoryTree::DropMode::Before));
    EXPECT_EQ(dump(t), QStringLiteral("<R> 2/9\n  C 3/4\n  A 5/8\n    B 6/7"));
}

TEST(CategoryTree, SaveStatementsExactText)
{
    TCategoryTree t;
    t.Load(rowsAB, false, QString(), false);
    TCategoryNode* b = t.FindByID(QStringLiteral("2"));
    b->Caption = QStringLiteral("Shoes \"XL\" \\ kids");
    ASSERT_TRUE(t.Move(b, t.FindByID(QStringLiteral("1")), TCategoryTree::DropMode::After));
    EXPECT_EQ(t.SaveStatement(),
              QStringLiteral("INSERT INTO crm_product_category (id, parent_id, name, lft, rgt) VALUES \r\n"
                             "(\"1\", NULL, \"A\",2,3)\r\n"
                             ",(\"2\", NULL, \"Shoes \"\"XL\"\" \\\\ kids\",4,5)\r\n"
                             " ON DUPLICATE KEY UPDATE parent_id =VALUES(parent_id), name=VALUES(name), "
                             "lft=VALUES(lft), rgt=VALUES(rgt)"));
    EXPECT_TRUE(b->ParentID.isEmpty());

    // Under a root caption the top-level categories get NULL too; a new one
    // takes its parent's ID.
    t.Load(rowsAB, true, QStringLiteral("All"), false);
    TCategoryNode* added = t.AddCategory(t.FindByID(QStringLiteral("1")), QStringLiteral("New"));
    EXPECT_EQ(added->ID.size(), 36);
    const QString insert = t.SaveStatement();
    EXPECT_TRUE(insert.contains(QStringLiteral("(\"1\", NULL, \"A\",3,8)"))) << insert.toStdString();
    EXPECT_TRUE(insert.contains(QStringLiteral("(\"%1\", \"1\", \"New\",6,7)").arg(added->ID))) << insert.toStdString();
}

TEST(CategoryTree, FailedLoadSavesNothing)
{
    TCategoryTree failed;
    failed.Load({{"1", "A", "", 2, 3}}, true, QStringLiteral("All"), true);
    EXPECT_TRUE(failed.LoadFailed());
    EXPECT_EQ(dump(failed), QStringLiteral("<All> 0/0"));
    failed.AddCategory(nullptr, QStringLiteral("New"));
    EXPECT_TRUE(failed.SaveStatement().isEmpty());
}

} // namespace
