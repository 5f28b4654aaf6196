/*
 * Binds script-side control objects to Qt widgets and registers the script classes TFont,
 * TControl, TGraphicControl, TWinControl and TCustomControl with their properties and methods.
 * Each TScriptControl keeps its widget, stores its own address on that widget so it can be found
 * again, and keeps the script-side state Qt has no place for: alignment, anchors, colours, hints
 * and the tab list. Property setters write that state and then call one of the Apply… or Realign
 * helpers, which push it onto the widget. Event handlers run through Fire, which counts nesting so
 * that a control freed inside a handler has its widget deleted only later. After each handler and
 * before Show, item lists the script edited are copied into combo boxes, list boxes and memos.
 * Every entry point first checks that it runs on the GUI thread and that the widget still exists.
 */
#include "script/host/ScriptControls.h"

#include "gui/CrmTheme.h"
#include "script/Executor.h"
#include "script/host/ScriptControlKit.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QEvent>
#include <QFocusEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyleOptionGroupBox>
#include <QThread>
#include <QTimer>
#include <QVariant>

#include <algorithm>

using namespace borvik::script;
using namespace borvik::scripthost;

namespace {

// The object of a widget: kept on the widget so that events, Controls[]
// and ActiveControl find the script's object of a widget.
const char* const ObjectProperty = "borvikScriptControl";

// How many handlers of script controls run on this (the GUI) thread.
int HandlerDepth = 0;

// The controls with item lists; windows and their scripts live on the GUI
// thread only.
std::vector<std::weak_ptr<TScriptControl>>& StringControls()
{
    // A function-local static, built on first use. It holds weak pointers, so the registry never
    // keeps a control alive. Adopt adds the controls that have item lists, and SyncAllStrings
    // prunes the expired entries.
    static std::vector<std::weak_ptr<TScriptControl>> Controls;
    return Controls;
}

} // namespace

// ---- TScriptControl ------------------------------------------------------------

TScriptControl::TScriptControl(QWidget* Widget, const QString& ScriptClass, bool Owned, TScriptControlKind Kind)
    : ComponentObject(ScriptClass), FWidget(Widget), FOwned(Owned), FKind(Kind)
{
    // Width, height and tab stop from these defaults are applied later, in Adopt. Only the colour
    // is taken here.
    const TScriptControlDefaults Defaults = ScriptControlDefaults(Kind);
    Color = Defaults.Color;
    FontColor = clWindowText;
    // A label takes its parent's colour; every window starts hidden.
    ParentColor = Kind == TScriptControlKind::Label;
    Visible = Kind != TScriptControlKind::Form;
    AutoSize = Kind == TScriptControlKind::Label || Kind == TScriptControlKind::Edit;
    if (Kind == TScriptControlKind::CheckBox || Kind == TScriptControlKind::RadioButton)
        Alignment = 1; // taRightJustify: the box left of the caption
    if (Widget)
        Widget->setProperty(ObjectProperty, QVariant::fromValue(quintptr(this)));
}

// The property is cleared first. A widget this object does not own outlives it, and Of must then
// return null for that widget rather than a dangling address.
TScriptControl::~TScriptControl()
{
    if (!FWidget)
        return;
    FWidget->setProperty(ObjectProperty, QVariant());
    if (!FOwned)
        return;
    // Never under a handler of its own window: hidden now, deleted once
    // the handlers have unwound.
    if (HandlerDepth > 0) {
        FWidget->hide();
        FWidget->deleteLater();
    } else {
        // With no handler running, the widget is deleted at once. This also deletes its Qt
        // children, whose own control objects keep null widget pointers from then on.
        delete FWidget.data();
    }
}

// The rename is mirrored onto visible text only while that text still equals the old name. For
// example, a button whose caption is still "Button1" follows a rename to "OkButton", while a
// caption the script has set stays as it is.
void TScriptControl::setName(const QString& NewName)
{
    const QString Old = name;
    ComponentObject::setName(NewName);
    QWidget* Widget = FWidget;
    if (!Widget)
        return;
    Widget->setObjectName(NewName);
    switch (FKind) {
    case TScriptControlKind::Form:
        if (Widget->windowTitle() == Old)
            Widget->setWindowTitle(NewName);
        break;
    case TScriptControlKind::Label:
        if (Caption == Old) {
            Caption = NewName;
            ApplyLabelText(*this);
        }
        break;
    case TScriptControlKind::GroupBox:
        if (auto* Box = qobject_cast<QGroupBox*>(Widget); Box && Box->title() == Old)
            Box->setTitle(NewName);
        break;
    case TScriptControlKind::Memo:
        if (auto* Memo = qobject_cast<QPlainTextEdit*>(Widget); Memo && Memo->toPlainText() == Old)
            Memo->setPlainText(NewName);
        break;
    case TScriptControlKind::ComboBox:
        if (auto* Box = qobject_cast<QComboBox*>(Widget); Box && Box->isEditable() && Box->currentText() == Old) {
            // Blocked so that the rename does not reach the combo box's edit-text handlers as if
            // the user had typed.
            const QSignalBlocker Quiet(Box);
            Box->setEditText(NewName);
        }
        break;
    case TScriptControlKind::Edit:
    case TScriptControlKind::Button:
    case TScriptControlKind::CheckBox:
    case TScriptControlKind::RadioButton:
        if (Widget->property("text").toString() == Old)
            Widget->setProperty("text", NewName);
        break;
    default: break;
    }
}

// Freeing from the script hides an owned window at once. The widget itself goes only when the
// destructor runs.
void TScriptControl::scriptFreed()
{
    ComponentObject::scriptFreed();
    Visible = false;
    if (FWidget && FOwned)
        FWidget->hide();
}

// Reads back the address the constructor stored. A widget without the property yields an invalid
// QVariant, which converts to 0, so the result is null.
TScriptControl* TScriptControl::Of(const QWidget* Widget)
{
    if (!Widget)
        return nullptr;
    return reinterpret_cast<TScriptControl*>(Widget->property(ObjectProperty).value<quintptr>());
}

// Until Adopt stores Self, a fresh object value is wrapped each time. After that the same script
// value is returned, so identity comparisons in scripts hold.
Value TScriptControl::SelfValue()
{
    if (!Self.h)
        return objectValue(shared_from_this());
    return Self;
}

// ParentValue holds the parent as a weak object box. A parent that has been freed, or that is not
// a script control, gives null.
TScriptControl* TScriptControl::ParentControl() const
{
    if (!ParentValue.h)
        return nullptr;
    auto Object = static_cast<ObjBox*>(ParentValue.h.get())->obj.lock();
    return dynamic_cast<TScriptControl*>(Object.get());
}

// An event counts as handled only when its entry exists and the stored callback is assigned. An
// entry that was cleared does not count.
bool TScriptControl::Handles(const QString& Event) const
{
    const auto It = Events.find(Event);
    return It != Events.end() && It->second.second.isAssigned();
}

bool TScriptControl::InHandler()
{
    return HandlerDepth > 0;
}

// Returns false without calling anything when no handler is assigned, so callers can fall back to
// the widget's own behaviour.
bool TScriptControl::Fire(const QString& Event, std::vector<Value>& Args, const Value* Sender)
{
    const auto It = Events.find(Event);
    if (It == Events.end() || !It->second.second.isAssigned())
        return false;
    const ScriptCallback Handler = It->second.second;
    std::vector<Value> Call;
    Call.reserve(Args.size() + 1);
    // Scripts expect Sender first. Callers that forward an event on behalf of another control pass
    // that control's value here.
    Call.push_back(Sender ? *Sender : SelfValue());
    Call.insert(Call.end(), Args.begin(), Args.end());
    {
        // The handler may free this object (and its window): it goes only
        // once the handler has returned, and its widget later still.
        const THandlerScope Handling;
        const auto Keep = shared_from_this();
        Handler.callWithVars(Call);
    }
    // Var parameters changed by the handler are copied back into the caller's vector. For example,
    // a key handler that sets Key to 0 leaves Args[0] as 0 for the caller to act on.
    for (size_t i = 0; i < Args.size() && i + 1 < Call.size(); ++i)
        Args[i] = Call[i + 1];
    // The handler may have edited any control's Items, so every registered list is brought up to
    // date before control returns to Qt.
    SyncAllStrings();
    return true;
}

bool TScriptControl::Fire(const QString& Event)
{
    std::vector<Value> None;
    return Fire(Event, None);
}

// THandlerScope is an RAII counter. Nesting works because each handler adds one and removes one,
// so depth 2 means a handler fired from inside another.
THandlerScope::THandlerScope()
{
    ++HandlerDepth;
}

THandlerScope::~THandlerScope()
{
    --HandlerDepth;
}

// Nothing happens when the list object is gone, the widget is gone, or the items equal the last
// copy pushed. Unchanged lists therefore cost one comparison per call.
void TScriptControl::SyncStrings()
{
    const auto List = Strings.lock();
    if (!List || !FWidget || List->items == SyncedStrings)
        return;
    const QStringList Items = List->items;
    SyncedStrings = Items;
    // Last is -1 for an empty list. For example, with a previous index of 4 and a new list of 3
    // items, the selection moves to index 2. With no items, min gives -1 and nothing is selected.
    const int Last = int(Items.size()) - 1;
    if (auto* Box = qobject_cast<QComboBox*>(FWidget.data())) {
        const int Index = Box->currentIndex();
        const QString Text = Box->currentText();
        const QSignalBlocker Quiet(Box); // a new list is no choice of the user
        Box->clear();
        Box->addItems(Items);
        Box->setCurrentIndex(std::min(Index, Last));
        // An editable combo box whose selection was lost by the refill gets back the text it
        // showed before.
        if (Box->isEditable() && Box->currentIndex() < 0)
            Box->setEditText(Text);
    } else if (auto* ListBox = qobject_cast<QListWidget*>(FWidget.data())) {
        const int Row = ListBox->currentRow();
        const QSignalBlocker Quiet(ListBox);
        ListBox->clear();
        ListBox->addItems(Items);
        ListBox->setCurrentRow(std::min(Row, Last));
    } else if (auto* Memo = qobject_cast<QPlainTextEdit*>(FWidget.data())) {
        // A memo's lines are joined with '\n'. Signals are not blocked here, unlike the two list
        // widgets.
        Memo->setPlainText(Items.join(QLatin1Char('\n')));
    }
}

void TScriptControl::SyncAllStrings()
{
    auto& Controls = StringControls();
    std::erase_if(Controls, [](const std::weak_ptr<TScriptControl>& Control) { return Control.expired(); });
    // The loop runs over a copy, so the registry may change while the loop runs without
    // invalidating the iteration.
    for (const auto& Control : std::vector(Controls))
        if (const auto Live = Control.lock())
            Live->SyncStrings();
}

// Every native method reaches the widget through here. A call from another thread, or on a control
// whose widget pointer is null, raises a script error instead of touching Qt.
QWidget& TScriptControl::Checked() const
{
    RequireGuiThread();
    if (!FWidget)
        throw NativeError(QStringLiteral("The window has been closed"));
    return *FWidget;
}

// ---- Defaults ---------------------------------------------------------------------

TScriptControlDefaults ScriptControlDefaults(TScriptControlKind Kind)
{
    // The defaults are given as width, height, background colour and whether the control starts as
    // a tab stop. Adopt sizes and focuses new controls from them, and ApplyColors treats a colour
    // equal to this default as the control's own.
    switch (Kind) {
    case TScriptControlKind::Form: return {320, 240, clBtnFace, false};
    case TScriptControlKind::Label: return {65, 17, clBtnFace, false};
    case TScriptControlKind::Edit: return {121, 21, clWindow, true};
    case TScriptControlKind::Memo: return {185, 89, clWindow, true};
    case TScriptControlKind::Button: return {75, 25, clBtnFace, true};
    case TScriptControlKind::CheckBox: return {97, 17, clBtnFace, true};
    case TScriptControlKind::RadioButton: return {97, 17, clBtnFace, false};
    case TScriptControlKind::ComboBox: return {145, 21, clWindow, true};
    case TScriptControlKind::ListBox: return {121, 97, clWindow, true};
    case TScriptControlKind::GroupBox: return {185, 105, clBtnFace, false};
    case TScriptControlKind::ScrollBar: return {121, 17, clBtnFace, true};
    case TScriptControlKind::Other: break;
    }
    // Other, and any kind not listed, gets a value-initialised default: zero size, so Adopt gives
    // such a widget no area.
    return {};
}

// Windows report outer bounds to scripts while Qt sizes the client widget. BoundsOf adds this
// frame and SetBoundsOf subtracts it. With a non-zero style, a script width of 320 becomes a
// widget width of 304. Style 0 adds nothing.
QSize ScriptWindowFrame(int BorderStyle)
{
    // The borders and the caption bar of the scripts' platform.
    return BorderStyle == 0 ? QSize(0, 0) : QSize(16, 39);
}

namespace borvik::scripthost {

// Throws before any application object exists as well as on worker threads. Both cases are refused
// the same way.
void RequireGuiThread()
{
    if (!QCoreApplication::instance() || QThread::currentThread() != QCoreApplication::instance()->thread())
        throw NativeError(QStringLiteral("Windows can only be used on the main thread"));
}

// Used by getters that read items from the widget, so a value the script wrote to Items in the
// same call is already visible.
QWidget& Synced(NativeCall& C)
{
    Obj(C).SyncStrings();
    return W(C);
}

// Only the low 32 bits of the 256-bit set are kept. That covers every set this file uses (anchors,
// font styles). An empty value reads as the empty set.
unsigned SetBits(const Value& V)
{
    return V.h ? unsigned(static_cast<SetObj*>(V.h.get())->bits.to_ulong() & 0xFFFFFFFFul) : 0u;
}

// The inverse of SetBits for values up to 32 bits. Bit n of Bits becomes element n of the script
// set.
Value SetOf(unsigned Bits)
{
    auto S = std::make_shared<SetObj>();
    S->bits = std::bitset<256>(Bits);
    Value V;
    V.k = VK::Set;
    V.h = std::move(S);
    return V;
}

// Negative values select palette roles by their low byte. Other values are packed with red in the
// low byte, then green, then blue. For example, 0x0000FF gives pure red and 0xFF0000 pure blue.
// clNone and clDefault give an invalid QColor, which callers take as "no colour".
QColor ToQColor(qint64 Color)
{
    if (Color == clNone || Color == clDefault)
        return QColor();
    if (Color < 0) {
        // The system colours: the palette's roles that play their part.
        const QPalette P = QApplication::palette();
        switch (int(Color & 0xFF)) {
        case 5: return P.color(QPalette::Base);       // clWindow
        case 8: return P.color(QPalette::Text);       // clWindowText
        case 13: return P.color(QPalette::Highlight); // clHighlight
        case 14: return P.color(QPalette::HighlightedText);
        case 16: return P.color(QPalette::Dark);                     // clBtnShadow
        case 17: return P.color(QPalette::Disabled, QPalette::Text); // clGrayText
        case 18: return P.color(QPalette::ButtonText);               // clBtnText
        case 20: return P.color(QPalette::Light);                    // clBtnHighlight
        case 23: return P.color(QPalette::ToolTipText);              // clInfoText
        case 24: return P.color(QPalette::ToolTipBase);              // clInfoBk
        default: return P.color(QPalette::Window);                   // clBtnFace and the rest
        }
    }
    return QColor(int(Color & 0xFF), int((Color >> 8) & 0xFF), int((Color >> 16) & 0xFF));
}

QFont DialogFont()
{
    // New controls and unplaced ones with ParentFont get this font. Placed ones inherit from their
    // parent instead.
    QFont F(CrmFontName);
    F.setPointSize(8);
    return F;
}

// Labels and Other have no tab stop of their own. PlaceOn keeps them out of the parent's TabList,
// and ControlsOf lists them first.
bool IsWinControl(const TScriptControl& Control)
{
    return Control.Kind() != TScriptControlKind::Label && Control.Kind() != TScriptControlKind::Other;
}

// Aligned children fill this rectangle. For anything but a group box it is the whole widget, in
// the widget's own coordinates.
QRect ClientArea(TScriptControl& Control)
{
    QWidget* Widget = Control.Widget();
    if (!Widget)
        return {};
    QRect Area = Widget->rect();
    if (auto* Box = qobject_cast<QGroupBox*>(Widget)) {
        // Aligned controls leave the caption free, as on the platform.
        QStyleOptionGroupBox Option;
        Option.initFrom(Box);
        Option.text = Box->title();
        Option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
        const QRect Contents = Box->style()->subControlRect(QStyle::CC_GroupBox, &Option, QStyle::SC_GroupBoxContents, Box);
        // If the style gives no contents rectangle, 2 pixels are left at the sides and bottom and
        // one line of the font at the top for the title.
        Area = Contents.isValid() ? Contents : Area.adjusted(2, Box->fontMetrics().height(), -2, -2);
    }
    return Area;
}

// The baseline for anchors: the child's geometry and the parent's client size at this moment.
// ApplyAnchors measures later size changes against it. Nothing is recorded for unplaced controls.
void CaptureAnchors(TScriptControl& Control)
{
    QWidget* Widget = Control.Widget();
    TScriptControl* Parent = Control.ParentControl();
    if (!Widget || !Parent || !Parent->Widget())
        return;
    Control.AnchorGeometry = Widget->geometry();
    Control.AnchorParentSize = ClientArea(*Parent).size();
}

namespace {

// Anchors of a control placed on a parent whose client area changed size.
void ApplyAnchors(TScriptControl& Child, QSize Now)
{
    // Left|Top (3) is the default and means "stay put". A child that was never captured has an
    // empty baseline and is left alone.
    QWidget* Widget = Child.Widget();
    if (!Widget || Child.AnchorParentSize.isEmpty() || Child.Anchors == 3u)
        return;
    // Starting from the captured rectangle rather than the current one keeps repeated resizes from
    // adding up rounding errors.
    QRect R = Child.AnchorGeometry;
    const int Dx = Now.width() - Child.AnchorParentSize.width();
    const int Dy = Now.height() - Child.AnchorParentSize.height();
    const bool Left = Child.Anchors & 1u, Top = Child.Anchors & 2u, Right = Child.Anchors & 4u,
               Bottom = Child.Anchors & 8u;
    // For example, if the parent grew 40 pixels wider: anchored left and right, the child grows 40
    // pixels; anchored right only, it moves 40; anchored on neither side, it moves 20 and keeps
    // its place relative to the middle. Widths never go below 0.
    if (Left && Right)
        R.setWidth(std::max(0, R.width() + Dx));
    else if (Right)
        R.moveLeft(R.left() + Dx);
    else if (!Left)
        R.moveLeft(R.left() + Dx / 2);
    if (Top && Bottom)
        R.setHeight(std::max(0, R.height() + Dy));
    else if (Bottom)
        R.moveTop(R.top() + Dy);
    else if (!Top)
        R.moveTop(R.top() + Dy / 2);
    Widget->setGeometry(R);
}

} // namespace

// Children with Align 1 to 5 are laid out in the client area. Align 0 children follow their
// anchors. Align 6 and hidden aligned children are not moved.
void Realign(TScriptControl& Parent)
{
    if (!Parent.Widget())
        return;
    QRect Free = ClientArea(Parent);
    const QSize Now = Free.size();
    // Indexed directly by Align, so slots 0 and 6 stay unused.
    std::vector<std::shared_ptr<TScriptControl>> Aligned[7];
    // Expired children and those without a widget are skipped, not removed.
    for (const auto& Weak : Parent.Children) {
        const auto Child = Weak.lock();
        if (!Child || !Child->Widget())
            continue;
        if (Child->Align > 0 && Child->Align < 6 && Child->Visible)
            Aligned[Child->Align].push_back(Child);
        else if (Child->Align == 0)
            ApplyAnchors(*Child, Now);
    }
    // The platform's order: top, bottom, left, right, then the rest.
    auto ByTop = [](const auto& A, const auto& B) { return A->Widget()->y() < B->Widget()->y(); };
    // The bottom and right groups are sorted in reverse, so the child nearest that edge is laid
    // out first and ends up outermost. stable_sort keeps insertion order among equal positions.
    auto ByLeft = [](const auto& A, const auto& B) { return A->Widget()->x() < B->Widget()->x(); };
    std::stable_sort(Aligned[1].begin(), Aligned[1].end(), ByTop);
    std::stable_sort(Aligned[2].begin(), Aligned[2].end(), [&](const auto& A, const auto& B) { return ByTop(B, A); });
    std::stable_sort(Aligned[3].begin(), Aligned[3].end(), ByLeft);
    std::stable_sort(Aligned[4].begin(), Aligned[4].end(), [&](const auto& A, const auto& B) { return ByLeft(B, A); });
    // Each top-aligned child takes the full free width at its own height, and the free rectangle
    // shrinks from the top. For example, in 240 pixels of height, a 25-pixel child lands at y=0
    // and the free area starts at 25.
    for (const auto& C : Aligned[1]) {
        C->Widget()->setGeometry(Free.left(), Free.top(), Free.width(), C->Widget()->height());
        Free.setTop(Free.top() + C->Widget()->height());
    }
    // QRect::bottom() is the last row, hence the +1. For example, with the free bottom at 239, a
    // 20-pixel child lands at y=220 and the free bottom becomes 219.
    for (const auto& C : Aligned[2]) {
        C->Widget()->setGeometry(Free.left(), Free.bottom() + 1 - C->Widget()->height(), Free.width(),
                                 C->Widget()->height());
        Free.setBottom(Free.bottom() - C->Widget()->height());
    }
    // Left and right children get the height that remains after the top and bottom groups.
    for (const auto& C : Aligned[3]) {
        C->Widget()->setGeometry(Free.left(), Free.top(), C->Widget()->width(), Free.height());
        Free.setLeft(Free.left() + C->Widget()->width());
    }
    for (const auto& C : Aligned[4]) {
        C->Widget()->setGeometry(Free.right() + 1 - C->Widget()->width(), Free.top(), C->Widget()->width(),
                                 Free.height());
        Free.setRight(Free.right() - C->Widget()->width());
    }
    // Client children all receive the same remaining rectangle, so two of them overlap.
    for (const auto& C : Aligned[5])
        C->Widget()->setGeometry(Free);
}

QString LabelDisplayText(const TScriptControl& Control)
{
    const QString& Text = Control.Caption;
    // Returns the caption unchanged when ShowAccelChar is off or there is no ampersand.
    if (!Control.ShowAccelChar || !Text.contains(u'&'))
        return Text;
    // "&&" shows one ampersand; a single one marks the next character.
    QString Shown;
    Shown.reserve(Text.size());
    // A trailing single '&' has no next character and is dropped. For example, "A&&B&" shows as
    // "A&B" and "&File" shows as "File".
    for (qsizetype i = 0; i < Text.size(); ++i) {
        if (Text[i] == u'&' && i + 1 < Text.size()) {
            ++i;
            Shown += Text[i];
        } else if (Text[i] != u'&') {
            Shown += Text[i];
        }
    }
    return Shown;
}

// The label keeps the raw Caption on the script side. This function chooses what the QLabel
// displays.
void ApplyLabelText(TScriptControl& Control)
{
    auto* Label = qobject_cast<QLabel*>(Control.Widget());
    if (!Label)
        return;
    // A label that names the control it focuses keeps the mark as the
    // widget's mnemonic.
    TScriptControl* Focus = nullptr;
    if (Control.FocusControl.h)
        Focus = dynamic_cast<TScriptControl*>(static_cast<ObjBox*>(Control.FocusControl.h.get())->obj.lock().get());
    // QLabel itself underlines the marked character and focuses the buddy widget when the label
    // has a buddy. The raw caption is handed over only in that case. Otherwise the ampersands are
    // removed beforehand.
    if (Focus && Focus->Widget() && Control.ShowAccelChar) {
        Label->setText(Control.Caption);
        Label->setBuddy(Focus->Widget());
    } else {
        Label->setBuddy(nullptr);
        Label->setText(LabelDisplayText(Control));
    }
    // Text length changed, so an AutoSize label resizes here.
    AdjustAutoSize(Control);
}

// Only Edit and Label kinds resize. Anything else returns after the AutoSize check or the label
// cast.
void AdjustAutoSize(TScriptControl& Control)
{
    QWidget* Widget = Control.Widget();
    if (!Widget || !Control.AutoSize)
        return;
    if (Control.Kind() == TScriptControlKind::Edit) {
        // The platform's edit is its font's height and four pixels above and
        // below (21 for 8 points).
        const int Height = std::max(QFontMetrics(Widget->font()).height() + 8, Widget->minimumSizeHint().height());
        Widget->resize(Widget->width(), Height);
        return;
    }
    auto* Label = qobject_cast<QLabel*>(Widget);
    if (!Label)
        return;
    const QFontMetrics Metrics(Label->font());
    QString Text = LabelDisplayText(Control);
    // An empty caption is measured as one space, so the label keeps a line's height rather than
    // collapsing to zero.
    if (Text.isEmpty())
        Text = QStringLiteral(" ");
    QRect Needed;
    // A word-wrapped label keeps its width and only its height grows. An unwrapped one is measured
    // on one line with an effectively unlimited box.
    if (Label->wordWrap())
        Needed = Metrics.boundingRect(QRect(0, 0, std::max(1, Widget->width()), 100000), Qt::TextWordWrap, Text);
    else
        Needed = Metrics.boundingRect(QRect(0, 0, 100000, 100000), 0, Text);
    QRect R = Widget->geometry();
    // For example, a right-aligned label at left 100 with width 65 (right edge 164) that needs 40
    // pixels gets left 125 and keeps its right edge at 164.
    const int Width = Label->wordWrap() ? R.width() : Needed.width();
    // A right-aligned label keeps its right edge, a centred one its middle.
    if (Control.Alignment == 1)
        R.setLeft(R.right() + 1 - Width);
    else if (Control.Alignment == 2)
        R.setLeft(R.left() + (R.width() - Width) / 2);
    R.setWidth(Width);
    R.setHeight(Needed.height());
    Widget->setGeometry(R);
}

// Rebuilds the widget's palette from Color, ParentColor and FontColor on every call, so earlier
// changes do not pile up.
void ApplyColors(TScriptControl& Control)
{
    QWidget* Widget = Control.Widget();
    if (!Widget)
        return;
    // Text-entry kinds paint their background with the Base role. The rest use Window, and buttons
    // also use Button.
    const bool Base = Control.Kind() == TScriptControlKind::Edit || Control.Kind() == TScriptControlKind::Memo ||
                      Control.Kind() == TScriptControlKind::ComboBox || Control.Kind() == TScriptControlKind::ListBox;
    const TScriptControlDefaults Defaults = ScriptControlDefaults(Control.Kind());
    // A placed control or a window starts from an empty palette, whose unset roles Qt resolves
    // from the widget's parent or the application. An unplaced control starts from a copy of the
    // application palette.
    QPalette P = Control.Placed() || Control.IsWindow() ? QPalette() : QApplication::palette();
    // A colour equal to the kind's default is not written, so such a control keeps following the
    // theme.
    if (!Control.ParentColor && Control.Color != Defaults.Color) {
        const QColor Fill = ToQColor(Control.Color);
        if (Fill.isValid()) {
            P.setColor(Base ? QPalette::Base : QPalette::Window, Fill);
            if (Control.Kind() == TScriptControlKind::Button)
                P.setColor(QPalette::Button, Fill);
        }
    }
    // The font colour is applied to all three text roles, so it shows on labels, edits and buttons
    // alike.
    if (Control.FontColor != clWindowText) {
        const QColor Text = ToQColor(Control.FontColor);
        if (Text.isValid())
            for (const auto Role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
                P.setColor(Role, Text);
    }
    Widget->setPalette(P);
    // A label that is not transparent paints its colour.
    if (Control.Kind() == TScriptControlKind::Label)
        Widget->setAutoFillBackground(!Control.Transparent && !Control.ParentColor);
}

// The result depends on ancestors, so it is recomputed for the whole subtree whenever any link in
// the chain changes.
void ApplyHints(TScriptControl& Control)
{
    QWidget* Widget = Control.Widget();
    if (!Widget)
        return;
    // Hints show where ShowHint says so, the control's own or, while
    // ParentShowHint, its parent's.
    bool Show = Control.ShowHint;
    // Walks up while ParentShowHint is set. If the chain runs out of parents, hints end up off.
    for (TScriptControl* C = &Control; C && C->ParentShowHint;) {
        C = C->ParentControl();
        Show = C && C->ShowHint;
    }
    Widget->setToolTip(Show ? Control.Hint : QString());
    for (const auto& Weak : Control.Children)
        if (const auto Child = Weak.lock())
            ApplyHints(*Child);
}

namespace {

// Depth first. Each child comes before its own descendants, in TabList order. A child without
// TabFocus is still descended into, so controls inside a group box that is not a tab stop keep
// their place.
void CollectTabChain(TScriptControl& Parent, std::vector<QWidget*>& Chain)
{
    for (const auto& Weak : Parent.TabList) {
        const auto Child = Weak.lock();
        if (!Child || !Child->Widget())
            continue;
        if (Child->Widget()->focusPolicy() & Qt::TabFocus)
            Chain.push_back(Child->Widget());
        CollectTabChain(*Child, Chain);
    }
}

} // namespace

// Links consecutive widgets with Qt's tab order and returns the first one, or null when there is
// none.
QWidget* ApplyTabOrder(TScriptControl& Window)
{
    std::vector<QWidget*> Chain;
    CollectTabChain(Window, Chain);
    for (size_t i = 1; i < Chain.size(); ++i)
        QWidget::setTabOrder(Chain[i - 1], Chain[i]);
    return Chain.empty() ? nullptr : Chain.front();
}

// Builds a set-valued property on an unsigned field. Writes keep only the bits in Mask (15 for the
// four anchor sides), and After runs once the field is stored.
void SetStateProperty(ClassBuilder& Class, const QString& Declaration, unsigned TScriptControl::*Field, unsigned Mask,
                      std::function<void(NativeCall&, TScriptControl&)> After)
{
    Class.property(
        Declaration,
        [Field](NativeCall& C) {
            // Called for its check (GUI thread, widget present), not for the widget it returns.
            W(C);
            C.result = SetOf(Obj(C).*Field);
        },
        [Field, Mask, After](NativeCall& C) {
            W(C);
            Obj(C).*Field = SetBits(C.arg(0)) & Mask;
            if (After)
                After(C, Obj(C));
        });
}

// Script-facing bounds. A window's size includes the frame from ScriptWindowFrame, while a placed
// control's bounds are its Qt geometry in parent coordinates.
QRect BoundsOf(TScriptControl& Control)
{
    QWidget* Widget = Control.Widget();
    if (!Widget)
        return {};
    if (!Control.IsWindow())
        return Widget->geometry();
    const QSize Frame = ScriptWindowFrame(Control.BorderStyle);
    return {Widget->pos(), Widget->size() + Frame};
}

// For windows, the frame is taken off before resizing, and negative results are clamped to 0.
void SetBoundsOf(TScriptControl& Control, QRect Bounds)
{
    QWidget* Widget = Control.Widget();
    if (!Widget)
        return;
    if (Control.IsWindow()) {
        const QSize Frame = ScriptWindowFrame(Control.BorderStyle);
        Widget->move(Bounds.topLeft());
        Widget->resize(std::max(0, Bounds.width() - Frame.width()), std::max(0, Bounds.height() - Frame.height()));
        Realign(Control); // at once, also while the window is hidden
        return;
    }
    // Negative width or height becomes 0.
    Widget->setGeometry(Bounds.left(), Bounds.top(), std::max(0, Bounds.width()), std::max(0, Bounds.height()));
    Realign(Control);
    // Re-captured after each explicit move, so anchors measure later parent resizes from where the
    // script put the control.
    CaptureAnchors(Control);
    // Resizing an aligned child changes the space left for its siblings, so the parent is laid out
    // again.
    if (TScriptControl* Parent = Control.ParentControl(); Parent && Control.Align != 0)
        Realign(*Parent);
    // Its width just changed, and a word-wrapped auto-size label's height depends on that width.
    if (Control.Kind() == TScriptControlKind::Label && Control.AutoSize && qobject_cast<QLabel*>(Widget)->wordWrap())
        AdjustAutoSize(Control);
}

// Finishes a newly created control: ownership, script value, font, size, focus policy, item list
// and event hooks, in that order.
void Adopt(NativeCall& C, const std::shared_ptr<TScriptControl>& Object, int OwnerArg)
{
    TScriptControl* Raw = Object.get();
    QWidget* Widget = Raw->Widget();
    // With a component Owner argument, the owner takes the object into its component list. A
    // missing or non-component argument skips this.
    if (auto* Owner = C.objArg<ComponentObject>(OwnerArg))
        Owner->insertComponent(Object);
    C.construct(Object);
    // C.result holds the script value just constructed. Storing it in Self makes SelfValue return
    // this same value from then on.
    Raw->Self = C.result;
    const TScriptControlKind Kind = Raw->Kind();
    const TScriptControlDefaults Defaults = ScriptControlDefaults(Kind);
    Widget->setFont(DialogFont());
    // A form is sized so that its outer bounds, frame included, match the default width and
    // height.
    if (Kind == TScriptControlKind::Form)
        Widget->resize(Defaults.Width - ScriptWindowFrame(Raw->BorderStyle).width(),
                       Defaults.Height - ScriptWindowFrame(Raw->BorderStyle).height());
    else
        Widget->setGeometry(0, 0, Defaults.Width, Defaults.Height);
    // Labels and group boxes are then forced to NoFocus, so the tab-stop default only decides
    // between strong and click focus for the remaining kinds.
    if (Kind != TScriptControlKind::Form && Kind != TScriptControlKind::Other)
        Widget->setFocusPolicy(Defaults.TabStop ? Qt::StrongFocus : Qt::ClickFocus);
    if (Kind == TScriptControlKind::Label || Kind == TScriptControlKind::GroupBox)
        Widget->setFocusPolicy(Qt::NoFocus);
    // Only these three kinds get an Items list, and only they are registered for syncing.
    // StringsValue keeps the list object alive through its script value, while Strings only
    // watches it.
    if (Kind == TScriptControlKind::ComboBox || Kind == TScriptControlKind::ListBox || Kind == TScriptControlKind::Memo) {
        auto Strings = std::make_shared<StringListObject>();
        Raw->Strings = Strings;
        Raw->StringsValue = C.adopt(std::move(Strings));
        StringControls().push_back(Object);
    }
    InstallEvents(*Raw);
}

} // namespace borvik::scripthost

// ---- TControl, TWinControl, TFont ------------------------------------------------------

class TScriptFont final : public ScriptObject {
public:
    // Holds the control weakly. Once the control is freed, every property call on a kept TFont
    // reference raises a script error.
    explicit TScriptFont(const std::shared_ptr<TScriptControl>& Control) : FControl(Control) {}
    QString scriptClassName() const override { return QStringLiteral("TFont"); }
    TScriptControl& Control() const
    {
        const auto Object = FControl.lock();
        if (!Object)
            throw NativeError(QStringLiteral("Object has been freed"));
        return *Object;
    }
    // Reads the widget's current font, so the values reflect inheritance from the parent as well.
    QFont Font() const { return Control().Checked().font(); }
    // A font changed by the script is the control's own from now on.
    void SetFont(const QFont& Font) const
    {
        // Changes are applied to the widget at once. The font has no state of its own besides the
        // control reference.
        TScriptControl& Object = Control();
        Object.Checked().setFont(Font);
        Object.ParentFont = false;
        AdjustAutoSize(Object);
    }

private:
    std::weak_ptr<TScriptControl> FControl;
};

namespace {

TScriptFont& FontSelf(NativeCall& C)
{
    return C.self<TScriptFont>();
}

// Every property reads the font, changes one attribute and writes it back through SetFont.
// Together these make the font the control's own and recompute AutoSize.
void RegisterFont(Environment& Env)
{
    auto Font = Env.addClass(QStringLiteral("TFont"), QStringLiteral("TPersistent"));
    Font.property(
        QStringLiteral("property Name: String read write"), [](NativeCall& C) { C.setResult(FontSelf(C).Font().family()); },
        [](NativeCall& C) {
            QFont F = FontSelf(C).Font();
            // A blank name leaves the family unchanged, but the font is still written back, which
            // clears ParentFont.
            if (!C.strArg(0).trimmed().isEmpty())
                F.setFamily(C.strArg(0).trimmed());
            FontSelf(C).SetFont(F);
        });
    Font.property(
        QStringLiteral("property Size: Integer read write"),
        [](NativeCall& C) {
            const QFont F = FontSelf(C).Font();
            // A font set in pixels is reported in points at 96 pixels per inch. For example, a
            // 16-pixel font reads as 12.
            C.setResult(int64_t(F.pointSize() > 0 ? F.pointSize() : std::lround(F.pixelSize() * 72.0 / 96.0)));
        },
        [](NativeCall& C) {
            QFont F = FontSelf(C).Font();
            // The sign is ignored and the size clamped to 1..500, so -10 gives 10 points.
            F.setPointSize(int(std::clamp<int64_t>(std::llabs(C.intArg(0)), 1, 500)));
            FontSelf(C).SetFont(F);
        });
    // Height in pixels as the platform writes it: negative for the height
    // of the characters (8 points are -11 at 96 pixels per inch).
    Font.property(
        QStringLiteral("property Height: Integer read write"),
        [](NativeCall& C) {
            const QFont F = FontSelf(C).Font();
            C.setResult(int64_t(F.pixelSize() > 0 ? -F.pixelSize() : -std::lround(F.pointSizeF() * 96.0 / 72.0)));
        },
        [](NativeCall& C) {
            QFont F = FontSelf(C).Font();
            // The absolute value is taken as pixels and converted to points. For example, 11 or
            // -11 both give 8.25 points.
            F.setPointSizeF(double(std::clamp<int64_t>(std::llabs(C.intArg(0)), 1, 700)) * 72.0 / 96.0);
            FontSelf(C).SetFont(F);
        });
    // The colour lives on the control, not in QFont, so it is applied through the palette.
    Font.property(
        QStringLiteral("property Color: TColor read write"),
        [](NativeCall& C) { C.setResult(int64_t(FontSelf(C).Control().FontColor)); },
        [](NativeCall& C) {
            TScriptControl& Object = FontSelf(C).Control();
            Object.Checked();
            Object.FontColor = C.intArg(0);
            Object.ParentFont = false;
            ApplyColors(Object);
        });
    Font.property(
        QStringLiteral("property Style: TFontStyles read write"),
        [](NativeCall& C) {
            const QFont F = FontSelf(C).Font();
            // Style bits are 1 bold, 2 italic, 4 underline and 8 strike-out. For example, bold and
            // underline read as 5.
            C.result = SetOf((F.bold() ? 1u : 0u) | (F.italic() ? 2u : 0u) | (F.underline() ? 4u : 0u) |
                             (F.strikeOut() ? 8u : 0u));
        },
        [](NativeCall& C) {
            const unsigned Bits = SetBits(C.arg(0));
            QFont F = FontSelf(C).Font();
            F.setBold(Bits & 1u);
            F.setItalic(Bits & 2u);
            F.setUnderline(Bits & 4u);
            F.setStrikeOut(Bits & 8u);
            FontSelf(C).SetFont(F);
        });
    // Copies both the QFont and the colour from another TFont. A source that is not a TFont leaves
    // this font unchanged.
    Font.method(QStringLiteral("procedure Assign(Source: TPersistent)"), [](NativeCall& C) {
        auto* From = C.objArg<TScriptFont>(0);
        if (!From)
            return;
        const QFont F = From->Font();
        const qint64 Color = From->Control().FontColor;
        FontSelf(C).SetFont(F);
        FontSelf(C).Control().FontColor = Color;
        ApplyColors(FontSelf(C).Control());
    });
}

using IntGet = int (QWidget::*)() const;

// Moves a control onto its new parent (nullptr: off any), keeping its
// geometry and taking its parent's font and colour where it does.
void PlaceOn(TScriptControl& Control, TScriptControl* Parent, const Value& ParentValue)
{
    // Both checks below run before anything changes, so a refused placement leaves the control as
    // it was.
    QWidget& Widget = Control.Checked();
    if (Parent && Control.Kind() == TScriptControlKind::Form)
        throw NativeError(QStringLiteral("A window has no parent control"));
    // Walks up from the new parent. Meeting the control itself means placing it would make a
    // cycle.
    for (TScriptControl* P = Parent; P; P = P->ParentControl())
        if (P == &Control)
            throw NativeError(QStringLiteral("A control cannot be placed on itself"));
    const auto Self = std::static_pointer_cast<TScriptControl>(Control.shared_from_this());
    // Expired entries are dropped along with the control itself while the old parent's lists are
    // scanned.
    if (TScriptControl* Old = Control.ParentControl()) {
        auto Same = [&](const std::weak_ptr<TScriptControl>& W) { return W.expired() || W.lock() == Self; };
        std::erase_if(Old->Children, Same);
        std::erase_if(Old->TabList, Same);
    }
    // Geometry is saved and set again around setParent. Qt's setParent also hides the widget,
    // which is why visibility is restored below.
    const QRect Geometry = Widget.geometry();
    // With a null parent the widget becomes a top-level window, but it is not shown here.
    Widget.setParent(Parent ? &Parent->Checked() : nullptr);
    Widget.setGeometry(Geometry);
    Control.ParentValue = Parent ? ParentValue : Value();
    // The control joins the end of the parent's Children and, if it has a window of its own, of
    // TabList.
    if (Parent) {
        Parent->Children.push_back(Self);
        if (IsWinControl(Control))
            Parent->TabList.push_back(Self);
        // A default-constructed QFont sets no attributes, so Qt resolves every one of them from
        // the new parent.
        if (Control.ParentFont)
            Widget.setFont(QFont()); // the parent's
        ApplyColors(Control);
        CaptureAnchors(Control);
        // Shows only if the script meant it to. This is the one place a newly placed control
        // becomes visible.
        Widget.setVisible(Control.Visible);
        if (Control.Align != 0)
            Realign(*Parent);
    } else if (Control.ParentFont) {
        Widget.setFont(DialogFont());
    }
    // Hints and auto-size run for both outcomes, since the parent chain and the font may have
    // changed either way.
    ApplyHints(Control);
    AdjustAutoSize(Control);
}

// The controls placed on a control as the platform lists them: the ones
// without a window of their own first, then the windowed ones, each in the
// order they were placed.
std::vector<std::shared_ptr<TScriptControl>> ControlsOf(TScriptControl& Parent)
{
    // Children that are freed or that have lost their widget are left out, so Controls[] indexes
    // only live controls.
    std::vector<std::shared_ptr<TScriptControl>> Graphic, Windowed;
    for (const auto& Weak : Parent.Children)
        if (const auto Child = Weak.lock(); Child && Child->Widget() && !Child->freed)
            (IsWinControl(*Child) ? Windowed : Graphic).push_back(Child);
    // Graphic controls come first, then windowed ones, each group in placement order.
    Graphic.insert(Graphic.end(), Windowed.begin(), Windowed.end());
    return Graphic;
}

// The cursors of the platform by their numbers.
Qt::CursorShape CursorShape(int Cursor, bool& Known)
{
    // Known is set false only for numbers not listed, and the caller then clears the widget's
    // cursor instead of setting one.
    Known = true;
    switch (Cursor) {
    case -2: return Qt::ArrowCursor;
    case -3: return Qt::CrossCursor;
    case -4: return Qt::IBeamCursor;
    case -6: return Qt::SizeBDiagCursor;
    case -7: return Qt::SizeVerCursor;
    case -8: return Qt::SizeFDiagCursor;
    case -9: return Qt::SizeHorCursor;
    case -10: return Qt::UpArrowCursor;
    case -11: case -17: return Qt::WaitCursor;
    case -12: case -16: return Qt::DragMoveCursor;
    case -13: case -18: return Qt::ForbiddenCursor;
    case -14: return Qt::SplitHCursor;
    case -15: return Qt::SplitVCursor;
    case -19: return Qt::BusyCursor;
    case -20: return Qt::WhatsThisCursor;
    case -21: return Qt::PointingHandCursor;
    case -22: return Qt::SizeAllCursor;
    default: Known = false; return Qt::ArrowCursor;
    }
}

// TControl members apply to every script control. TWinControl adds focus, tab order and the child
// list.
void RegisterControl(Environment& Env)
{
    auto Control = Env.addClass(QStringLiteral("TControl"), QStringLiteral("TComponent"));
    auto WinControl = Env.addClass(QStringLiteral("TWinControl"), QStringLiteral("TControl"));
    const char* const Sides[] = {"Left", "Top", "Width", "Height"};
    // One getter and setter pair per side, selected by Part. Both go through BoundsOf and
    // SetBoundsOf, so for a form these values include the frame.
    for (int Part = 0; Part < 4; ++Part) {
        Control.property(
            QStringLiteral("property %1: Integer read write").arg(QLatin1String(Sides[Part])),
            [Part](NativeCall& C) {
                W(C);
                const QRect R = BoundsOf(Obj(C));
                C.setResult(Part == 0 ? R.x() : Part == 1 ? R.y() : Part == 2 ? R.width() : R.height());
            },
            [Part](NativeCall& C) {
                W(C);
                QRect R = BoundsOf(Obj(C));
                // Values are clamped to ±100000 before they reach Qt. Setting Width on a form to
                // 400 gives a client widget 384 wide when it has a frame.
                const int V = int(std::clamp<int64_t>(C.intArg(0), -100000, 100000));
                switch (Part) {
                case 0: R.moveLeft(V); break;
                case 1: R.moveTop(V); break;
                case 2: R.setWidth(V); break;
                default: R.setHeight(V); break;
                }
                SetBoundsOf(Obj(C), R);
            });
    }
    // Sets all four values in one SetBoundsOf call, so aligned children and anchors are laid out
    // once rather than four times.
    Control.method(QStringLiteral("procedure SetBounds(ALeft, ATop, AWidth, AHeight: Integer)"), [](NativeCall& C) {
        W(C);
        auto V = [&C](int i) { return int(std::clamp<int64_t>(C.intArg(i), -100000, 100000)); };
        SetBoundsOf(Obj(C), QRect(V(0), V(1), V(2), V(3)));
    });
    // The client area: a window's is its frame's less the border; a
    // control's is the control.
    const char* const ClientSides[] = {"ClientWidth", "ClientHeight"};
    // Reads return the widget size with no frame added.
    for (int Part = 0; Part < 2; ++Part) {
        Control.property(
            QStringLiteral("property %1: Integer read write").arg(QLatin1String(ClientSides[Part])),
            [Part](NativeCall& C) { C.setResult(Part == 0 ? W(C).width() : W(C).height()); },
            [Part](NativeCall& C) {
                QWidget& Widget = W(C);
                const int V = int(std::clamp<int64_t>(C.intArg(0), 0, 100000));
                // A window is resized directly, so its frame is not involved. Other controls go
                // through SetBoundsOf, which also updates anchors and the parent layout.
                if (Obj(C).IsWindow()) {
                    Widget.resize(Part == 0 ? V : Widget.width(), Part == 0 ? Widget.height() : V);
                    Realign(Obj(C));
                    return;
                }
                QRect R = Widget.geometry();
                (Part == 0 ? R.setWidth(V) : R.setHeight(V));
                SetBoundsOf(Obj(C), R);
            });
    }
    // Where the caption is kept depends on the widget: a window's title, the label's stored raw
    // Caption (with its ampersands), a group box's title, or else the widget's "text" property.
    // Widgets without one read as an empty string.
    Control.property(
        QStringLiteral("property Caption: String read write"),
        [](NativeCall& C) {
            QWidget& Widget = W(C);
            if (Obj(C).IsWindow())
                C.setResult(Widget.windowTitle());
            else if (qobject_cast<QLabel*>(&Widget))
                C.setResult(Obj(C).Caption);
            else if (auto* Box = qobject_cast<QGroupBox*>(&Widget))
                C.setResult(Box->title());
            else
                C.setResult(Widget.property("text").toString());
        },
        [](NativeCall& C) {
            QWidget& Widget = W(C);
            const QString Text = C.strArg(0);
            if (Obj(C).IsWindow()) {
                Widget.setWindowTitle(Text);
            } else if (qobject_cast<QLabel*>(&Widget)) {
                Obj(C).Caption = Text;
                ApplyLabelText(Obj(C));
            } else if (auto* Box = qobject_cast<QGroupBox*>(&Widget)) {
                Box->setTitle(Text);
                // The title height changes the group box's client area, so its aligned children
                // are laid out again.
                Realign(Obj(C));
            } else {
                Widget.setProperty("text", Text);
            }
        });
    // Hints show where ShowHint is set on the control or, while
    // ParentShowHint, on its parent.
    Control.property(
        QStringLiteral("property Hint: String read write"), [](NativeCall& C) { W(C); C.setResult(Obj(C).Hint); },
        [](NativeCall& C) {
            W(C);
            Obj(C).Hint = C.strArg(0);
            ApplyHints(Obj(C));
        });
    // Reads the effective value by walking ParentShowHint links. If the chain runs out of parents,
    // the last value found is reported.
    Control.property(
        QStringLiteral("property ShowHint: Boolean read write"),
        [](NativeCall& C) {
            W(C);
            bool Show = Obj(C).ShowHint;
            for (TScriptControl* P = &Obj(C); P && P->ParentShowHint;) {
                P = P->ParentControl();
                Show = P ? P->ShowHint : Show;
            }
            C.setResult(Show);
        },
        [](NativeCall& C) {
            W(C);
            Obj(C).ShowHint = C.boolArg(0);
            // Setting ShowHint explicitly ends inheritance from the parent.
            Obj(C).ParentShowHint = false;
            ApplyHints(Obj(C));
        });
    StateProperty<bool>(Control, QStringLiteral("property ParentShowHint: Boolean read write"),
                        &TScriptControl::ParentShowHint, [](NativeCall&, TScriptControl& O) { ApplyHints(O); });
    // Visible is the property: whether the control is meant to show. A
    // control shows once it is placed on a window that shows.
    Control.property(
        QStringLiteral("property Visible: Boolean read write"),
        [](NativeCall& C) {
            // For a window the getter reports whether it is on screen. For other controls it
            // reports the stored intent, which may be true while the control is still unplaced.
            QWidget& Widget = W(C);
            C.setResult(Obj(C).IsWindow() ? Widget.isVisible() : Obj(C).Visible);
        },
        [](NativeCall& C) {
            QWidget& Widget = W(C);
            TScriptControl& O = Obj(C);
            O.Visible = C.boolArg(0);
            // PrepareWindow runs only on the transition from hidden to shown, not when Visible is
            // set again on a window that is already showing.
            if (O.IsWindow()) {
                if (O.Visible && !Widget.isVisible())
                    PrepareWindow(O);
                Widget.setVisible(O.Visible);
            } else if (O.Placed()) {
                Widget.setVisible(O.Visible);
                if (TScriptControl* Parent = O.ParentControl(); Parent && O.Align != 0)
                    Realign(*Parent);
            }
        });
    // Enabled is the control's own, whatever its parent's.
    Control.property(
        QStringLiteral("property Enabled: Boolean read write"),
        [](NativeCall& C) { C.setResult(!W(C).testAttribute(Qt::WA_ForceDisabled)); },
        [](NativeCall& C) { W(C).setEnabled(C.boolArg(0)); });
    // StateProperty stores the value first. Values outside 0..6 are then reset to 0, and the
    // parent is laid out again.
    StateProperty<int>(Control, QStringLiteral("property Align: TAlign read write"), &TScriptControl::Align,
                       [](NativeCall&, TScriptControl& O) {
                           if (O.Align < 0 || O.Align > 6)
                               O.Align = 0;
                           if (TScriptControl* Parent = O.ParentControl())
                               Realign(*Parent);
                       });
    // After new anchors are set, the baseline is captured again from the current geometry.
    SetStateProperty(Control, QStringLiteral("property Anchors: TAnchors read write"), &TScriptControl::Anchors, 15u,
                     [](NativeCall&, TScriptControl& O) { CaptureAnchors(O); });
    // Reads walk up through ParentColor links to the first control with its own colour, or to the
    // top of the chain.
    Control.property(
        QStringLiteral("property Color: TColor read write"),
        [](NativeCall& C) {
            W(C);
            TScriptControl& O = Obj(C);
            // A control that takes its parent's colour answers it.
            TScriptControl* From = &O;
            // The loop stops at the first ancestor with its own colour, or at a control with no
            // parent.
            while (From->ParentColor && From->ParentControl())
                From = From->ParentControl();
            C.setResult(int64_t(From->Color));
        },
        [](NativeCall& C) {
            W(C);
            Obj(C).Color = C.intArg(0);
            Obj(C).ParentColor = false;
            ApplyColors(Obj(C));
        });
    StateProperty<bool>(Control, QStringLiteral("property ParentColor: Boolean read write"),
                        &TScriptControl::ParentColor, [](NativeCall&, TScriptControl& O) { ApplyColors(O); });
    // The TFont is created on first read and cached on the control, so repeated reads return the
    // same script object.
    Control.property(
        QStringLiteral("property Font: TFont read write"),
        [](NativeCall& C) {
            W(C);
            TScriptControl& O = Obj(C);
            if (!O.FontObject) {
                O.FontObject = std::make_shared<TScriptFont>(std::static_pointer_cast<TScriptControl>(O.shared_from_this()));
                O.FontValue = C.adopt(O.FontObject);
            }
            C.result = O.FontValue;
        },
        [](NativeCall& C) {
            // The font and colour are copied. The source TFont still belongs to its own control.
            W(C);
            auto* From = C.objArg<TScriptFont>(0);
            if (!From)
                return;
            TScriptControl& O = Obj(C);
            O.Checked().setFont(From->Font());
            O.FontColor = From->Control().FontColor;
            O.ParentFont = false;
            ApplyColors(O);
            AdjustAutoSize(O);
        });
    // Only turning ParentFont on does anything. The font and colour go back to inherited values,
    // or to the dialog font when the control is unplaced.
    StateProperty<bool>(Control, QStringLiteral("property ParentFont: Boolean read write"), &TScriptControl::ParentFont,
                        [](NativeCall&, TScriptControl& O) {
                            if (!O.ParentFont)
                                return;
                            O.Checked().setFont(O.Placed() ? QFont() : DialogFont());
                            O.FontColor = clWindowText;
                            ApplyColors(O);
                            AdjustAutoSize(O);
                        });
    // The cursor number is stored first. A number CursorShape does not know removes any cursor set
    // on the widget, so the parent's shows.
    StateProperty<int>(Control, QStringLiteral("property Cursor: TCursor read write"), &TScriptControl::Cursor,
                       [](NativeCall&, TScriptControl& O) {
                           bool Known = false;
                           const Qt::CursorShape Shape = CursorShape(O.Cursor, Known);
                           if (Known)
                               O.Checked().setCursor(Shape);
                           else
                               O.Checked().unsetCursor();
                       });
    // A control shows on the window control it is placed on; a window of
    // its own stays where it is.
    Control.property(
        QStringLiteral("property Parent: TWinControl read write"),
        [](NativeCall& C) {
            W(C);
            C.result = Obj(C).ParentValue;
        },
        [](NativeCall& C) { PlaceOn(Obj(C), C.objArg<TScriptControl>(0), C.arg(0)); });
    // True once the control has been placed on a parent.
    Control.method(QStringLiteral("function HasParent: Boolean"), [](NativeCall& C) {
        W(C);
        C.setResult(Obj(C).Placed());
    });
    // Sets Visible and brings every item list up to date before anything shows. A window is
    // prepared on first showing and then raised.
    Control.method(QStringLiteral("procedure Show"), [](NativeCall& C) {
        QWidget& Widget = W(C);
        TScriptControl& O = Obj(C);
        O.Visible = true;
        TScriptControl::SyncAllStrings();
        if (O.IsWindow()) {
            if (!Widget.isVisible())
                PrepareWindow(O);
            Widget.show();
            Widget.raise();
        } else if (O.Placed()) {
            Widget.show();
        }
    });
    // Hide clears Visible too, so a later PlaceOn keeps the control hidden.
    Control.method(QStringLiteral("procedure Hide"), [](NativeCall& C) {
        QWidget& Widget = W(C);
        Obj(C).Visible = false;
        Widget.hide();
    });
    // Both change only the stacking among Qt siblings. Children and TabList order are left
    // unchanged.
    Control.method(QStringLiteral("procedure BringToFront"), [](NativeCall& C) { W(C).raise(); });
    Control.method(QStringLiteral("procedure SendToBack"), [](NativeCall& C) { W(C).lower(); });
    // All four names just schedule a repaint through update(). None of them paints synchronously.
    for (const char* Name : {"Invalidate", "Repaint", "Refresh", "Update"})
        Control.method(QStringLiteral("procedure %1").arg(QLatin1String(Name)), [](NativeCall& C) { W(C).update(); });
    // TPoint is a record whose fields 0 and 1 are X and Y. The result is built as a new record of
    // the same shape.
    Control.method(QStringLiteral("function ClientToScreen(const Point: TPoint): TPoint"), [](NativeCall& C) {
        auto* P = static_cast<RecordObj*>(C.arg(0).h.get());
        const QPoint At = W(C).mapToGlobal(QPoint(int(P->fields[0].i), int(P->fields[1].i)));
        auto R = std::make_shared<RecordObj>();
        R->fields = {Value::integer(At.x()), Value::integer(At.y())};
        C.result.k = VK::Record;
        C.result.h = std::move(R);
    });
    Control.method(QStringLiteral("function ScreenToClient(const Point: TPoint): TPoint"), [](NativeCall& C) {
        auto* P = static_cast<RecordObj*>(C.arg(0).h.get());
        const QPoint At = W(C).mapFromGlobal(QPoint(int(P->fields[0].i), int(P->fields[1].i)));
        auto R = std::make_shared<RecordObj>();
        R->fields = {Value::integer(At.x()), Value::integer(At.y())};
        C.result.k = VK::Record;
        C.result.h = std::move(R);
    });
    // OnClick is declared on TControl so every control kind exposes it. Wiring it to widget
    // signals happens in InstallEvents.
    EventProperty(Control, QStringLiteral("OnClick"));

    // A class with no members of its own, so scripts can name the platform's class hierarchy.
    Env.addClass(QStringLiteral("TGraphicControl"), QStringLiteral("TControl"));

    WinControl.method(QStringLiteral("procedure SetFocus"), [](NativeCall& C) { W(C).setFocus(Qt::OtherFocusReason); });
    WinControl.method(QStringLiteral("function Focused: Boolean"), [](NativeCall& C) { C.setResult(W(C).hasFocus()); });
    // Walks up from the control and stops at the window. A window that is not yet shown can still
    // report true.
    WinControl.method(QStringLiteral("function CanFocus: Boolean"), [](NativeCall& C) {
        QWidget& Widget = W(C);
        // The controls up to the window must be visible and enabled; the
        // window itself need not show yet.
        Q_UNUSED(Widget);
        bool Can = true;
        for (TScriptControl* O = &Obj(C); O && Can && !O->IsWindow(); O = O->ParentControl())
            Can = O->Visible && O->Widget() && !O->Widget()->testAttribute(Qt::WA_ForceDisabled);
        C.setResult(Can);
    });
    WinControl.method(QStringLiteral("function ContainsControl(Control: TControl): Boolean"), [](NativeCall& C) {
        auto* Other = C.objArg<TScriptControl>(0);
        // Qt's ancestry check spans any depth, not only direct children. A null or widgetless
        // argument gives false.
        C.setResult(Other && Other->Widget() && W(C).isAncestorOf(Other->Widget()));
    });
    // Showing: whether the control is on screen now (Visible says whether
    // it is meant to be).
    WinControl.property(QStringLiteral("property Showing: Boolean read"), [](NativeCall& C) { C.setResult(W(C).isVisible()); });
    // Forms ignore writes. Other controls switch between strong focus (tab stop) and click focus.
    WinControl.property(
        QStringLiteral("property TabStop: Boolean read write"),
        [](NativeCall& C) { C.setResult(bool(W(C).focusPolicy() & Qt::TabFocus)); },
        [](NativeCall& C) {
            QWidget& Widget = W(C);
            if (Obj(C).Kind() != TScriptControlKind::Form)
                Widget.setFocusPolicy(C.boolArg(0) ? Qt::StrongFocus : Qt::ClickFocus);
        });
    // The position among the live TabList entries of the parent, or -1 for an unplaced control.
    WinControl.property(
        QStringLiteral("property TabOrder: Integer read write"),
        [](NativeCall& C) {
            W(C);
            int64_t Order = -1;
            if (TScriptControl* Parent = Obj(C).ParentControl()) {
                int64_t I = 0;
                for (const auto& Weak : Parent->TabList) {
                    const auto Child = Weak.lock();
                    if (!Child)
                        continue;
                    if (Child.get() == &Obj(C))
                        Order = I;
                    ++I;
                }
            }
            C.setResult(Order);
        },
        [](NativeCall& C) {
            // Expired entries are pruned before the index is clamped, so the index refers to live
            // controls only. For example, with three others in the list, TabOrder := 10 puts the
            // control last, at position 3.
            W(C);
            TScriptControl* Parent = Obj(C).ParentControl();
            if (!Parent)
                return;
            auto& List = Parent->TabList;
            std::erase_if(List, [](const std::weak_ptr<TScriptControl>& W) { return W.expired(); });
            const auto Self = std::static_pointer_cast<TScriptControl>(Obj(C).shared_from_this());
            std::erase_if(List, [&](const std::weak_ptr<TScriptControl>& W) { return W.lock() == Self; });
            const int64_t At = std::clamp<int64_t>(C.intArg(0), 0, int64_t(List.size()));
            List.insert(List.begin() + At, Self);
            // The window's control rebuilds the whole Qt tab chain, since one move can shift every
            // later widget.
            QWidget* Window = Obj(C).Checked().window();
            if (TScriptControl* Form = TScriptControl::Of(Window))
                ApplyTabOrder(*Form);
        });
    WinControl.property(QStringLiteral("property ControlCount: Integer read"), [](NativeCall& C) {
        W(C);
        C.setResult(int64_t(ControlsOf(Obj(C)).size()));
    });
    // Indexes into the same list ControlCount counts, so Controls[ControlCount - 1] is the last
    // windowed child when there is one. Out-of-range indexes raise EListError.
    WinControl.property(QStringLiteral("property Controls[Index: Integer]: TControl read"), [](NativeCall& C) {
        W(C);
        const auto List = ControlsOf(Obj(C));
        const int64_t I = C.intArg(0);
        if (I < 0 || I >= int64_t(List.size()))
            throw NativeError(QStringLiteral("List index out of bounds (%1)").arg(I), QStringLiteral("EListError"));
        C.result = List[size_t(I)]->SelfValue();
    });
    // Lets scripts force a layout, for example after changing several Align values.
    WinControl.method(QStringLiteral("procedure Realign"), [](NativeCall& C) {
        W(C);
        Realign(Obj(C));
    });
    Env.addClass(QStringLiteral("TCustomControl"), QStringLiteral("TWinControl"));
}

} // namespace

// The windowing and type declarations come first, because the property and method signatures
// registered after them name these types: TAlign, TAnchors, TPoint, the event types and others.
void RegisterControlScriptClasses(Environment& Env)
{
    Env.addDeclarations(windowingDeclarations());
    Env.addDeclarations(QStringLiteral(
        "type TPoint = record X, Y: Integer; end;"
        " TAlign = (alNone, alTop, alBottom, alLeft, alRight, alClient, alCustom);"
        " TAnchorKind = (akLeft, akTop, akRight, akBottom); TAnchors = set of TAnchorKind;"
        " TAlignment = (taLeftJustify, taRightJustify, taCenter); TLeftRight = taLeftJustify..taRightJustify;"
        " TTextLayout = (tlTop, tlCenter, tlBottom);"
        " TCheckBoxState = (cbUnchecked, cbChecked, cbGrayed);"
        " TEditCharCase = (ecNormal, ecUpperCase, ecLowerCase);"
        " TScrollStyle = (ssNone, ssHorizontal, ssVertical, ssBoth);"
        " TComboBoxStyle = (csDropDown, csSimple, csDropDownList, csOwnerDrawFixed, csOwnerDrawVariable);"
        " TScrollBarKind = (sbHorizontal, sbVertical);"
        " TFormBorderStyle = (bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin);"
        " TBorderStyle = bsNone..bsSingle;"
        " TBorderIcon = (biSystemMenu, biMinimize, biMaximize, biHelp); TBorderIcons = set of TBorderIcon;"
        " TPosition = (poDesigned, poDefault, poDefaultPosOnly, poDefaultSizeOnly, poScreenCenter, poDesktopCenter,"
        " poMainFormCenter, poOwnerFormCenter);"
        " TWindowState = (wsNormal, wsMinimized, wsMaximized);"
        " TFormStyle = (fsNormal, fsMDIChild, fsMDIForm, fsStayOnTop);"
        " TCloseAction = (caNone, caHide, caFree, caMinimize);"
        " TKeyEvent = procedure(Sender: TObject; var Key: Word; Shift: TShiftState) of object;"
        " TKeyPressEvent = procedure(Sender: TObject; var Key: Char) of object;"
        " TMouseEvent = procedure(Sender: TObject; Button: TMouseButton; Shift: TShiftState; X, Y: Integer) of object;"
        " TMouseMoveEvent = procedure(Sender: TObject; Shift: TShiftState; X, Y: Integer) of object;"
        " TCloseEvent = procedure(Sender: TObject; var Action: TCloseAction) of object;"
        " TCloseQueryEvent = procedure(Sender: TObject; var CanClose: Boolean) of object;"));
    // TFont is registered before TControl, whose Font property is declared with that type.
    RegisterFont(Env);
    RegisterControl(Env);
    RegisterFormClass(Env);
    RegisterStandardControls(Env);
}
