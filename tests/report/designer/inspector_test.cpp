// The designer's property list on a template read from its file: a memo's
// highlight and the report's variables edited there reach the saved file
// and print; font sizes read back in the points chosen; numbers in the
// user's format, as the grid step shows them.

#include "report/DataSource.h"
#include "report/DesignModel.h"
#include "report/Report.h"
#include "report/TemplateAttributes.h"
#include "report/designer/DataTree.h"
#include "report/designer/DesignCanvas.h"
#include "report/designer/DesignerUi.h"
#include "report/designer/PropertyInspector.h"
#include "report/designer/ReportDesigner.h"
#include "support/QtTestMain.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

using namespace borvik::report;

namespace {

// Amount shows the amount; Taxed a variable the test adds.
const char* const kVariables = R"(
  <Variables>
    <item Name=" Zostava"/>
    <item Name="Rate" Value="2"/>
  </Variables>)";
const char* const kTemplate = R"(<?xml version="1.0" encoding="utf-8"?>
<TfrxReport>%2
  <TfrxReportPage Name="Page1" PaperWidth="210" PaperHeight="297" LeftMargin="10" TopMargin="10" RightMargin="10" BottomMargin="10">
    <TfrxMasterData Name="MasterData1" Top="20" Width="718" Height="20" DataSet="Companies">
      <TfrxMemoView Name="Amount" Left="0" Top="0" Width="100" Height="18" Font.Name="Arial" Font.Height="-13" Font.Style="0" Text="[Companies.&#34;amount&#34;]"%1>%3</TfrxMemoView>
      <TfrxMemoView Name="Taxed" Left="200" Top="0" Width="100" Height="18" Text="[Tax]"/>
    </TfrxMasterData>
  </TfrxReportPage>
</TfrxReport>
)";

struct Designer {
    QTemporaryDir dir;
    TableDataSource companies{QStringLiteral("Companies"), {QStringLiteral("name"), QStringLiteral("amount")}};
    Report source;
    QStringList messages;
    QColor nextColor;
    std::optional<QFont> nextFont;
    TScopedReportDesignerUi ui{MakeUi()};
    std::unique_ptr<TReportDesigner> designer;

    explicit Designer(const QString& amountAttributes = {}, const QString& variables = QString::fromUtf8(kVariables),
                      const QString& amountChildren = {})
    {
        companies.addRow({Value(QStringLiteral("Alfa")), Value(10.5)});
        companies.addRow({Value(QStringLiteral("Beta")), Value(4.5)});
        source.setLocale(QLocale::c());
        source.addDataSource(&companies);
        QFile file(path());
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QString::fromUtf8(kTemplate).arg(amountAttributes, variables, amountChildren).toUtf8());
        file.close();
        designer = std::make_unique<TReportDesigner>(source, path(), QStringLiteral("Zoznam"));
        designer->resize(1400, 900);
        designer->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(designer.get()));
        QApplication::processEvents();
    }

    TReportDesignerUi MakeUi()
    {
        TReportDesignerUi u = ReportDesignerUi();
        u.ShowMessage = [this](QWidget*, const QString& t) { messages << t; };
        u.ChooseColor = [this](QWidget*, const QColor&) { return nextColor; };
        // The program's own dialog unless a font is given.
        u.ChooseFont = [this, dialog = u.ChooseFont](QWidget* parent, const QFont& current) {
            return nextFont ? nextFont : dialog(parent, current);
        };
        return u;
    }

    QString path() const { return dir.filePath(QStringLiteral("list.fr3")); }
    DesignModel* model() { return designer->Model(); }
    TPropertyInspector* inspector() { return designer->Inspector(); }
    TemplateNode* node(const char* name) { return model()->findByName(QString::fromLatin1(name)); }

    void select(const QList<TemplateNode*>& nodes)
    {
        designer->Canvas()->select(nodes);
        QApplication::processEvents(); // the property list is built on the next turn
    }
    void pickColor(const QString& key, const QColor& c)
    {
        nextColor = c;
        QWidget* editor = inspector()->editor(key);
        ASSERT_TRUE(editor) << key.toStdString();
        editor->findChild<QToolButton*>(QStringLiteral("pick"))->click();
    }

    // Saved, read back and printed: the first page's texts.
    QList<Primitive> savedPrint()
    {
        Report saved;
        saved.setLocale(QLocale::c());
        if (!designer->Save() || !saved.loadFromFile(path())) {
            ADD_FAILURE() << "the design was not saved";
            return {};
        }
        saved.addDataSource(&companies);
        if (!saved.prepare()) {
            ADD_FAILURE() << "the saved design does not print";
            return {};
        }
        QList<Primitive> texts;
        for (const Primitive& p : saved.prepared().pages[0].items)
            if (p.kind == Primitive::Kind::Text)
                texts << p;
        return texts;
    }
    QByteArray savedBytes()
    {
        QFile file(path());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
};

// A user with a decimal comma, for the test's scope.
struct SlovakUser {
    QLocale previous;
    SlovakUser() { QLocale::setDefault(QLocale(QLocale::Slovak, QLocale::Slovakia)); }
    ~SlovakUser() { QLocale::setDefault(previous); }
};

const Primitive* textOf(const QList<Primitive>& texts, const QString& text)
{
    for (const Primitive& p : texts)
        if (p.text == text)
            return &p;
    return nullptr;
}

} // namespace

// A memo keeps its highlight as the element the format's newer designers
// write (also inside a collection element), or in the older attributes of
// the memo: either is edited where it is, an element made when the memo
// has none.
TEST(ReportDesignerPropertyList, AHighlightEditedThereIsSavedAndPrintsWhereItsConditionHolds)
{
    struct Case {
        const char* what;
        QString attributes, children;
        QString prefix; // the keys of its rows
    };
    const QString older = QStringLiteral(R"( Highlight.Condition="Value &lt; 0")");
    const QString inCollection = QStringLiteral(R"(<Highlights><TfrxHighlight Condition="Value &lt; 0"/></Highlights>)");
    const Case cases[] = {
        {"no highlight yet", {}, {}, QStringLiteral("TfrxHighlight.")},
        {"the older attributes", older, {}, QStringLiteral("Highlight.")},
        {"an element in a collection", {}, inCollection, QStringLiteral("TfrxHighlight.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Designer d(c.attributes, QString::fromUtf8(kVariables), c.children);
        TemplateNode* amount = d.node("Amount");
        // Where it is kept.
        const auto highlights = [amount] {
            QList<const TemplateNode*> out;
            if (const TemplateNode* h = amount->child(QStringLiteral("TfrxHighlight")))
                out << h;
            for (const auto& collection : amount->children)
                if (const TemplateNode* h = collection->child(QStringLiteral("TfrxHighlight")))
                    out << h;
            return out;
        };
        d.select({amount});
        const int steps = d.model()->undoStack()->count();
        d.inspector()->commit(c.prefix + QStringLiteral("Condition"), QStringLiteral("Value > 5"));
        d.pickColor(c.prefix + QStringLiteral("Fill.BackColor"), QColor(0xff, 0xcc, 0x00));
        d.pickColor(c.prefix + QStringLiteral("Font.Color"), QColor(0x00, 0x00, 0x80));
        QFont bold(QStringLiteral("Arial"));
        bold.setPointSize(12);
        bold.setBold(true);
        d.nextFont = bold;
        auto* font = qobject_cast<QPushButton*>(d.inspector()->editor(c.prefix + QStringLiteral("Font")));
        ASSERT_TRUE(font);
        // Naming no font of its own, the highlight prints in the memo's.
        EXPECT_EQ(font->text(), QStringLiteral("Arial, 10 pt"));
        font->click();
        EXPECT_EQ(font->text(), QStringLiteral("Arial, 12 pt, tučné"));
        // The memo's own font is left alone.
        EXPECT_EQ(amount->attr(u"Font.Height"), QStringLiteral("-13"));
        EXPECT_EQ(amount->attr(u"Font.Style"), QStringLiteral("0"));
        EXPECT_EQ(d.model()->undoStack()->count(), steps + 4);

        // Edited where it lives.
        if (c.prefix == u"Highlight.") {
            EXPECT_TRUE(highlights().isEmpty());
            EXPECT_EQ(amount->attr(u"Highlight.Condition"), QStringLiteral("Value > 5"));
            EXPECT_EQ(amount->attr(u"Highlight.Font.Style"), QStringLiteral("1"));
        } else {
            ASSERT_EQ(highlights().size(), 1);
            EXPECT_EQ(highlights()[0]->attr(u"Condition"), QStringLiteral("Value > 5"));
            EXPECT_EQ(highlights()[0]->attr(u"Font.Height"), QStringLiteral("-16"));
        }

        // Undo takes every edit back, the element made for them too.
        for (int i = 0; i < 4; ++i)
            d.model()->undo();
        EXPECT_EQ(highlights().size(), c.children.isEmpty() ? 0 : 1);
        const QString before = c.attributes.isEmpty() && c.children.isEmpty() ? QString() : QStringLiteral("Value < 0");
        EXPECT_EQ(c.prefix == u"Highlight." ? amount->attr(u"Highlight.Condition")
                  : highlights().isEmpty()  ? QString()
                                            : highlights()[0]->attr(u"Condition"),
                  before);
        for (int i = 0; i < 4; ++i)
            d.model()->redo();

        const QList<Primitive> texts = d.savedPrint();
        const Primitive* high = textOf(texts, QStringLiteral("10.5"));
        const Primitive* low = textOf(texts, QStringLiteral("4.5"));
        ASSERT_TRUE(high && low);
        EXPECT_EQ(high->fill, QColor(0xff, 0xcc, 0x00));
        EXPECT_EQ(high->textColor, QColor(0x00, 0x00, 0x80));
        EXPECT_EQ(high->fontStyle, FontBold);
        EXPECT_EQ(high->fontPixels, 16);
        EXPECT_FALSE(low->fill.isValid());
        EXPECT_EQ(low->textColor, QColor(Qt::black));
        EXPECT_EQ(low->fontStyle, 0);
        EXPECT_EQ(low->fontPixels, 13);
    }
}

TEST(ReportDesignerPropertyList, TheReportsVariablesAreListedAddedRenamedAndRemovedThere)
{
    Designer d;
    d.select({}); // the page: its rows and the report's variables
    QTableWidget* table = d.inspector()->variablesTable();
    ASSERT_TRUE(table);
    // The designer's category is not a variable.
    ASSERT_EQ(table->rowCount(), 1);
    EXPECT_EQ(table->item(0, 0)->text(), QStringLiteral("Rate"));
    EXPECT_EQ(table->item(0, 1)->text(), QStringLiteral("2"));

    // A new one, its name typed next.
    table->parentWidget()->findChild<QPushButton*>(QStringLiteral("addVariable"))->click();
    ASSERT_EQ(table->rowCount(), 2);
    EXPECT_EQ(table->item(1, 0)->text(), QStringLiteral("Var1"));
    auto* typed = table->viewport()->findChild<QLineEdit*>();
    ASSERT_TRUE(typed);
    // Names the report cannot tell apart are refused, saying why.
    typed->setText(QStringLiteral("rate"));
    QTest::keyClick(typed, Qt::Key_Return);
    QApplication::processEvents(); // the editor commits on the next turn ...
    QApplication::processEvents(); // ... and the list shows the model on the one after
    EXPECT_EQ(table->item(1, 0)->text(), QStringLiteral("Var1"));
    for (const QString& refused : {QStringLiteral(" Tax"), QString()}) {
        table->item(1, 0)->setText(refused);
        QApplication::processEvents();
        EXPECT_EQ(table->item(1, 0)->text(), QStringLiteral("Var1"));
    }
    EXPECT_EQ(d.messages,
              QStringList({QStringLiteral("Premenná rate už existuje."),
                           QStringLiteral("Premenná musí mať názov, ktorý nezačína medzerou."),
                           QStringLiteral("Premenná musí mať názov, ktorý nezačína medzerou.")}));

    table->item(1, 0)->setText(QStringLiteral("Tax"));
    table->item(1, 1)->setText(QStringLiteral("[Rate] * 3"));
    QApplication::processEvents();
    ASSERT_TRUE(d.model()->variable(QStringLiteral("Tax")));
    EXPECT_EQ(d.model()->variable(QStringLiteral("Tax"))->attr(u"Value"), QStringLiteral("[Rate] * 3"));
    // The data tree offers it to drag.
    EXPECT_FALSE(d.designer->DataTree()->findItems(QStringLiteral("Tax"), Qt::MatchRecursive).isEmpty());

    // Removed, and back by undo where it stood.
    table->setCurrentCell(0, 0);
    table->parentWidget()->findChild<QPushButton*>(QStringLiteral("removeVariable"))->click();
    QApplication::processEvents();
    ASSERT_EQ(table->rowCount(), 1);
    EXPECT_EQ(table->item(0, 0)->text(), QStringLiteral("Tax"));
    d.model()->undo();
    QApplication::processEvents();
    ASSERT_EQ(table->rowCount(), 2);
    EXPECT_EQ(table->item(0, 0)->text(), QStringLiteral("Rate"));

    const QList<Primitive> texts = d.savedPrint();
    EXPECT_TRUE(textOf(texts, QStringLiteral("6")));
    const QByteArray saved = d.savedBytes();
    EXPECT_TRUE(saved.contains(R"(<item Name=" Zostava"/>)")) << saved.constData();
    EXPECT_TRUE(saved.contains(R"(<item Name="Tax" Value="[Rate] * 3"/>)")) << saved.constData();

}

TEST(ReportDesignerPropertyList, AReportWithoutVariablesGetsTheirElementWithItsFirst)
{
    Designer d({}, {});
    TemplateNode* tax = d.model()->addVariable(QStringLiteral("Tax"), QStringLiteral("7"));
    ASSERT_TRUE(tax);
    EXPECT_EQ(tax->parent->tag, QStringLiteral("Variables"));
    EXPECT_EQ(tax->parent->parent, d.model()->root());
    EXPECT_TRUE(textOf(d.savedPrint(), QStringLiteral("7")));
    // One step: undo leaves no empty element behind.
    d.model()->undo();
    EXPECT_EQ(d.model()->root()->child(QStringLiteral("Variables")), nullptr);
}

// Templates keep font sizes in whole pixels; the author chooses points.
TEST(ReportDesignerPropertyList, FontSizesReadBackInThePointsChosen)
{
    const SlovakUser slovak;
    Designer d;
    TemplateNode* amount = d.node("Amount");
    d.select({amount});
    auto* font = qobject_cast<QPushButton*>(d.inspector()->editor(QStringLiteral("Font")));
    ASSERT_TRUE(font);
    EXPECT_EQ(font->text(), QStringLiteral("Arial, 10 pt")); // -13 px: 9,75 pt
    struct Case {
        double points;
        const char* height;
        const char* shown;
    };
    const Case cases[] = {{16, "-21", "Arial, 16 pt"}, {9, "-12", "Arial, 9 pt"}, {10.5, "-14", "Arial, 10,5 pt"},
                          {11, "-15", "Arial, 11 pt"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.points);
        // Through the program's own dialog, as the author types the size.
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            ASSERT_TRUE(dialog);
            dialog->findChild<QDoubleSpinBox*>(QStringLiteral("size"))->setValue(c.points);
            dialog->accept();
        });
        font->click();
        EXPECT_EQ(amount->attr(u"Font.Height"), QString::fromLatin1(c.height));
        EXPECT_EQ(font->text(), QString::fromUtf8(c.shown));
    }
}

// Positions in the unit of the grid, written as its step is: the user's
// decimal separator and as many decimals.
TEST(ReportDesignerPropertyList, NumbersAreWrittenAsTheGridStepIs)
{
    const SlovakUser slovak;
    Designer d;
    TemplateNode* taxed = d.node("Taxed");
    d.select({taxed});
    auto* left = qobject_cast<QLineEdit*>(d.inspector()->editor(QStringLiteral("Left")));
    auto* step = d.designer->findChild<QDoubleSpinBox*>(QStringLiteral("gridStep"));
    auto* unit = d.designer->findChild<QComboBox*>(QStringLiteral("gridUnit"));
    ASSERT_TRUE(left && step && unit);
    unit->setCurrentIndex(0);
    EXPECT_EQ(step->text(), QStringLiteral("2,00"));
    EXPECT_EQ(left->text(), QStringLiteral("52,92")); // 200 px
    // The status line says the selection's place in the same numbers.
    EXPECT_TRUE(d.designer->StatusText().contains(QStringLiteral(": 52,92; "))) << d.designer->StatusText().toStdString();
    // Typed in the user's format.
    left->setText(QStringLiteral("10,5"));
    emit left->editingFinished();
    EXPECT_NEAR(DesignModel::objectRect(taxed).left(), 10.5 * kPixelsPerMm, 1e-4);
    EXPECT_EQ(left->text(), QStringLiteral("10,50"));
    unit->setCurrentIndex(1);
    EXPECT_EQ(step->text(), QStringLiteral("8,0"));
    EXPECT_EQ(left->text(), QStringLiteral("39,7"));
    // A page's margins are no position: as precise as they are.
    d.select({});
    auto* margin = qobject_cast<QLineEdit*>(d.inspector()->editor(QStringLiteral("LeftMargin")));
    ASSERT_TRUE(margin);
    EXPECT_EQ(margin->text(), QStringLiteral("10"));
}
