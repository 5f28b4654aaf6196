// The form builder over stored form XML: placement, anchors, flags, the
// buttons block, language edits, containers and the error cases.

#include "BuilderFrame.h"

#include "api/CrmApi.h"
#include "core/CrmCheckBox.h"
#include "core/CrmComboBox.h"
#include "core/CrmEdit.h"
#include "core/CrmPicture.h"
#include "gui/CrmGroupBox.h"

#include <QAction>
#include <QFile>
#include <QMenu>
#include <QScrollArea>
#include <QSplitter>

#include <gtest/gtest.h>

namespace {

// Tests for BuilderFrame::Build, which turns form XML text into widgets and returns them in
// per-kind lists (PageSheets, Edits, Combos, CheckBoxes, TopButtons, GroupMenus, MenuItems,
// Sections, Grids, Settings). Each test builds on a fresh BuilderFrame, then checks both the
// returned lists and frame members such as Data, Tree, Pages, Top, Separator and Design. Sizes
// follow one scale: a column is 8 px and a row 31 px, and most controls are 8 px shorter than the
// rows they span. Tests that need languages or the application path first install a TCrmApi
// through ScopedCrmApi. Build errors arrive as a thrown TFormBuildError.
const QString Page = QStringLiteral("<form width=\"40\" height=\"10\"/><page label=\"P\">%1</page>");

// Puts Body into the single page of a 40 by 10 form, which is 320 px wide and 310 px tall at 8 px
// a column and 31 px a row.
QString InPage(const QString& Body)
{
    return Page.arg(Body);
}

struct PlaceCase {
    const char* name;
    const char* xml;
    // Pixel rectangle the control should get on its page sheet.
    QRect expected; // R = 31
};

TEST(FormBuilder, PlacesControlsByColumnsAndRows)
{
    // Worked examples: left 2 and top 3 give x 2*8=16 and y 3*31=93, and width 10 gives 80. Huge
    // inputs are held to 10000 units, so 555555514 columns become 80000 px and a top of INT_MIN
    // becomes -10000*31. Memo heights 0 and 1 both give one 23 px row. Sections and tab frames
    // take whole rows without the 8 px gap.
    const PlaceCase cases[] = {
        {"defaults", "<edit field=\"a\"/>", {0, 0, 96, 23}},
        {"left and top", "<edit field=\"a\" left=\"2\" top=\"3\" width=\"10\"/>", {16, 93, 80, 23}},
        {"form width, form height minus one", "<edit field=\"a\" width=\"formwidth\" height=\"formheight2\"/>",
         {0, 0, 320, 9 * 31 - 8}},
        {"height 0", "<memo field=\"a\" height=\"0\"/>", {0, 0, 96, 23}},
        {"height 1", "<memo field=\"a\" height=\"1\"/>", {0, 0, 96, 23}},
        {"memo height 2", "<memo field=\"a\" height=\"2\"/>", {0, 0, 96, 2 * 31 - 8}},
        {"bad number falls back", "<edit field=\"a\" width=\"x2\" top=\"1.5\"/>", {0, 0, 96, 23}},
        {"date is 24 px narrower", "<date field=\"a\" width=\"10\"/>", {0, 0, 80 - 24, 23}},
        {"lookup is 24 px narrower", "<lookup field=\"a\"/>", {0, 0, 96 - 24, 23}},
        {"picture default", "<picture field=\"a\"/>", {0, 0, 64, 8 * 31 - 8}},
        {"grid default", "<grid name=\"contact\"/>", {0, 0, 96, 5 * 31 - 8}},
        {"section default is a box", "<section/>", {0, 0, 96, 5 * 31}},
        {"section height 2", "<section height=\"2\"/>", {0, 0, 96, 2 * 31}},
        {"tabframe default", "<tabframe/>", {0, 0, 96, 5 * 31}},
        {"panel default", "<panel/>", {0, 0, 80, 2 * 31 - 8}},
        {"scrollbox default", "<scrollbox/>", {0, 0, 80, 5 * 31 - 8}},
        {"label default", "<label caption=\"x\"/>", {0, 0, 96, 23}},
        {"huge numbers are held to 10000 units", "<edit field=\"a\" left=\"555555514\" width=\"555555514\"/>",
         {80000, 0, 80000, 23}},
        {"huge heights too", "<memo field=\"a\" top=\"-2147483648\" height=\"2147483647\"/>",
         {0, -10000 * 31, 96, 10000 * 31 - 8}},
    };
    // A new frame per case, so controls from one case never show up in the next.
    for (const auto& c : cases) {
        BuilderFrame f;
        auto r = f.Build(InPage(QString::fromUtf8(c.xml)));
        ASSERT_EQ(r.PageSheets.size(), 1u) << c.name;
        QWidget* sheet = r.PageSheets[0];
        QWidget* ctrl = nullptr;
        // Takes the last widget child that is neither a TSubLabel nor a QToolButton, so companion
        // labels and buttons are never measured in place of the control.
        for (QObject* o : sheet->children())
            if (auto* w = qobject_cast<QWidget*>(o); w && !qobject_cast<TSubLabel*>(w) && !qobject_cast<QToolButton*>(w))
                ctrl = w;
        ASSERT_NE(ctrl, nullptr) << c.name;
        EXPECT_EQ(ctrl->geometry(), c.expected) << c.name;
    }
}

TEST(FormBuilder, HostileWidthBuildsWithoutOverflow)
{
    // Found by fuzzing: the width times the column unit overflowed int.
    QFile file(QStringLiteral(BORVIK_FIXTURES_DIR "/hostile/form-width-overflow.xml"));
    // The fixture path comes from the BORVIK_FIXTURES_DIR macro, and the test stops here if the
    // file cannot be read.
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    BuilderFrame f;
    const auto r = f.Build(QString::fromUtf8(file.readAll()));
    // 80000 is the 10000-unit limit times the 8 px column.
    for (TCrmEdit* e : r.Edits)
        EXPECT_LE(e->width(), 80000);
}

// ParseAnchors(resize, anchors): with an empty anchors value, resize picks a preset, and unknown
// words fall back to left and top. A non-empty anchors value replaces the preset entirely. Its
// letters are matched in either case and may be comma separated, and "x" gives no edges at all.
TEST(FormBuilder, AnchorsFromResizeAndAnchorsAttributes)
{
    struct {
        const char* resize;
        const char* anchors;
        TAnchors expected;
    } cases[] = {
        {"", "", akLeft | akTop},
        {"bottom", "", akLeft | akRight | akBottom},
        {"full", "", AnchorsAll},
        {"right", "", akLeft | akTop | akRight},
        {"x", "", akLeft | akTop},
        {"full", "TR", akTop | akRight},
        {"", "l,t,r,b", AnchorsAll},
        {"full", "x", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParseAnchors(QString::fromUtf8(c.resize), QString::fromUtf8(c.anchors)), c.expected)
            << c.resize << "/" << c.anchors;
}

// Each edit shows one anchor rule as the page grows by 100 x 50 from 320 x 310.
TEST(FormBuilder, AnchoredEdgesKeepTheirDistancesOnResize)
{
    BuilderFrame f;
    auto r = f.Build(InPage(QStringLiteral(
        "<edit name=\"stretch\" field=\"a\" left=\"1\" width=\"10\" resize=\"right\"/>"
        "<edit name=\"right\" field=\"b\" left=\"1\" top=\"1\" width=\"10\" anchors=\"t,r\"/>"
        "<memo name=\"full\" field=\"c\" left=\"1\" top=\"2\" width=\"10\" height=\"3\" resize=\"full\"/>"
        "<edit name=\"fixed\" field=\"d\" left=\"1\" top=\"5\" width=\"10\"/>")));
    QWidget* sheet = r.PageSheets[0];
    // Designed at 320 x 310; the page grows by 100 x 50.
    sheet->layout()->setGeometry(QRect(0, 0, 420, 360));
    // Anchored left and right, the width grows by 100, from 80 to 180.
    EXPECT_EQ(sheet->findChild<QWidget*>("stretch")->geometry(), QRect(8, 0, 180, 23));
    // Anchored top and right, it moves by 100, from x 8 to 108, and keeps width 80.
    EXPECT_EQ(sheet->findChild<QWidget*>("right")->geometry(), QRect(108, 31, 80, 23));
    // Anchored on all four sides, it gains 100 in width and 50 in height: 3*31-8=85 becomes 135.
    EXPECT_EQ(sheet->findChild<QWidget*>("full")->geometry(), QRect(8, 62, 180, 3 * 31 - 8 + 50));
    EXPECT_EQ(sheet->findChild<QWidget*>("fixed")->geometry(), QRect(8, 155, 80, 23));
}

// readonly and disabled count as set for values like true, 1 and yes, but not for no or false.
// visible hides the control only for false or 0.
TEST(FormBuilder, PresenceFlagsTreatFalseAndNoAsUnset)
{
    struct {
        const char* attrs;
        bool readOnly, hidden, disabled;
    } cases[] = {
        {"", false, false, false},
        {"readonly=\"true\"", true, false, false},
        {"readonly=\"1\"", true, false, false},
        {"readonly=\"no\"", false, false, false},
        {"readonly=\"false\"", false, false, false},
        {"visible=\"false\"", false, true, false},
        {"visible=\"0\"", false, true, false},
        {"visible=\"true\"", false, false, false},
        {"visible=\"yes\"", false, false, false},
        {"disabled=\"yes\"", false, false, true},
        {"disabled=\"no\"", false, false, false},
    };
    for (const auto& c : cases) {
        BuilderFrame f;
        auto r = f.Build(InPage(QStringLiteral("<edit field=\"a\" %1/>").arg(QString::fromUtf8(c.attrs))));
        ASSERT_EQ(r.Edits.size(), 1u) << c.attrs;
        TCrmEdit* e = r.Edits[0];
        EXPECT_EQ(e->CrmReadOnly(), c.readOnly) << c.attrs;
        EXPECT_EQ(e->isHidden(), c.hidden) << c.attrs;
        EXPECT_EQ(e->Disabled(), c.disabled) << c.attrs;
    }
}

// The frame IDs must be set before Build, because the crm_tree_id and crm_parent_id defaults take
// their values at build time.
TEST(FormBuilder, FieldAttributesReachTheBoundControls)
{
    BuilderFrame f;
    f.Frame.ParentID = QStringLiteral("P-1");
    f.Frame.ParentType = QStringLiteral("company");
    f.Frame.TreeID = QStringLiteral("T-1");
    auto r = f.Build(InPage(QStringLiteral(
        "<edit field=\"name\" label=\"Názov\" required=\"true\" isdefault=\"yes\" onchange=\"NameChanged\" "
        "onmodify=\"NameModified\" default=\"crm_tree_id\" labelposition=\"top\" recommended=\"true\" important=\"true\"/>"
        "<lookup field=\"parent_id\" textfield=\"parent_name\" writetype=\"both\" grid=\"company\" recordtype=\"company\" "
        "default=\"crm_parent_id\" onlookup=\"Picked\" label=\"Matka\"/>"
        "<lookup field=\"owner_id\" recordtype=\"user\" default=\"crm_parent_id\" writeboth=\"true\"/>"
        "<picklist field=\"status_id\" list=\"company_status\" important=\"true\" showempty=\"yes\" onchange=\"A\" onmodify=\"B\" usetext=\"true\"/>"
        "<checkbox field=\"is_vip\" label=\"VIP\" onchange=\"VipClicked\" fontStyle=\"bold\"/>"
        "<checkbox field=\"is_active\" label=\"Aktívna\"/>")));
    // The two lookups are counted among Edits. The picklist and the checkboxes go to their own
    // lists.
    ASSERT_EQ(r.Edits.size(), 3u);
    TCrmEdit* name = r.Edits[0];
    EXPECT_EQ(name->CrmDataField(), "name");
    EXPECT_EQ(name->CrmDataSource(), &f.Data);
    EXPECT_TRUE(name->CrmRequired());
    EXPECT_TRUE(name->IsDefault());
    EXPECT_EQ(name->CrmOnChangeScript, "NameChanged");
    EXPECT_EQ(name->CrmOnModifyScript, "NameModified");
    // default="crm_tree_id" resolves to Frame.TreeID.
    EXPECT_EQ(name->CrmDefaultValue(), "T-1");
    EXPECT_EQ(name->CrmLabelCaption(), "Názov");
    // labelposition="top" puts the label above with no spacing. Without it the label sits left
    // with 80 px, as on the lookup below.
    EXPECT_EQ(name->CrmLabelPosition(), lpAbove);
    EXPECT_EQ(name->CrmLabelSpacing(), 0);
    // With recommended and important set, the label turns blue (0, 0, 255) and bold.
    EXPECT_EQ(name->CrmLabel()->palette().color(QPalette::WindowText), QColor(0, 0, 0xFF));
    EXPECT_TRUE(name->CrmLabel()->font().bold());

    TCrmEdit* parent = r.Edits[1];
    EXPECT_EQ(parent->CrmKind(), ekLookup);
    EXPECT_EQ(parent->CrmWriteType(), wtBoth);
    EXPECT_EQ(parent->CrmDataTextField(), "parent_name");
    EXPECT_EQ(parent->CrmLookupName, "company");
    EXPECT_EQ(parent->CrmOnLookupScript, "Picked");
    // crm_parent_id fills in ParentID only when the lookup's recordtype equals Frame.ParentType.
    EXPECT_EQ(parent->CrmDefaultValue(), "P-1"); // parent type matches
    EXPECT_EQ(parent->CrmLabelPosition(), lpLeft);
    EXPECT_EQ(parent->CrmLabelSpacing(), 80);
    EXPECT_EQ(r.Edits[2]->CrmDefaultValue(), ""); // parent is not a user
    // writeboth="true" gives the same write type as writetype="both".
    EXPECT_EQ(r.Edits[2]->CrmWriteType(), wtBoth);

    ASSERT_EQ(r.Combos.size(), 1u);
    TCrmComboBox* combo = r.Combos[0];
    // The picklist has no required attribute, so important="true" alone makes it required.
    EXPECT_TRUE(combo->CrmRequired());
    EXPECT_TRUE(combo->CrmShowNull());
    EXPECT_EQ(combo->CrmOnChangeScript, "B"); // onmodify replaces onchange
    // usetext="true" turns CrmUseDataValue off.
    EXPECT_FALSE(combo->CrmUseDataValue);
    EXPECT_EQ(combo->CrmSelectorName(), "company_status");

    ASSERT_EQ(r.CheckBoxes.size(), 2u);
    EXPECT_EQ(r.CheckBoxes[0]->Caption(), "VIP");
    EXPECT_EQ(r.CheckBoxes[0]->CrmOnChangeScript, "VipClicked");
    // fontStyle="bold" applies to the checkbox's own font. The second checkbox, without it, stays
    // normal.
    EXPECT_TRUE(r.CheckBoxes[0]->font().bold());
    EXPECT_FALSE(r.CheckBoxes[1]->font().bold());
}

// labelspace is in columns: 15 becomes 120 px. A section's value stays in force for later sections
// that set none. An unreadable value gives 0, not the default, and 3 gives 24.
TEST(FormBuilder, LabelSpacingCarriesOverToLaterSections)
{
    BuilderFrame f;
    auto r = f.Build(InPage(QStringLiteral(
        "<edit field=\"a\"/>"
        "<section labelspace=\"15\"><edit field=\"b\"/></section>"
        "<section><edit field=\"c\"/><edit field=\"d\" labelspace=\"x\"/><edit field=\"e\" labelspace=\"3\"/></section>")));
    ASSERT_EQ(r.Edits.size(), 5u);
    EXPECT_EQ(r.Edits[0]->CrmLabelSpacing(), 80);
    EXPECT_EQ(r.Edits[1]->CrmLabelSpacing(), 120);
    EXPECT_EQ(r.Edits[2]->CrmLabelSpacing(), 120);
    EXPECT_EQ(r.Edits[3]->CrmLabelSpacing(), 0);
    EXPECT_EQ(r.Edits[4]->CrmLabelSpacing(), 24);
}

// The group is a self-closed element, yet M1 after it, and M2 in a second buttons block, both
// become items of its menu rather than bar buttons.
TEST(FormBuilder, ButtonsBeforeAGroupGoToTheBarLaterOnesIntoItsMenu)
{
    BuilderFrame f;
    QStringList clicked;
    f.Frame.OnButtonAction = [&](const QString& a) { clicked << a; };
    auto r = f.Build(QStringLiteral(
        "<buttons><button label=\"Poslať\" action=\"send_mail\"/><button icon=\"x\" action=\"b2\"/>"
        "<group label=\"Viac\"/><button label=\"M1\" action=\"m1\"/></group></buttons>"
        "<buttons><button label=\"M2\" action=\"m2\"/></buttons>"));
    ASSERT_EQ(r.TopButtons.size(), 3u);
    EXPECT_EQ(r.TopButtons[0]->Caption(), "Poslať");
    // Action names are stored in upper case, and the callback receives them that way.
    EXPECT_EQ(r.TopButtons[0]->ActionName, "SEND_MAIL");
    EXPECT_TRUE(r.TopButtons[0]->AutoSize());
    // A button with an icon and no label gets a fixed 26 px width instead of sizing to text.
    EXPECT_EQ(r.TopButtons[1]->width(), 26);
    // The group becomes a bar button that shows an arrow and opens GroupMenus[0].
    EXPECT_TRUE(r.TopButtons[2]->Arrow());
    EXPECT_FALSE(r.TopButtons[2]->DuoStyle());
    ASSERT_EQ(r.GroupMenus.size(), 1u);
    EXPECT_EQ(r.TopButtons[2]->DropDownMenu(), r.GroupMenus[0]);
    ASSERT_EQ(r.MenuItems.size(), 2u);
    EXPECT_EQ(r.MenuItems[0]->data().toString(), "M1");
    EXPECT_EQ(r.MenuItems[1]->data().toString(), "M2");
    // They stand right after the separator, in document order.
    auto* bar = f.Top.layout();
    // Bar buttons are inserted right after the frame's separator. Index sep + 3 for the group
    // button shows that all three keep document order.
    const int sep = bar->indexOf(f.Separator);
    EXPECT_EQ(bar->indexOf(r.TopButtons[0]), sep + 1);
    EXPECT_EQ(bar->indexOf(r.TopButtons[2]), sep + 3);

    // Emitting OnClick stands in for a mouse click. Both paths reach Frame.OnButtonAction.
    emit r.TopButtons[0]->OnClick();
    r.MenuItems[1]->trigger();
    EXPECT_EQ(clicked, (QStringList{"SEND_MAIL", "M2"}));
}

// Self-closed section and scrollbox elements open no container, so the edits after them stay on
// the page. An empty buttons element adds nothing to the bar.
TEST(FormBuilder, EmptyContainerElementsCloseAtOnce)
{
    BuilderFrame f;
    auto r = f.Build(InPage(QStringLiteral(
        "<section/><buttons/><edit name=\"after\" field=\"a\"/><scrollbox/><edit name=\"last\" field=\"b\"/>")));
    ASSERT_EQ(r.Edits.size(), 2u);
    EXPECT_EQ(r.Edits[0]->parentWidget(), r.PageSheets[0]);
    EXPECT_EQ(r.Edits[1]->parentWidget(), r.PageSheets[0]);
    EXPECT_TRUE(r.TopButtons.empty());
}

// A container gets each following control until its own end tag, and then the enclosing container
// takes over again.
TEST(FormBuilder, ContainersNestAndCloseByTheirEndTags)
{
    BuilderFrame f;
    auto r = f.Build(InPage(QStringLiteral(
        "<section label=\"S\"><scrollbox height=\"3\"><edit name=\"inner\" field=\"a\" top=\"4\"/></scrollbox>"
        "<edit name=\"sibling\" field=\"b\"/></section>"
        "<panel splitterSize=\"6\" width=\"20\"><memo name=\"left\" field=\"c\" width=\"5\"/><memo name=\"right\" field=\"d\" width=\"15\"/></panel>"
        "<edit name=\"outside\" field=\"e\"/>")));
    ASSERT_EQ(r.Sections.size(), 1u);
    QWidget* page = r.PageSheets[0];
    auto* inner = page->findChild<TCrmEdit*>("inner");
    auto* scroll = page->findChild<QScrollArea*>();
    ASSERT_TRUE(inner && scroll);
    // Scrollbox contents live on the scroll area's inner widget, not on the area itself.
    EXPECT_EQ(inner->parentWidget(), scroll->widget());
    // The inner widget grows to reach the lowest control, here 4*31 + 23 = 147 px, even though the
    // scrollbox itself is only 3 rows high.
    EXPECT_GE(scroll->widget()->height(), 4 * 31 + 23); // scrolls to the last control
    EXPECT_EQ(page->findChild<TCrmEdit*>("sibling")->parentWidget(), r.Sections[0]);
    auto* splitter = page->findChild<QSplitter*>();
    ASSERT_TRUE(splitter);
    EXPECT_EQ(splitter->count(), 2);
    // A panel becomes a QSplitter: splitterSize sets the handle width, and each child memo becomes
    // one pane.
    EXPECT_EQ(splitter->handleWidth(), 6);
    EXPECT_EQ(page->findChild<TCrmEdit*>("outside")->parentWidget(), page);
}

// One lang element yields one edit per registered language. LangIndex follows the order of
// registration (IDs 1, 5, 2), not the ID values.
TEST(FormBuilder, LanguageEditsOnePerRegisteredLanguage)
{
    TCrmApi api;
    ScopedCrmApi scope(&api);
    api.AddLanguage(QStringLiteral("1"), QStringLiteral("Slovensky"));
    api.AddLanguage(QStringLiteral("5"), QStringLiteral("Česky"));
    api.AddLanguage(QStringLiteral("2"), QStringLiteral("English"));
    BuilderFrame f;
    auto r = f.Build(InPage(QStringLiteral("<edit field=\"name\" lang=\"true\" label=\"Name\" urlfield=\"url\"/>")));
    ASSERT_EQ(r.Edits.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        TCrmEdit* e = r.Edits[size_t(i)];
        EXPECT_EQ(e->CrmLabelCaption(), "Name\"");
        EXPECT_EQ(e->LangIndex, i);
        EXPECT_TRUE(e->LangSupport);
        EXPECT_EQ(e->UrlField, "url");
        EXPECT_TRUE(e->UrlTrim);
        EXPECT_EQ(e->CrmDataSource(), nullptr); // loaded and saved by the form
        // Only the first language edit starts visible. The others are built hidden.
        EXPECT_EQ(e->isHidden(), i > 0);
    }
}

// A picture folder is placed under the application path plus Cache/. A backslash becomes a slash,
// and a trailing slash is added. A folder with .. parts leaves Path empty.
TEST(FormBuilder, PictureFolderStaysUnderTheCacheFolder)
{
    TCrmApi api;
    ScopedCrmApi scope(&api);
    BuilderFrame f;
    f.Build(InPage(QStringLiteral("<picture name=\"a\" field=\"logo\" folder=\"img/products\"/>"
                                  "<picture name=\"b\" field=\"logo\" folder=\"img\\logos\"/>"
                                  "<picture name=\"c\" field=\"logo\" folder=\"../../etc\"/>")));
    // Here the built page is found at index 1 of f.Pages.
    QWidget* page = f.Pages.widget(1);
    EXPECT_EQ(page->findChild<TCrmPicture*>("a")->Path, api.AppPath() + "Cache/img/products/");
    EXPECT_EQ(page->findChild<TCrmPicture*>("b")->Path, api.AppPath() + "Cache/img/logos/");
    EXPECT_EQ(page->findChild<TCrmPicture*>("c")->Path, "");
    EXPECT_EQ(page->findChild<TCrmPicture*>("a")->CrmDataField, "logo");
}

// A tab element, or XML the reader cannot finish, makes Build throw. Only the start of each
// message is compared.
TEST(FormBuilder, TabAndUnreadableTextStopTheBuildWithAnError)
{
    struct {
        const char* xml;
        const char* error; // the start of the error text
    } cases[] = {
        {"<edit field=\"a\"/><tab/>", "Can't place tab."},
        {"<edit field=\"a\"/><edit field=\"b", "Form XML: "},
        {"<edit field=\"a\"/><!-- never ends", "Form XML: "},
    };
    for (const auto& c : cases) {
        BuilderFrame f;
        try {
            f.Build(InPage(QString::fromUtf8(c.xml)));
            // Reached only when Build returns without throwing.
            ADD_FAILURE() << "no error: " << c.xml;
        } catch (const TFormBuildError& e) {
            EXPECT_TRUE(QString::fromUtf8(e.what()).startsWith(QString::fromUtf8(c.error))) << e.what();
        }
    }
    // Raw '<' and '&' in text stay readable.
    BuilderFrame ok;
    // Text after the label holds a bare < and &, and Build must still accept it.
    EXPECT_NO_THROW(ok.Build(InPage(QStringLiteral("<label caption=\"a\"/>x < 5 & y"))));
}

// The form element fills Settings and the data source. langsupport with langtable makes LangForm()
// true.
TEST(FormBuilder, FormElementSelectTemplateAndPageTree)
{
    BuilderFrame f;
    auto r = f.Build(QStringLiteral(
        "<form simple=\"yes\" width=\"50\" height=\"12\" useTags=\"true\" table=\"crm_company\" idfield=\"id\" "
        "useguid=\"false\" langsupport=\"true\" langtable=\"crm_company_lang\" langidfield=\"company_id\"/>"
        "<select>SELECT * FROM crm_company</select><select><![CDATA[WHERE id = \"%%crmID%%\" AND a < b]]></select>"
        "<page label=\"Základné\" group=\"Firma\"/><page label=\"Adresa\" group=\"FIRMA\"/><page label=\"Iné\"/>"
        "<edit name=\"nowhere\" field=\"x\"/>"));
    EXPECT_TRUE(r.Settings.Simple);
    EXPECT_EQ(r.Settings.Width, 50);
    EXPECT_EQ(r.Settings.Height, 12);
    EXPECT_TRUE(r.Settings.UseTags);
    EXPECT_TRUE(r.Settings.LangForm());
    EXPECT_EQ(f.Data.Table, "crm_company");
    EXPECT_FALSE(f.Data.UseGuid);
    // Each select element adds one entry, in order. CDATA content is kept as written, quotes and <
    // included.
    EXPECT_EQ(f.Data.SQLSelect,
              (QStringList{"SELECT * FROM crm_company", "WHERE id = \"%%crmID%%\" AND a < b"}));
    // Group captions that differ only in case share one node.
    ASSERT_EQ(f.Tree.GroupCount(), 2);
    EXPECT_EQ(f.Tree.rowCount(f.Tree.index(0, 0)), 2);
    // Group nodes show their caption in upper case, so Firma and FIRMA map to the same node.
    EXPECT_EQ(f.Tree.index(0, 0).data().toString(), "FIRMA");
    EXPECT_EQ(f.Tree.index(1, 0, f.Tree.index(0, 0)).data().toString(), "Adresa");
    // After the last page closed, a control has no page: kept hidden.
    ASSERT_EQ(r.Edits.size(), 1u);
    // The pages here are self-closed, so this edit has no page. It is parented to f.Design and
    // hidden.
    EXPECT_EQ(r.Edits[0]->parentWidget(), f.Design);
    EXPECT_TRUE(r.Edits[0]->isHidden());
}

// RecordTypeGridPage builds page XML from caption and group text that contain quotes, & and angle
// brackets. The build must read them back unchanged.
TEST(FormBuilder, GeneratedGridPageEscapesWhatItInserts)
{
    const QString xml = RecordTypeGridPage(QStringLiteral("contact"), QStringLiteral("Kontakty \"a\" & iné"),
                                           QStringLiteral("<Väzby>"), QStringLiteral("user"));
    BuilderFrame f;
    auto r = f.Build(QStringLiteral("<form width=\"30\" height=\"10\"/>") + xml);
    ASSERT_EQ(r.PageSheets.size(), 1u);
    EXPECT_EQ(f.Tree.index(0, 0).data().toString(), "<VÄZBY>");
    EXPECT_EQ(f.Tree.index(0, 0, f.Tree.index(0, 0)).data().toString(), "Kontakty \"a\" & iné");
    ASSERT_EQ(r.Sections.size(), 1u);
    EXPECT_EQ(r.Sections[0]->Caption(), "Kontakty \"a\" & iné");
    ASSERT_EQ(r.Grids.size(), 1u);
    // The static_cast assumes the grid built here is a TFakeGrid.
    auto* grid = static_cast<TFakeGrid*>(r.Grids[0].get());
    EXPECT_EQ(grid->Element.Name, "contact");
    // A 30-column form gives a width of 240. The grid starts one row down and spans the remaining
    // 9 of 10 rows, less the 8 px gap.
    EXPECT_EQ(grid->W->geometry(), QRect(0, 31, 240, 9 * 31 - 8));
}

} // namespace
