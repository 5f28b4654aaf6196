#include "forms/FormBuilder.h"

#include "api/CrmApi.h"
#include "core/CrmCheckBox.h"
#include "core/CrmComboBox.h"
#include "core/CrmData.h"
#include "core/CrmEdit.h"
#include "core/CrmPicture.h"
#include "forms/DataForm.h"
#include "gui/CrmFlatButton.h"
#include "gui/CrmGroupBox.h"
#include "gui/CrmTheme.h"
#include "logic/ColorValues.h"
#include "logic/CrmCore.h"
#include "logic/CrmMain.h"
#include "logic/MyXmlParser.h"

#include <QBoxLayout>
#include <algorithm>
#include <QFontMetrics>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QSplitter>
#include <QStackedWidget>

// ------------------------------------------------------------- page tree

TPageTreeModel::TPageTreeModel(QObject* Parent) : QAbstractItemModel(Parent) {}
TPageTreeModel::~TPageTreeModel() = default;

namespace {
constexpr int kMaxCaption = 100;
constexpr quintptr kGroupId = ~quintptr(0);
} // namespace

int TPageTreeModel::FindOrAddPageGroup(const QString& Caption)
{
    const QString key = Caption.toUpper();
    for (size_t i = 0; i < FGroups.size(); ++i)
        if (FGroups[i]->Node.Caption.toUpper() == key)
            return int(i);
    const int row = int(FGroups.size());
    beginInsertRows({}, row, row);
    auto group = std::make_unique<Group>();
    group->Node.IsGroup = true;
    group->Node.Caption = Caption.left(kMaxCaption);
    FGroups.push_back(std::move(group));
    endInsertRows();
    return row;
}

QModelIndex TPageTreeModel::AddPage(int GroupRow, const QString& Caption, int ImageIndex, QWidget* Sheet)
{
    Group& g = *FGroups.at(size_t(GroupRow));
    const int row = int(g.Pages.size());
    beginInsertRows(index(GroupRow, 0), row, row);
    g.Pages.push_back({false, ImageIndex, Caption.left(kMaxCaption), Sheet});
    endInsertRows();
    return index(row, 0, index(GroupRow, 0));
}

void TPageTreeModel::Clear()
{
    beginResetModel();
    FGroups.clear();
    endResetModel();
}

int TPageTreeModel::PageCount() const
{
    int n = 0;
    for (const auto& g : FGroups)
        n += int(g->Pages.size());
    return n;
}

const TPageNode* TPageTreeModel::Node(const QModelIndex& Index) const
{
    if (!Index.isValid())
        return nullptr;
    if (Index.internalId() == kGroupId)
        return &FGroups.at(size_t(Index.row()))->Node;
    return &FGroups.at(size_t(Index.internalId()))->Pages.at(size_t(Index.row()));
}

QModelIndex TPageTreeModel::IndexOfSheet(const QWidget* Sheet) const
{
    for (size_t g = 0; g < FGroups.size(); ++g)
        for (size_t p = 0; p < FGroups[g]->Pages.size(); ++p)
            if (FGroups[g]->Pages[p].Sheet == Sheet)
                return createIndex(int(p), 0, quintptr(g));
    return {};
}

QModelIndex TPageTreeModel::index(int Row, int Column, const QModelIndex& Parent) const
{
    if (Column != 0 || Row < 0)
        return {};
    if (!Parent.isValid())
        return Row < int(FGroups.size()) ? createIndex(Row, 0, kGroupId) : QModelIndex();
    if (Parent.internalId() != kGroupId || Parent.row() >= int(FGroups.size()))
        return {};
    if (Row >= int(FGroups[size_t(Parent.row())]->Pages.size()))
        return {};
    return createIndex(Row, 0, quintptr(Parent.row()));
}

QModelIndex TPageTreeModel::parent(const QModelIndex& Child) const
{
    if (!Child.isValid() || Child.internalId() == kGroupId)
        return {};
    return createIndex(int(Child.internalId()), 0, kGroupId);
}

int TPageTreeModel::rowCount(const QModelIndex& Parent) const
{
    if (!Parent.isValid())
        return int(FGroups.size());
    if (Parent.internalId() == kGroupId && Parent.row() < int(FGroups.size()))
        return int(FGroups[size_t(Parent.row())]->Pages.size());
    return 0;
}

QVariant TPageTreeModel::data(const QModelIndex& Index, int Role) const
{
    const TPageNode* node = Node(Index);
    if (!node)
        return {};
    switch (Role) {
    case Qt::DisplayRole:
        return node->IsGroup ? node->Caption.toUpper() : node->Caption;
    case Qt::DecorationRole:
        if (!node->IsGroup && node->ImageIndex >= 0 && DataForm)
            return DataForm->ImageList.Image(node->ImageIndex);
        return {};
    case Qt::FontRole: {
        QFont f = CrmFont();
        f.setBold(node->IsGroup);
        return f;
    }
    case Qt::ForegroundRole:
        return QColor(0x66, 0x66, 0x66);
    case Qt::SizeHintRole:
        return QSize(0, 22);
    default:
        return {};
    }
}

// ------------------------------------------------------------- helpers

int FormRowUnit()
{
    constexpr int kBorderHeight = 1; // the system's border height
    return QFontMetrics(CrmFont()).height() + 10 * kBorderHeight + 8;
}

TAnchors ParseAnchors(const QString& Resize, const QString& Anchors)
{
    if (!Anchors.isEmpty()) {
        const QString a = Anchors.toLower();
        TAnchors r = 0;
        if (a.contains(u'l'))
            r |= akLeft;
        if (a.contains(u'r'))
            r |= akRight;
        if (a.contains(u'b'))
            r |= akBottom;
        if (a.contains(u't'))
            r |= akTop;
        return r;
    }
    const QString first = Resize.left(1).toUpper();
    if (first == u"B")
        return akLeft | akRight | akBottom;
    if (first == u"F")
        return AnchorsAll;
    if (first == u"R")
        return akLeft | akTop | akRight;
    return AnchorsLeftTop;
}

bool PresenceFlag(const QString& Value)
{
    return !Value.isEmpty() && Value != u"false" && Value != u"no";
}

namespace {

// The `visible` attribute hides the control unless it says "true" or "yes".
bool HiddenFlag(const QString& Value)
{
    return !Value.isEmpty() && Value != u"true" && Value != u"yes";
}

QString XmlEscape(const QString& Text)
{
    return Text.toHtmlEscaped();
}

} // namespace

QString RecordTypeGridPage(const QString& GridName, const QString& Label, const QString& Group,
                           const QString& Icon)
{
    return QStringLiteral("<page label=\"%1\" group=\"%2\" icon=\"%3\">"
                          "<section label=\"%1\" top=\"0\" width=\"formwidth\" height=\"formheight\" "
                          "anchors=\"l,t,r,b\">"
                          "<grid name=\"%4\" width=\"formwidth\" top=\"1\" height=\"formheight2\" "
                          "resize=\"full\" />"
                          "</section></page>")
        .arg(XmlEscape(Label), XmlEscape(Group), XmlEscape(Icon), XmlEscape(GridName));
}

// ------------------------------------------------------------- builder

namespace {

enum class TContainerKind { Page, Section, Panel, ScrollBox };

struct TContainer {
    TContainerKind Kind;
    QWidget* Widget;       // what children are placed into
    TAnchorLayout* Layout; // pages and sections
    QSplitter* Splitter;   // panels
    QScrollArea* Scroll;   // scroll boxes
};

struct TDefaultSize {
    int Width, Height;
};

// XML attribute values are taken as written; entity references inside them
// are decoded here for the texts the user sees.
QString Decoded(const QString& v)
{
    return TMyXmlParser::DecodeEntities(v);
}

class TBuilder {
public:
    TBuilder(const QString& Xml, TFormFrame& Frame) : P(Xml), F(Frame) {}

    TFormBuildResult Run();

private:
    QString A(const QString& Name) const { return Decoded(P.Attr(Name)); }
    QString T(const QString& Name) const { return TranslateText(A(Name)); }
    bool B(const QString& Name, bool Default) const { return TextToBool(P.Attr(Name), Default); }
    // Every number of a form is a placement or a size in character or row
    // units, multiplied into pixels later (and added up): a hostile or broken
    // definition must not overflow that arithmetic, so it is held to a range
    // far beyond any real screen.
    static constexpr int kMaxUnits = 10000;
    int N(const QString& Name, int Default) const
    {
        bool ok = false;
        const int v = P.Attr(Name).toInt(&ok, 10);
        return ok ? std::clamp(v, -kMaxUnits, kMaxUnits) : Default;
    }

    QWidget* ParentWidget();
    // Places a control made with ParentWidget() as parent.
    void Place(QWidget* Ctrl, TDefaultSize Default, bool Box, bool Named = true);
    void Push(TContainer C) { Stack.push_back(C); }
    void Pop()
    {
        if (!Stack.empty()) {
            FinishContainer(Stack.back());
            Stack.pop_back();
        }
    }
    void FinishContainer(const TContainer& C);

    void StartElement(const QString& Name, bool Empty);
    void EndElement(const QString& Name);

    void ReadForm();
    void ReadPage();
    void ReadSection();
    void ReadTabFrame();
    void ReadPanel();
    void ReadScrollBox();
    void ReadEdit(TEditKind Kind);
    void ReadLookup();
    void ReadPicklist();
    void ReadCheckBox();
    void ReadPicture();
    void ReadGrid();
    void ReadLabel();
    void ReadGroup();
    void ReadButton();
    void StyleTopButton(TCrmFlatButton* Button);
    void ApplyFieldFont(QWidget* Ctrl);
    void ApplyLabelPlace(TCrmEdit* Edit);
    // Narrows a placed edit (and its design rectangle) by the width of the
    // button drawn to its right (date, time, lookup).
    void LeaveRoomForButton(QWidget* Edit);

    TMyXmlParser P;
    TFormFrame& F;
    TFormBuildResult R;
    std::vector<TContainer> Stack;
    int LabelWidth = 80;
    bool InButtons = false;
    bool GroupSeen = false;
    QMenu* GroupMenu = nullptr;
    QWidget* CurrentSheet = nullptr;
    QString LastTag;
    bool LastTagWasStart = false;
};

QWidget* TBuilder::ParentWidget()
{
    if (Stack.empty())
        return F.DesignSheet;
    const TContainer& c = Stack.back();
    if (c.Splitter) {
        // Each control of a panel is one pane; the pane also holds the
        // control's caption label and button, which must not become panes.
        auto* pane = new QWidget;
        c.Splitter->addWidget(pane);
        return pane;
    }
    return c.Widget;
}

void TBuilder::Place(QWidget* Ctrl, TDefaultSize Default, bool Box, bool Named)
{
    const int r = F.RowUnit;
    const int left = N(QStringLiteral("left"), 0) * 8;
    const int top = N(QStringLiteral("top"), 0) * r;
    const QString w = P.Attr(QStringLiteral("width"));
    const int width = (w == u"formwidth" ? R.Settings.Width : N(QStringLiteral("width"), Default.Width)) * 8;
    if (Named) {
        const QString name = P.Attr(QStringLiteral("name"));
        if (!name.isEmpty())
            Ctrl->setObjectName(name);
    }
    const QString hs = P.Attr(QStringLiteral("height"));
    int h;
    if (hs == u"formheight")
        h = R.Settings.Height;
    else if (hs == u"formheight2")
        h = R.Settings.Height - 1;
    else
        h = N(QStringLiteral("height"), Default.Height);
    const int height = h <= 1 ? r - 8 : (Box ? h * r : h * r - 8);
    const QRect rect(left, top, width, height);
    const TAnchors anchors =
        ParseAnchors(P.Attr(QStringLiteral("resize")), P.Attr(QStringLiteral("anchors")));

    if (Stack.empty()) {
        // Outside every page: kept by the hidden design sheet, never shown.
        Ctrl->setGeometry(rect);
        Ctrl->hide();
        return;
    }
    const TContainer& c = Stack.back();
    if (c.Splitter && Ctrl->parentWidget() && c.Splitter->indexOf(Ctrl->parentWidget()) >= 0) {
        QWidget* pane = Ctrl->parentWidget();
        auto* layout = new TAnchorLayout(pane);
        const QSize size(rect.right() + 1, rect.bottom() + 1);
        layout->SetDesignSize(size);
        pane->resize(size);
        layout->AddControl(Ctrl, rect, AnchorsAll);
    } else if (c.Layout) {
        c.Layout->AddControl(Ctrl, rect, anchors);
    } else {
        Ctrl->setGeometry(rect);
    }
    Ctrl->show();
}

void TBuilder::FinishContainer(const TContainer& C)
{
    if (C.Kind == TContainerKind::Panel && C.Splitter) {
        // The panes take the widths they were designed with.
        QList<int> sizes;
        for (int i = 0; i < C.Splitter->count(); ++i)
            sizes << C.Splitter->widget(i)->width();
        C.Splitter->setSizes(sizes);
        C.Splitter->setUpdatesEnabled(true);
    } else if (C.Kind == TContainerKind::ScrollBox && C.Scroll) {
        QRect bounds;
        // Hidden helpers (an edit's button that is not shown) take no room:
        // counting them would ask for a scroll bar nobody needs.
        for (QWidget* child : C.Widget->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (!child->isHidden())
                bounds |= child->geometry();
        C.Widget->resize(bounds.right() + 1, bounds.bottom() + 1);
    }
}

TFormBuildResult TBuilder::Run()
{
    CurrentSheet = F.DesignSheet;
    while (P.Scan()) {
        switch (P.CurPartType()) {
        case TXmlPartType::StartTag:
            LastTag = P.CurName();
            LastTagWasStart = true;
            StartElement(P.CurName(), false);
            break;
        case TXmlPartType::EmptyTag:
            LastTag = P.CurName();
            LastTagWasStart = false;
            StartElement(P.CurName(), true);
            break;
        case TXmlPartType::EndTag:
            LastTag = P.CurName();
            LastTagWasStart = false;
            EndElement(P.CurName());
            break;
        case TXmlPartType::Content:
        case TXmlPartType::CData:
            if (LastTagWasStart && LastTag == u"select" && F.Data) {
                const QString line = P.CurPartType() == TXmlPartType::CData ? P.CurContent()
                                                                            : P.CurRawContent().trimmed();
                if (!line.isEmpty())
                    F.Data->SQLSelect.append(line);
            }
            break;
        default: break;
        }
    }
    while (!Stack.empty())
        Pop();
    // Text the lenient scanner cannot read at all (an unterminated tag,
    // comment or quoted value) is reported rather than shown half built.
    if (P.HasError())
        throw TFormBuildError(QStringLiteral("Form XML: %1").arg(P.ErrorText()).toStdString());
    return std::move(R);
}

void TBuilder::StartElement(const QString& Name, bool Empty)
{
    if (InButtons) {
        if (Name == u"group")
            ReadGroup();
        else if (Name == u"button")
            ReadButton();
        return;
    }
    if (Name == u"buttons") {
        // An empty <buttons/> has nothing inside: it closes at once.
        InButtons = !Empty;
        return;
    }
    const auto before = Stack.size();
    if (Name == u"form")
        ReadForm();
    else if (Name == u"page")
        ReadPage();
    else if (Name == u"section")
        ReadSection();
    else if (Name == u"tabframe")
        ReadTabFrame();
    else if (Name == u"tab")
        throw TFormBuildError("Can't place tab.");
    else if (Name == u"panel")
        ReadPanel();
    else if (Name == u"scrollbox")
        ReadScrollBox();
    else if (Name == u"edit")
        ReadEdit(ekText);
    else if (Name == u"date")
        ReadEdit(ekDate);
    else if (Name == u"memo")
        ReadEdit(ekMemo);
    else if (Name == u"currency")
        ReadEdit(ekCurrency);
    else if (Name == u"time")
        ReadEdit(ekTime);
    else if (Name == u"number")
        ReadEdit(ekNumber);
    else if (Name == u"lookup")
        ReadLookup();
    else if (Name == u"picklist")
        ReadPicklist();
    else if (Name == u"checkbox")
        ReadCheckBox();
    else if (Name == u"picture")
        ReadPicture();
    else if (Name == u"grid")
        ReadGrid();
    else if (Name == u"label")
        ReadLabel();
    // An empty container element has no end tag: it closes at once, so the
    // fields after it are not swallowed.
    if (Empty && Stack.size() > before)
        Pop();
}

void TBuilder::EndElement(const QString& Name)
{
    if (Name == u"buttons") {
        InButtons = false;
        return;
    }
    if (InButtons)
        return;
    if (Name == u"page" || Name == u"section" || Name == u"scrollbox" || Name == u"panel")
        Pop();
}

void TBuilder::ReadForm()
{
    TFormSettings& s = R.Settings;
    s.Simple = B(QStringLiteral("simple"), false);
    s.Width = N(QStringLiteral("width"), 30);
    s.Height = N(QStringLiteral("height"), 20);
    s.UseTags = B(QStringLiteral("useTags"), false);
    s.LangSupport = B(QStringLiteral("langsupport"), false);
    if (s.LangSupport) {
        s.LangTable = A(QStringLiteral("langtable"));
        s.LangIDField = A(QStringLiteral("langidfield"));
    } else {
        s.LangTable.clear();
        s.LangIDField.clear();
    }
    if (F.Data) {
        F.Data->Table = A(QStringLiteral("table"));
        F.Data->IDFieldName = A(QStringLiteral("idfield"));
        F.Data->UseGuid = B(QStringLiteral("useguid"), true);
    }
    // Pages are designed at the size the form element gives them.
    for (const TContainer& c : Stack)
        if (c.Kind == TContainerKind::Page && c.Layout)
            c.Layout->SetDesignSize({s.Width * 8, s.Height * F.RowUnit});
}

void TBuilder::ReadPage()
{
    const int group = F.Pages ? F.Pages->FindOrAddPageGroup(T(QStringLiteral("group"))) : -1;
    auto* sheet = new QWidget(F.PageControl);
    sheet->setObjectName(QStringLiteral("page%1").arg(R.PageSheets.size() + 1));
    F.PageControl->addWidget(sheet);
    auto* layout = new TAnchorLayout(sheet);
    layout->SetDesignSize({R.Settings.Width * 8, R.Settings.Height * F.RowUnit});
    if (F.Pages)
        F.Pages->AddPage(group, T(QStringLiteral("label")), ImageIndexByName(A(QStringLiteral("icon"))), sheet);
    R.PageSheets.push_back(sheet);
    CurrentSheet = sheet;
    Push({TContainerKind::Page, sheet, layout, nullptr, nullptr});
}

void TBuilder::ReadSection()
{
    auto* box = new TCrmGroupBox(ParentWidget());
    box->SetColor(CrmColorFace);
    box->SetCaption(T(QStringLiteral("label")));
    box->setProperty("TextColor", QColor(0x4D, 0x4D, 0x4D));
    if (P.HasAttr(QStringLiteral("labelspace")) && !P.Attr(QStringLiteral("labelspace")).isEmpty())
        LabelWidth = N(QStringLiteral("labelspace"), 10) * 8;
    Place(box, {12, 5}, true);
    auto* layout = new TAnchorLayout(box);
    layout->SetDesignSize(box->size());
    R.Sections.push_back(box);
    Push({TContainerKind::Section, box, layout, nullptr, nullptr});
}

void TBuilder::ReadTabFrame()
{
    auto* box = new TCrmGroupBox(ParentWidget());
    box->SetColor(CrmColorFace);
    box->setProperty("TextColor", QColor(0x26, 0x26, 0x26));
    if (!P.Attr(QStringLiteral("labelspace")).isEmpty())
        LabelWidth = N(QStringLiteral("labelspace"), 10) * 8;
    Place(box, {12, 5}, true);
}

void TBuilder::ReadPanel()
{
    auto* splitter = new QSplitter(Qt::Horizontal, ParentWidget());
    splitter->setAutoFillBackground(true);
    QPalette pal = splitter->palette();
    pal.setColor(QPalette::Window, CrmColorFace);
    splitter->setPalette(pal);
    splitter->setHandleWidth(N(QStringLiteral("splitterSize"), 16));
    splitter->setChildrenCollapsible(false);
    Place(splitter, {10, 2}, false);
    splitter->setUpdatesEnabled(false);
    Push({TContainerKind::Panel, splitter, nullptr, splitter, nullptr});
}

void TBuilder::ReadScrollBox()
{
    auto* scroll = new QScrollArea(ParentWidget());
    scroll->setFrameShape(QFrame::NoFrame);
    auto* inner = new QWidget;
    inner->setObjectName(QStringLiteral("scrollcontent"));
    scroll->setWidget(inner);
    scroll->setWidgetResizable(false);
    Place(scroll, {10, 5}, false);
    Push({TContainerKind::ScrollBox, inner, nullptr, nullptr, scroll});
}

void StyleCaptionLabel(QLabel* Label, const QColor& Color, bool Bold, int PointSize)
{
    if (!Label)
        return;
    QFont f(CrmFontName, PointSize);
    f.setBold(Bold);
    Label->setFont(f);
    QPalette pal = Label->palette();
    pal.setColor(QPalette::WindowText, Color);
    Label->setPalette(pal);
}

void TBuilder::ApplyFieldFont(QWidget* Ctrl)
{
    QFont f = Ctrl->font();
    f.setBold(P.Attr(QStringLiteral("fontStyle")).contains(QStringLiteral("bold")));
    Ctrl->setFont(f);
    const QString colour = P.Attr(QStringLiteral("fontColor"));
    if (!colour.isEmpty()) {
        const QColor c = TColorToQColor(HtmlToColor(colour));
        if (c.isValid()) {
            QPalette pal = Ctrl->palette();
            pal.setColor(QPalette::Text, c);
            pal.setColor(QPalette::WindowText, c);
            pal.setColor(QPalette::ButtonText, c);
            Ctrl->setPalette(pal);
            Ctrl->setProperty("FontColor", c);
        }
    }
}

void TBuilder::ApplyLabelPlace(TCrmEdit* Edit)
{
    if (P.Attr(QStringLiteral("labelposition")) == u"top") {
        Edit->SetCrmLabelPosition(lpAbove);
        Edit->SetCrmLabelSpacing(0);
    } else {
        Edit->SetCrmLabelPosition(lpLeft);
        Edit->SetCrmLabelSpacing(P.HasAttr(QStringLiteral("labelspace"))
                                     ? N(QStringLiteral("labelspace"), 0) * 8
                                     : LabelWidth);
    }
}

QString DefaultFor(const QString& Value, const TFormFrame& F)
{
    if (Value == u"crm_parent_id")
        return F.ParentID;
    if (Value == u"crm_tree_id")
        return F.TreeID;
    if (Value == u"crm_user_id")
        return CrmCore ? CrmCore->UserID : F.UserID;
    return Value;
}

void TBuilder::ReadEdit(TEditKind Kind)
{
    const bool lang = B(QStringLiteral("lang"), false);
    const int count = lang ? (CrmApi ? CrmApi->LanguageCount() : 0) : 1;
    for (int i = 0; i < count; ++i) {
        auto* e = new TCrmEdit(ParentWidget());
        e->SetCrmKind(Kind);
        QPalette pal = e->palette();
        pal.setColor(QPalette::Window, pal.color(QPalette::Base));
        e->setPalette(pal);
        Place(e, {12, 1}, false);
        e->LangSupport = lang;
        e->LangIndex = i;
        e->UrlField = A(QStringLiteral("urlfield"));
        e->UrlTrim = B(QStringLiteral("urlTrim"), true);
        e->SetCrmDataField(P.Attr(QStringLiteral("field")));
        if (!lang && F.Data)
            e->SetCrmDataSource(F.Data);
        e->SetCrmReadOnly(PresenceFlag(P.Attr(QStringLiteral("readonly"))));
        const bool hidden = HiddenFlag(P.Attr(QStringLiteral("visible")));
        e->Refreshable = B(QStringLiteral("refresh"), false);
        e->CrmOnChangeScript = A(QStringLiteral("onchange"));
        e->CrmOnModifyScript = A(QStringLiteral("onmodify"));
        e->SetTextHint(A(QStringLiteral("texthint")));
        e->SetDisabled(PresenceFlag(P.Attr(QStringLiteral("disabled"))));
        if (Kind == ekMemo) {
            if (auto* memo = e->findChild<QPlainTextEdit*>())
                memo->setLineWrapMode(B(QStringLiteral("wordwrap"), false) ? QPlainTextEdit::WidgetWidth
                                                                           : QPlainTextEdit::NoWrap);
        }
        if (Kind == ekDate || Kind == ekTime) {
            LeaveRoomForButton(e);
        }
        e->SetCrmRequired(B(QStringLiteral("required"), false));
        const bool recommended = B(QStringLiteral("recommended"), false);
        const bool important = B(QStringLiteral("important"), false);
        e->SetIsDefault(B(QStringLiteral("isdefault"), false));
        ApplyLabelPlace(e);
        StyleCaptionLabel(e->CrmLabel(), recommended ? QColor(0, 0, 0xFF) : QColor(0x83, 0x8A, 0x9A),
                          important, 8);
        const QString label = T(QStringLiteral("label"));
        if (!label.isEmpty())
            e->SetCrmLabelCaption(lang ? label + u'"' : label);
        e->SetCrmDefaultValue(DefaultFor(P.Attr(QStringLiteral("default")), F));
        ApplyFieldFont(e);
        if (hidden || (lang && i > 0))
            e->hide();
        R.Edits.push_back(e);
    }
}

void TBuilder::LeaveRoomForButton(QWidget* Edit)
{
    constexpr int kButtonWidth = 24;
    if (auto* layout = Stack.empty() ? nullptr : Stack.back().Layout) {
        QRect d = layout->Design(Edit);
        d.setWidth(d.width() - kButtonWidth);
        layout->SetDesign(Edit, d);
    }
    Edit->resize(Edit->width() - kButtonWidth, Edit->height());
}

void TBuilder::ReadLookup()
{
    auto* e = new TCrmEdit(ParentWidget());
    e->SetCrmKind(ekLookup);
    if (F.Data)
        e->SetCrmDataSource(F.Data);
    Place(e, {12, 1}, false);
    LeaveRoomForButton(e);
    e->SetCrmUseDataValue(true);
    e->SetCrmDataField(P.Attr(QStringLiteral("field")));
    e->SetCrmDataTextField(P.Attr(QStringLiteral("textfield")));
    e->CrmOnChangeScript = A(QStringLiteral("onchange"));
    e->CrmOnModifyScript = A(QStringLiteral("onmodify"));
    e->CrmOnLookupScript = A(QStringLiteral("onlookup"));
    const QString wt = P.Attr(QStringLiteral("writetype")).toUpper();
    TCrmWriteType writeType = wtData;
    if (wt.startsWith(u'B'))
        writeType = wtBoth;
    else if (wt.startsWith(u'T'))
        writeType = wtText;
    if (B(QStringLiteral("writeboth"), false))
        writeType = wtBoth;
    e->SetCrmWriteType(writeType);
    e->CrmLookupName = P.Attr(QStringLiteral("grid"));
    e->SetCrmRecordType(P.Attr(QStringLiteral("recordtype")));
    const QString def = P.Attr(QStringLiteral("default"));
    if (def == u"crm_parent_id")
        e->SetCrmDefaultValue(F.ParentType == e->CrmRecordType() ? F.ParentID : QString());
    else if (def == u"crm_user_id")
        e->SetCrmDefaultValue(CrmCore ? CrmCore->UserID : F.UserID);
    e->SetCrmRequired(B(QStringLiteral("required"), false));
    const bool recommended = B(QStringLiteral("recommended"), false);
    const bool important = B(QStringLiteral("important"), false);
    ApplyLabelPlace(e);
    StyleCaptionLabel(e->CrmLabel(), recommended ? QColor(0, 0, 0xFF) : QColor(0x83, 0x8A, 0x9A),
                      important, CrmFontSize);
    e->SetCrmLabelCaption(T(QStringLiteral("label")));
    ApplyFieldFont(e);
    R.Edits.push_back(e);
}

void TBuilder::ReadPicklist()
{
    auto* c = new TCrmComboBox(ParentWidget());
    c->SetStyle(csOwnerDrawFixed);
    QPalette pal = c->palette();
    pal.setColor(QPalette::Text, QColor(0x26, 0x26, 0x26));
    c->setPalette(pal);
    Place(c, {12, 1}, false);
    c->CrmDataField = P.Attr(QStringLiteral("field"));
    c->SetCrmRequired(B(QStringLiteral("important"), false));
    c->SetCrmShowNull(B(QStringLiteral("showempty"), false));
    c->CrmOnChangeScript = A(QStringLiteral("onchange"));
    c->CrmOnModifyScript = A(QStringLiteral("onmodify"));
    if (!c->CrmOnModifyScript.isEmpty())
        c->CrmOnChangeScript = c->CrmOnModifyScript;
    c->CrmUseDataValue = !B(QStringLiteral("usetext"), false);
    c->SetCrmSelectorName(P.Attr(QStringLiteral("list")));
    if (DataForm)
        c->SetCrmMultiSelector(DataForm->Selector());
    if (P.Attr(QStringLiteral("labelposition")) == u"top") {
        c->SetCrmLabelPosition(lpAbove);
        c->SetCrmLabelSpacing(2);
    } else {
        c->SetCrmLabelPosition(lpLeft);
        c->SetCrmLabelSpacing(P.HasAttr(QStringLiteral("labelspace"))
                                  ? N(QStringLiteral("labelspace"), 0) * 8
                                  : LabelWidth);
    }
    if (c->CrmLabel()) {
        StyleCaptionLabel(c->CrmLabel(), QColor(0x83, 0x8A, 0x9A), false, 8);
        c->CrmLabel()->setText(T(QStringLiteral("label")));
        c->CrmLabel()->adjustSize();
    }
    if (F.Data)
        c->SetCrmDataSource(F.Data);
    ApplyFieldFont(c);
    R.Combos.push_back(c);
}

void TBuilder::ReadCheckBox()
{
    auto* c = new TCrmCheckBox(ParentWidget());
    c->SetCrossType(ctChar);
    c->SetCheckChar(QChar(0x2718));
    QPalette pal = c->palette();
    pal.setColor(QPalette::WindowText, CrmColorText);
    c->setPalette(pal);
    Place(c, {12, 1}, false);
    c->CrmDataField = P.Attr(QStringLiteral("field"));
    c->SetCaption(T(QStringLiteral("label")));
    c->CrmOnChangeScript = A(QStringLiteral("onchange"));
    if (F.Data)
        c->SetCrmDataSource(F.Data);
    ApplyFieldFont(c);
    R.CheckBoxes.push_back(c);
}

void TBuilder::ReadPicture()
{
    auto* pic = new TCrmPicture(ParentWidget());
    Place(pic, {8, 8}, false);
    pic->CrmDataField = P.Attr(QStringLiteral("field"));
    // The folder names a place under the cache folder; a name that would
    // leave it gives no folder.
    QString folder = A(QStringLiteral("folder"));
    folder.replace(u'\\', u'/');
    const bool escapes = folder.startsWith(u'/') || folder.split(u'/').contains(QStringLiteral(".."));
    if (!escapes && CrmApi)
        pic->Path = CrmApi->AppPath() + QStringLiteral("Cache/") + folder + u'/';
    if (F.Data)
        pic->SetCrmDataSource(F.Data);
}

void TBuilder::ReadGrid()
{
    TGridElement g;
    g.Name = P.Attr(QStringLiteral("name"));
    auto flag = [this](const char* name, bool def) -> std::optional<bool> {
        const QString n = QString::fromLatin1(name);
        if (!P.HasAttr(n))
            return std::nullopt;
        return TextToBool(P.Attr(n), def);
    };
    g.SearchVisible = flag("searchvisible", true);
    g.Paging = flag("pagging", true);
    g.ToolbarVisible = flag("toolbarvisible", true);
    g.HeaderVisible = flag("headervisible", true);
    g.Numbering = flag("numbering", false);
    std::unique_ptr<IFormGrid> grid = F.NewGrid ? F.NewGrid(ParentWidget(), g) : nullptr;
    if (!grid || !grid->Widget())
        return;
    Place(grid->Widget(), {12, 5}, false, false);
    grid->SetParentID(F.Data ? F.Data->GetActualID() : QString());
    R.Grids.push_back(std::move(grid));
}

void TBuilder::ReadLabel()
{
    auto* l = new QLabel(ParentWidget());
    l->setFont(CrmFont());
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, QColor(0x26, 0x26, 0x26));
    l->setPalette(pal);
    l->setText(T(QStringLiteral("caption")));
    Place(l, {12, 1}, false);
}

void TBuilder::StyleTopButton(TCrmFlatButton* Button)
{
    Button->SetFontColor(QColor(0x26, 0x26, 0x26));
    if (DataForm)
        Button->SetImages(&DataForm->ImageList);
    Button->SetImageIndex(ImageIndexByName(A(QStringLiteral("icon"))));
    Button->setToolTip(T(QStringLiteral("hint")));
    const QString caption = T(QStringLiteral("label"));
    Button->SetCaption(caption);
    if (caption.isEmpty())
        Button->setFixedWidth(26);
    else
        Button->SetAutoSize(true);
    // The bar's layout keeps the width the button gave itself.
    Button->setMinimumSize(Button->width(), 30);
    Button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    if (F.TopPanel) {
        auto* box = qobject_cast<QBoxLayout*>(F.TopPanel->layout());
        if (box) {
            int at = box->count();
            if (F.SeparatorButton) {
                const int sep = box->indexOf(F.SeparatorButton);
                if (sep >= 0)
                    at = sep + 1 + int(R.TopButtons.size());
            }
            box->insertWidget(at, Button);
        }
    }
    R.TopButtons.push_back(Button);
}

void TBuilder::ReadGroup()
{
    GroupSeen = true;
    GroupMenu = new QMenu(F.Form);
    ApplyFlatMenuStyle(GroupMenu);
    R.GroupMenus.push_back(GroupMenu);
    auto* button = new TCrmFlatButton(F.TopPanel ? F.TopPanel : F.Form);
    button->SetDuoStyle(false);
    button->SetArrow(true);
    button->SetDropDownMenu(GroupMenu);
    StyleTopButton(button);
}

void TBuilder::ReadButton()
{
    const QString action = P.Attr(QStringLiteral("action")).toUpper();
    if (GroupSeen && GroupMenu) {
        auto* item = GroupMenu->addAction(T(QStringLiteral("label")));
        const int image = ImageIndexByName(A(QStringLiteral("icon")));
        if (image >= 0 && DataForm)
            item->setIcon(DataForm->ImageList.Image(image));
        item->setToolTip(T(QStringLiteral("hint")));
        item->setData(action);
        QObject::connect(item, &QAction::triggered, item, [action, frame = &F] {
            if (frame->OnButtonAction)
                frame->OnButtonAction(action);
        });
        R.MenuItems.push_back(item);
        return;
    }
    auto* button = new TCrmFlatButton(F.TopPanel ? F.TopPanel : F.Form);
    button->ActionName = action;
    QObject::connect(button, &TCrmFlatButton::OnClick, button, [button, frame = &F] {
        if (frame->OnButtonAction)
            frame->OnButtonAction(button->ActionName);
    });
    StyleTopButton(button);
}

} // namespace

TFormBuildResult BuildForm(const QString& Xml, TFormFrame& Frame)
{
    TBuilder b(Xml, Frame);
    return b.Run();
}
