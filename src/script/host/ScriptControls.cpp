#include "script/host/ScriptControls.h"
#include "script/host/ScriptWatch.h"

#include "script/Executor.h"

#include <QCoreApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QThread>
#include <QVariant>

#include <algorithm>
#include <functional>
#include <type_traits>
#include <vector>

using namespace borvik::script;

namespace {
// Widgets live on the application's thread only; a script running on a
// worker gets a run-time error instead of touching them.
void RequireGuiThread()
{
    if (!QCoreApplication::instance() || QThread::currentThread() != QCoreApplication::instance()->thread())
        throw NativeError(QStringLiteral("Windows can only be used on the main thread"));
}
} // namespace

TScriptControl::TScriptControl(QWidget* Widget, const QString& ScriptClass, bool Owned)
    : ComponentObject(ScriptClass), FWidget(Widget), FOwned(Owned)
{
}

TScriptControl::~TScriptControl()
{
    if (FOwned && FWidget)
        delete FWidget.data();
}

// The controls with item lists; windows and their scripts live on the GUI
// thread only.
static std::vector<std::weak_ptr<TScriptControl>>& StringControls()
{
    static std::vector<std::weak_ptr<TScriptControl>> Controls;
    return Controls;
}

void TScriptControl::Fire(const QString& Event)
{
    const auto It = Events.find(Event);
    if (It != Events.end() && It->second.second.isAssigned()) {
        It->second.second.call({Self});
        SyncAllStrings();
    }
}

void TScriptControl::SyncStrings()
{
    const auto List = Strings.lock();
    if (!List || !FWidget || List->items == SyncedStrings)
        return;
    const QStringList Items = List->items;
    SyncedStrings = Items;
    const int Last = int(Items.size()) - 1;
    if (auto* Box = qobject_cast<QComboBox*>(FWidget.data())) {
        const int Index = Box->currentIndex();
        const QSignalBlocker Quiet(Box);  // a new list is no choice of the user
        Box->clear();
        Box->addItems(Items);
        Box->setCurrentIndex(std::min(Index, Last));
    } else if (auto* ListBox = qobject_cast<QListWidget*>(FWidget.data())) {
        const int Row = ListBox->currentRow();
        const QSignalBlocker Quiet(ListBox);
        ListBox->clear();
        ListBox->addItems(Items);
        ListBox->setCurrentRow(std::min(Row, Last));
    } else if (auto* Memo = qobject_cast<QPlainTextEdit*>(FWidget.data())) {
        Memo->setPlainText(Items.join(QLatin1Char('\n')));
    }
}

void TScriptControl::SyncAllStrings()
{
    auto& Controls = StringControls();
    std::erase_if(Controls, [](const std::weak_ptr<TScriptControl>& Control) { return Control.expired(); });
    for (const auto& Control : std::vector(Controls))
        if (const auto Live = Control.lock())
            Live->SyncStrings();
}

QWidget& TScriptControl::Checked() const
{
    RequireGuiThread();
    if (!FWidget)
        throw NativeError(QStringLiteral("The window has been closed"));
    return *FWidget;
}

namespace {

QWidget& W(NativeCall& C)
{
    return C.self<TScriptControl>().Checked();
}

// A window's caption is its title; a control's is its "text" property.
// A group box's caption is its title.
const char* CaptionProperty(QWidget& Widget)
{
    return qobject_cast<QGroupBox*>(&Widget) ? "title" : "text";
}

QString CaptionOf(QWidget& Widget)
{
    if (Widget.isWindow())
        return Widget.windowTitle();
    return Widget.property(CaptionProperty(Widget)).toString();
}

void SetCaptionOf(QWidget& Widget, const QString& Text)
{
    if (Widget.isWindow())
        Widget.setWindowTitle(Text);
    else
        Widget.setProperty(CaptionProperty(Widget), Text);
}

template <class T>
T& As(NativeCall& C)
{
    auto* Typed = qobject_cast<T*>(&W(C));
    if (!Typed)
        throw NativeError(QStringLiteral("Invalid object type"));
    return *Typed;
}

// A new control of a standard class: a widget of its own until the script
// gives it a Parent. Wire connects the widget's signals to the object's
// events; the object may be gone (freed by the script) when one comes.
template <class T>
void Construct(NativeCall& C, const QString& ScriptClass,
               const std::function<void(T*, const std::weak_ptr<TScriptControl>&)>& Wire = {})
{
    RequireGuiThread();
    auto* Widget = new T;
    auto Object = std::make_shared<TScriptControl>(Widget, ScriptClass, true);
    const std::weak_ptr<TScriptControl> Weak = Object;
    TScriptControl* Raw = Object.get();
    C.construct(std::move(Object));
    Raw->Self = C.result;
    if constexpr (std::is_same_v<T, QComboBox> || std::is_same_v<T, QListWidget> || std::is_same_v<T, QPlainTextEdit>) {
        auto Strings = std::make_shared<StringListObject>();
        Raw->Strings = Strings;
        Raw->StringsValue = C.adopt(std::move(Strings));
        StringControls().push_back(Weak);
    }
    if constexpr (std::is_same_v<T, QPlainTextEdit>) {
        // What the user types is the script's Lines.
        QObject::connect(Widget, &QPlainTextEdit::textChanged, Widget, [Widget, Weak] {
            const auto Object = Weak.lock();
            const auto List = Object ? Object->Strings.lock() : nullptr;
            if (!List)
                return;
            const QString Text = Widget->toPlainText();
            List->items = Text.isEmpty() ? QStringList() : Text.split(QLatin1Char('\n'));
            Object->SyncedStrings = List->items;
        });
    }
    if (Wire)
        Wire(Widget, Weak);
}

// The widget's state as the script last left its item list.
QWidget& Synced(NativeCall& C)
{
    C.self<TScriptControl>().SyncStrings();
    return W(C);
}

// Items or Lines: the script's list of a list control or memo.
void StringsProperty(ClassBuilder& Class, const char* Name)
{
    Class.property(QStringLiteral("property %1: TStrings read").arg(QLatin1String(Name)), [](NativeCall& C) {
        W(C);
        C.result = C.self<TScriptControl>().StringsValue;
    });
}

// The script's list of a list control (AddItem and Clear change it).
StringListObject& ListOf(NativeCall& C)
{
    const auto List = C.self<TScriptControl>().Strings.lock();
    if (!List)
        throw NativeError(QStringLiteral("Access to a nil object"));
    return *List;
}

template <class T, class Sig>
std::function<void(T*, const std::weak_ptr<TScriptControl>&)> FireOn(Sig Signal, const QString& Event)
{
    return [Signal, Event](T* Widget, const std::weak_ptr<TScriptControl>& Weak) {
        QObject::connect(Widget, Signal, Widget, [Weak, Event] {
            if (const auto Object = Weak.lock())
                Object->Fire(Event);
        });
    };
}

// An event property (TNotifyEvent) whose handler Fire calls.
void EventProperty(ClassBuilder& Class, const QString& Event)
{
    Class.property(
        QStringLiteral("property %1: TNotifyEvent read write").arg(Event),
        [Event](NativeCall& C) {
            const auto& Events = C.self<TScriptControl>().Events;
            const auto It = Events.find(Event);
            C.result = It == Events.end() ? Value() : It->second.first;
        },
        [Event](NativeCall& C) { C.self<TScriptControl>().Events[Event] = {C.arg(0), C.callback(C.arg(0))}; });
}

void TextProperty(ClassBuilder& Class, const char* QtProperty)
{
    Class.property(
        QStringLiteral("property Text: String read write"),
        [QtProperty](NativeCall& C) { C.setResult(Synced(C).property(QtProperty).toString()); },
        [QtProperty](NativeCall& C) { Synced(C).setProperty(QtProperty, C.strArg(0)); });
}

template <class T>
using TWire = std::function<void(T*, const std::weak_ptr<TScriptControl>&)>;

// A standard control class with its constructor; Event, when given, is the
// event property that Wire raises.
template <class T>
ClassBuilder ControlClass(Environment& Env, const QString& Name, const QString& Parent, const TWire<T>& Wire = {},
                          const QString& Event = {})
{
    auto Class = Env.addClass(Name, Parent);
    Class.method(QStringLiteral("constructor Create(AOwner: TComponent)"),
                 [Name, Wire](NativeCall& C) { Construct<T>(C, Name, Wire); });
    if (!Event.isEmpty())
        EventProperty(Class, Event);
    return Class;
}

template <class T, class Owner = T>
void BoolProperty(ClassBuilder& Class, const char* Name, bool (Owner::*Get)() const, void (Owner::*Set)(bool))
{
    Class.property(
        QStringLiteral("property %1: Boolean read write").arg(QLatin1String(Name)),
        [Get](NativeCall& C) { C.setResult((As<T>(C).*Get)()); },
        [Set](NativeCall& C) { (As<T>(C).*Set)(C.boolArg(0)); });
}

// Lists hold the script's Items and are chosen by ItemIndex.
template <class T>
void ListMembers(ClassBuilder& Class, int (T::*Current)() const, void (T::*SetCurrent)(int))
{
    Class.property(
        QStringLiteral("property ItemIndex: Integer read write"),
        [Current](NativeCall& C) {
            Synced(C);
            C.setResult((As<T>(C).*Current)());
        },
        [SetCurrent](NativeCall& C) {
            Synced(C);
            (As<T>(C).*SetCurrent)(int(std::clamp<int64_t>(C.intArg(0), -1, INT32_MAX)));
        });
    Class.method(QStringLiteral("procedure AddItem(const Item: String; AObject: TObject)"), [](NativeCall& C) {
        ListOf(C).items.append(C.strArg(0));
        Synced(C);
    });
    Class.method(QStringLiteral("procedure Clear"), [](NativeCall& C) {
        ListOf(C).items.clear();
        Synced(C);
    });
    StringsProperty(Class, "Items");
}

// A button with a modal result ends its dialog's modal run with it, after
// its OnClick.
void WireButton(QPushButton* B, const std::weak_ptr<TScriptControl>& Weak)
{
    QObject::connect(B, &QPushButton::clicked, B, [B, Weak] {
        if (const auto Object = Weak.lock())
            Object->Fire(QStringLiteral("OnClick"));
        const int Result = B->property("modalResult").toInt();
        if (auto* Dialog = qobject_cast<QDialog*>(B->window()); Dialog && Result != 0)
            Dialog->done(Result);
    });
}

void RegisterStandardControls(Environment& Env)
{
    const QString Win = QStringLiteral("TWinControl");
    const QString OnClick = QStringLiteral("OnClick");
    const QString OnChange = QStringLiteral("OnChange");

    auto Label = ControlClass<QLabel>(Env, QStringLiteral("TLabel"), QStringLiteral("TControl"));
    BoolProperty<QLabel>(Label, "WordWrap", &QLabel::wordWrap, &QLabel::setWordWrap);

    auto Edit = ControlClass<QLineEdit>(Env, QStringLiteral("TEdit"), Win, FireOn<QLineEdit>(&QLineEdit::textChanged, OnChange),
                                        OnChange);
    TextProperty(Edit, "text");
    BoolProperty<QLineEdit>(Edit, "ReadOnly", &QLineEdit::isReadOnly, &QLineEdit::setReadOnly);
    Edit.property(
        QStringLiteral("property MaxLength: Integer read write"),
        [](NativeCall& C) { C.setResult(As<QLineEdit>(C).maxLength()); },
        [](NativeCall& C) {
            // 0 is no limit; the line edit's own limit is 32767.
            const int64_t Length = C.intArg(0);
            As<QLineEdit>(C).setMaxLength(Length <= 0 || Length > 32767 ? 32767 : int(Length));
        });
    Edit.property(
        QStringLiteral("property PasswordChar: Char read write"),
        [](NativeCall& C) {
            C.result = Value::character(As<QLineEdit>(C).echoMode() == QLineEdit::Password ? u'*' : u'\0');
        },
        [](NativeCall& C) {
            As<QLineEdit>(C).setEchoMode(C.intArg(0) != 0 ? QLineEdit::Password : QLineEdit::Normal);
        });
    Edit.method(QStringLiteral("procedure SelectAll"), [](NativeCall& C) { As<QLineEdit>(C).selectAll(); });

    auto Memo = ControlClass<QPlainTextEdit>(Env, QStringLiteral("TMemo"), Win,
                                             FireOn<QPlainTextEdit>(&QPlainTextEdit::textChanged, OnChange), OnChange);
    TextProperty(Memo, "plainText");
    StringsProperty(Memo, "Lines");
    BoolProperty<QPlainTextEdit>(Memo, "ReadOnly", &QPlainTextEdit::isReadOnly, &QPlainTextEdit::setReadOnly);
    Memo.property(
        QStringLiteral("property WordWrap: Boolean read write"),
        [](NativeCall& C) { C.setResult(As<QPlainTextEdit>(C).lineWrapMode() != QPlainTextEdit::NoWrap); },
        [](NativeCall& C) {
            As<QPlainTextEdit>(C).setLineWrapMode(C.boolArg(0) ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
        });

    auto Button = ControlClass<QPushButton>(Env, QStringLiteral("TButton"), Win, WireButton, OnClick);
    Button.property(
        QStringLiteral("property ModalResult: Integer read write"),
        [](NativeCall& C) { C.setResult(W(C).property("modalResult").toInt()); },
        [](NativeCall& C) { W(C).setProperty("modalResult", int(C.intArg(0))); });
    BoolProperty<QPushButton>(Button, "Default", &QPushButton::isDefault, &QPushButton::setDefault);
    Button.property(
        QStringLiteral("property Cancel: Boolean read write"),
        [](NativeCall& C) { C.setResult(W(C).property("cancelButton").toBool()); },
        [](NativeCall& C) {
            QPushButton& B = As<QPushButton>(C);
            B.setProperty("cancelButton", C.boolArg(0));
            B.setShortcut(C.boolArg(0) ? QKeySequence(Qt::Key_Escape) : QKeySequence());
        });
    Button.method(QStringLiteral("procedure Click"), [](NativeCall& C) { As<QPushButton>(C).click(); });

    auto CheckBox = ControlClass<QCheckBox>(Env, QStringLiteral("TCheckBox"), Win,
                                            FireOn<QCheckBox>(&QCheckBox::clicked, OnClick), OnClick);
    BoolProperty<QAbstractButton>(CheckBox, "Checked", &QAbstractButton::isChecked, &QAbstractButton::setChecked);
    auto Radio = ControlClass<QRadioButton>(Env, QStringLiteral("TRadioButton"), Win,
                                            FireOn<QRadioButton>(&QRadioButton::clicked, OnClick), OnClick);
    BoolProperty<QAbstractButton>(Radio, "Checked", &QAbstractButton::isChecked, &QAbstractButton::setChecked);

    auto Combo = ControlClass<QComboBox>(Env, QStringLiteral("TComboBox"), Win,
                                         FireOn<QComboBox>(&QComboBox::currentIndexChanged, OnChange), OnChange);
    Combo.property(
        QStringLiteral("property Text: String read write"),
        [](NativeCall& C) {
            Synced(C);
            C.setResult(As<QComboBox>(C).currentText());
        },
        [](NativeCall& C) {
            Synced(C);
            QComboBox& Box = As<QComboBox>(C);
            const int Index = Box.findText(C.strArg(0));
            if (Index >= 0 || !Box.isEditable())
                Box.setCurrentIndex(Index);
            else
                Box.setEditText(C.strArg(0));
        });
    ListMembers<QComboBox>(Combo, &QComboBox::currentIndex, &QComboBox::setCurrentIndex);

    auto List = ControlClass<QListWidget>(Env, QStringLiteral("TListBox"), Win);
    ListMembers<QListWidget>(List, &QListWidget::currentRow, &QListWidget::setCurrentRow);

    ControlClass<QGroupBox>(Env, QStringLiteral("TGroupBox"), Win);
}

using IntGet = int (QWidget::*)() const;

// Left, Top, Width, Height: the geometry with one side replaced.
void SetGeometryPart(QWidget& Widget, int Part, int Value)
{
    QRect R = Widget.geometry();
    switch (Part) {
    case 0: R.moveLeft(Value); break;
    case 1: R.moveTop(Value); break;
    case 2: R.setWidth(Value); break;
    default: R.setHeight(Value); break;
    }
    Widget.setGeometry(R);
}

} // namespace

void RegisterControlScriptClasses(Environment& Env)
{
    Env.addDeclarations(QStringLiteral(
        "const mrNone = 0; mrOk = 1; mrCancel = 2; mrAbort = 3; mrRetry = 4; mrIgnore = 5; mrYes = 6; mrNo = 7;"));

    auto Control = Env.addClass(QStringLiteral("TControl"), QStringLiteral("TComponent"));
    const char* const Sides[] = {"Left", "Top", "Width", "Height"};
    const IntGet Getters[] = {&QWidget::x, &QWidget::y, &QWidget::width, &QWidget::height};
    for (int Part = 0; Part < 4; ++Part) {
        const IntGet Get = Getters[Part];
        Control.property(
            QStringLiteral("property %1: Integer read write").arg(QLatin1String(Sides[Part])),
            [Get](NativeCall& C) { C.setResult(int((W(C).*Get)())); },
            [Part](NativeCall& C) { SetGeometryPart(W(C), Part, int(C.intArg(0))); });
    }
    Control.property(
        QStringLiteral("property Caption: String read write"), [](NativeCall& C) { C.setResult(CaptionOf(W(C))); },
        [](NativeCall& C) { SetCaptionOf(W(C), C.strArg(0)); });
    Control.property(
        QStringLiteral("property Hint: String read write"), [](NativeCall& C) { C.setResult(W(C).toolTip()); },
        [](NativeCall& C) { W(C).setToolTip(C.strArg(0)); });
    Control.property(
        QStringLiteral("property Visible: Boolean read write"), [](NativeCall& C) { C.setResult(W(C).isVisible()); },
        [](NativeCall& C) { W(C).setVisible(C.boolArg(0)); });
    Control.property(
        QStringLiteral("property Enabled: Boolean read write"), [](NativeCall& C) { C.setResult(W(C).isEnabled()); },
        [](NativeCall& C) { W(C).setEnabled(C.boolArg(0)); });
    Control.method(QStringLiteral("procedure Show"), [](NativeCall& C) {
        TScriptControl::SyncAllStrings();
        W(C).show();
    });
    Control.method(QStringLiteral("procedure SetBounds(ALeft, ATop, AWidth, AHeight: Integer)"), [](NativeCall& C) {
        W(C).setGeometry(int(C.intArg(0)), int(C.intArg(1)), int(C.intArg(2)), int(C.intArg(3)));
    });
    Control.method(QStringLiteral("procedure Hide"), [](NativeCall& C) { W(C).hide(); });

    auto WinControl = Env.addClass(QStringLiteral("TWinControl"), QStringLiteral("TControl"));
    WinControl.method(QStringLiteral("procedure SetFocus"), [](NativeCall& C) { W(C).setFocus(); });
    WinControl.method(QStringLiteral("function Focused: Boolean"), [](NativeCall& C) { C.setResult(W(C).hasFocus()); });

    // A control shows on the window control it is placed on; a window of
    // its own stays where it is.
    Control.property(
        QStringLiteral("property Parent: TWinControl read write"),
        [](NativeCall& C) {
            W(C);
            C.result = C.self<TScriptControl>().ParentValue;
        },
        [](NativeCall& C) {
            QWidget& Widget = W(C);
            auto* Parent = C.objArg<TScriptControl>(0);
            if (Parent && qobject_cast<QDialog*>(&Widget))
                throw NativeError(QStringLiteral("A window has no parent control"));
            const QRect Geometry = Widget.geometry();
            Widget.setParent(Parent ? &Parent->Checked() : nullptr);
            Widget.setGeometry(Geometry);
            if (Parent)
                Widget.show();
            C.self<TScriptControl>().ParentValue = Parent ? C.arg(0) : Value();
        });

    auto Form = Env.addClass(QStringLiteral("TForm"), QStringLiteral("TWinControl"));
    Form.method(QStringLiteral("constructor Create(AOwner: TComponent)"), [](NativeCall& C) {
        RequireGuiThread();
        C.construct(std::make_shared<TScriptControl>(new QDialog, QStringLiteral("TForm"), true));
    });
    // A dialog's modal run answers the result it was ended with; any other
    // window is shown and answers mrNone.
    Form.method(QStringLiteral("function ShowModal: Integer"), [](NativeCall& C) {
        TScriptControl::SyncAllStrings();
        QWidget& Window = W(C);
        if (auto* Dialog = qobject_cast<QDialog*>(&Window)) {
            // A stop point of the script, as its message boxes are.
            ScriptStopPoint();
            const QPointer<QDialog> Shown = Dialog;
            const int Result = ExecScriptModal(*Dialog);
            ScriptStopPoint();
            C.setResult(Shown ? Result : 0);
            return;
        }
        Window.show();
        C.setResult(0);
    });
    Form.method(QStringLiteral("procedure Close"), [](NativeCall& C) { W(C).close(); });
    Form.property(
        QStringLiteral("property ModalResult: Integer read write"),
        [](NativeCall& C) {
            auto* Dialog = qobject_cast<QDialog*>(&W(C));
            C.setResult(Dialog ? Dialog->result() : 0);
        },
        [](NativeCall& C) {
            auto* Dialog = qobject_cast<QDialog*>(&W(C));
            if (!Dialog)
                return;
            const int Result = int(C.intArg(0));
            if (Result != 0 && Dialog->isVisible())
                Dialog->done(Result);  // ends a modal run, as in the dialogs scripts know
            else
                Dialog->setResult(Result);
        });

    RegisterStandardControls(Env);
}
