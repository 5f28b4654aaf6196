// The designer window driven as a person drives it: fields dragged from
// the data tree onto the bands, objects resized on their handles and moved
// across bands with the mouse, nudged with the keys, inserted from the tool
// bar, copied into a second designer, undone; the file saved prints what
// was built.

#include "designers/CodeEditor.h"
#include "report/DataSource.h"
#include "report/kinds/DialogPage.h"
#include "report/DesignModel.h"
#include "report/Report.h"
#include "report/TemplateAttributes.h"
#include "report/designer/DataTree.h"
#include "report/designer/DesignCanvas.h"
#include "report/designer/DesignerUi.h"
#include "report/designer/PropertyInspector.h"
#include "report/designer/ReportDesigner.h"
#include "report/designer/RichTextEditor.h"
#include "report/view/ReportPreview.h"
#include "support/MessageRecorder.h"
#include "support/QtTestMain.h"

#include <Qsci/qsciscintilla.h>

#include <QAction>
#include <QContextMenuEvent>
#include <QTreeWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QListWidget>
#include <QMenu>
#include <QLocale>
#include <QMimeData>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTimer>
#include <QScreen>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

using namespace borvik::report;

namespace {

// A number as the property list shows it: with the user's decimal point.
QString Shown(const char* Number)
{
    return QString::fromLatin1(Number).replace(QLatin1Char('.'), QLocale().decimalPoint());
}

TableDataSource Companies()
{
    TableDataSource s(QStringLiteral("Companies"),
                      {QStringLiteral("name"), QStringLiteral("city"), QStringLiteral("amount")});
    s.addRow({Value(QStringLiteral("Alfa s.r.o.")), Value(QStringLiteral("Bratislava")), Value(10.5)});
    s.addRow({Value(QStringLiteral("Beta a.s.")), Value(QStringLiteral("Bratislava")), Value(4.5)});
    s.addRow({Value(QStringLiteral("Gama")), Value(QStringLiteral("Košice")), Value(7.0)});
    return s;
}

// A designer on a new report over Companies, shown at 100 %.
struct Fixture {
    QTemporaryDir dir;
    TableDataSource companies = Companies();
    Report source;
    TMessageRecorder recorder;
    QStringList messages;
    TScopedReportDesignerUi ui{MakeUi()};
    std::unique_ptr<TReportDesigner> designer;

    Fixture()
    {
        source.setLocale(QLocale::c());
        source.addDataSource(&companies);
        source.setVariable(QStringLiteral("Heading"), QStringLiteral("'Firmy'"));
        designer = std::make_unique<TReportDesigner>(source, dir.filePath(QStringLiteral("list.fr3")),
                                                     QStringLiteral("Zoznam"));
        designer->resize(1400, 900);
        designer->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(designer.get()));
        canvas()->setZoom(1.0);
        QApplication::processEvents();
    }

    TReportDesignerUi MakeUi()
    {
        TReportDesignerUi u = ReportDesignerUi();
        u.ShowMessage = [this](QWidget*, const QString& t) { messages << t; };
        u.ChooseItem = [](QWidget*, const QString&, const QString&, const QStringList& items,
                          bool) -> std::optional<QString> { return items.value(0); };
        return u;
    }

    DesignModel* model() { return designer->Model(); }
    DesignCanvas* canvas() { return designer->Canvas(); }
    QWidget* viewport() { return canvas()->viewport(); }
    TemplateNode* node(const char* name) { return model()->findByName(QString::fromLatin1(name)); }
    QPoint at(const QPointF& scene) { return canvas()->viewPoint(scene); }

    // Saves the design and prints the saved file over the companies: the
    // texts of its first page. Empty (with a failure) when either step fails.
    QStringList savedTexts()
    {
        QStringList texts;
        Report saved;
        saved.setLocale(QLocale::c());
        if (!designer->Save() || !saved.loadFromFile(dir.filePath(QStringLiteral("list.fr3")))) {
            ADD_FAILURE() << "the design was not saved";
            return texts;
        }
        saved.addDataSource(&companies);
        if (!saved.prepare()) {
            ADD_FAILURE() << "the saved design does not print";
            return texts;
        }
        for (const Primitive& p : saved.prepared().pages[0].items)
            if (p.kind == Primitive::Kind::Text)
                texts << p.text;
        return texts;
    }

    // A field of the data tree dropped at a scene point, as a drag ends.
    void dropField(const QString& field, const QPointF& scene)
    {
        const QList<QTreeWidgetItem*> items =
            designer->DataTree()->findItems(field, Qt::MatchExactly | Qt::MatchRecursive);
        ASSERT_EQ(items.size(), 1) << field.toStdString();
        QTreeWidget* tree = designer->DataTree();
        std::unique_ptr<QMimeData> data(
            tree->model()->mimeData({tree->indexFromItem(items.front())}));
        ASSERT_TRUE(data);
        const QPoint p = at(scene);
        QDragEnterEvent enter(p, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport(), &enter);
        QDragMoveEvent move(p, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport(), &move);
        ASSERT_TRUE(move.isAccepted());
        QDropEvent drop(QPointF(p), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport(), &drop);
        QApplication::processEvents();
    }

    void drag(const QPointF& fromScene, const QPointF& toScene, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        const QPoint from = at(fromScene), to = at(toScene);
        // QTest moves carry no keys: Alt must travel with the moves.
        auto move = [&](const QPoint& p) {
            QMouseEvent e(QEvent::MouseMove, p, viewport()->mapToGlobal(p), Qt::NoButton, Qt::LeftButton, modifiers);
            QApplication::sendEvent(viewport(), &e);
        };
        QTest::mouseMove(viewport(), from);
        QTest::mousePress(viewport(), Qt::LeftButton, modifiers, from);
        move((from + to) / 2);
        move(to);
        QTest::mouseRelease(viewport(), Qt::LeftButton, modifiers, to);
        QApplication::processEvents();
    }
};

QByteArray FileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

double Snapped(double v)
{
    const double step = 2 * kPixelsPerMm;
    return std::round(v / step) * step;
}

} // namespace

TEST(ReportDesignerCanvas, FieldsDroppedOnADataBandGetTheirHeaderAndTheMouseResizesMovesAndUndoes)
{
    Fixture f;
    ASSERT_TRUE(f.designer->IsNewReport());
    TemplateNode* master = f.node("MasterData1");
    ASSERT_TRUE(master);
    f.canvas()->select({master});
    f.designer->InsertBand(QStringLiteral("TfrxHeader"));
    TemplateNode* header = f.node("Header1");
    ASSERT_TRUE(header);
    QApplication::processEvents();

    // Two fields dropped on the data band: each gets a memo sized to its
    // values and, in the header band, a memo with its name above it.
    const QRectF area = f.canvas()->bandArea(master);
    f.dropField(QStringLiteral("name"), area.topLeft() + QPointF(4, 2));
    f.dropField(QStringLiteral("amount"), area.topLeft() + QPointF(300, 2));
    const QList<TemplateNode*> data = DesignModel::objects(master);
    const QList<TemplateNode*> heads = DesignModel::objects(header);
    ASSERT_EQ(data.size(), 2);
    ASSERT_EQ(heads.size(), 2);
    EXPECT_EQ(data[0]->attr(u"Text"), QStringLiteral("[Companies.\"name\"]"));
    EXPECT_EQ(heads[0]->attr(u"Text"), QStringLiteral("name"));
    const QRectF name = DesignModel::objectRect(data[0]);
    EXPECT_NEAR(name.left(), Snapped(4), 1e-4);
    EXPECT_EQ(DesignModel::objectRect(heads[0]).left(), name.left());
    EXPECT_EQ(DesignModel::objectRect(heads[0]).width(), name.width());
    // "Alfa s.r.o." is wider than "name", and the width lies on the grid.
    const QFontMetricsF fm([] { QFont font(QStringLiteral("Arial")); font.setPixelSize(13); return font; }());
    EXPECT_GE(name.width(), fm.horizontalAdvance(QStringLiteral("Alfa s.r.o.")));
    EXPECT_NEAR(std::remainder(name.width(), 2 * kPixelsPerMm), 0, 1e-4);
    EXPECT_EQ(f.canvas()->selection(), QList<TemplateNode*>{data[1]});

    // The right handle of the selected memo drags its width by 60 px.
    TemplateNode* amount = data[1];
    const QRectF before = DesignModel::objectRect(amount);
    const QRectF onScene = f.canvas()->objectSceneRect(amount);
    f.drag(QPointF(onScene.right(), onScene.center().y()), QPointF(onScene.right() + 60, onScene.center().y()));
    EXPECT_NEAR(DesignModel::objectRect(amount).width(), Snapped(before.right() + 60) - before.left(), 1e-4);
    EXPECT_EQ(DesignModel::objectRect(amount).left(), before.left());

    // Ctrl+Z takes the resize back, Ctrl+Y does it again.
    QTest::keyClick(f.designer.get(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(DesignModel::objectRect(amount), before);
    QTest::keyClick(f.designer.get(), Qt::Key_Y, Qt::ControlModifier);
    EXPECT_GT(DesignModel::objectRect(amount).width(), before.width());

    // Dragged by its body into the page header; Alt drops it off the grid.
    TemplateNode* pageHeader = f.node("PageHeader1");
    const QPointF grab = f.canvas()->objectSceneRect(amount).center();
    const QRectF headerArea = f.canvas()->bandArea(pageHeader);
    const QPointF target(grab.x() + 13, headerArea.top() + 5 + f.canvas()->objectSceneRect(amount).height() / 2);
    f.drag(grab, target, Qt::AltModifier);
    EXPECT_EQ(amount->parent, pageHeader);
    EXPECT_NEAR(DesignModel::objectRect(amount).left(), before.left() + 13, 1.0);
    EXPECT_NEAR(DesignModel::objectRect(amount).top(), 5, 1.0);
    QTest::keyClick(f.designer.get(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(amount->parent, master);

    // Keys: an arrow moves by the grid, Ctrl+arrow by a pixel, Shift+arrow resizes.
    f.canvas()->select({amount});
    f.canvas()->setFocus();
    const QRectF r0 = DesignModel::objectRect(amount);
    QTest::keyClick(f.viewport(), Qt::Key_Right);
    QTest::keyClick(f.viewport(), Qt::Key_Down, Qt::ControlModifier);
    QTest::keyClick(f.viewport(), Qt::Key_Left, Qt::ShiftModifier);
    const QRectF r1 = DesignModel::objectRect(amount);
    EXPECT_NEAR(r1.left(), r0.left() + 2 * kPixelsPerMm, 1e-4);
    EXPECT_NEAR(r1.top(), r0.top() + 1, 1e-4);
    EXPECT_NEAR(r1.width(), r0.width() - 2 * kPixelsPerMm, 1e-4);

    // Saved: the file holds what was built and prints it.
    const QStringList texts = f.savedTexts();
    EXPECT_EQ(texts, (QStringList{"name", "amount", "Alfa s.r.o.", "10.5", "Beta a.s.", "4.5", "Gama", "7", "1 / 1"}));
    EXPECT_TRUE(f.messages.isEmpty()) << f.messages.join(u'\n').toStdString();
}

TEST(ReportDesignerCanvas, RubberBandShiftClickAlignAndTheInsertTool)
{
    Fixture f;
    TemplateNode* header = f.node("PageHeader1");
    DesignModel* m = f.model();
    TemplateNode* a = m->insertObject(header, QStringLiteral("TfrxMemoView"), QRectF(10, 2, 80, 18));
    TemplateNode* b = m->insertObject(header, QStringLiteral("TfrxMemoView"), QRectF(200, 12, 60, 18));
    TemplateNode* c = m->insertObject(header, QStringLiteral("TfrxMemoView"), QRectF(400, 6, 60, 18));
    QApplication::processEvents();
    const QRectF area = f.canvas()->bandArea(header);
    // A rubber band over the first two, Shift+click adds the third.
    f.drag(area.topLeft() + QPointF(2, 1), area.topLeft() + QPointF(300, 35));
    EXPECT_EQ(f.canvas()->selection(), (QList<TemplateNode*>{a, b}));
    const QPoint third = f.at(f.canvas()->objectSceneRect(c).center());
    QTest::mouseClick(f.viewport(), Qt::LeftButton, Qt::ShiftModifier, third);
    EXPECT_EQ(f.canvas()->selection(), (QList<TemplateNode*>{a, b, c}));
    f.designer->Action(QStringLiteral("alignTop"))->trigger();
    EXPECT_EQ(DesignModel::objectRect(b).top(), 2);
    EXPECT_EQ(DesignModel::objectRect(c).top(), 2);
    // A plain click keeps one of them.
    QTest::mouseClick(f.viewport(), Qt::LeftButton, Qt::NoModifier, f.at(f.canvas()->objectSceneRect(b).center()));
    EXPECT_EQ(f.canvas()->selection(), QList<TemplateNode*>{b});

    // The tool bar's shape, clicked into the data band.
    TemplateNode* master = f.node("MasterData1");
    f.designer->Action(QStringLiteral("insert:TfrxShapeView"))->trigger();
    QTest::mouseClick(f.viewport(), Qt::LeftButton, Qt::NoModifier,
                      f.at(f.canvas()->bandArea(master).topLeft() + QPointF(50, 3)));
    ASSERT_EQ(DesignModel::objects(master).size(), 1);
    TemplateNode* shape = DesignModel::objects(master).front();
    EXPECT_EQ(shape->tag, QStringLiteral("TfrxShapeView"));
    EXPECT_NEAR(DesignModel::objectRect(shape).left(), Snapped(50), 1e-4);
    EXPECT_NEAR(DesignModel::objectRect(shape).top(), Snapped(3), 1e-4);
    EXPECT_FALSE(f.designer->Action(QStringLiteral("insert:TfrxShapeView"))->isChecked());
    EXPECT_EQ(f.canvas()->selection(), QList<TemplateNode*>{shape});
    // The band, lower than the shape, grows to hold it.
    EXPECT_NEAR(DesignModel::bandHeight(master), DesignModel::objectRect(shape).bottom(), 1e-4);
    // Its size lies on the grid too.
    EXPECT_NEAR(std::remainder(DesignModel::objectRect(shape).width(), 2 * kPixelsPerMm), 0, 1e-4);
    EXPECT_NEAR(std::remainder(DesignModel::objectRect(shape).height(), 2 * kPixelsPerMm), 0, 1e-4);

    // Delete, then undo brings it back selected nowhere but present.
    QTest::keyClick(f.viewport(), Qt::Key_Delete);
    EXPECT_TRUE(DesignModel::objects(master).isEmpty());
    QTest::keyClick(f.designer.get(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(DesignModel::objects(master), QList<TemplateNode*>{shape});

    // Clicked near the bottom of a band, a memo goes up to the last grid
    // line from which it fits.
    const double headerHeight = DesignModel::bandHeight(header);
    f.designer->Action(QStringLiteral("insert:TfrxMemoView"))->trigger();
    QTest::mouseClick(f.viewport(), Qt::LeftButton, Qt::NoModifier,
                      f.at(area.topLeft() + QPointF(500, headerHeight - 3)));
    const QList<TemplateNode*> inHeader = DesignModel::objects(header);
    ASSERT_EQ(inHeader.size(), 4);
    const QRectF memo = DesignModel::objectRect(inHeader.back());
    EXPECT_LE(memo.bottom(), headerHeight);
    EXPECT_NEAR(memo.top(), std::floor((headerHeight - memo.height()) / (2 * kPixelsPerMm)) * 2 * kPixelsPerMm, 1e-4);
    EXPECT_EQ(DesignModel::bandHeight(header), headerHeight);
}

// The action of a menu of a tool button of a dialog, by their captions.
QAction* MenuAction(QWidget* dialog, const QString& button, const QStringList& path)
{
    for (QToolButton* b : dialog->findChildren<QToolButton*>()) {
        if (b->text() != button || !b->menu())
            continue;
        QMenu* menu = b->menu();
        for (int i = 0; i < path.size(); ++i) {
            QAction* found = nullptr;
            for (QAction* a : menu->actions())
                if (a->text() == path[i])
                    found = a;
            if (!found)
                return nullptr;
            if (i + 1 == path.size())
                return found;
            menu = found->menu();
            if (!menu)
                return nullptr;
        }
    }
    return nullptr;
}

// Runs on the modal dialog the next step opens.
void OnNextDialog(std::function<void(QDialog*)> run)
{
    QTimer::singleShot(0, [run = std::move(run)] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_TRUE(dialog);
        run(dialog);
    });
}

TEST(ReportDesignerCanvas, ADoubleClickedMemoGetsItsTextFromTheHelpersAndKeepsNoFormatItDoesNotUse)
{
    Fixture f;
    TemplateNode* footer = f.node("PageFooter1");
    TemplateNode* total = f.model()->insertObject(footer, QStringLiteral("TfrxMemoView"), QRectF(10, 2, 120, 18));
    TemplateNode* note = f.model()->insertObject(footer, QStringLiteral("TfrxMemoView"), QRectF(200, 2, 120, 18));
    QApplication::processEvents();

    // A total from the function menu, shown as a number.
    OnNextDialog([](QDialog* d) {
        QAction* sum = MenuAction(d, QStringLiteral("Funkcia"), {QStringLiteral("SUM"), QStringLiteral("Companies.amount")});
        QAction* number = MenuAction(d, QStringLiteral("Formát"), {QStringLiteral("Číslo, 2 desatinné miesta")});
        ASSERT_TRUE(sum && number);
        sum->trigger();
        number->trigger();
        d->accept();
    });
    QTest::mouseDClick(f.viewport(), Qt::LeftButton, Qt::NoModifier, f.at(f.canvas()->objectSceneRect(total).center()));
    EXPECT_EQ(total->attr(u"Text"), QStringLiteral("[SUM(<Companies.\"amount\">, MasterData1)]"));
    EXPECT_EQ(total->attr(u"DisplayFormat.Kind"), QStringLiteral("fkNumeric"));
    EXPECT_EQ(total->attr(u"DisplayFormat.FormatStr"), QStringLiteral("%2.2n"));

    // Typed text leaves a memo without a format as it was.
    OnNextDialog([](QDialog* d) {
        auto* edit = d->findChild<QPlainTextEdit*>();
        ASSERT_TRUE(edit);
        edit->setPlainText(QStringLiteral("Spolu:"));
        d->accept();
    });
    QTest::mouseDClick(f.viewport(), Qt::LeftButton, Qt::NoModifier, f.at(f.canvas()->objectSceneRect(note).center()));
    EXPECT_EQ(note->attr(u"Text"), QStringLiteral("Spolu:"));
    EXPECT_FALSE(note->has(u"DisplayFormat.Kind"));
    EXPECT_FALSE(note->has(u"DisplayFormat.FormatStr"));

    // The total prints over the rows of the data band.
    const QStringList texts = f.savedTexts();
    EXPECT_TRUE(texts.contains(QStringLiteral("22.00"))) << texts.join(u'|').toStdString();
    EXPECT_TRUE(texts.contains(QStringLiteral("Spolu:")));
}

TEST(ReportDesignerCanvas, ALineRunsAlongTheSideDraggedAndARichTextOpensItsOwnEditor)
{
    Fixture f;
    TemplateNode* master = f.node("MasterData1");
    const QRectF area = f.canvas()->bandArea(master);
    f.designer->Action(QStringLiteral("insert:TfrxLineView"))->trigger();
    f.drag(area.topLeft() + QPointF(40, 2), area.topLeft() + QPointF(240, 12));
    ASSERT_EQ(DesignModel::objects(master).size(), 1);
    const QRectF line = DesignModel::objectRect(DesignModel::objects(master).front());
    EXPECT_EQ(line.height(), 0);
    EXPECT_GT(line.width(), 150);

    TemplateNode* rich = f.model()->insertObject(f.node("PageFooter1"), QStringLiteral("TfrxRichView"), QRectF(10, 2, 200, 20));
    QApplication::processEvents();
    f.canvas()->select({rich});
    EXPECT_TRUE(f.designer->Action(QStringLiteral("editText"))->isEnabled());
    QString opened;
    OnNextDialog([&opened](QDialog* d) {
        opened = QString::fromLatin1(d->metaObject()->className());
        d->reject();
    });
    QTest::mouseDClick(f.viewport(), Qt::LeftButton, Qt::NoModifier, f.at(f.canvas()->objectSceneRect(rich).center()));
    EXPECT_EQ(opened, QString::fromLatin1(TRichTextEditor::staticMetaObject.className()));
}

TEST(ReportDesignerCanvas, TheBandsLowerEdgeDragsItsHeight)
{
    Fixture f;
    TemplateNode* master = f.node("MasterData1");
    const QRectF area = f.canvas()->bandArea(master);
    const double footerTop = f.canvas()->bandArea(f.node("PageFooter1")).top();
    f.drag(QPointF(area.center().x(), area.bottom()), QPointF(area.center().x(), area.bottom() + 31));
    EXPECT_NEAR(common::Height.number(*master), Snapped(area.height() + 31), 1e-4);
    // The bands below moved down with it.
    EXPECT_NEAR(f.canvas()->bandArea(f.node("PageFooter1")).top() - footerTop,
                common::Height.number(*master) - area.height(), 1e-4);
    QTest::keyClick(f.designer.get(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_NEAR(f.canvas()->bandArea(master).height(), area.height(), 1e-4);
}

TEST(ReportDesignerCanvas, CopiedObjectsPasteIntoASecondDesigner)
{
    Fixture one;
    Fixture two;
    TemplateNode* memo =
        one.model()->insertObject(one.node("PageHeader1"), QStringLiteral("TfrxMemoView"), QRectF(8, 4, 120, 18));
    one.model()->setAttribute({memo}, QStringLiteral("Text"), QStringLiteral("[Heading]"));
    one.canvas()->select({memo});
    one.designer->Action(QStringLiteral("copy"))->trigger();
    two.canvas()->select({two.node("PageHeader1")});
    two.designer->Action(QStringLiteral("paste"))->trigger();
    const QList<TemplateNode*> pasted = DesignModel::objects(two.node("PageHeader1"));
    ASSERT_EQ(pasted.size(), 1);
    EXPECT_EQ(pasted[0]->attr(u"Text"), QStringLiteral("[Heading]"));
    EXPECT_EQ(DesignModel::objectRect(pasted[0]), QRectF(8, 4, 120, 18));
    EXPECT_EQ(two.canvas()->selection(), pasted);
    // Pasted again over itself: moved a grid step so both show.
    two.designer->Action(QStringLiteral("paste"))->trigger();
    const QList<TemplateNode*> again = DesignModel::objects(two.node("PageHeader1"));
    ASSERT_EQ(again.size(), 2);
    EXPECT_NEAR(DesignModel::objectRect(again[1]).left(), 8 + 2 * kPixelsPerMm, 1e-4);
    EXPECT_NEAR(DesignModel::objectRect(again[1]).top(), 4 + 2 * kPixelsPerMm, 1e-4);
    EXPECT_NE(again[1]->attr(u"Name"), again[0]->attr(u"Name"));
}

TEST(ReportDesignerCanvas, ScriptXmlAndPreviewTabs)
{
    Fixture f;
    QTabWidget* tabs = f.designer->Tabs();
    // The script tab shows the template's script; what is typed there is
    // one step of the history once the tab is left.
    tabs->setCurrentIndex(1);
    EXPECT_EQ(f.designer->ScriptEditor()->Text(), QStringLiteral("begin\r\n\r\nend."));
    f.designer->ScriptEditor()->Editor()->setText(QStringLiteral("var Total: Extended;\r\nbegin\r\nend."));
    tabs->setCurrentIndex(0);
    EXPECT_EQ(f.model()->scriptText(), QStringLiteral("var Total: Extended;\r\nbegin\r\nend."));
    // A double click on an event in the inspector makes its handler, and
    // the interpreter that runs the report checks what is written there
    // (the template's objects are known to it by name).
    f.designer->ShowEventHandler(f.node("MasterData1"), QStringLiteral("OnBeforePrint"));
    EXPECT_EQ(tabs->currentIndex(), 1);
    const QString script = f.designer->ScriptEditor()->Text();
    EXPECT_TRUE(script.contains(QStringLiteral("procedure MasterData1OnBeforePrint")));
    // What is typed goes into the handler's body.
    int line = -1, index = -1;
    QsciScintilla* editor = f.designer->ScriptEditor()->Editor();
    editor->getCursorPosition(&line, &index);
    ASSERT_GE(line, 2);
    EXPECT_TRUE(editor->text(line - 2).startsWith(QStringLiteral("procedure MasterData1OnBeforePrint")))
        << editor->text(line - 2).toStdString();
    EXPECT_EQ(editor->text(line - 1).trimmed(), QStringLiteral("begin"));
    f.designer->ScriptEditor()->Editor()->setText(
        QString(script).replace(QStringLiteral("begin\r\n\r\nend;"),
                                QStringLiteral("begin\r\n  Memo1.Text := 'x';\r\nend;")));
    EXPECT_TRUE(f.designer->CheckScript());
    EXPECT_EQ(f.designer->ScriptMessages()->item(0)->text(), QStringLiteral("Skript je v poriadku."));
    f.designer->ScriptEditor()->Editor()->setText(QStringLiteral("begin\r\n  Total := ;\r\nend."));
    EXPECT_FALSE(f.designer->CheckScript());
    ASSERT_GE(f.designer->ScriptMessages()->count(), 1);
    EXPECT_TRUE(f.designer->ScriptMessages()->item(0)->text().startsWith(QStringLiteral("Riadok 2: ")))
        << f.designer->ScriptMessages()->item(0)->text().toStdString();
    f.model()->undo(); // the broken script
    f.model()->undo(); // the handler's body
    tabs->setCurrentIndex(0);

    // XML that does not read keeps the person on the XML tab with the reason.
    tabs->setCurrentIndex(2);
    const QString good = f.designer->XmlEditor()->Text();
    f.designer->XmlEditor()->Editor()->setText(QStringLiteral("<TfrxReport><broken"));
    tabs->setCurrentIndex(0);
    EXPECT_EQ(tabs->currentIndex(), 2);
    ASSERT_EQ(f.messages.size(), 1);
    EXPECT_TRUE(f.messages[0].startsWith(QStringLiteral("XML sa nedá prečítať: ")));
    EXPECT_TRUE(f.node("MasterData1"));
    // Good XML replaces the document; the canvas shows it.
    f.designer->XmlEditor()->Editor()->setText(QString(good).replace(QStringLiteral("MasterData1"), QStringLiteral("Rows")));
    tabs->setCurrentIndex(0);
    EXPECT_EQ(tabs->currentIndex(), 0);
    ASSERT_TRUE(f.node("Rows"));
    EXPECT_FALSE(f.canvas()->bandArea(f.node("Rows")).isEmpty());

    // F5 prepares the preview with the source's data, nothing saved.
    QTest::keyClick(f.designer.get(), Qt::Key_F5);
    EXPECT_EQ(tabs->currentIndex(), 3);
    EXPECT_EQ(f.designer->Preview()->pageCount(), 1);
    EXPECT_FALSE(QFile::exists(f.dir.filePath(QStringLiteral("list.fr3"))));
}

TEST(ReportDesignerCanvas, PagesHaveTabsAndADialogPageTakesControls)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("overview.fr3"));
    {
        // A list whose contacts print through a sub-report of a page of their own.
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<TfrxReport>"
                "<TfrxReportPage Name=\"Page1\"><TfrxMasterData Name=\"MasterData1\" Height=\"40\" Top=\"20\">"
                "<TfrxSubreport Name=\"ContactList\" Left=\"0\" Top=\"0\" Width=\"600\" Height=\"30\" Page=\"ContactsPage\"/>"
                "</TfrxMasterData></TfrxReportPage>"
                "<TfrxReportPage Name=\"ContactsPage\"><TfrxMasterData Name=\"MasterData2\" Height=\"20\" Top=\"20\"/>"
                "</TfrxReportPage></TfrxReport>");
    }
    Report source;
    TableDataSource companies = Companies();
    source.addDataSource(&companies);
    TMessageRecorder recorder;
    TReportDesigner designer(source, file, QStringLiteral("Prehľad"));
    designer.setWindowState(Qt::WindowMaximized);
    designer.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&designer));
    auto* tabs = designer.findChild<QTabBar*>(QStringLiteral("pages"));
    ASSERT_TRUE(tabs);
    EXPECT_TRUE(tabs->isVisible());
    EXPECT_GT(tabs->height(), 10);
    ASSERT_EQ(tabs->count(), 2);
    EXPECT_EQ(tabs->tabText(1), QStringLiteral("ContactsPage"));
    tabs->setCurrentIndex(1);
    EXPECT_EQ(designer.Canvas()->page()->attr(u"Name"), QStringLiteral("ContactsPage"));

    // A new dialog page: its tab comes first, the tool bar offers controls.
    designer.Action(QStringLiteral("page:dialog"))->trigger();
    ASSERT_EQ(tabs->count(), 3);
    EXPECT_EQ(tabs->currentIndex(), 0);
    TemplateNode* dialog = designer.Canvas()->page();
    ASSERT_EQ(dialog->tag, QStringLiteral("TfrxDialogPage"));
    EXPECT_FALSE(designer.Action(QStringLiteral("insert:TfrxMemoView"))->isVisible());
    QAction* button = designer.Action(QStringLiteral("insert:TfrxButtonControl"));
    ASSERT_TRUE(button->isVisible());
    button->trigger();
    const QRectF area = designer.Canvas()->bandArea(dialog);
    QTest::mouseClick(designer.Canvas()->viewport(), Qt::LeftButton, Qt::NoModifier,
                      designer.Canvas()->viewPoint(area.topLeft() + QPointF(40, 30)));
    ASSERT_EQ(DesignModel::objects(dialog).size(), 1);
    EXPECT_EQ(DesignModel::objects(dialog).front()->tag, QStringLiteral("TfrxButtonControl"));
    // Its lower edge is the dialog's height.
    const QPoint edge = designer.Canvas()->viewPoint(QPointF(area.center().x(), area.bottom()));
    QTest::mousePress(designer.Canvas()->viewport(), Qt::LeftButton, Qt::NoModifier, edge);
    QMouseEvent move(QEvent::MouseMove, edge + QPoint(0, 40), designer.Canvas()->viewport()->mapToGlobal(edge + QPoint(0, 40)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(designer.Canvas()->viewport(), &move);
    QTest::mouseRelease(designer.Canvas()->viewport(), Qt::LeftButton, Qt::NoModifier, edge + QPoint(0, 40));
    EXPECT_GT(DesignModel::bandHeight(dialog), area.height() + 30);
    designer.Model()->setSaved();
}

TEST(ReportDesignerCanvas, TheInspectorShowsWhatSeveralShareAndSetsItOnAll)
{
    Fixture f;
    TemplateNode* header = f.node("PageHeader1");
    TemplateNode* a = f.model()->insertObject(header, QStringLiteral("TfrxMemoView"), QRectF(10, 2, 80, 18));
    TemplateNode* b = f.model()->insertObject(header, QStringLiteral("TfrxMemoView"), QRectF(200, 2, 60, 18));
    f.canvas()->select({a, b});
    QApplication::processEvents(); // the inspector is built on the next turn
    TPropertyInspector* inspector = f.designer->Inspector();
    auto* left = qobject_cast<QLineEdit*>(inspector->editor(QStringLiteral("Left")));
    auto* top = qobject_cast<QLineEdit*>(inspector->editor(QStringLiteral("Top")));
    ASSERT_TRUE(left && top);
    EXPECT_TRUE(left->text().isEmpty());                           // they differ
    EXPECT_EQ(top->text(), Shown("0.53"));                         // 2 px in millimetres
    EXPECT_EQ(inspector->editor(QStringLiteral("Name")), nullptr); // a name is one element's
    // The font through the font dialog, on both.
    QFont chosen(QStringLiteral("DejaVu Serif"));
    chosen.setPixelSize(16);
    chosen.setBold(true);
    TReportDesignerUi ui = ReportDesignerUi();
    ui.ChooseFont = [&](QWidget*, const QFont&) -> std::optional<QFont> { return chosen; };
    ui.ChooseColor = [](QWidget*, const QColor&) { return QColor(0x11, 0x22, 0x33); };
    TScopedReportDesignerUi scope(ui);
    qobject_cast<QPushButton*>(inspector->editor(QStringLiteral("Font")))->click();
    inspector->editor(QStringLiteral("Fill.BackColor"))->findChild<QToolButton*>(QStringLiteral("pick"))->click();
    for (const TemplateNode* n : {a, b}) {
        EXPECT_EQ(n->attr(u"Font.Name"), QStringLiteral("DejaVu Serif"));
        EXPECT_EQ(n->attr(u"Font.Height"), QStringLiteral("-16"));
        EXPECT_EQ(n->attr(u"Font.Style"), QStringLiteral("1"));
        EXPECT_EQ(n->attr(u"Fill.BackColor"), QString::number(0x332211));
    }
    // A typed value goes on all of them, in the unit shown.
    top->setText(QStringLiteral("2"));
    emit top->editingFinished();
    EXPECT_NEAR(DesignModel::objectRect(a).top(), 2 * kPixelsPerMm, 1e-4);
    EXPECT_NEAR(DesignModel::objectRect(b).top(), 2 * kPixelsPerMm, 1e-4);
    // One step each: undo takes the top back on both.
    f.model()->undo();
    EXPECT_EQ(DesignModel::objectRect(b).top(), 2);
    // A window closed in the middle of a typed value: the field commits it
    // on losing its focus, into a model that must still be there.
    f.designer->activateWindow();
    top->setFocus();
    QApplication::processEvents();
    QTest::keyClicks(top, QStringLiteral("5"));
    f.designer.reset();
}

TEST(ReportDesignerCanvas, DialogControlsAreDrawnWithTheStateAndFontTheReportWindowShows)
{
    // Each pair of controls differs only in how a value is written; the
    // report window reads both alike, so the designer must draw both alike.
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("ask.fr3"));
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        QByteArray controls;
        const char* const variants[] = {
            R"(Checked="True")", R"(Checked="1")", R"(Checked="False")",
            R"(Font.Style="3")", R"(Font.Style="[fsBold,fsItalic]")", R"(Font.Style="0")",
        };
        int i = 0;
        for (const char* v : variants) {
            controls += QStringLiteral(R"(<TfrxCheckBoxControl Name="C%1" Left="10" Top="%2" Width="140" Height="17" Caption="Voľba" %3/>)")
                            .arg(i)
                            .arg(10 + 30 * i)
                            .arg(QString::fromLatin1(v))
                            .toUtf8();
            ++i;
        }
        f.write("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<TfrxReport>"
                "<TfrxDialogPage Name=\"Ask\" Width=\"300\" Height=\"260\">" + controls + "</TfrxDialogPage>"
                "<TfrxReportPage Name=\"Page1\"><TfrxMasterData Name=\"MasterData1\" Height=\"20\" Top=\"20\"/></TfrxReportPage>"
                "</TfrxReport>");
    }
    Report source;
    TMessageRecorder recorder;
    TReportDesigner designer(source, file, QStringLiteral("Otázka"));
    designer.resize(1200, 800);
    designer.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&designer));
    auto* tabs = designer.findChild<QTabBar*>(QStringLiteral("pages"));
    ASSERT_TRUE(tabs);
    for (int t = 0; t < tabs->count(); ++t)
        if (tabs->tabText(t) == QStringLiteral("Ask"))
            tabs->setCurrentIndex(t);
    TemplateNode* dialog = designer.Canvas()->page();
    ASSERT_EQ(dialog->tag, QStringLiteral("TfrxDialogPage"));
    designer.Canvas()->setZoom(1.0);
    designer.Canvas()->setGrid(10, false, false); // the dots would differ from row to row
    designer.Canvas()->select({});
    QApplication::processEvents();
    const QRectF area = designer.Canvas()->bandArea(dialog);
    // How much ink a control's box (left) or caption (right) takes: a check
    // mark or a bold caption adds to it.
    auto ink = [&](int i, bool caption) {
        QImage image(140, 17, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        designer.Canvas()->designScene()->render(&painter, QRectF(0, 0, 140, 17),
                                                 QRectF(area.topLeft() + QPointF(10, 10 + 30 * i), QSizeF(140, 17)));
        int sum = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = caption ? 17 : 0; x < (caption ? image.width() : 16); ++x)
                sum += 255 - qGray(image.pixel(x, y));
        return sum;
    };
    const int unchecked = ink(2, false);
    EXPECT_GT(ink(1, false), unchecked + 500) << "Checked=\"1\" is checked";
    EXPECT_GT(ink(0, false), unchecked + 500);
    const int regular = ink(5, true);
    EXPECT_GT(ink(4, true), regular + 500) << "a style set holding fsBold is bold";
    EXPECT_GT(ink(3, true), regular + 500);

    Report run;
    ASSERT_TRUE(run.loadFromFile(file));
    ASSERT_EQ(run.dialogPages().size(), 1u);
    const auto& c = run.dialogPages()[0]->controls;
    ASSERT_EQ(c.size(), 6u);
    EXPECT_TRUE(c[0].checked && c[1].checked && !c[2].checked);
    EXPECT_TRUE((c[3].font.style & FontBold) && (c[4].font.style & FontBold) && !(c[5].font.style & FontBold));
    designer.Model()->setSaved();
}

TEST(ReportDesignerCanvas, AnOlderTemplateStaysInItsCodePageUnchangedEditedAndThroughTheXmlTab)
{
    // An older template: windows-1250 text under a UTF-8 declaration,
    // Windows line ends.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("old.fr3"));
    const QByteArray old = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<TfrxReport Version=\"4.9\">\r\n"
                           "  <TfrxReportPage Name=\"Page1\">\r\n"
                           "    <TfrxReportTitle Name=\"T\" Top=\"20\" Width=\"718\" Height=\"30\">\r\n"
                           "      <TfrxMemoView Name=\"M\" Left=\"0\" Top=\"0\" Width=\"200\" Height=\"20\" Text=\"\x8a\x9d" "astn\xe1\"/>\r\n"
                           "    </TfrxReportTitle>\r\n  </TfrxReportPage>\r\n</TfrxReport>\r\n";
    auto fileBytes = [&path] { return FileBytes(path); };
    ASSERT_TRUE(WriteFile(path, old));
    QStringList messages;
    TReportDesignerUi u = ReportDesignerUi();
    u.ShowMessage = [&messages](QWidget*, const QString& t) { messages << t; };
    TScopedReportDesignerUi ui{u};
    TMessageRecorder recorder;
    Report source;
    TReportDesigner designer(source, path, QStringLiteral("Stará"));
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
    TemplateNode* memo = designer.Model()->findByName(QStringLiteral("M"));
    ASSERT_TRUE(memo);
    EXPECT_EQ(memo->attr(u"Text"), QStringLiteral("Šťastná"));
    ASSERT_TRUE(designer.Save());
    EXPECT_EQ(fileBytes(), old);

    // Changed: only the edited line differs; the text keeps its bytes.
    ASSERT_TRUE(designer.Model()->setAttribute({memo}, QStringLiteral("Left"), QStringLiteral("10")));
    ASSERT_TRUE(designer.Save());
    QByteArray expected = old;
    expected.replace("Name=\"M\" Left=\"0\"", "Name=\"M\" Left=\"10\"");
    EXPECT_EQ(fileBytes(), expected);

    // The XML tab shows the text, and what is edited there is written in
    // the file's code page too.
    QTabWidget* tabs = designer.Tabs();
    tabs->setCurrentIndex(2);
    const QString xml = designer.XmlEditor()->Text();
    EXPECT_TRUE(xml.contains(QStringLiteral("Text=\"Šťastná\""))) << xml.toStdString();
    designer.XmlEditor()->Editor()->setText(QString(xml).replace(QStringLiteral("Šťastná"), QStringLiteral("Šťastná žaba")));
    tabs->setCurrentIndex(0);
    ASSERT_TRUE(designer.Save());
    expected.replace("astn\xe1\"", "astn\xe1 \x9e" "aba\"");
    EXPECT_EQ(fileBytes(), expected);
}

TEST(ReportDesignerCanvas, AChangeUndoneLeavesTheFileAsItWasRead)
{
    // Windows line ends, references in attributes, the designer's own
    // declaration and a windows-1250 text: all of it stays when every
    // change is undone, whether or not it was saved in between.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("kept.fr3"));
    const QByteArray old = "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\"?>\r\n<TfrxReport Version=\"6.9\" ScriptText.Text=\"begin&#13;&#10;&#13;&#10;end.\">\r\n"
                           "  <TfrxReportPage Name=\"Page1\">\r\n    <TfrxReportTitle Name=\"T\" Top=\"20\" Width=\"718\" Height=\"30\">\r\n"
                           "      <TfrxMemoView Name=\"M\" Left=\"0\" Top=\"0\" Width=\"200\" Height=\"20\" Text=\"a&#13;&#10;\x8a\x9d" "astn\xe1\"/>\r\n"
                           "    </TfrxReportTitle>\r\n  </TfrxReportPage>\r\n</TfrxReport>\r\n";
    auto fileBytes = [&path] { return FileBytes(path); };
    ASSERT_TRUE(WriteFile(path, old));
    TMessageRecorder recorder;
    Report source;
    TReportDesigner designer(source, path, QStringLiteral("Zachovaná"));
    TemplateNode* memo = designer.Model()->findByName(QStringLiteral("M"));
    ASSERT_TRUE(memo);

    // Changed and undone before a save.
    ASSERT_TRUE(designer.Model()->setAttribute({memo}, QStringLiteral("Left"), QStringLiteral("10")));
    designer.Model()->undo();
    ASSERT_TRUE(designer.Save());
    EXPECT_EQ(fileBytes(), old);

    // Saved changed, then undone and saved again.
    ASSERT_TRUE(designer.Model()->setAttribute({memo}, QStringLiteral("Left"), QStringLiteral("10")));
    ASSERT_TRUE(designer.Save());
    EXPECT_NE(fileBytes(), old);
    designer.Model()->undo();
    ASSERT_TRUE(designer.Save());
    EXPECT_EQ(fileBytes(), old);

    // The script typed over with what it was.
    designer.ScriptEditor()->Editor()->setText(QStringLiteral("begin\r\n  x\r\nend."));
    designer.ScriptEditor()->Editor()->setText(designer.Model()->scriptText());
    ASSERT_TRUE(designer.Save());
    EXPECT_EQ(fileBytes(), old);

    // A change after the undo is saved as a change.
    ASSERT_TRUE(designer.Model()->setAttribute({memo}, QStringLiteral("Top"), QStringLiteral("2")));
    ASSERT_TRUE(designer.Save());
    EXPECT_TRUE(fileBytes().contains("Top=\"2\""));
}

TEST(ReportDesignerCanvas, TheFontDialogOpensOnTheObjectsFontAndChangesOnlyWhatTheAuthorChanges)
{
    Fixture f;
    TemplateNode* memo =
        f.model()->insertObject(f.node("PageHeader1"), QStringLiteral("TfrxMemoView"), QRectF(8, 4, 120, 18));
    f.model()->setAttribute({memo}, QStringLiteral("Font.Name"), QStringLiteral("Arial"));
    f.model()->setAttribute({memo}, QStringLiteral("Font.Height"), QStringLiteral("-13"));
    f.model()->setAttribute({memo}, QStringLiteral("Font.Style"), QStringLiteral("0"));
    f.canvas()->select({memo});
    QApplication::processEvents();
    auto* button = qobject_cast<QPushButton*>(f.designer->Inspector()->editor(QStringLiteral("Font")));
    ASSERT_TRUE(button);
    // The program's own dialog, answered as the author would.
    auto throughDialog = [&](std::function<void(QDialog*)> Answer) {
        OnNextDialog(std::move(Answer));
        button->click();
    };
    const int steps = f.model()->undoStack()->count();
    throughDialog([](QDialog* D) {
        auto* family = D->findChild<QComboBox*>(QStringLiteral("family"));
        auto* bold = D->findChild<QCheckBox*>(QStringLiteral("bold"));
        ASSERT_TRUE(family && bold);
        EXPECT_EQ(family->currentText(), QStringLiteral("Arial"));
        EXPECT_FALSE(bold->isChecked());
        EXPECT_TRUE(bold->isEnabled());
        D->accept();
    });
    EXPECT_EQ(memo->attr(u"Font.Name"), QStringLiteral("Arial"));
    EXPECT_EQ(memo->attr(u"Font.Height"), QStringLiteral("-13"));
    EXPECT_EQ(f.model()->undoStack()->count(), steps);
    // Bold on a family this machine may not have; a family the font
    // database names with its foundry is stored by its name alone.
    throughDialog([](QDialog* D) {
        D->findChild<QCheckBox*>(QStringLiteral("bold"))->setChecked(true);
        D->accept();
    });
    EXPECT_EQ(memo->attr(u"Font.Name"), QStringLiteral("Arial"));
    EXPECT_EQ(memo->attr(u"Font.Style"), QStringLiteral("1"));
    EXPECT_EQ(memo->attr(u"Font.Height"), QStringLiteral("-13"));
    throughDialog([](QDialog* D) {
        D->findChild<QComboBox*>(QStringLiteral("family"))->setCurrentText(QStringLiteral("Nimbus Sans [urw]"));
        D->findChild<QDoubleSpinBox*>(QStringLiteral("size"))->setValue(12);
        D->accept();
    });
    EXPECT_EQ(memo->attr(u"Font.Name"), QStringLiteral("Nimbus Sans"));
    EXPECT_EQ(memo->attr(u"Font.Height"), QStringLiteral("-16"));
    EXPECT_EQ(memo->attr(u"Font.Style"), QStringLiteral("1"));
    // Cancel leaves it.
    throughDialog([](QDialog* D) { D->reject(); });
    EXPECT_EQ(memo->attr(u"Font.Name"), QStringLiteral("Nimbus Sans"));
    EXPECT_EQ(PlainFontFamily(QStringLiteral("DejaVu Sans [PfEd]")), QStringLiteral("DejaVu Sans"));
    EXPECT_TRUE(ReportFontFamilies(QStringLiteral("Wingdings")).contains(QStringLiteral("Wingdings")));
}

TEST(ReportDesignerCanvas, ASaveOverAFileChangedSinceItWasReadAsksFirst)
{
    Fixture f;
    const QString file = f.dir.filePath(QStringLiteral("list.fr3"));
    ASSERT_TRUE(f.designer->Save());
    // A second window on the same template saves a new memo.
    TReportDesigner other(f.source, file, QStringLiteral("Zoznam"));
    TemplateNode* added = other.Model()->insertObject(other.Model()->findByName(QStringLiteral("PageHeader1")),
                                                      QStringLiteral("TfrxMemoView"), QRectF(8, 4, 120, 18));
    const QString addedName = added->attr(u"Name");
    ASSERT_TRUE(other.Save());
    auto fileHas = [&](const QString& Name) {
        QFile in(file);
        return in.open(QIODevice::ReadOnly) && QString::fromUtf8(in.readAll()).contains(Name);
    };
    ASSERT_TRUE(fileHas(addedName));

    using A = TReportDesignerUi::FileChangedAnswer;
    QList<A> answers;
    int asked = 0;
    QString askedAbout;
    TReportDesignerUi ui = ReportDesignerUi();
    ui.AskFileChanged = [&](QWidget*, const QString& Name) {
        askedAbout = Name;
        ++asked;
        return answers.takeFirst();
    };
    TScopedReportDesignerUi scope(ui);
    // The first window moves its title and saves: asked, cancelled, nothing written.
    f.model()->setAttribute({f.node("PageHeader1")}, QStringLiteral("Height"), QStringLiteral("60"));
    answers = {A::Cancel};
    EXPECT_FALSE(f.designer->Save());
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(askedAbout, file);
    EXPECT_TRUE(fileHas(addedName));
    EXPECT_TRUE(f.designer->IsModified());
    // Reloaded: the other window's memo is here, the change made here gone.
    answers = {A::Reload};
    EXPECT_FALSE(f.designer->Save());
    EXPECT_EQ(asked, 2);
    EXPECT_TRUE(f.model()->findByName(addedName));
    EXPECT_FALSE(f.designer->IsModified());
    // Saving what was reloaded asks nothing more.
    f.model()->setAttribute({f.node("PageHeader1")}, QStringLiteral("Height"), QStringLiteral("60"));
    EXPECT_TRUE(f.designer->Save());
    EXPECT_EQ(asked, 2);
    // The other window is now behind: it is asked, and may overwrite.
    other.Model()->setAttribute({other.Model()->findByName(addedName)}, QStringLiteral("Text"), QStringLiteral("X"));
    answers = {A::Overwrite};
    EXPECT_TRUE(other.Save());
    EXPECT_EQ(asked, 3);
    // A new report whose file appeared meanwhile is asked about too.
    QTemporaryDir dir;
    const QString fresh = dir.filePath(QStringLiteral("new.fr3"));
    TReportDesigner first(f.source, fresh, QStringLiteral("Nová"));
    TReportDesigner second(f.source, fresh, QStringLiteral("Nová"));
    ASSERT_TRUE(first.Save());
    answers = {A::Cancel};
    EXPECT_FALSE(second.Save());
    EXPECT_EQ(asked, 4);
}

TEST(ReportDesignerCanvas, ABandGrowsToHoldObjectsResizedOrPastedPastItsLowerEdgeInTheSameStep)
{
    Fixture f;
    TemplateNode* header = f.node("PageHeader1");
    const double height = DesignModel::bandHeight(header);
    TemplateNode* memo = f.model()->insertObject(header, QStringLiteral("TfrxMemoView"),
                                                 QRectF(Snapped(8), 0, Snapped(120), Snapped(height - 8)));
    ASSERT_EQ(DesignModel::bandHeight(header), height);
    f.canvas()->select({memo});
    QApplication::processEvents();
    const int steps = f.model()->undoStack()->count();

    // The lower handle dragged 30 px past the band's edge.
    const QRectF onScene = f.canvas()->objectSceneRect(memo);
    f.drag(QPointF(onScene.center().x(), onScene.bottom()), QPointF(onScene.center().x(), onScene.bottom() + 30));
    const QRectF resized = DesignModel::objectRect(memo);
    ASSERT_GT(resized.bottom(), height);
    EXPECT_NEAR(DesignModel::bandHeight(header), resized.bottom(), 1e-4);
    EXPECT_EQ(f.model()->undoStack()->count(), steps + 1);
    // One undo takes back both.
    f.model()->undo();
    EXPECT_EQ(DesignModel::bandHeight(header), height);
    EXPECT_LE(DesignModel::objectRect(memo).bottom(), height);

    // Typed into the inspector: the same.
    f.model()->setAttribute({memo}, QStringLiteral("Height"), QStringLiteral("70"));
    EXPECT_NEAR(DesignModel::bandHeight(header), DesignModel::objectRect(memo).top() + 70, 1e-4);
    f.model()->undo();
    EXPECT_EQ(DesignModel::bandHeight(header), height);

    // Pasted lower than the band's edge.
    f.canvas()->select({memo});
    f.designer->Action(QStringLiteral("copy"))->trigger();
    f.canvas()->select({f.node("MasterData1")});
    const double masterHeight = DesignModel::bandHeight(f.node("MasterData1"));
    f.designer->Action(QStringLiteral("paste"))->trigger();
    const QList<TemplateNode*> pasted = DesignModel::objects(f.node("MasterData1"));
    ASSERT_EQ(pasted.size(), 1);
    EXPECT_GE(DesignModel::bandHeight(f.node("MasterData1")), DesignModel::objectRect(pasted[0]).bottom() - 1e-4);
    EXPECT_GT(DesignModel::bandHeight(f.node("MasterData1")), masterHeight);
    f.model()->undo();
    EXPECT_EQ(DesignModel::bandHeight(f.node("MasterData1")), masterHeight);
    EXPECT_TRUE(DesignModel::objects(f.node("MasterData1")).isEmpty());
}

TEST(ReportDesignerCanvas, F5RunsTheReportsDialogPagesAsTheReportWindowDoes)
{
    Fixture f;
    QStringList shown;
    bool answer = true;
    f.source.setDialogHandler([&](DialogPage& Page) {
        shown << Page.name;
        return answer;
    });
    f.designer->Action(QStringLiteral("page:dialog"))->trigger();
    QString dialog;
    for (const TemplateNode* p : f.model()->pages())
        if (p->tag == u"TfrxDialogPage")
            dialog = p->attr(u"Name");
    ASSERT_FALSE(dialog.isEmpty());
    QTest::keyClick(f.designer.get(), Qt::Key_F5);
    EXPECT_EQ(shown, QStringList{dialog});
    EXPECT_GT(f.designer->Preview()->pageCount(), 0);
    // Cancelled there: no preview and no message box, a word in the status bar.
    answer = false;
    f.designer->Tabs()->setCurrentIndex(0);
    QTest::keyClick(f.designer.get(), Qt::Key_F5);
    EXPECT_EQ(shown.size(), 2);
    EXPECT_EQ(f.designer->StatusText(), QStringLiteral("Náhľad bol zrušený v dialógu zostavy."));
    EXPECT_TRUE(f.messages.isEmpty()) << f.messages.join(u'\n').toStdString();
}

TEST(ReportDesignerCanvas, RightClickMenusTheObjectTreeAndTheStatusBarFollowTheSelection)
{
    Fixture f;
    TemplateNode* header = f.node("PageHeader1");
    TemplateNode* a = f.model()->insertObject(header, QStringLiteral("TfrxMemoView"), QRectF(8, 2, 80, 18));
    TemplateNode* b = f.model()->insertObject(header, QStringLiteral("TfrxMemoView"), QRectF(200, 2, 80, 18));
    QApplication::processEvents();

    // A right click on an object selects it and offers the object's commands.
    const QPoint onB = f.at(f.canvas()->objectSceneRect(b).center());
    QContextMenuEvent click(QContextMenuEvent::Mouse, onB, f.viewport()->mapToGlobal(onB));
    QApplication::sendEvent(f.viewport(), &click);
    EXPECT_EQ(f.canvas()->selection(), QList<TemplateNode*>{b});
    QStringList offered;
    for (QAction* action : f.designer->ObjectMenu()->actions())
        if (!action->isSeparator() && action->isEnabled())
            offered << action->objectName();
    EXPECT_EQ(offered, (QStringList{"cut", "copy", "paste", "delete", "front", "back", "editText", "format"}));
    f.designer->ObjectMenu()->hide();
    f.designer->Action(QStringLiteral("back"))->trigger();
    EXPECT_EQ(DesignModel::objects(header).front(), b);

    // The object tree: pages, bands, objects; selecting goes both ways.
    QTreeWidget* tree = f.designer->ObjectTree();
    const QList<QTreeWidgetItem*> found = tree->findItems(a->attr(u"Name"), Qt::MatchExactly | Qt::MatchRecursive);
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found[0]->parent()->text(0), QStringLiteral("PageHeader1"));
    EXPECT_EQ(found[0]->parent()->parent()->text(0), f.canvas()->page()->attr(u"Name"));
    tree->setCurrentItem(found[0]);
    EXPECT_EQ(f.canvas()->selection(), QList<TemplateNode*>{a});
    f.canvas()->select({b});
    ASSERT_EQ(tree->selectedItems().size(), 1);
    EXPECT_EQ(tree->selectedItems()[0]->text(0), b->attr(u"Name"));
    // A renamed object is renamed there too; a new band shows.
    f.model()->setAttribute({b}, QStringLiteral("Name"), QStringLiteral("Heading"));
    EXPECT_EQ(tree->findItems(QStringLiteral("Heading"), Qt::MatchExactly | Qt::MatchRecursive).size(), 1);

    // The status bar follows the selection, also when undo empties it.
    f.canvas()->select({a, b});
    EXPECT_EQ(f.designer->StatusText(), QStringLiteral("Vybrané objekty: 2"));
    f.model()->undo(); // the rename
    f.model()->undo(); // to back
    f.model()->undo(); // b
    f.model()->undo(); // a
    EXPECT_TRUE(f.canvas()->selection().isEmpty());
    EXPECT_FALSE(f.designer->StatusText().contains(QStringLiteral("Vybrané objekty")));

    // The data tree's field: "insert the field" puts its memo into the data band.
    QTreeWidget* data = f.designer->DataTree();
    const QList<QTreeWidgetItem*> city = data->findItems(QStringLiteral("city"), Qt::MatchExactly | Qt::MatchRecursive);
    ASSERT_EQ(city.size(), 1);
    data->setCurrentItem(city[0]);
    ASSERT_EQ(f.designer->FieldMenu()->actions().size(), 1);
    f.canvas()->select({});
    f.designer->FieldMenu()->actions()[0]->trigger();
    const QList<TemplateNode*> rows = DesignModel::objects(f.node("MasterData1"));
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0]->attr(u"Text"), QStringLiteral("[Companies.\"city\"]"));
    EXPECT_EQ(f.canvas()->selection(), rows);
}

TEST(ReportDesignerCanvas, CtrlSInTheXmlTabSaysWhyAndTheReasonGoesOnceItReads)
{
    Fixture f;
    QTabWidget* tabs = f.designer->Tabs();
    tabs->setCurrentIndex(2);
    const QString good = f.designer->XmlEditor()->Text();
    f.designer->XmlEditor()->Editor()->setText(QStringLiteral("<TfrxReport><broken"));
    f.designer->XmlEditor()->Editor()->setFocus();
    QTest::keyClick(f.designer->XmlEditor()->Editor()->viewport(), Qt::Key_S, Qt::ControlModifier);
    ASSERT_EQ(f.messages.size(), 1);
    EXPECT_TRUE(f.messages[0].startsWith(QStringLiteral("XML sa nedá prečítať: "))) << f.messages[0].toStdString();
    EXPECT_TRUE(f.designer->StatusText().startsWith(QStringLiteral("XML sa nedá prečítať: ")));
    EXPECT_FALSE(QFile::exists(f.dir.filePath(QStringLiteral("list.fr3"))));
    // Mended: the status no longer shows the reason.
    f.designer->XmlEditor()->Editor()->setText(good);
    tabs->setCurrentIndex(0);
    EXPECT_EQ(tabs->currentIndex(), 0);
    EXPECT_FALSE(f.designer->StatusText().contains(QStringLiteral("XML"))) << f.designer->StatusText().toStdString();
    // Escape does not close the window; Ctrl+W does.
    QTest::keyClick(f.designer.get(), Qt::Key_Escape);
    EXPECT_TRUE(f.designer->isVisible());
    QTest::keyClick(f.designer.get(), Qt::Key_W, Qt::ControlModifier);
    EXPECT_FALSE(f.designer->isVisible());
}

TEST(ReportDesignerCanvas, ObjectsOnThePageItselfAreShownSelectedMovedAndKept)
{
    // A stamp placed on the page outside any band prints on every page; the
    // designer shows it above the bands and keeps it on the page.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("stamp.fr3"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QStringLiteral(R"(<?xml version="1.0" encoding="utf-8"?>
<TfrxReport Version="4.9">
  <TfrxReportPage Name="Page1">
    <TfrxMemoView Name="Stamp" Left="400" Top="40" Width="150" Height="20" Text="DÔVERNÉ"/>
    <TfrxReportTitle Name="Title" Left="0" Top="20" Width="718" Height="30">
      <TfrxMemoView Name="Head" Left="0" Top="0" Width="200" Height="20" Text="Hlavička"/>
    </TfrxReportTitle>
    <TfrxDataBand4 Name="Cells" Left="0" Top="80" Width="718" Height="20"/>
  </TfrxReportPage>
</TfrxReport>
)")
                       .toUtf8());
    }
    QStringList messages;
    TReportDesignerUi u = ReportDesignerUi();
    u.ShowMessage = [&messages](QWidget*, const QString& t) { messages << t; };
    TScopedReportDesignerUi ui{u};
    TMessageRecorder recorder;
    Report source;
    source.setLocale(QLocale::c());
    TReportDesigner designer(source, path, QStringLiteral("Pečiatka"));
    designer.resize(1400, 900);
    designer.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&designer));
    DesignCanvas* canvas = designer.Canvas();
    canvas->setZoom(1.0);
    QApplication::processEvents();
    DesignModel* model = designer.Model();
    TemplateNode* stamp = model->findByName(QStringLiteral("Stamp"));
    TemplateNode* page = model->findByName(QStringLiteral("Page1"));
    ASSERT_TRUE(stamp && page);
    EXPECT_EQ(model->kindOf(stamp), DesignModel::NodeKind::Object);
    // A band of a kind the designer does not know stays a band.
    EXPECT_EQ(model->bands(page), (QList<TemplateNode*>{model->findByName(QStringLiteral("Title")),
                                                        model->findByName(QStringLiteral("Cells"))}));

    // Shown where it stands on the page's own area, above the bands.
    const QRectF area = canvas->bandArea(page);
    ASSERT_FALSE(area.isEmpty());
    EXPECT_EQ(canvas->objectSceneRect(stamp), QRectF(area.topLeft() + QPointF(400, 40), QSizeF(150, 20)));
    EXPECT_LT(area.bottom(), canvas->bandArea(model->findByName(QStringLiteral("Title"))).top());

    // A click selects it and the inspector shows it.
    const QPoint at = canvas->viewPoint(canvas->objectSceneRect(stamp).center());
    QTest::mouseClick(canvas->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    EXPECT_EQ(canvas->selection(), QList<TemplateNode*>{stamp});
    QApplication::processEvents();
    auto* left = qobject_cast<QLineEdit*>(designer.Inspector()->editor(QStringLiteral("Left")));
    ASSERT_TRUE(left);
    EXPECT_EQ(left->text(), Shown("105.83")); // 400 px in millimetres

    // Moved by the keys it stays on the page; a band inserted restacks the
    // bands and leaves it where it is.
    canvas->setFocus();
    QTest::keyClick(canvas->viewport(), Qt::Key_Down, Qt::ControlModifier);
    EXPECT_EQ(DesignModel::objectRect(stamp), QRectF(400, 41, 150, 20));
    EXPECT_EQ(stamp->parent, page);
    designer.InsertBand(QStringLiteral("TfrxPageFooter"));
    EXPECT_EQ(DesignModel::objectRect(stamp), QRectF(400, 41, 150, 20));
    EXPECT_EQ(stamp->parent, page);
    EXPECT_FALSE(page->has(u"Height"));

    // Saved, it is still on the page and prints there.
    ASSERT_TRUE(designer.Save());
    Report saved;
    saved.setLocale(QLocale::c());
    ASSERT_TRUE(saved.loadFromFile(path));
    const TemplateNode* kept = saved.document().root()->findByName(QStringLiteral("Stamp"));
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->parent->tag, QStringLiteral("TfrxReportPage"));
    EXPECT_EQ(kept->attr(u"Top"), QStringLiteral("41"));
    ASSERT_TRUE(saved.prepare());
    QStringList texts;
    for (const Primitive& p : saved.prepared().pages.at(0).items)
        if (p.kind == Primitive::Kind::Text)
            texts << p.text;
    EXPECT_TRUE(texts.contains(QStringLiteral("DÔVERNÉ"))) << texts.join(u'|').toStdString();
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
}

TEST(ReportDesignerCanvas, AMemoThatTakesItsTextsWidthIsShownAndGrabbedAsWideAsItsText)
{
    // Templates keep "[Date] [Time]" in a memo of no width: the designer
    // shows it as wide as its text, where a click selects it; a
    // right-aligned one keeps its right edge.
    Fixture f;
    TemplateNode* footer = f.node("PageFooter1");
    TemplateNode* stamp = f.model()->insertObject(footer, QStringLiteral("TfrxMemoView"), QRectF(10, 2, 0, 18),
                                                  {{QStringLiteral("AutoWidth"), QStringLiteral("True")},
                                                   {QStringLiteral("Text"), QStringLiteral("Vytlačené [Date] [Time]")}});
    TemplateNode* right = f.model()->insertObject(footer, QStringLiteral("TfrxMemoView"), QRectF(300, 2, 40, 18),
                                                  {{QStringLiteral("AutoWidth"), QStringLiteral("True")},
                                                   {QStringLiteral("HAlign"), QStringLiteral("haRight")},
                                                   {QStringLiteral("Text"), QStringLiteral("Strana [Page#] z [TotalPages#]")}});
    QApplication::processEvents();
    const QRectF area = f.canvas()->bandArea(footer);
    const QRectF shown = f.canvas()->objectSceneRect(stamp);
    EXPECT_NEAR(shown.left(), area.left() + 10, 0.01);
    EXPECT_GT(shown.width(), 100);
    const QRectF rightShown = f.canvas()->objectSceneRect(right);
    EXPECT_NEAR(rightShown.right(), area.left() + 340, 0.01);
    EXPECT_GT(rightShown.width(), 100);

    QTest::mouseClick(f.viewport(), Qt::LeftButton, Qt::NoModifier, f.at(shown.center() + QPointF(shown.width() / 4, 0)));
    EXPECT_EQ(f.canvas()->selection(), QList<TemplateNode*>{stamp});
}

namespace {

// Every object of a band that a rectangle of it overlaps (edges may touch).
QStringList Overlapped(const TemplateNode* band, const TemplateNode* self)
{
    QStringList out;
    const QRectF r = DesignModel::objectRect(self).adjusted(0.01, 0.01, -0.01, -0.01);
    for (const TemplateNode* o : DesignModel::objects(band))
        if (o != self && DesignModel::objectRect(o).intersects(r))
            out << o->attr(u"Name");
    return out;
}

bool OnGrid(double v, double step) { return std::fabs(std::remainder(v, step)) < 1e-3; }

} // namespace

TEST(ReportDesignerCanvas, AFieldDroppedOnTheGridIsTallEnoughForItsFontAndLiesOnTheGrid)
{
    // One text line of the memo's default font with its gaps above and below.
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(13);
    const double line = QFontMetricsF(font).height() + 2 * kGapY;
    for (const double mm : {2.0, 1.0, 2.5}) {
        SCOPED_TRACE(mm);
        Fixture f;
        const double step = mm * kPixelsPerMm;
        f.canvas()->setGrid(step, true, true);
        TemplateNode* master = f.node("MasterData1");
        f.canvas()->select({master});
        f.designer->InsertBand(QStringLiteral("TfrxHeader"));
        TemplateNode* header = f.node("Header1");
        ASSERT_TRUE(header);
        QApplication::processEvents();
        f.dropField(QStringLiteral("city"), f.canvas()->bandArea(master).topLeft() + QPointF(31, 3));
        ASSERT_EQ(DesignModel::objects(master).size(), 1);
        ASSERT_EQ(DesignModel::objects(header).size(), 1);
        for (TemplateNode* memo : {DesignModel::objects(master)[0], DesignModel::objects(header)[0]}) {
            const QRectF r = DesignModel::objectRect(memo);
            EXPECT_TRUE(OnGrid(r.left(), step) && OnGrid(r.top(), step)) << r.left() << " " << r.top();
            EXPECT_TRUE(OnGrid(r.width(), step) && OnGrid(r.height(), step)) << r.width() << " " << r.height();
            // The smallest height on the grid that holds the line.
            EXPECT_GE(r.height(), line);
            EXPECT_LT(r.height() - step, line);
            // Its band holds it.
            EXPECT_LE(r.bottom(), DesignModel::bandHeight(memo->parent) + 1e-4);
        }
    }
    // Without the snap, it keeps the half centimetre that fits the font.
    Fixture f;
    f.canvas()->setGrid(2 * kPixelsPerMm, true, false);
    TemplateNode* master = f.node("MasterData1");
    f.dropField(QStringLiteral("city"), f.canvas()->bandArea(master).topLeft() + QPointF(31, 3));
    ASSERT_EQ(DesignModel::objects(master).size(), 1);
    EXPECT_NEAR(DesignModel::objectRect(DesignModel::objects(master)[0]).topLeft().x(), 31, 0.5);
    EXPECT_GE(DesignModel::objectRect(DesignModel::objects(master)[0]).height(), line);
}

TEST(ReportDesignerCanvas, InsertFieldPutsTheMemoWhereItOverlapsNothingInsideItsBand)
{
    const double step = 2 * kPixelsPerMm;
    struct Case {
        const char* what;
        QList<QRectF> present; // already in the data band
        bool below;            // no room beside them: under them
    };
    const QList<Case> cases{
        {"an object a little below the band's top", {QRectF(0, 2, 200, 18)}, false},
        {"objects with a gap too narrow between them", {QRectF(0, 0, 150, 18), QRectF(160, 0, 100, 18)}, false},
        {"an object with room left of it", {QRectF(300, 0, 100, 18)}, false},
        {"a row as wide as the band", {QRectF(0, 0, 600, 18), QRectF(600, 0, 118, 18)}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Fixture f;
        TemplateNode* master = f.node("MasterData1");
        for (const QRectF& r : c.present)
            f.model()->insertObject(master, QStringLiteral("TfrxMemoView"), r);
        const double height = DesignModel::bandHeight(master);
        f.canvas()->select({});
        QApplication::processEvents();
        for (const char* field : {"city", "name"}) {
            QTreeWidget* data = f.designer->DataTree();
            const QList<QTreeWidgetItem*> item =
                data->findItems(QString::fromLatin1(field), Qt::MatchExactly | Qt::MatchRecursive);
            ASSERT_EQ(item.size(), 1);
            data->setCurrentItem(item[0]);
            f.designer->Action(QStringLiteral("insertField"))->trigger();
            ASSERT_EQ(f.canvas()->selection().size(), 1);
            TemplateNode* memo = f.canvas()->selection().front();
            ASSERT_EQ(memo->parent, master);
            const QRectF r = DesignModel::objectRect(memo);
            EXPECT_EQ(Overlapped(master, memo), QStringList()) << field << " at " << r.left() << "," << r.top();
            EXPECT_GE(r.left(), 0);
            EXPECT_LE(r.right(), DesignModel::printableWidth(f.canvas()->page()) + 1e-4);
            EXPECT_LE(r.bottom(), DesignModel::bandHeight(master) + 1e-4);
            EXPECT_TRUE(OnGrid(r.left(), step) && OnGrid(r.top(), step)) << r.left() << " " << r.top();
        }
        // The fields follow what the row holds, one after another; a full
        // row sends them under it. The band grows for them in the same step,
        // and one undo takes both back.
        double bottom = 0, right = 0;
        for (const QRectF& r : c.present) {
            bottom = std::max(bottom, r.bottom());
            right = std::max(right, r.right());
        }
        const QList<TemplateNode*> all = DesignModel::objects(master);
        const QRectF first = DesignModel::objectRect(all.value(c.present.size()));
        const QRectF second = DesignModel::objectRect(all.value(c.present.size() + 1));
        if (c.below) {
            EXPECT_GE(first.top(), bottom);
            EXPECT_NEAR(first.left(), 0, 1e-4);
        } else {
            EXPECT_LT(first.top(), 1);
            EXPECT_GE(first.left(), right);
        }
        EXPECT_EQ(second.top(), first.top());
        EXPECT_GE(second.left(), first.right());
        f.model()->undo();
        f.model()->undo();
        EXPECT_EQ(DesignModel::bandHeight(master), height);
        EXPECT_EQ(DesignModel::objects(master).size(), c.present.size());
    }

    // The name memo above it does not cover the header's own title either.
    Fixture f;
    TemplateNode* master = f.node("MasterData1");
    f.canvas()->select({master});
    f.designer->InsertBand(QStringLiteral("TfrxHeader"));
    TemplateNode* header = f.node("Header1");
    ASSERT_TRUE(header);
    TemplateNode* title = f.model()->insertObject(header, QStringLiteral("TfrxMemoView"),
                                                  QRectF(0, 0, 300, DesignModel::bandHeight(header)));
    f.canvas()->select({});
    QTreeWidget* data = f.designer->DataTree();
    data->setCurrentItem(data->findItems(QStringLiteral("city"), Qt::MatchExactly | Qt::MatchRecursive).value(0));
    f.designer->Action(QStringLiteral("insertField"))->trigger();
    const QList<TemplateNode*> heads = DesignModel::objects(header);
    ASSERT_EQ(heads.size(), 2);
    EXPECT_EQ(heads[1]->attr(u"Text"), QStringLiteral("city"));
    EXPECT_EQ(Overlapped(header, heads[1]), QStringList()) << DesignModel::objectRect(heads[1]).left();
    EXPECT_EQ(Overlapped(header, title), QStringList());
    EXPECT_LE(DesignModel::objectRect(heads[1]).bottom(), DesignModel::bandHeight(header) + 1e-4);
}

TEST(ReportDesignerCanvas, AShortDragMovesByTheSnappedAmountAndAClickOnlySelects)
{
    const double step = 2 * kPixelsPerMm;
    struct Case {
        QPoint by; // view pixels at 100 %
        QPointF moved;
    };
    const QList<Case> cases{
        {QPoint(0, 0), QPointF(0, 0)},       {QPoint(1, 0), QPointF(0, 0)},
        {QPoint(6, 0), QPointF(step, 0)},    {QPoint(0, 5), QPointF(0, step)},
        {QPoint(-6, 0), QPointF(-step, 0)},  {QPoint(9, 0), QPointF(step, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.by.x() << "," << c.by.y());
        Fixture f;
        TemplateNode* header = f.node("PageHeader1");
        TemplateNode* memo = f.model()->insertObject(header, QStringLiteral("TfrxMemoView"),
                                                     QRectF(10 * step, step, 20 * step, 2 * step));
        TemplateNode* other = f.model()->insertObject(header, QStringLiteral("TfrxMemoView"),
                                                      QRectF(40 * step, step, 10 * step, 2 * step));
        f.canvas()->select({other});
        QApplication::processEvents();
        const QRectF before = DesignModel::objectRect(memo);
        const int steps = f.model()->undoStack()->count();
        const QPoint from = f.at(f.canvas()->objectSceneRect(memo).center());
        QTest::mouseMove(f.viewport(), from);
        QTest::mousePress(f.viewport(), Qt::LeftButton, Qt::NoModifier, from);
        QMouseEvent move(QEvent::MouseMove, from + c.by, f.viewport()->mapToGlobal(from + c.by), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(f.viewport(), &move);
        QTest::mouseRelease(f.viewport(), Qt::LeftButton, Qt::NoModifier, from + c.by);
        QApplication::processEvents();
        EXPECT_EQ(f.canvas()->selection(), QList<TemplateNode*>{memo});
        const QPointF moved = DesignModel::objectRect(memo).topLeft() - before.topLeft();
        EXPECT_NEAR(moved.x(), c.moved.x(), 1e-4);
        EXPECT_NEAR(moved.y(), c.moved.y(), 1e-4);
        EXPECT_EQ(DesignModel::objectRect(memo).size(), before.size());
        EXPECT_EQ(f.model()->undoStack()->count(), steps + (c.moved.isNull() ? 0 : 1));
    }
}

TEST(ReportDesignerCanvas, AChosenZoomKeepsTheSelectionOrTheViewsCentreWhereItWas)
{
    Fixture f;
    QComboBox* zoom = f.designer->findChild<QComboBox*>(QStringLiteral("zoom"));
    ASSERT_TRUE(zoom);
    auto choose = [&](int percent) {
        const int index = zoom->findData(percent);
        ASSERT_GE(index, 0);
        zoom->setCurrentIndex(index);
        emit zoom->activated(index);
        QApplication::processEvents();
    };
    const QPoint centre = f.viewport()->rect().center();

    // Nothing selected: the page's point at the view's centre stays there.
    f.canvas()->select({});
    choose(200);
    f.canvas()->verticalScrollBar()->setValue(f.canvas()->verticalScrollBar()->maximum() / 2);
    f.canvas()->horizontalScrollBar()->setValue(f.canvas()->horizontalScrollBar()->maximum() / 3);
    QApplication::processEvents();
    for (const int percent : {150, 300, 125}) {
        SCOPED_TRACE(percent);
        const QPointF seen = f.canvas()->mapToScene(centre);
        choose(percent);
        EXPECT_LE((f.canvas()->mapFromScene(seen) - centre).manhattanLength(), 2);
    }

    // A memo selected away from the view's centre stays at its spot (where
    // the page is larger than the view, so that it can).
    TemplateNode* footer = f.node("PageFooter1");
    TemplateNode* memo = f.model()->insertObject(footer, QStringLiteral("TfrxMemoView"), QRectF(500, 2, 100, 18));
    f.canvas()->select({memo});
    f.canvas()->ensureVisible(f.canvas()->objectSceneRect(memo), 0, 0);
    QApplication::processEvents();
    for (const int percent : {200, 300, 150}) {
        SCOPED_TRACE(percent);
        const QPoint spot = f.at(f.canvas()->objectSceneRect(memo).center());
        ASSERT_TRUE(f.viewport()->rect().contains(spot));
        choose(percent);
        EXPECT_LE((f.at(f.canvas()->objectSceneRect(memo).center()) - spot).manhattanLength(), 2);
    }
}

TEST(ReportDesignerCanvas, ANewActionClearsThePreviousRunsStatusAndMessages)
{
    Fixture f;
    bool answer = false;
    f.source.setDialogHandler([&](DialogPage&) { return answer; });
    f.designer->Action(QStringLiteral("page:dialog"))->trigger();
    f.designer->Tabs()->setCurrentIndex(0);
    // A memo whose field the data does not have: the run lists it.
    f.model()->insertObject(f.node("MasterData1"), QStringLiteral("TfrxMemoView"), QRectF(0, 0, 80, 18),
                            {{QStringLiteral("Text"), QStringLiteral("[Companies.\"phone\"]")}});

    // A run that printed with the script's messages, then one cancelled in
    // the report's dialog: the list holds nothing of the first run.
    answer = true;
    QTest::keyClick(f.designer.get(), Qt::Key_F5);
    ASSERT_GT(f.designer->ScriptMessages()->count(), 0);
    answer = false;
    f.designer->Tabs()->setCurrentIndex(0);
    QTest::keyClick(f.designer.get(), Qt::Key_F5);
    EXPECT_EQ(f.designer->StatusText(), QStringLiteral("Náhľad bol zrušený v dialógu zostavy."));
    EXPECT_EQ(f.designer->ScriptMessages()->count(), 0);

    // The next action (an edit, a save, a check of the script) takes the
    // cancelled run's word away.
    f.designer->Tabs()->setCurrentIndex(0);
    f.model()->insertObject(f.node("PageHeader1"), QStringLiteral("TfrxMemoView"), QRectF(8, 2, 80, 18));
    EXPECT_FALSE(f.designer->StatusText().contains(QStringLiteral("zrušený")));
    QTest::keyClick(f.designer.get(), Qt::Key_F5);
    ASSERT_EQ(f.designer->StatusText(), QStringLiteral("Náhľad bol zrušený v dialógu zostavy."));
    f.designer->Action(QStringLiteral("checkScript"))->trigger();
    EXPECT_FALSE(f.designer->StatusText().contains(QStringLiteral("zrušený")));
    EXPECT_TRUE(f.messages.isEmpty()) << f.messages.join(u'\n').toStdString();
}

TEST(ReportDesignerCanvas, AnObjectDraggedAcrossTheBandsLeavesTheCanvasAsAWholeRepaintDrawsIt)
{
    // Each step of a drag repaints only what the object left and covers: the
    // band titles, grid dots and edges it passed over, and the page's dashed
    // margin, come back whole.
    Fixture f;
    TemplateNode* header = f.node("PageHeader1");
    TemplateNode* footer = f.node("PageFooter1");
    ASSERT_TRUE(header && footer);
    TemplateNode* memo = f.model()->insertObject(header, QStringLiteral("TfrxMemoView"), QRectF(40, 4, 120, 18),
                                                 {{QStringLiteral("Text"), QStringLiteral("Súčet")}});
    QApplication::processEvents();
    QWidget* window = f.designer->window();
    auto shown = [&] {
        // What the screen holds: the window's backing store, not a fresh
        // rendering of it.
        return window->screen()->grabWindow(window->winId()).toImage().convertToFormat(QImage::Format_RGB32);
    };
    const QRectF before = f.canvas()->objectSceneRect(memo);
    const QPoint from = f.at(before.center());
    // Down through the bands' strips, and left over the band edge into the
    // page margin.
    const QPoint down = f.at(f.canvas()->bandArea(footer).topLeft()) - f.at(f.canvas()->bandArea(header).topLeft());
    QTest::mouseMove(f.viewport(), from);
    QTest::mousePress(f.viewport(), Qt::LeftButton, Qt::NoModifier, from);
    const int steps = 24;
    for (int i = 1; i <= steps; ++i) {
        const QPoint p = from + down * i / steps + QPoint(-60 * i / steps, 0);
        QMouseEvent e(QEvent::MouseMove, p, f.viewport()->mapToGlobal(p), Qt::NoButton, Qt::LeftButton,
                      Qt::NoModifier);
        QApplication::sendEvent(f.viewport(), &e);
        QApplication::processEvents();
    }
    ASSERT_NE(f.canvas()->objectSceneRect(memo), before);
    const QImage afterSteps = shown();
    f.viewport()->repaint();
    const QImage whole = shown();
    ASSERT_FALSE(whole.isNull());
    EXPECT_EQ(afterSteps, whole);
    QTest::mouseRelease(f.viewport(), Qt::LeftButton, Qt::NoModifier, from);
}
