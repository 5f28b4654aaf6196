/*
 * The report designer window and two message helpers for the report script. The constructor makes
 * the canvas, inspector, data tree, object tree, preview and the two code editors, then builds
 * named actions, lays them out, fills the data and loads the template. Edits to the design go
 * through DesignModel and its undo stack. Text typed on the Script or XML tab reaches the model
 * only when that tab is left, before saving, or before the script is checked. Saving compares a
 * hash of the file with the one taken when it was read, then writes through QSaveFile.
 */
#include "report/designer/ReportDesigner.h"

#include "api/CrmApi.h"
#include "designers/CodeEditor.h"
#include "designers/DesignerWindow.h"
#include "gui/CrmTheme.h"
#include "report/DataSource.h"
#include "report/Layout.h"
#include "report/ReportScript.h"
#include "report/TemplateReader.h"
#include "report/kinds/Memo.h"
#include "report/kinds/Report.h"
#include "report/designer/DataTree.h"
#include "report/designer/DesignCanvas.h"
#include "report/designer/DesignerUi.h"
#include "report/designer/MemoEditor.h"
#include "report/designer/PropertyInspector.h"
#include "report/designer/RichTextEditor.h"
#include "report/view/PageNavigator.h"
#include "report/view/PreparationProgress.h"
#include "report/view/ReportPreview.h"
#include "script/host/ScriptHost.h"

#include <Qsci/qsciscintilla.h>

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QComboBox>
#include <QCryptographicHash>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QHash>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QRawFont>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSet>
#include <QSplitter>
#include <QTabBar>
#include <QTabWidget>
#include <QTreeWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

using namespace borvik::report;

namespace {

// Returns a 32×32 icon with the glyph drawn in dark grey. It is centred horizontally by its
// advance and vertically on the box of ascent plus descent. Icons are cached by UTF-16 code unit.
QIcon GlyphIcon(QChar Glyph)
{
    // A designer shows some sixty of them: each glyph is drawn once for the
    // process, as its own glyph of the font (laying it out as a line of text,
    // centred as drawText centres one, took a good part of opening a
    // designer). GUI thread only. Both live as long as the process: freed
    // at its exit they would outlive the application's fonts.
    static auto* drawn = new QHash<char16_t, QIcon>;
    // A cache hit returns the stored icon, so each glyph is drawn only on its first request.
    if (const auto it = drawn->constFind(Glyph.unicode()); it != drawn->constEnd())
        return *it;
    // The lambda runs only once, when this static is first initialised. The reference binds to a
    // 22-pixel raw copy of the icon font.
    static const QRawFont& font = *[] {
        QFont f(IconFontFamily());
        f.setPixelSize(22);
        return new QRawFont(QRawFont::fromFont(f));
    }();
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    // When no glyph index comes back, the pixmap stays transparent, and that empty icon is cached
    // like any other.
    const QList<quint32> glyphs = font.glyphIndexesForString(QString(Glyph));
    if (!glyphs.isEmpty()) {
        QGlyphRun run;
        run.setRawFont(font);
        run.setGlyphIndexes(glyphs);
        const qreal advance = font.advancesForGlyphIndexes(glyphs).value(0).x();
        // Worked example: with an advance of 20, x is (32 − 20) / 2 = 6. With ascent 18 and
        // descent 4, the baseline y is (32 − 22) / 2 + 18 = 23, so the glyph's full height sits in
        // the middle.
        run.setPositions({QPointF((pixmap.width() - advance) / 2,
                                  (pixmap.height() - font.ascent() - font.descent()) / 2 + font.ascent())});
        QPainter p(&pixmap);
        p.setPen(QColor(0x44, 0x44, 0x44));
        // The positions already carry the centring offset, so the run is drawn at the pixmap's
        // origin.
        p.drawGlyphRun(QPointF(0, 0), run);
    }
    // insert returns an iterator to the stored icon, which is returned by value.
    return *drawn->insert(Glyph.unicode(), QIcon(pixmap));
}

// The kind's FontAwesome 4.7 glyph; a question mark for one without.
QChar KindGlyph(const DesignerTool& Kind) { return QChar(Kind.glyph ? Kind.glyph : char16_t(0xf128)); }

} // namespace

// The interpreter says what went wrong in English with the names it means
// quoted: looked up as its pattern, '%1', '%2'... in place of the names,
// and the names put back into the translation. The engine's own messages
// are translated already.
QString TranslatedMessage(const QString& Text)
{
    return TranslateQuotedMessage(Text);
}

// Builds one text from the messages of a script run, one distinct line each, joined by newlines.
// An empty list gives an empty string. Compile messages with a line number collapse to the first
// one and add a closing note. Runtime messages name their routine. With SayEnded, each distinct
// routine adds a final line about the work it left undone.
QString ReportScriptMessagesText(const std::vector<borvik::report::ReportScriptMessage>& Messages, bool SayEnded)
{
    using Kind = borvik::report::ReportScriptMessage::Kind;
    QStringList lines;
    bool compile = false;
    QStringList ended;
    for (const auto& m : Messages) {
        QString line;
        // Only the first compile message that carries a line number is kept. Compile messages
        // without a line are each kept, and they do not set the flag.
        if (m.kind == Kind::Compile && m.line > 0) {
            // The person printing learns that the script has faults; the
            // designer's check lists them all.
            if (compile)
                continue;
            line = Tr("Skript šablóny má chybu na riadku %1: %2").arg(m.line).arg(TranslatedMessage(m.text));
            compile = true;
        } else if (m.kind == Kind::Compile) {
            line = Tr("Skript šablóny: %1").arg(TranslatedMessage(m.text));
        } else {
            // A runtime message names the routine, its line and the translated text.
            line = Tr("Chyba skriptu šablóny v %1 (riadok %2): %3").arg(m.routine).arg(m.line).arg(TranslatedMessage(m.text));
            // Routines are gathered once each, in first-seen order. An empty routine name is never
            // listed.
            if (SayEnded && !m.routine.isEmpty() && !ended.contains(m.routine))
                ended << m.routine;
        }
        // Two messages that format to the same text, such as the same error reached twice in one
        // routine, appear once.
        if (!lines.contains(line))
            lines << line;
    }
    // The note follows all the message lines, and only when a compile error with a line number was
    // seen. The per-routine lines come after it.
    if (compile)
        lines << Tr("Zostava sa pripravila bez skriptu.");
    // An error ends the handler it hit; the report goes on without the rest.
    for (const QString& routine : std::as_const(ended))
        lines << Tr("Zostava sa pripravila bez toho, čo mala %1 urobiť po chybe.").arg(routine);
    return lines.join(QLatin1Char('\n'));
}

// Widgets exist before BuildActions and BuildLayout because both place or reference them.
// LoadTemplate follows BuildLayout because a failed read disables and switches tabs of FTabs. The
// model's signals are connected only after loading, so loading runs none of these handlers.
TReportDesigner::TReportDesigner(Report& Source, const QString& FileName, const QString& Caption, QWidget* Parent)
    : QDialog(Parent)
    , FSource(Source)
    , FFileName(FileName)
    , FCaption(Caption)
{
    // A window of its own (in the task bar, minimised by itself), not a
    // dialog over the program's.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint
                   | Qt::WindowCloseButtonHint);
    setModal(false);
    resize(1400, 900);
    FCanvas = new DesignCanvas(&FModel, this);
    FCanvas->setObjectName(QStringLiteral("Canvas"));
    FInspector = new TPropertyInspector(&FModel, this);
    FDataTree = new TDataTree(this);
    FObjects = new QTreeWidget(this);
    FObjects->setObjectName(QStringLiteral("objectTree"));
    FObjects->setHeaderHidden(true);
    FObjects->setSelectionMode(QAbstractItemView::ExtendedSelection);
    FPreview = new ReportPreview(this);
    FScript = new TCodeEditor(TCodeLanguage::Pascal, 2, this);
    FXml = new TCodeEditor(TCodeLanguage::Xml, 2, this);
    FMessages = new QListWidget(this);
    FStatus = new QLabel(this);
    // Actions come first: BuildLayout looks them up by name, and Action returns null for a name
    // not yet added.
    BuildActions();
    BuildLayout();
    // Fills the data before loading, so the inspector and tree have the data sources. LoadTemplate
    // fills it again once the template's variables are known.
    FillData();
    LoadTemplate();

    // A structural change rebuilds the page tabs and the object tree. Any other change only
    // renames tree items whose text no longer matches the node's name. Variables are compared
    // afterwards so a change to them refreshes the data tree and inspector.
    connect(&FModel, &DesignModel::changed, this, [this](const QSet<const TemplateNode*>& Nodes, bool Structure) {
        if (Structure) {
            UpdatePages();
        } else {
            // A renamed element: only its line.
            for (const TemplateNode* n : Nodes)
                if (QTreeWidgetItem* item = FObjectItems.value(n); item && item->text(0) != common::Name.text(*n))
                    item->setText(0, common::Name.text(*n));
        }
        // A variable added, renamed or removed in the property list.
        if (DataVariables() != FDataVariables)
            FillData();
        // The title's asterisk follows every change, including one that is undone.
        UpdateTitle();
    });
    connect(FObjects, &QTreeWidget::itemSelectionChanged, this, &TReportDesigner::OnObjectTreeSelection);
    connect(FCanvas, &DesignCanvas::contextMenuRequested, this, [this](const QPoint& At) { FObjectMenu->popup(At); });
    connect(FDataTree, &TDataTree::fieldMenuRequested, this, [this](const QPoint& At) { FFieldMenu->popup(At); });
    connect(&FModel, &DesignModel::modifiedChanged, this, [this] { UpdateTitle(); });
    // A change is an action of its own: the previous one's word goes.
    connect(FModel.undoStack(), &QUndoStack::indexChanged, this, [this] { DropActionStatus(); });
    // Both actions start disabled: these signals report only changes, not the stack's state when
    // it is connected.
    connect(FModel.undoStack(), &QUndoStack::canUndoChanged, Action(QStringLiteral("undo")), &QAction::setEnabled);
    connect(FModel.undoStack(), &QUndoStack::canRedoChanged, Action(QStringLiteral("redo")), &QAction::setEnabled);
    Action(QStringLiteral("undo"))->setEnabled(false);
    Action(QStringLiteral("redo"))->setEnabled(false);
    connect(FCanvas, &DesignCanvas::selectionChanged, this, &TReportDesigner::UpdateSelection);
    connect(FCanvas, &DesignCanvas::editText, this, &TReportDesigner::EditMemoText);
    connect(FCanvas, &DesignCanvas::message, this, &TReportDesigner::SetStatus);
    // A band goes with every object on it: one click is not enough for that.
    FCanvas->setConfirmBandDelete([this](const QList<TemplateNode*>& Bands) {
        QStringList names;
        for (const TemplateNode* b : Bands)
            names << common::Name.text(*b);
        // One band gets the singular question, several the plural, with their names joined by
        // commas.
        return Confirm((Bands.size() == 1 ? Tr("Vymazať pás %1 so všetkými jeho objektmi?")
                                          : Tr("Vymazať pásy %1 so všetkými ich objektmi?"))
                           .arg(names.join(QStringLiteral(", "))));
    });
    // Once the canvas has placed an object, every insert tool is raised. Its toggled handler then
    // clears the canvas's tool.
    connect(FCanvas, &DesignCanvas::insertFinished, this, [this] {
        for (QAction* a : std::as_const(FActions))
            if (a->objectName().startsWith(u"insert:"))
                a->setChecked(false);
    });
    connect(FInspector, &TPropertyInspector::editMemoText, this, &TReportDesigner::EditMemoText);
    connect(FInspector, &TPropertyInspector::editRichText, this, &TReportDesigner::EditRichText);
    connect(FInspector, &TPropertyInspector::eventHandlerRequested, this, &TReportDesigner::ShowEventHandler);
    // Ctrl+S inside either code editor saves the whole designer. Save pushes the editors' text
    // into the model first.
    connect(FScript, &TCodeEditor::SaveRequested, this, [this] { Save(); });
    connect(FXml, &TCodeEditor::SaveRequested, this, [this] { Save(); });
    connect(FScript, &TCodeEditor::TextChanged, this, [this] { UpdateTitle(); });
    connect(FXml, &TCodeEditor::TextChanged, this, [this] { UpdateTitle(); });
    // The canvas asks this for the width of a field it inserts; FieldWidth measures the data.
    FCanvas->setFieldWidth([this](const QString& DataSet, const QString& Field) { return FieldWidth(DataSet, Field); });
    // The inspector starts in the canvas's ruler unit. applyGrid later keeps the two in step.
    FInspector->setMillimetres(FCanvas->rulerMillimetres());
    // Sets the actions' enabled state and the inspector for the initial page before the window is
    // shown.
    UpdateSelection();
    UpdateTitle();
}

TReportDesigner::~TReportDesigner()
{
    // The model goes before the child widgets do. The window hides and the
    // widgets that write into the model go while it is whole: a field of the
    // inspector losing its focus still commits what was typed into it.
    FSwitching = true;
    // FSwitching, set just above, makes OnTabChanged return at once if the tab widget emits while
    // it goes. The disconnects stop the model and undo stack reaching handlers that use widgets
    // about to be freed.
    disconnect(&FModel, nullptr, this, nullptr);
    disconnect(FModel.undoStack(), nullptr, this, nullptr);
    hide();
    // The pointers are nulled so nothing reached during the rest of the teardown follows a freed
    // widget. Members such as the model are destroyed only after this body, and QDialog deletes
    // the remaining children after that.
    delete FInspector;
    FInspector = nullptr;
    delete FCanvas;
    FCanvas = nullptr;
    // The preview report refers to the source's data sources.
    FPreviewReport.clearDataSources();
}

// Makes a named action with the glyph icon. A shortcut also goes into the tooltip, as in "Caption
// (Ctrl+S)". A second action with the same name replaces the first in FActions, but the first
// stays added to the window.
QAction* TReportDesigner::AddAction(const QString& Name, const QString& Caption, QChar Icon, const QKeySequence& Key,
                                    std::function<void()> Run)
{
    auto* a = new QAction(GlyphIcon(Icon), Caption, this);
    a->setObjectName(Name);
    if (!Key.isEmpty()) {
        a->setShortcut(Key);
        a->setToolTip(Caption + QStringLiteral(" (") + Key.toString(QKeySequence::NativeText) + QLatin1Char(')'));
    }
    // A tool that stays down says what to do with it while it is down.
    connect(a, &QAction::triggered, this, [this, a, Run = std::move(Run)] {
        // A checkable tool keeps the hint it set on its own toggle. Any other action drops the
        // last action's status first.
        if (!a->isCheckable())
            DropActionStatus();
        Run();
    });
    // Added to the window, so its shortcut works anywhere in it even when the action is on no
    // toolbar or menu. close (Ctrl+W) relies on this.
    addAction(a);
    FActions.insert(Name, a);
    return a;
}

// Null for an unknown name. Callers dereference the result directly, so the names they pass must
// be ones added in BuildActions.
QAction* TReportDesigner::Action(const QString& Name) const
{
    return FActions.value(Name);
}

void TReportDesigner::BuildActions()
{
    // Clipboard and history keys belong to the code editors on their tabs.
    auto onTab = [this](std::function<void(QsciScintilla*)> Editor, std::function<void()> Design) {
        return [this, Editor, Design] {
            // FTabs is checked when the action fires: the tab widget is made later, in
            // BuildLayout.
            if (FTabs && FTabs->currentIndex() == ScriptTab)
                Editor(FScript->Editor());
            else if (FTabs && FTabs->currentIndex() == XmlTab)
                Editor(FXml->Editor());
            else
                Design();
        };
    };
    AddAction(QStringLiteral("save"), Tr("Uložiť"), QChar(0xf0c7), QKeySequence::Save, [this] { Save(); });
    // Only a single selected node is edited. UpdateSelection enables the action only then too.
    AddAction(QStringLiteral("editText"), Tr("Upraviť text…"), QChar(0xf044), QKeySequence(), [this] {
        if (FCanvas->selection().size() == 1)
            EditMemoText(FCanvas->selection().front());
    });
    AddAction(QStringLiteral("format"), Tr("Písmo…"), QChar(0xf031), QKeySequence(), [this] { ChooseFontOfSelection(); });
    AddAction(QStringLiteral("insertField"), Tr("Vložiť pole"), QChar(0xf067), QKeySequence(), [this] {
        const auto [source, field] = FDataTree->currentField();
        // An empty field does nothing. When the canvas refuses because no band takes the field,
        // the person is told to click into a band.
        if (!field.isEmpty() && !FCanvas->insertField(source, field))
            ShowMessage(Tr("Objekt sa vkladá do pásma: kliknite do pásma."));
    });
    AddAction(QStringLiteral("close"), Tr("Zavrieť"), QChar(0xf00d), QKeySequence(Qt::CTRL | Qt::Key_W),
              [this] { close(); });
    AddAction(QStringLiteral("preview"), Tr("Náhľad"), QChar(0xf06e), QKeySequence(Qt::Key_F5),
              [this] { ReadDataAndPreview(); });
    AddAction(QStringLiteral("undo"), Tr("Späť"), QChar(0xf0e2), QKeySequence(Qt::CTRL | Qt::Key_Z),
              onTab([](QsciScintilla* E) { E->undo(); }, [this] { FModel.undo(); }));
    AddAction(QStringLiteral("redo"), Tr("Znova"), QChar(0xf01e), QKeySequence(Qt::CTRL | Qt::Key_Y),
              onTab([](QsciScintilla* E) { E->redo(); }, [this] { FModel.redo(); }));
    AddAction(QStringLiteral("cut"), Tr("Vystrihnúť"), QChar(0xf0c4), QKeySequence::Cut,
              onTab([](QsciScintilla* E) { E->cut(); }, [this] { FCanvas->cutSelection(); }));
    AddAction(QStringLiteral("copy"), Tr("Kopírovať"), QChar(0xf0c5), QKeySequence::Copy,
              onTab([](QsciScintilla* E) { E->copy(); }, [this] { FCanvas->copySelection(); }));
    AddAction(QStringLiteral("paste"), Tr("Prilepiť"), QChar(0xf0ea), QKeySequence::Paste,
              onTab([](QsciScintilla* E) { E->paste(); }, [this] { FCanvas->pasteClipboard(); }));
    AddAction(QStringLiteral("delete"), Tr("Vymazať"), QChar(0xf1f8), QKeySequence(),
              [this] { FCanvas->deleteSelection(); });
    AddAction(QStringLiteral("front"), Tr("Dopredu"), QChar(0xf148), QKeySequence(),
              [this] { FModel.bringToFront(FCanvas->selection()); });
    AddAction(QStringLiteral("back"), Tr("Dozadu"), QChar(0xf149), QKeySequence(),
              [this] { FModel.sendToBack(FCanvas->selection()); });
    using A = DesignModel::Align;
    // Captions stay untranslated literals here and go through Tr when each action is made.
    // UpdateSelection enables the first eight with two or more objects selected, and the two
    // spread actions with three or more.
    const struct {
        const char* name;
        const char* caption;
        ushort glyph;
        A mode;
    } aligns[] = {
        {"alignLeft", "Zarovnať vľavo", 0xf036, A::Left},
        {"alignHCenter", "Zarovnať na stred vodorovne", 0xf037, A::HCenter},
        {"alignRight", "Zarovnať vpravo", 0xf038, A::Right},
        {"alignTop", "Zarovnať hore", 0xf0d8, A::Top},
        {"alignVCenter", "Zarovnať na stred zvisle", 0xf0dc, A::VCenter},
        {"alignBottom", "Zarovnať dole", 0xf0d7, A::Bottom},
        {"sameWidth", "Rovnaká šírka", 0xf07e, A::SameWidth},
        {"sameHeight", "Rovnaká výška", 0xf07d, A::SameHeight},
        {"spreadH", "Rozmiestniť vodorovne", 0xf0db, A::SpreadH},
        {"spreadV", "Rozmiestniť zvisle", 0xf0c9, A::SpreadV},
    };
    for (const auto& a : aligns)
        AddAction(QString::fromLatin1(a.name), Tr(a.caption), QChar(a.glyph), QKeySequence(),
                  [this, mode = a.mode] { FModel.align(FCanvas->selection(), mode); });
    AddAction(QStringLiteral("checkScript"), Tr("Skontrolovať skript"), QChar(0xf00c), QKeySequence(),
              [this] { CheckScript(); });

    auto* group = new QActionGroup(this);
    // At most one insert tool is down. Clicking the one that is down raises it, leaving none.
    group->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    for (const DesignerTool& k : designerTools()) {
        QAction* a = AddAction(QStringLiteral("insert:") + k.tag, TranslateText(k.caption), KindGlyph(k),
                               QKeySequence(), [] {});
        a->setCheckable(true);
        group->addAction(a);
        // Going down switches to the design tab, sets the canvas tool and shows a hint. Going up
        // clears the canvas tool only if it is still this one, so a tool being raised never clears
        // one another has just set.
        connect(a, &QAction::toggled, this, [this, tag = k.tag](bool On) {
            if (On) {
                FTabs->setCurrentIndex(DesignTab);
                FCanvas->setInsertTool(tag);
                // SetStatus marks the text as not the selection's, so the hint stays until an
                // undoable change or a new selection replaces it.
                SetStatus(Tr("Kliknite do pásma, kam sa má objekt vložiť (alebo ťahajte jeho veľkosť)."));
            } else if (FCanvas->insertTool() == tag) {
                FCanvas->setInsertTool(QString());
            }
        });
    }
    for (const BandKind& b : bandKinds())
        AddAction(QStringLiteral("band:") + b.tagName(), TranslateText(b.captionText()), QChar(0xf009), QKeySequence(),
                  [this, tag = b.tagName()] { InsertBand(tag); });
    AddAction(QStringLiteral("page:new"), Tr("Nová stránka"), QChar(0xf15b), QKeySequence(), [this] {
        // insertPage returns null when no page was made; nothing is shown then.
        if (TemplateNode* page = FModel.insertPage(false))
            ShowPage(page);
    });
    AddAction(QStringLiteral("page:dialog"), Tr("Nový dialóg"), QChar(0xf2d0), QKeySequence(), [this] {
        if (TemplateNode* page = FModel.insertPage(true))
            ShowPage(page);
    });
    AddAction(QStringLiteral("page:delete"), Tr("Vymazať stránku"), QChar(0xf1f8), QKeySequence(), [this] {
        // Report pages are counted so the last one can never go; dialog pages can always be
        // deleted. For example, with one report page and one dialog, deleting the report page is
        // refused and deleting the dialog is allowed. No current page is refused too.
        TemplateNode* page = FCanvas->page();
        int reportPages = 0;
        for (const TemplateNode* p : FModel.pages())
            reportPages += isReportPageTag(p->tag) ? 1 : 0;
        if (!page || (isReportPageTag(page->tag) && reportPages <= 1)) {
            ShowMessage(Tr("Zostava musí mať aspoň jednu stránku."));
            return;
        }
        if (!Confirm(Tr("Vymazať stránku %1 so všetkým, čo je na nej?").arg(common::Name.text(*page))))
            return;
        // Removal is a structural change, so the model's changed signal rebuilds the page tabs.
        FModel.remove({page});
    });
}

// True only for a Yes answer; any other answer counts as no.
bool TReportDesigner::Confirm(const QString& Question)
{
    return ScriptMessage(TScriptMessageKind::Question, Question) == TScriptAnswer::Yes;
}

// Shows a page by selecting its tab and putting it on the canvas, then fits the tools to its kind.
void TReportDesigner::ShowPage(TemplateNode* Page)
{
    // A page not among the model's pages gives −1 and leaves the tab bar as it is, but the canvas
    // still shows the page.
    const int index = int(FModel.pages().indexOf(Page));
    if (index >= 0)
        FPages->setCurrentIndex(index);
    // Selecting the tab may already have set the canvas through currentChanged; the check avoids
    // setting the same page twice.
    if (FCanvas->page() != Page)
        FCanvas->setPage(Page);
    UpdateTools();
}

void TReportDesigner::UpdateTools()
{
    // A dialog page takes controls, a report page objects and bands.
    const bool dialog = FCanvas->page() && isDialogPageTag(FCanvas->page()->tag);
    // With no page, dialog is false and the report tools are shown.
    for (const DesignerTool& k : designerTools())
        Action(QStringLiteral("insert:") + k.tag)->setVisible(k.control == dialog);
    // The band button exists only after BuildLayout. It is disabled on a dialog page and with no
    // page.
    if (FBandButton)
        FBandButton->setEnabled(!dialog && FCanvas->page());
}

void TReportDesigner::BuildLayout()
{
    auto* top = new QToolBar(this);
    top->setIconSize(QSize(18, 18));
    // "|" marks a separator; every other entry is an action name from BuildActions.
    for (const char* name : {"save", "preview", "|", "undo", "redo", "|", "cut", "copy", "paste", "delete", "|",
                             "front", "back", "|", "alignLeft", "alignHCenter", "alignRight", "alignTop",
                             "alignVCenter", "alignBottom", "sameWidth", "sameHeight", "spreadH", "spreadV"}) {
        if (QByteArray(name) == "|")
            top->addSeparator();
        else
            top->addAction(Action(QString::fromLatin1(name)));
    }
    top->addSeparator();
    // Grid and zoom.
    auto* showGrid = new QCheckBox(Tr("Mriežka"), top);
    showGrid->setObjectName(QStringLiteral("showGrid"));
    showGrid->setChecked(true);
    auto* snap = new QCheckBox(Tr("Prichytiť"), top);
    snap->setObjectName(QStringLiteral("snapGrid"));
    snap->setChecked(true);
    auto* step = new QDoubleSpinBox(top);
    step->setObjectName(QStringLiteral("gridStep"));
    // As the property list shows numbers of the unit.
    step->setDecimals(DesignDecimals(true));
    // The range holds for either unit.
    step->setRange(0.5, 100);
    step->setValue(2);
    auto* unit = new QComboBox(top);
    unit->setObjectName(QStringLiteral("gridUnit"));
    unit->addItem(QStringLiteral("mm"));
    unit->addItem(QStringLiteral("px"));
    // The canvas's grid is always in pixels: a millimetre step is multiplied by kPixelsPerMm. The
    // ruler and the inspector change unit together.
    auto applyGrid = [this, showGrid, snap, step, unit] {
        const bool mm = unit->currentIndex() == 0;
        FCanvas->setGrid(step->value() * (mm ? kPixelsPerMm : 1.0), showGrid->isChecked(), snap->isChecked());
        FCanvas->setRulerMillimetres(mm);
        FInspector->setMillimetres(mm);
    };
    connect(showGrid, &QCheckBox::toggled, this, applyGrid);
    connect(snap, &QCheckBox::toggled, this, applyGrid);
    connect(step, &QDoubleSpinBox::valueChanged, this, applyGrid);
    // The signal blocker keeps valueChanged from applying a half-converted step. Decimals change
    // before the value so the new value is not cut to the old unit's precision. Converting to
    // millimetres rounds to the nearest half millimetre, at least 0.5. Converting to pixels rounds
    // to a whole pixel.
    connect(unit, &QComboBox::currentIndexChanged, this, [step, applyGrid](int Index) {
        // The same step in the other unit.
        const QSignalBlocker block(step);
        step->setDecimals(DesignDecimals(Index == 0));
        step->setValue(Index == 0 ? std::max(0.5, std::round(step->value() / kPixelsPerMm * 2) / 2)
                                  : std::round(step->value() * kPixelsPerMm));
        applyGrid();
    });
    top->addWidget(showGrid);
    top->addWidget(snap);
    top->addWidget(step);
    top->addWidget(unit);
    top->addSeparator();
    // Item data is the percentage; −1 means fit the width, −2 the whole page. Index 3 is 100 %.
    auto* zoom = new QComboBox(top);
    zoom->setObjectName(QStringLiteral("zoom"));
    zoom->setEditable(true);
    zoom->setInsertPolicy(QComboBox::NoInsert);
    for (int z : {25, 50, 75, 100, 125, 150, 200, 300, 400})
        zoom->addItem(QStringLiteral("%1 %").arg(z), z);
    zoom->addItem(Tr("Na šírku"), -1);
    zoom->addItem(Tr("Celá stránka"), -2);
    zoom->setCurrentIndex(3);
    auto applyZoom = [this, zoom](int Index) {
        const int v = zoom->itemData(Index).toInt();
        // Only a positive percentage sets the zoom directly.
        if (v == -1)
            FCanvas->fitWidth();
        else if (v == -2)
            FCanvas->fitPage();
        else if (v > 0)
            FCanvas->setZoom(v / 100.0);
    };
    connect(zoom, &QComboBox::activated, this, applyZoom);
    // Typed text loses its '%' before parsing: "150 %" gives 150 and a zoom of 1.5. Text that does
    // not parse changes nothing.
    connect(zoom->lineEdit(), &QLineEdit::editingFinished, this, [this, zoom] {
        QString t = zoom->currentText();
        t.remove(QLatin1Char('%'));
        bool ok = false;
        const double v = t.trimmed().toDouble(&ok);
        if (ok)
            FCanvas->setZoom(v / 100.0);
    });
    connect(FCanvas, &DesignCanvas::zoomChanged, this, [zoom](double Z) {
        // Shows the canvas's zoom rounded to a whole percent, without signals, so showing it does
        // not feed back into the canvas.
        const QSignalBlocker block(zoom);
        zoom->setEditText(QStringLiteral("%1 %").arg(std::lround(Z * 100)));
    });
    top->addWidget(zoom);

    auto* insert = new QToolBar(this);
    insert->setIconSize(QSize(18, 18));
    insert->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    FBandButton = new QToolButton(insert);
    FBandButton->setObjectName(QStringLiteral("bandButton"));
    FBandButton->setText(Tr("Pásmo"));
    FBandButton->setIcon(GlyphIcon(QChar(0xf009)));
    FBandButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // A click opens the menu at once; the button has no action of its own.
    FBandButton->setPopupMode(QToolButton::InstantPopup);
    auto* bands = new QMenu(FBandButton);
    for (const BandKind& b : bandKinds())
        bands->addAction(Action(QStringLiteral("band:") + b.tagName()));
    FBandButton->setMenu(bands);
    insert->addWidget(FBandButton);
    auto* pageButton = new QToolButton(insert);
    pageButton->setObjectName(QStringLiteral("pageButton"));
    pageButton->setText(Tr("Stránka"));
    pageButton->setIcon(GlyphIcon(QChar(0xf15b)));
    pageButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    pageButton->setPopupMode(QToolButton::InstantPopup);
    auto* pages = new QMenu(pageButton);
    for (const char* name : {"page:new", "page:dialog", "page:delete"})
        pages->addAction(Action(QString::fromLatin1(name)));
    pageButton->setMenu(pages);
    insert->addWidget(pageButton);
    insert->addSeparator();
    // All the insert tools are added here. UpdateTools hides those that do not fit the current
    // page's kind.
    for (const DesignerTool& k : designerTools())
        insert->addAction(Action(QStringLiteral("insert:") + k.tag));

    // Design tab: data on the left, the page in the middle, the inspector
    // on the right.
    auto* design = new QWidget(this);
    // The tab bar above the canvas has one tab per page, in FModel.pages() order, which is how
    // UpdatePages fills it.
    FPages = new QTabBar(design);
    FPages->setObjectName(QStringLiteral("pages"));
    FPages->setDocumentMode(true);
    // The check keeps the canvas from being reset to the page it already shows.
    connect(FPages, &QTabBar::currentChanged, this, [this](int Index) {
        const QList<TemplateNode*> pages = FModel.pages();
        if (Index >= 0 && Index < pages.size() && FCanvas->page() != pages[Index])
            FCanvas->setPage(pages[Index]);
        UpdateTools();
    });
    auto* middle = new QWidget(design);
    auto* middleLayout = new QVBoxLayout(middle);
    middleLayout->setContentsMargins(0, 0, 0, 0);
    middleLayout->setSpacing(0);
    middleLayout->addWidget(FPages);
    middleLayout->addWidget(FCanvas, 1);
    auto* left = new QTabWidget(design);
    left->setObjectName(QStringLiteral("leftTabs"));
    left->addTab(FDataTree, Tr("Údaje"));
    left->addTab(FObjects, Tr("Objekty"));
    auto* split = new QSplitter(Qt::Horizontal, design);
    split->addWidget(left);
    split->addWidget(middle);
    split->addWidget(FInspector);
    // Only the page column stretches when the window is resized; the data and inspector columns
    // keep their widths.
    split->setStretchFactor(0, 0);
    split->setStretchFactor(1, 1);
    split->setStretchFactor(2, 0);
    split->setSizes({220, 880, 320});
    auto* designLayout = new QVBoxLayout(design);
    designLayout->setContentsMargins(0, 0, 0, 0);
    designLayout->addWidget(split);

    auto* script = new QWidget(this);
    auto* check = new QPushButton(GlyphIcon(QChar(0xf00c)), Tr("Skontrolovať"), script);
    check->setObjectName(QStringLiteral("checkButton"));
    connect(check, &QPushButton::clicked, this, [this] { CheckScript(); });
    connect(FMessages, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* Item) {
        const int line = Item->data(Qt::UserRole).toInt();
        if (line > 0) {
            // The preview's messages are listed there too: the script first.
            if (FTabs->currentIndex() != ScriptTab)
                FTabs->setCurrentIndex(ScriptTab);
            FScript->Editor()->setCursorPosition(line - 1, 0);
            FScript->Editor()->ensureLineVisible(line - 1);
            FScript->Editor()->setFocus();
        }
    });
    auto* scriptSplit = new QSplitter(Qt::Vertical, script);
    scriptSplit->addWidget(FScript);
    scriptSplit->addWidget(FMessages);
    scriptSplit->setSizes({600, 120});
    auto* scriptLayout = new QVBoxLayout(script);
    scriptLayout->setContentsMargins(0, 0, 0, 0);
    auto* scriptTools = new QHBoxLayout;
    scriptTools->addWidget(check);
    scriptTools->addStretch(1);
    scriptLayout->addLayout(scriptTools);
    scriptLayout->addWidget(scriptSplit, 1);

    // The canvas's context menu reuses the window's actions, so their enabled state follows the
    // selection.
    FObjectMenu = new QMenu(this);
    FObjectMenu->setObjectName(QStringLiteral("objectMenu"));
    for (const char* name : {"cut", "copy", "paste", "delete", "|", "front", "back", "|", "editText", "format"}) {
        if (QByteArray(name) == "|")
            FObjectMenu->addSeparator();
        else
            FObjectMenu->addAction(Action(QString::fromLatin1(name)));
    }
    FFieldMenu = new QMenu(this);
    FFieldMenu->setObjectName(QStringLiteral("fieldMenu"));
    FFieldMenu->addAction(Action(QStringLiteral("insertField")));

    // The indexes used elsewhere as DesignTab, ScriptTab, XmlTab and PreviewTab refer to these
    // tabs by position.
    FTabs = new QTabWidget(this);
    FTabs->addTab(design, Tr("Návrh"));
    FTabs->addTab(script, Tr("Skript"));
    FTabs->addTab(FXml, Tr("XML"));
    FTabs->addTab(BuildPreviewPage(), Tr("Náhľad"));
    // Connected only after the tabs are added: adding the first tab emits currentChanged, which
    // would otherwise run OnTabChanged during construction.
    connect(FTabs, &QTabWidget::currentChanged, this, &TReportDesigner::OnTabChanged);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(2);
    layout->addWidget(top);
    layout->addWidget(insert);
    layout->addWidget(FTabs, 1);
    layout->addWidget(FStatus);
}

// Rebuilds the data source to field list map from the report's data sources; a later source with
// the same name replaces an earlier one. The inspector and data tree get the same map. The
// variables are cached for the model's changed handler to compare.
void TReportDesigner::FillData()
{
    FFields.clear();
    for (DataSource* s : FSource.dataSources())
        FFields.insert(s->name(), s->fieldNames());
    FInspector->setDataSources(FFields);
    FDataVariables = DataVariables();
    FDataTree->setData(FFields, FDataVariables);
}

QStringList TReportDesigner::DataVariables() const
{
    // The report's variables come first. Template variables follow unless a name is already there
    // in any case: "Date" and "DATE" give one entry, the report's.
    QStringList variables = FSource.variableNames();
    for (const TemplateNode* v : FModel.variables())
        if (const QString name = common::Name.text(*v); !variables.contains(name, Qt::CaseInsensitive))
            variables << name;
    return variables;
}

QString TReportDesigner::ReadFile(QByteArray& Bytes) const
{
    // Returns the reader's error text, empty on success.
    return borvik::report::readTemplateFile(FFileName, Bytes).error;
}

QByteArray TReportDesigner::FileState() const
{
    // What the file holds now, to tell a change by someone else: the hash
    // of its bytes (a time stamp misses two saves within its resolution);
    // empty when there is no file.
    QByteArray bytes;
    if (FFileName.isEmpty() || !QFileInfo::exists(FFileName))
        return QByteArray();
    // An unreadable file gives "?", the same as FReadState after a failed read, so two failed
    // reads compare equal.
    if (!ReadFile(bytes).isEmpty())
        return QByteArrayLiteral("?");
    // The raw SHA-256 digest, compared only with FReadState.
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
}

void TReportDesigner::LoadTemplate()
{
    FLoadFailed = false;
    // A missing file is a new report. FReadIndex −1 means no bytes as read are kept for Save to
    // write back.
    if (FFileName.isEmpty() || !QFileInfo::exists(FFileName)) {
        // No template yet: a new report over the first data source.
        FNew = true;
        FReadState.clear();
        FReadBytes.clear();
        FReadIndex = -1;
        const std::vector<DataSource*>& sources = FSource.dataSources();
        // The new report is over the first data source, or over an empty name when there is none.
        FModel.setDocument(DesignModel::newReport(sources.empty() ? QString() : sources.front()->name()));
        SetStatus(Tr("Nová zostava"));
    } else {
        QByteArray bytes;
        QString error = ReadFile(bytes);
        // The hash is of the bytes read even if parsing fails later, so Save can still tell
        // whether the file changed since.
        FReadState = error.isEmpty() ? QCryptographicHash::hash(bytes, QCryptographicHash::Sha256) : QByteArray("?");
        if (error.isEmpty())
            error = FModel.load(bytes).error;
        // The bytes and the undo index are kept only when the model loaded them. Save writes these
        // bytes back when the undo stack returns to that index.
        FReadBytes = error.isEmpty() ? bytes : QByteArray();
        FReadIndex = error.isEmpty() ? FModel.undoStack()->index() : -1;
        if (!error.isEmpty()) {
            // Nothing is lost: the text waits in the XML tab until it reads.
            FLoadFailed = true;
            // The design and script tabs stay disabled until ApplyEditors reads the XML.
            FXml->SetText(QString::fromUtf8(bytes));
            FTabs->setTabEnabled(DesignTab, false);
            FTabs->setTabEnabled(ScriptTab, false);
            FTabs->setCurrentIndex(XmlTab);
            FLastTab = XmlTab;
            const QString text = Tr("Šablónu sa nepodarilo prečítať: ") + error;
            SetStatus(text);
            ShowMessage(text);
        }
    }
    FillData();
    UpdatePages();
}

// Reloads the template from disk, discarding the edits. FSwitching keeps OnTabChanged from
// applying the editors' text while tabs are re-enabled and the design tab is selected. The
// modified flags are cleared before that, and setSaved after the load leaves the title without its
// asterisk.
void TReportDesigner::Reload()
{
    FSwitching = true;
    FCanvas->select({});
    FScript->SetModified(false);
    FXml->SetModified(false);
    FTabs->setTabEnabled(DesignTab, true);
    FTabs->setTabEnabled(ScriptTab, true);
    FTabs->setCurrentIndex(DesignTab);
    FLastTab = DesignTab;
    FSwitching = false;
    FNew = false;
    LoadTemplate();
    FModel.setSaved();
    if (!FLoadFailed)
        SetStatus(Tr("Šablóna je znova načítaná: ") + FFileName);
    UpdateTitle();
}

// Rebuilds the page tabs without emitting currentChanged. It keeps the canvas's page when it is
// still there, else it falls back to the first page, as after that page is deleted. The tab bar
// shows only when there are two or more pages.
void TReportDesigner::UpdatePages()
{
    const QList<TemplateNode*> pages = FModel.pages();
    const QSignalBlocker block(FPages);
    while (FPages->count() > 0)
        FPages->removeTab(0);
    int current = 0;
    for (int i = 0; i < pages.size(); ++i) {
        const PageKind* kind = pageKind(pages[i]->tag);
        FPages->addTab(kind && kind->glyph ? GlyphIcon(QChar(kind->glyph)) : QIcon(), common::Name.text(*pages[i]));
        if (pages[i] == FCanvas->page())
            current = i;
    }
    FPages->setVisible(pages.size() > 1);
    UpdateObjectTree();
    // Tabs added while the window was not shown yet leave a stale size.
    FPages->updateGeometry();
    // With no pages, the canvas shows nothing and the tools are fitted to that.
    if (pages.isEmpty()) {
        FCanvas->setPage(nullptr);
        UpdateTools();
        return;
    }
    FPages->setCurrentIndex(current);
    if (FCanvas->page() != pages[current])
        FCanvas->setPage(pages[current]);
    UpdateTools();
}

// For example, a caption "Invoice" with unsaved changes gives "Návrh zostavy – Invoice *".
void TReportDesigner::UpdateTitle()
{
    QString title = Tr("Návrh zostavy");
    if (!FCaption.isEmpty())
        title += QStringLiteral(" – ") + FCaption;
    if (IsModified())
        title += QStringLiteral(" *");
    setWindowTitle(title);
}

void TReportDesigner::UpdateSelection()
{
    // With nothing selected, the inspector shows the page.
    QList<TemplateNode*> nodes = FCanvas->selection();
    if (nodes.isEmpty() && FCanvas->page())
        nodes = {FCanvas->page()};
    FInspector->setNodes(nodes);
    // Whether the selection is objects is judged by its first node only.
    const bool objects = !FCanvas->selection().isEmpty()
                         && FModel.kindOf(FCanvas->selection().front()) == DesignModel::NodeKind::Object;
    const int count = int(FCanvas->selection().size());
    for (const char* name : {"cut", "copy", "front", "back"})
        Action(QString::fromLatin1(name))->setEnabled(objects);
    Action(QStringLiteral("delete"))->setEnabled(count > 0);
    for (const char* name : {"alignLeft", "alignHCenter", "alignRight", "alignTop", "alignVCenter", "alignBottom",
                             "sameWidth", "sameHeight"})
        Action(QString::fromLatin1(name))->setEnabled(objects && count >= 2);
    for (const char* name : {"spreadH", "spreadV"})
        Action(QString::fromLatin1(name))->setEnabled(objects && count >= 3);
    const TemplateNode* first = count > 0 ? FCanvas->selection().front() : nullptr;
    // count == 1 is tested first, so first is dereferenced only when it is set. The action stays
    // off for a dialog page itself and for a node without a text property.
    Action(QStringLiteral("editText"))->setEnabled(count == 1 && !isDialogPageTag(first->tag) && textProperty(*first));
    Action(QStringLiteral("format"))->setEnabled(objects);
    SelectInObjectTree();
    // Nothing selected: a status that described the old selection is cleared, unless an XML error
    // is on show. std::exchange also resets the flag.
    if (count == 0) {
        // The status follows the selection: what it said of one gone goes.
        if (std::exchange(FSelectionStatus, false) && !FXmlErrorShown)
            SetStatus(QString());
        return;
    }
    ShowSelectionStatus();
}

// One node shows its kind and name; an object also shows its position and size in millimetres, as
// in "… Memo1: 10; 20 mm, 50 × 5 mm". Several show their count.
void TReportDesigner::ShowSelectionStatus()
{
    const int count = int(FCanvas->selection().size());
    if (count == 0) {
        SetStatus(QString());
        return;
    }
    const bool objects = FModel.kindOf(FCanvas->selection().front()) == DesignModel::NodeKind::Object;
    if (count == 1) {
        const TemplateNode* n = FCanvas->selection().front();
        QString text = TranslateText(kindCaption(*n)) + QStringLiteral(" ") + common::Name.text(*n);
        if (objects) {
            const QRectF r = DesignModel::objectRect(n);
            // The same numbers as the property list and the grid step show.
            const auto mm = [](double Pixels) { return DesignNumberText(Pixels / kPixelsPerMm, DesignDecimals(true)); };
            text += QStringLiteral(": %1; %2 mm, %3 × %4 mm")
                        .arg(mm(r.left()), mm(r.top()), mm(r.width()), mm(r.height()));
        }
        SetStatus(text);
    } else if (count > 1) {
        SetStatus(Tr("Vybrané objekty: ") + QString::number(count));
    }
    // Set after SetStatus, which resets it. It marks the status as the selection's, for
    // UpdateSelection and DropActionStatus.
    FSelectionStatus = true;
}

// Rebuilds the whole tree: pages, their bands, and each band's objects. Each item holds its node
// pointer as void*. FObjectItems maps nodes back to items for renames and selection syncing, and
// the selection is then restored from the canvas.
void TReportDesigner::UpdateObjectTree()
{
    const QSignalBlocker block(FObjects);
    FObjects->clear();
    FObjectItems.clear();
    auto add = [this](QTreeWidgetItem* Item, const TemplateNode* Node) {
        Item->setText(0, common::Name.text(*Node));
        Item->setToolTip(0, TranslateText(kindCaption(*Node)));
        Item->setData(0, Qt::UserRole, QVariant::fromValue(static_cast<void*>(const_cast<TemplateNode*>(Node))));
        FObjectItems.insert(Node, Item);
    };
    for (TemplateNode* page : FModel.pages()) {
        auto* pageItem = new QTreeWidgetItem(FObjects);
        add(pageItem, page);
        // A dialog page lists no bands.
        const QList<TemplateNode*> bands =
            isDialogPageTag(page->tag) ? QList<TemplateNode*>{} : FModel.bands(page);
        for (const TemplateNode* band : bands) {
            auto* bandItem = new QTreeWidgetItem(pageItem);
            add(bandItem, band);
            for (const TemplateNode* o : DesignModel::objects(band))
                add(new QTreeWidgetItem(bandItem), o);
        }
        // A dialog's controls, and the objects placed on a report page
        // outside any band, stand on the page itself.
        for (const TemplateNode* o : DesignModel::objects(page))
            add(new QTreeWidgetItem(pageItem), o);
    }
    FObjects->expandAll();
    SelectInObjectTree();
}

// FTreeSyncing stops a canvas selection driven by the tree from selecting back into the tree while
// that is under way. The blocker keeps OnObjectTreeSelection from running. The first item found is
// scrolled into view.
void TReportDesigner::SelectInObjectTree()
{
    if (FTreeSyncing || !FObjects)
        return;
    const QSignalBlocker block(FObjects);
    FObjects->clearSelection();
    QList<TemplateNode*> nodes = FCanvas->selection();
    if (nodes.isEmpty() && FCanvas->page())
        nodes = {FCanvas->page()};
    QTreeWidgetItem* current = nullptr;
    for (const TemplateNode* n : nodes)
        if (QTreeWidgetItem* item = FObjectItems.value(n)) {
            item->setSelected(true);
            current = current ? current : item;
        }
    if (current)
        FObjects->scrollToItem(current);
}

// Drives the canvas from the tree. The page is the first selected item's page. Nodes on other
// pages are dropped, and the page item itself is never put into the selection. For example, a band
// on page 1 and a memo on page 2 show page 1 with the band selected. A page alone shows that page
// with nothing selected.
void TReportDesigner::OnObjectTreeSelection()
{
    QList<TemplateNode*> nodes;
    TemplateNode* page = nullptr;
    for (QTreeWidgetItem* item : FObjects->selectedItems()) {
        auto* n = static_cast<TemplateNode*>(item->data(0, Qt::UserRole).value<void*>());
        if (!n)
            continue;
        TemplateNode* itsPage = FModel.kindOf(n) == DesignModel::NodeKind::Page ? n : FModel.pageOf(n);
        // What is selected together lies on one page: the first one's.
        if (!page)
            page = itsPage;
        if (itsPage == page && n != page)
            nodes << n;
    }
    if (!page)
        return;
    FTreeSyncing = true;
    ShowPage(page);
    FCanvas->select(nodes);
    FTreeSyncing = false;
}

void TReportDesigner::ChooseFontOfSelection()
{
    const QList<TemplateNode*> nodes = FCanvas->selection();
    if (nodes.isEmpty())
        return;
    PropertyDef font;
    // The object's own font, not its highlight's.
    for (const PropertyDef& d : propertiesOf(*nodes.front()))
        if (d.type == PropertyDef::Type::Font && d.id() == common::Font.name()) {
            font = d;
            break;
        }
    if (font.key.isEmpty())
        return;
    // Falls back to the first node's value when sharedValue gives none. A chosen font is set on
    // every selected node in one setProperty call.
    const QString value = DesignModel::sharedValue(nodes, font).value_or(propertyValue(*nodes.front(), font));
    if (const std::optional<QString> chosen = ChooseFontValue(this, value))
        FModel.setProperty(nodes, font, *chosen);
}

bool TReportDesigner::IsModified() const
{
    // Unsaved work is in any of three places: the model, or the text typed on the Script or XML
    // tab.
    return FModel.isModified() || FScript->IsModified() || FXml->IsModified();
}

QString TReportDesigner::StatusText() const
{
    return FStatus->text();
}

void TReportDesigner::SetStatus(const QString& Text)
{
    // Any text set here is not the selection's, so the selection status may later replace it only
    // through UpdateSelection.
    FSelectionStatus = false;
    FStatus->setText(Text);
}

void TReportDesigner::DropActionStatus()
{
    // What the last action said belongs to it; the reason the XML does not
    // read stays until it reads.
    if (!FSelectionStatus && !FXmlErrorShown)
        ShowSelectionStatus();
}

void TReportDesigner::ShowMessage(const QString& Text)
{
    // Does nothing when no ShowMessage hook is set.
    if (const auto& show = ReportDesignerUi().ShowMessage)
        show(this, Text);
}

void TReportDesigner::OnTabChanged(int Index)
{
    // The code editors save on Ctrl+S themselves: the window's key beside
    // theirs would make it ambiguous, and neither would save.
    Action(QStringLiteral("save"))->setShortcut(Index == ScriptTab || Index == XmlTab ? QKeySequence()
                                                                                    : QKeySequence(QKeySequence::Save));
    // FSwitching is set while tabs change under the code's own control (reload, returning to XML,
    // teardown).
    if (FSwitching)
        return;
    const int from = FLastTab;
    // What was edited on the tab left goes into the model first.
    bool ok = true;
    // Leaving the script tab puts the script into the model. Leaving the XML tab replaces the
    // whole document, which can fail.
    if (from == ScriptTab && FScript->IsModified()) {
        FModel.setScriptText(FScript->Text());
        FScript->SetModified(false);
    } else if (from == XmlTab && FXml->IsModified()) {
        ok = ApplyEditors();
    }
    // XML that does not read sends the person back to its tab. The switch back is not handled as a
    // change, and FLastTab stays XmlTab.
    if (!ok) {
        FSwitching = true;
        FTabs->setCurrentIndex(XmlTab);
        FSwitching = false;
        return;
    }
    FLastTab = Index;
    // Entering a code tab loads the model's current text, so design edits show up in the XML. The
    // preview is prepared again only when arriving from another tab.
    if (Index == ScriptTab) {
        FScript->SetText(FModel.scriptText());
    } else if (Index == XmlTab) {
        FXml->SetText(FModel.xmlText());
    } else if (Index == PreviewTab && from != PreviewTab) {
        RefreshPreview();
    }
    UpdateTitle();
}

// Puts the code editors' text into the model. Returns false only when the XML does not parse, with
// the reason in the status and a message.
bool TReportDesigner::ApplyEditors()
{
    if (FScript->IsModified()) {
        FModel.setScriptText(FScript->Text());
        FScript->SetModified(false);
    }
    // After a failed load with no document, the XML text is tried even when unedited, so Save
    // retries reading it.
    if (FXml->IsModified() || (FLoadFailed && !FModel.root())) {
        const Status s = FModel.replaceDocument(FXml->Text());
        if (!s) {
            const QString text = Tr("XML sa nedá prečítať: ") + s.error;
            SetStatus(text);
            FXmlErrorShown = true;
            ShowMessage(text);
            return false;
        }
        FXml->SetModified(false);
        if (FXmlErrorShown) {
            // It reads now: the reason it did not goes from the status.
            FXmlErrorShown = false;
            SetStatus(QString());
        }
        // The first successful read re-enables the two tabs and refills the data, as the template
        // may add variables.
        if (FLoadFailed) {
            FLoadFailed = false;
            FTabs->setTabEnabled(DesignTab, true);
            FTabs->setTabEnabled(ScriptTab, true);
            FillData();
        }
        UpdatePages();
    }
    return true;
}

// Returns true only when the file now holds the template. It stops on unreadable XML, an empty
// template, no file name, or a write error. It also stops when the person cancels, or chooses to
// reload, after the file was changed elsewhere.
bool TReportDesigner::Save()
{
    if (!ApplyEditors())
        return false;
    if (!FModel.root()) {
        ShowMessage(Tr("Šablóna je prázdna; nie je čo uložiť."));
        return false;
    }
    if (FFileName.isEmpty()) {
        ShowMessage(Tr("Zostava nemá názov súboru šablóny; uložiť sa nedá."));
        return false;
    }
    // A template nobody changed stays the file it was (its code page, its
    // line ends): only a change rewrites it, then as UTF-8.
    if (!FNew && !IsModified() && QFileInfo::exists(FFileName)) {
        SetStatus(Tr("Uložené: ") + FFileName);
        return true;
    }
    // Someone else saved the file since it was read (another window of
    // this program, another person): the last save must not silently win.
    if (FileState() != FReadState) {
        const auto& ask = ReportDesignerUi().AskFileChanged;
        switch (ask ? ask(this, FFileName) : TReportDesignerUi::FileChangedAnswer::Cancel) {
        case TReportDesignerUi::FileChangedAnswer::Overwrite:
            break;
        case TReportDesignerUi::FileChangedAnswer::Reload:
            // Reloading discards the edits in favour of the file on disk; nothing is saved.
            Reload();
            return false;
        case TReportDesignerUi::FileChangedAnswer::Cancel:
            return false;
        }
    }
    // Creates the template's folder if it is not there yet.
    QDir().mkpath(QFileInfo(FFileName).absolutePath());
    // Changes undone back to the template as read: the file read, with its
    // code page, line ends and references, so version control shows nothing.
    bool asRead = FReadIndex >= 0 && FModel.undoStack()->index() == FReadIndex && FModel.root();
    if (asRead) {
        TemplateDocument read;
        asRead = TemplateDocument::parse(FReadBytes, read) && read.root() && sameTree(*read.root(), *FModel.root());
    }
    const QByteArray bytes = asRead ? FReadBytes : FModel.serialize();
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves the old file whole.
    QSaveFile f(FFileName);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit()) {
        const QString text = Tr("Šablónu sa nepodarilo uložiť: ") + f.errorString();
        SetStatus(text);
        ShowMessage(text);
        return false;
    }
    FModel.setSaved();
    FNew = false;
    // The hash of what was just written becomes FReadState, so the next save does not take this
    // write for someone else's.
    FReadState = QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
    // The report window prints what was saved.
    FSource.loadFromDocument(FModel.document().clone());
    SetStatus(Tr("Uložené: ") + FFileName);
    UpdateTitle();
    return true;
}

// Returns true only when nothing at all was reported. A template that does not read reports its
// error; no document returns false with the list empty.
bool TReportDesigner::CheckScript()
{
    if (FScript->IsModified()) {
        FModel.setScriptText(FScript->Text());
        FScript->SetModified(false);
    }
    FMessages->clear();
    if (!FModel.root())
        return false;
    // The interpreter that runs the script in the report compiles it here
    // against the same classes and the template's objects.
    QStringList lines;
    QList<int> numbers;
    Template t;
    if (const Status s = readTemplate(FModel.document(), t); !s) {
        lines << s.error;
        numbers << 0;
    } else {
        numberAggregates(t);
        QMap<QString, QString> variables;
        // Variables are keyed by upper-case name.
        for (const QString& name : FSource.variableNames())
            variables.insert(name.toUpper(), FSource.variable(name));
        // Each round compiles a fresh reading of the document, numbered and given the script text
        // passed in, so an earlier round leaves nothing behind.
        auto compile = [&](const QString* Source) {
            Template again;
            readTemplate(FModel.document(), again);
            numberAggregates(again);
            if (Source)
                again.scriptText = *Source;
            ReportScript script(again, variables, FSource.locale());
            return script.messages();
        };
        std::vector<ReportScriptMessage> messages;
        {
            ReportScript script(t, variables, FSource.locale());
            messages = script.messages();
        }
        // The interpreter stops at its first error. An error inside one
        // line (a name it does not know, types that do not match) leaves
        // the rest of the script readable: that line is left out and the
        // script compiled again for the next one, as long as the errors
        // are of that kind (a syntax error after it may be the gap's own).
        static const QStringList withinALine{
            QStringLiteral("Unknown identifier"), QStringLiteral("Undeclared identifier"),
            QStringLiteral("Unknown member"), QStringLiteral("Unknown field"),
            QStringLiteral("Incompatible types"), QStringLiteral("Duplicate identifier"),
            QStringLiteral("Operator not applicable"), QStringLiteral("Not enough parameters"),
            QStringLiteral("Too many parameters"), QStringLiteral("Wrong number of parameters")};
        auto oneLine = [](const ReportScriptMessage& M) {
            return M.kind == ReportScriptMessage::Kind::Compile && M.line > 0
                   && std::any_of(withinALine.begin(), withinALine.end(),
                                  [&](const QString& K) { return M.text.startsWith(K); });
        };
        QStringList source = t.scriptText.split(QLatin1Char('\n'));
        // The extra rounds run only when the first compile gave a single error of a kind confined
        // to one line.
        const ReportScriptMessage* last = messages.size() == 1 && oneLine(messages.front()) ? &messages.front() : nullptr;
        std::vector<ReportScriptMessage> more;
        QSet<int> left;
        for (int round = 0; last && round < 50 && last->line <= source.size(); ++round) {
            left.insert(last->line);
            source[last->line - 1] = source[last->line - 1].endsWith(QLatin1Char('\r')) ? QStringLiteral("\r") : QString();
            const QString text = source.join(QLatin1Char('\n'));
            const std::vector<ReportScriptMessage> next = compile(&text);
            last = nullptr;
            // A line already blanked being reported again, or any other kind of error, ends the
            // rounds.
            if (next.size() == 1 && oneLine(next.front()) && !left.contains(next.front().line)) {
                more.push_back(next.front());
                last = &more.back();
            }
        }
        // The first compile's messages come first, then those found line by line.
        messages.insert(messages.end(), more.begin(), more.end());
        for (const ReportScriptMessage& m : messages) {
            lines << (m.line > 0 ? Tr("Riadok %1: ").arg(m.line) : QString()) + TranslatedMessage(m.text);
            numbers << m.line;
        }
        // What the engine found in the template goes with them.
        for (const QString& w : t.warnings) {
            lines << TranslatedMessage(w);
            numbers << 0;
        }
    }
    ShowScriptMessages(lines, numbers);
    return lines.isEmpty();
}

// A missing number counts as 0. With no lines, a single "all well" item is shown, whose line reads
// as 0.
void TReportDesigner::ShowScriptMessages(const QStringList& Lines, const QList<int>& Numbers)
{
    FMessages->clear();
    for (int i = 0; i < Lines.size(); ++i) {
        auto* item = new QListWidgetItem(Lines[i], FMessages);
        // A double click leads to the line.
        item->setData(Qt::UserRole, Numbers.value(i));
    }
    if (Lines.isEmpty())
        new QListWidgetItem(Tr("Skript je v poriadku."), FMessages);
}

// Inserts a band of a kind at the place the model picks next to the first selected node. A
// negative index means the kind has no place there, and the model's reason is shown. A cancelled
// choice, or no ChooseItem hook, inserts nothing.
void TReportDesigner::InsertBand(const QString& Tag)
{
    TemplateNode* page = FCanvas->page();
    if (!page)
        return;
    const BandKind* info = bandKind(Tag);
    if (!info)
        return;
    const QList<TemplateNode*> selection = FCanvas->selection();
    const TemplateNode* anchor = selection.isEmpty() ? nullptr : selection.front();
    const DesignModel::BandPlace place = FModel.bandPlace(page, Tag, anchor);
    if (place.index < 0) {
        ShowMessage(TranslateText(place.error));
        return;
    }
    AttributeList extra;
    // A data band asks for its data source. An empty choice adds no data set attributes, and every
    // data band gets the row count's initial value.
    if (info->dataBand()) {
        const QStringList names = FFields.keys();
        const auto chosen = ReportDesignerUi().ChooseItem
                                ? ReportDesignerUi().ChooseItem(this, TranslateText(info->captionText()),
                                                                Tr("Zdroj údajov pásma:"), names, names.isEmpty())
                                : std::nullopt;
        if (!chosen)
            return;
        if (!chosen->isEmpty())
            extra << dataSetAttributes(*chosen);
        extra << band::RowCount.initial();
    } else if (info->role == BandRole::GroupHeader) {
        // The group's condition: most often a field of the data band.
        QStringList conditions;
        TemplateNode* data = nullptr;
        // The group's condition is offered from the first data band at or after the new band's
        // place, using only that band's data set when it has one, else every source. For example,
        // source Orders with field Total offers Orders."Total".
        const QList<TemplateNode*> order = FModel.bands(page);
        for (int i = place.index; i < order.size() && !data; ++i)
            if (isDataBand(order[i]->tag))
                data = order[i];
        const QString ds = DesignModel::dataSetOf(data);
        for (auto it = FFields.cbegin(); it != FFields.cend(); ++it)
            if (ds.isEmpty() || it.key().compare(ds, Qt::CaseInsensitive) == 0)
                for (const QString& f : it.value())
                    conditions << QStringLiteral("%1.\"%2\"").arg(it.key(), f);
        const auto chosen = ReportDesignerUi().ChooseItem
                                ? ReportDesignerUi().ChooseItem(this, TranslateText(info->captionText()),
                                                                Tr("Podmienka skupiny:"), conditions, true)
                                : std::nullopt;
        if (!chosen)
            return;
        extra << band::Condition(*chosen);
    }
    QString error;
    // The new band becomes the selection; a refusal shows the model's reason.
    if (TemplateNode* band = FModel.insertBand(page, Tag, anchor, extra, &error))
        FCanvas->select({band});
    else
        ShowMessage(TranslateText(error));
}

// Edits the node's rich text property in a modal editor; the last such property listed is the one
// edited. Only an accepted dialog changes the model.
void TReportDesigner::EditRichText(TemplateNode* Rich)
{
    if (!Rich)
        return;
    PropertyDef rtf;
    for (const PropertyDef& d : propertiesOf(*Rich))
        if (d.type == PropertyDef::Type::RichText)
            rtf = d;
    if (rtf.key.isEmpty())
        return;
    TRichTextEditor editor(propertyValue(*Rich, rtf), FFields, FSource.variableNames(), this);
    if (editor.exec() == QDialog::Accepted)
        FModel.setProperty({Rich}, rtf, editor.rtf());
}

// Text that is rich goes to EditRichText. Plain text is edited with its display format, and the
// text and the format change together as one undo step labelled "Text".
void TReportDesigner::EditMemoText(TemplateNode* Memo)
{
    if (!Memo)
        return;
    const std::optional<PropertyDef> edited = textProperty(*Memo);
    if (!edited)
        return;
    if (edited->type == PropertyDef::Type::RichText) {
        EditRichText(Memo);
        return;
    }
    const PropertyDef& text = *edited;
    // Aggregates read the rows of the data band the memo's band belongs to.
    QString dataBand;
    // The data band is the memo's own band when that is a data band. Otherwise it is the last data
    // band on the page, and it is empty when the page has none.
    for (const TemplateNode* b : FModel.bands(FModel.pageOf(Memo)))
        if (isDataBand(b->tag)) {
            dataBand = common::Name.text(*b);
            if (b == Memo->parent)
                break;
        }
    QStringList variables = FSource.variableNames();
    TMemoTextEditor editor(propertyValue(*Memo, text), memo::DisplayFormatKind.text(*Memo),
                           memo::DisplayFormatString.text(*Memo), FFields, variables, dataBand, this);
    if (editor.exec() != QDialog::Accepted)
        return;
    QList<DesignModel::AttributeChange> changes;
    // A null value from propertyAttributes removes that attribute.
    for (const auto& [name, value] : propertyAttributes(*Memo, text, editor.text()))
        changes << DesignModel::AttributeChange{Memo, name, value.isNull() ? std::nullopt : std::optional<QString>(value)};
    // A memo without a format stays without one while it shows plain text.
    const QString kind = editor.formatKind(), format = editor.formatString();
    const bool plain = (kind.isEmpty() || kind == u"fkText") && format.isEmpty();
    const bool hadFormat = memo::DisplayFormatKind.in(*Memo) || memo::DisplayFormatString.in(*Memo);
    // The format is written only when the memo had one or the new one is not plain, and something
    // differs. A memo without a format given an empty kind and format gets nothing. Any other kind
    // writes both, with an empty kind written as the fallback.
    if ((hadFormat || !plain)
        && (kind != memo::DisplayFormatKind.text(*Memo) || format != memo::DisplayFormatString.text(*Memo))) {
        changes << DesignModel::AttributeChange{Memo, memo::DisplayFormatKind.name(),
                                                kind.isEmpty() ? QString::fromLatin1(memo::DisplayFormatKind.fallback) : kind};
        changes << DesignModel::AttributeChange{Memo, memo::DisplayFormatString.name(), format};
    }
    FModel.change(changes, Tr("Text"));
}

// The script is put into the model first, so the handler is made in the current text. An empty
// name means there is no handler to show.
void TReportDesigner::ShowEventHandler(TemplateNode* Node, const QString& Event)
{
    if (FScript->IsModified()) {
        FModel.setScriptText(FScript->Text());
        FScript->SetModified(false);
    }
    const QString name = FModel.createEventHandler(Node, Event);
    if (name.isEmpty())
        return;
    FTabs->setCurrentIndex(ScriptTab);
    // The cursor in the handler's body.
    const QStringList lines = FScript->Text().split(QLatin1Char('\n'));
    const QRegularExpression heading(QStringLiteral("^\\s*procedure\\s+%1\\b").arg(QRegularExpression::escape(name)),
                                     QRegularExpression::CaseInsensitiveOption);
    for (int i = 0; i < lines.size(); ++i)
        if (heading.match(lines[i]).hasMatch()) {
            // Within the body line: an index past its end would land on
            // the next line.
            const int body = std::min(i + 2, int(lines.size()) - 1);
            QString text = lines[body];
            if (text.endsWith(QLatin1Char('\r')))
                text.chop(1);
            FScript->Editor()->setCursorPosition(body, std::min(2, int(text.size())));
            FScript->Editor()->ensureLineVisible(i);
            break;
        }
    FScript->Editor()->setFocus();
}

// For example: a 40 px name and a longest value of 90 px give 98. That is clamped to between 30
// and the printable width (700 with no page). With snapping on a 7.5 px grid, it rounds up to 105.
// The source's cursor is left on its first row.
double TReportDesigner::FieldWidth(const QString& DataSet, const QString& Field)
{
    // As wide as the field's name and its longest value of the first rows
    // in the memo's default font, within the page.
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(13);
    const QFontMetricsF fm(font);
    double w = fm.horizontalAdvance(Field);
    for (DataSource* s : FSource.dataSources()) {
        if (s->name().compare(DataSet, Qt::CaseInsensitive) != 0)
            continue;
        s->first();
        for (int i = 0; i < 50 && !s->eof(); ++i, s->next())
            w = std::max(w, fm.horizontalAdvance(s->displayText(Field)));
        s->first();
    }
    w += 8;
    const double page = FCanvas->page() ? DesignModel::printableWidth(FCanvas->page()) : 700;
    w = std::clamp(w, 30.0, std::max(30.0, page));
    if (FCanvas->snapping())
        w = std::ceil(w / FCanvas->gridStep()) * FCanvas->gridStep();
    return w;
}

// Asks about unsaved changes before closing; MayCloseDesigner returning false keeps the window
// open. The question names "Caption (file)", or whichever of the two is not empty.
void TReportDesigner::reject()
{
    // Several templates may be open (and the program quitting asks each):
    // the question says which one.
    const QString file = QFileInfo(FFileName).fileName();
    const QString name = FCaption.isEmpty() ? file : file.isEmpty() ? FCaption : QStringLiteral("%1 (%2)").arg(FCaption, file);
    if (!MayCloseDesigner(IsModified(), [this] { return Save(); }, Tr("Uložiť zmeny v šablóne %1?").arg(name)))
        return;
    // Nothing asks again on the way out.
    FScript->SetModified(false);
    FXml->SetModified(false);
    FModel.setSaved();
    FClosed = true;
    QDialog::reject();
}

// Finds an open designer on the same file by absolute path. Designers already closed are skipped;
// an empty name finds none.
TReportDesigner* TReportDesigner::OpenOn(const QString& FileName)
{
    if (FileName.isEmpty())
        return nullptr;
    const QString wanted = QFileInfo(FileName).absoluteFilePath();
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<TReportDesigner*>(w))
            if (!d->FClosed && !d->FFileName.isEmpty() && QFileInfo(d->FFileName).absoluteFilePath() == wanted)
                return d;
    return nullptr;
}

void TReportDesigner::keyPressEvent(QKeyEvent* Event)
{
    // Escape belongs to the editors; a day's work does not close on it.
    if (Event->key() == Qt::Key_Escape && Event->modifiers() == Qt::NoModifier) {
        Event->accept();
        return;
    }
    QDialog::keyPressEvent(Event);
}

// An unmodified window closes as a dialog does, and it counts as closed only if the event was
// accepted. A modified one ignores the event and lets reject ask; the event is accepted only when
// the person saved or discarded.
void TReportDesigner::closeEvent(QCloseEvent* Event)
{
    if (!IsModified()) {
        QDialog::closeEvent(Event);
        if (Event->isAccepted())
            FClosed = true;
        return;
    }
    // Closed when the person let it go (reject asks).
    Event->ignore();
    reject();
    if (FClosed)
        Event->accept();
}
