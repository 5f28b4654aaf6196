// The standard controls of scripts' dialogs (the StdCtrls classes): labels,
// edits, memos, buttons, check boxes, radio buttons, combo boxes, list
// boxes, group boxes and scroll bars, with the members and defaults of the
// scripts' platform.

#include "script/host/ScriptControlKit.h"

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QCompleter>
#include <QDialog>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTextBlock>
#include <QTextDocument>

#include <algorithm>

using namespace borvik::script;

namespace borvik::scripthost {

namespace {

// A combo box that tells when its list drops down and closes.
class TScriptComboBox final : public QComboBox {
public:
    std::function<void()> DroppedDown, ClosedUp;
    void showPopup() override
    {
        if (DroppedDown)
            DroppedDown();
        QComboBox::showPopup();
    }
    void hidePopup() override
    {
        QComboBox::hidePopup();
        if (ClosedUp)
            ClosedUp();
    }
};

// Items or Lines: the script's list of a list control or memo.
void StringsProperty(ClassBuilder& Class, const char* Name)
{
    Class.property(QStringLiteral("property %1: TStrings read").arg(QLatin1String(Name)), [](NativeCall& C) {
        W(C);
        C.result = Obj(C).StringsValue;
    });
}

// The script's list of a list control (AddItem and Clear change it).
StringListObject& ListOf(NativeCall& C)
{
    const auto List = Obj(C).Strings.lock();
    if (!List)
        throw NativeError(QStringLiteral("Access to a nil object"));
    return *List;
}

QString CaseOf(int CharCase, const QString& Text)
{
    return CharCase == 1 ? Text.toUpper() : CharCase == 2 ? Text.toLower() : Text;
}

// ---- TLabel ----------------------------------------------------------------------

Qt::Alignment LabelAlignment(const TScriptControl& O)
{
    const Qt::Alignment H = O.Alignment == 1 ? Qt::AlignRight : O.Alignment == 2 ? Qt::AlignHCenter : Qt::AlignLeft;
    const Qt::Alignment V = O.Layout == 1 ? Qt::AlignVCenter : O.Layout == 2 ? Qt::AlignBottom : Qt::AlignTop;
    return H | V;
}

void RegisterLabel(Environment& Env)
{
    auto Custom = Env.addClass(QStringLiteral("TCustomLabel"), QStringLiteral("TGraphicControl"));
    auto Label = ControlClass<QLabel>(Env, QStringLiteral("TLabel"), QStringLiteral("TCustomLabel"),
                                      TScriptControlKind::Label, [](QLabel* L, const std::weak_ptr<TScriptControl>&) {
                                          L->setAlignment(Qt::AlignLeft | Qt::AlignTop);
                                          L->setTextFormat(Qt::PlainText);
                                      });
    Q_UNUSED(Label);
    StateProperty<int>(Custom, QStringLiteral("property Alignment: TAlignment read write"), &TScriptControl::Alignment,
                       [](NativeCall& C, TScriptControl& O) {
                           As<QLabel>(C).setAlignment(LabelAlignment(O));
                           AdjustAutoSize(O);
                       });
    StateProperty<int>(Custom, QStringLiteral("property Layout: TTextLayout read write"), &TScriptControl::Layout,
                       [](NativeCall& C, TScriptControl& O) { As<QLabel>(C).setAlignment(LabelAlignment(O)); });
    StateProperty<bool>(Custom, QStringLiteral("property AutoSize: Boolean read write"), &TScriptControl::AutoSize,
                        [](NativeCall&, TScriptControl& O) { AdjustAutoSize(O); });
    StateProperty<bool>(Custom, QStringLiteral("property ShowAccelChar: Boolean read write"),
                        &TScriptControl::ShowAccelChar, [](NativeCall&, TScriptControl& O) { ApplyLabelText(O); });
    StateProperty<bool>(Custom, QStringLiteral("property Transparent: Boolean read write"), &TScriptControl::Transparent,
                        [](NativeCall&, TScriptControl& O) { ApplyColors(O); });
    Custom.property(
        QStringLiteral("property WordWrap: Boolean read write"), [](NativeCall& C) { C.setResult(As<QLabel>(C).wordWrap()); },
        [](NativeCall& C) {
            As<QLabel>(C).setWordWrap(C.boolArg(0));
            AdjustAutoSize(Obj(C));
        });
    Custom.property(
        QStringLiteral("property FocusControl: TWinControl read write"),
        [](NativeCall& C) {
            W(C);
            C.result = Obj(C).FocusControl;
        },
        [](NativeCall& C) {
            W(C);
            C.objArg<TScriptControl>(0); // a freed or foreign object is an error
            Obj(C).FocusControl = C.arg(0);
            ApplyLabelText(Obj(C));
        });
    MouseEvents(Custom);
}

// ---- TEdit, TMemo ----------------------------------------------------------------

// The members of both edits, on the line edit or the memo.
template <class Line, class Memo>
auto OnEdit(NativeCall& C, Line OnLine, Memo OnMemo)
{
    QWidget& Widget = Synced(C);
    if (auto* E = qobject_cast<QLineEdit*>(&Widget))
        return OnLine(*E);
    if (auto* M = qobject_cast<QPlainTextEdit*>(&Widget))
        return OnMemo(*M);
    throw NativeError(QStringLiteral("Invalid object type"));
}

void RegisterEdits(Environment& Env)
{
    const QString OnChange = QStringLiteral("OnChange");
    auto Custom = Env.addClass(QStringLiteral("TCustomEdit"), QStringLiteral("TWinControl"));
    Custom.property(
        QStringLiteral("property Text: String read write"),
        [](NativeCall& C) {
            C.setResult(OnEdit(C, [](QLineEdit& E) { return E.text(); }, [](QPlainTextEdit& M) { return M.toPlainText(); }));
        },
        [](NativeCall& C) {
            const QString Text = CaseOf(Obj(C).CharCase, C.strArg(0));
            OnEdit(C, [&](QLineEdit& E) { E.setText(Text); }, [&](QPlainTextEdit& M) { M.setPlainText(Text); });
        });
    Custom.property(
        QStringLiteral("property MaxLength: Integer read write"), [](NativeCall& C) {
            W(C);
            C.setResult(Obj(C).MaxLength);
        },
        [](NativeCall& C) {
            W(C);
            // 0 is no limit; the line edit's own limit is 32767.
            const int64_t Length = std::clamp<int64_t>(C.intArg(0), 0, 32767);
            Obj(C).MaxLength = int(Length);
            if (auto* E = qobject_cast<QLineEdit*>(Obj(C).Widget()))
                E->setMaxLength(Length == 0 ? 32767 : int(Length));
        });
    Custom.property(
        QStringLiteral("property ReadOnly: Boolean read write"),
        [](NativeCall& C) {
            C.setResult(OnEdit(C, [](QLineEdit& E) { return E.isReadOnly(); }, [](QPlainTextEdit& M) { return M.isReadOnly(); }));
        },
        [](NativeCall& C) {
            const bool On = C.boolArg(0);
            OnEdit(C, [&](QLineEdit& E) { E.setReadOnly(On); }, [&](QPlainTextEdit& M) { M.setReadOnly(On); });
        });
    StateProperty<int>(Custom, QStringLiteral("property CharCase: TEditCharCase read write"), &TScriptControl::CharCase,
                       [](NativeCall& C, TScriptControl& O) {
                           if (O.CharCase < 0 || O.CharCase > 2)
                               O.CharCase = 0;
                           if (auto* E = qobject_cast<QLineEdit*>(&W(C)))
                               E->setText(CaseOf(O.CharCase, E->text()));
                       });
    StateProperty<bool>(Custom, QStringLiteral("property AutoSelect: Boolean read write"), &TScriptControl::AutoSelect);
    StateProperty<bool>(Custom, QStringLiteral("property AutoSize: Boolean read write"), &TScriptControl::AutoSize,
                        [](NativeCall&, TScriptControl& O) { AdjustAutoSize(O); });
    Custom.property(
        QStringLiteral("property BorderStyle: TBorderStyle read write"),
        [](NativeCall& C) {
            C.setResult(int64_t(OnEdit(C, [](QLineEdit& E) { return E.hasFrame(); },
                                       [](QPlainTextEdit& M) { return M.frameShape() != QFrame::NoFrame; })
                                    ? 1
                                    : 0));
        },
        [](NativeCall& C) {
            const bool Framed = C.intArg(0) != 0;
            OnEdit(C, [&](QLineEdit& E) { E.setFrame(Framed); },
                   [&](QPlainTextEdit& M) { M.setFrameShape(Framed ? QFrame::StyledPanel : QFrame::NoFrame); });
        });
    Custom.property(
        QStringLiteral("property Modified: Boolean read write"),
        [](NativeCall& C) {
            C.setResult(OnEdit(C, [](QLineEdit& E) { return E.isModified(); },
                               [](QPlainTextEdit& M) { return M.document()->isModified(); }));
        },
        [](NativeCall& C) {
            const bool On = C.boolArg(0);
            OnEdit(C, [&](QLineEdit& E) { E.setModified(On); }, [&](QPlainTextEdit& M) { M.document()->setModified(On); });
        });
    Custom.property(QStringLiteral("property CanUndo: Boolean read"), [](NativeCall& C) {
        C.setResult(OnEdit(C, [](QLineEdit& E) { return E.isUndoAvailable(); },
                           [](QPlainTextEdit& M) { return M.document()->isUndoAvailable(); }));
    });
    // The selection: its start (0-based), its length and its text.
    Custom.property(
        QStringLiteral("property SelStart: Integer read write"),
        [](NativeCall& C) {
            C.setResult(OnEdit(
                C, [](QLineEdit& E) { return E.hasSelectedText() ? E.selectionStart() : E.cursorPosition(); },
                [](QPlainTextEdit& M) { return M.textCursor().selectionStart(); }));
        },
        [](NativeCall& C) {
            const int At = int(std::max<int64_t>(0, C.intArg(0)));
            OnEdit(C, [&](QLineEdit& E) { E.setCursorPosition(At); },
                   [&](QPlainTextEdit& M) {
                       QTextCursor Cursor = M.textCursor();
                       Cursor.setPosition(std::min(At, int(M.document()->characterCount()) - 1));
                       M.setTextCursor(Cursor);
                   });
        });
    Custom.property(
        QStringLiteral("property SelLength: Integer read write"),
        [](NativeCall& C) {
            C.setResult(OnEdit(C, [](QLineEdit& E) { return int(E.selectedText().size()); },
                               [](QPlainTextEdit& M) {
                                   const QTextCursor Cursor = M.textCursor();
                                   return Cursor.selectionEnd() - Cursor.selectionStart();
                               }));
        },
        [](NativeCall& C) {
            const int Length = int(std::max<int64_t>(0, std::min<int64_t>(C.intArg(0), 1 << 30)));
            OnEdit(C,
                   [&](QLineEdit& E) {
                       const int Start = E.hasSelectedText() ? E.selectionStart() : E.cursorPosition();
                       E.setSelection(Start, Length);
                   },
                   [&](QPlainTextEdit& M) {
                       QTextCursor Cursor = M.textCursor();
                       const int Start = Cursor.selectionStart();
                       Cursor.setPosition(Start);
                       Cursor.setPosition(std::min(Start + Length, int(M.document()->characterCount()) - 1),
                                          QTextCursor::KeepAnchor);
                       M.setTextCursor(Cursor);
                   });
        });
    Custom.property(
        QStringLiteral("property SelText: String read write"),
        [](NativeCall& C) {
            C.setResult(OnEdit(C, [](QLineEdit& E) { return E.selectedText(); },
                               [](QPlainTextEdit& M) {
                                   return M.textCursor().selectedText().replace(QChar::ParagraphSeparator, u'\n');
                               }));
        },
        [](NativeCall& C) {
            const QString Text = C.strArg(0);
            OnEdit(C, [&](QLineEdit& E) { E.insert(Text); }, [&](QPlainTextEdit& M) { M.insertPlainText(Text); });
        });
    struct Command {
        const char* Name;
        void (*Line)(QLineEdit&);
        void (*Memo)(QPlainTextEdit&);
    };
    const Command Commands[] = {
        {"Clear", [](QLineEdit& E) { E.clear(); }, [](QPlainTextEdit& M) { M.clear(); }},
        {"SelectAll", [](QLineEdit& E) { E.selectAll(); }, [](QPlainTextEdit& M) { M.selectAll(); }},
        {"CopyToClipboard", [](QLineEdit& E) { E.copy(); }, [](QPlainTextEdit& M) { M.copy(); }},
        {"CutToClipboard", [](QLineEdit& E) { E.cut(); }, [](QPlainTextEdit& M) { M.cut(); }},
        {"PasteFromClipboard", [](QLineEdit& E) { E.paste(); }, [](QPlainTextEdit& M) { M.paste(); }},
        {"Undo", [](QLineEdit& E) { E.undo(); }, [](QPlainTextEdit& M) { M.undo(); }},
    };
    for (const Command& Cmd : Commands)
        Custom.method(QStringLiteral("procedure %1").arg(QLatin1String(Cmd.Name)),
                      [Cmd](NativeCall& C) { OnEdit(C, Cmd.Line, Cmd.Memo); });
    Custom.method(QStringLiteral("procedure ClearSelection"), [](NativeCall& C) {
        OnEdit(C, [](QLineEdit& E) { E.del(); }, [](QPlainTextEdit& M) { M.textCursor().removeSelectedText(); });
    });
    Custom.method(QStringLiteral("procedure ClearUndo"), [](NativeCall& C) {
        OnEdit(C, [](QLineEdit& E) { E.setText(E.text()); }, [](QPlainTextEdit& M) { M.document()->clearUndoRedoStacks(); });
    });
    EventProperty(Custom, OnChange);
    MouseEvents(Custom);
    KeyAndFocusEvents(Custom);

    auto Edit = ControlClass<QLineEdit>(
        Env, QStringLiteral("TEdit"), QStringLiteral("TCustomEdit"), TScriptControlKind::Edit,
        [OnChange](QLineEdit* E, const std::weak_ptr<TScriptControl>& Weak) {
            QObject::connect(E, &QLineEdit::textChanged, E, [Weak, OnChange] {
                const THandlerScope Handling;
                if (const auto Object = Weak.lock())
                    Object->Fire(OnChange);
            });
            // What is typed takes the edit's letter case.
            QObject::connect(E, &QLineEdit::textEdited, E, [E, Weak](const QString& Text) {
                const THandlerScope Handling;
                const auto Object = Weak.lock();
                if (!Object || Object->CharCase == 0)
                    return;
                const QString Cased = CaseOf(Object->CharCase, Text);
                if (Cased != Text) {
                    const int At = E->cursorPosition();
                    E->setText(Cased);
                    E->setCursorPosition(At);
                }
            });
        });
    Edit.property(
        QStringLiteral("property PasswordChar: Char read write"),
        [](NativeCall& C) {
            C.result = Value::character(As<QLineEdit>(C).echoMode() == QLineEdit::Password ? u'*' : u'\0');
        },
        [](NativeCall& C) { As<QLineEdit>(C).setEchoMode(C.intArg(0) != 0 ? QLineEdit::Password : QLineEdit::Normal); });

    auto CustomMemo = Env.addClass(QStringLiteral("TCustomMemo"), QStringLiteral("TCustomEdit"));
    StringsProperty(CustomMemo, "Lines");
    CustomMemo.property(
        QStringLiteral("property WordWrap: Boolean read write"),
        [](NativeCall& C) { C.setResult(As<QPlainTextEdit>(C).lineWrapMode() != QPlainTextEdit::NoWrap); },
        [](NativeCall& C) {
            As<QPlainTextEdit>(C).setLineWrapMode(C.boolArg(0) ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
        });
    StateProperty<int>(CustomMemo, QStringLiteral("property ScrollBars: TScrollStyle read write"), &TScriptControl::ScrollBars,
                       [](NativeCall& C, TScriptControl& O) {
                           auto& M = As<QPlainTextEdit>(C);
                           M.setVerticalScrollBarPolicy(O.ScrollBars & 2 ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
                           M.setHorizontalScrollBarPolicy(O.ScrollBars & 1 ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
                       });
    StateProperty<bool>(CustomMemo, QStringLiteral("property WantReturns: Boolean read write"), &TScriptControl::WantReturns);
    CustomMemo.property(
        QStringLiteral("property WantTabs: Boolean read write"),
        [](NativeCall& C) { C.setResult(!As<QPlainTextEdit>(C).tabChangesFocus()); },
        [](NativeCall& C) { As<QPlainTextEdit>(C).setTabChangesFocus(!C.boolArg(0)); });
    StateProperty<int>(CustomMemo, QStringLiteral("property Alignment: TAlignment read write"), &TScriptControl::Alignment,
                       [](NativeCall& C, TScriptControl& O) {
                           QTextDocument* Document = As<QPlainTextEdit>(C).document();
                           QTextOption Option = Document->defaultTextOption();
                           Option.setAlignment(O.Alignment == 1 ? Qt::AlignRight : O.Alignment == 2 ? Qt::AlignHCenter : Qt::AlignLeft);
                           Document->setDefaultTextOption(Option);
                       });
    ControlClass<QPlainTextEdit>(
        Env, QStringLiteral("TMemo"), QStringLiteral("TCustomMemo"), TScriptControlKind::Memo,
        [OnChange](QPlainTextEdit* M, const std::weak_ptr<TScriptControl>& Weak) {
            // The platform's memo: wrapped lines, no scroll bars, Tab to
            // the next control.
            M->setLineWrapMode(QPlainTextEdit::WidgetWidth);
            M->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            M->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            M->setTabChangesFocus(true);
            // What the user types is the script's Lines.
            QObject::connect(M, &QPlainTextEdit::textChanged, M, [M, Weak, OnChange] {
                const THandlerScope Handling;
                const auto Object = Weak.lock();
                if (!Object)
                    return;
                if (const auto List = Object->Strings.lock()) {
                    const QString Text = M->toPlainText();
                    List->items = Text.isEmpty() ? QStringList() : Text.split(QLatin1Char('\n'));
                    Object->SyncedStrings = List->items;
                }
                Object->Fire(OnChange);
            });
        });
}

// ---- TButton, TCheckBox, TRadioButton ------------------------------------------------------

// A button with a modal result ends its window's modal run with it, after
// its OnClick.
void WireButton(QPushButton* B, const std::weak_ptr<TScriptControl>& Weak)
{
    QObject::connect(B, &QPushButton::clicked, B, [B, Weak] {
        const THandlerScope Handling;
        const auto Object = Weak.lock();
        if (!Object)
            return;
        Object->Fire(QStringLiteral("OnClick"));
        const int Result = Object->ModalResult;
        if (Result == 0 || !Object->Widget())
            return;
        TScriptControl* Window = TScriptControl::Of(B->window());
        auto* Dialog = qobject_cast<QDialog*>(B->window());
        if (Dialog && (!Window || Window->Modal))
            Dialog->done(Result);
    });
}

void RegisterButtons(Environment& Env)
{
    auto ButtonControl = Env.addClass(QStringLiteral("TButtonControl"), QStringLiteral("TWinControl"));
    MouseEvents(ButtonControl);
    KeyAndFocusEvents(ButtonControl);

    auto Button = ControlClass<QPushButton>(Env, QStringLiteral("TButton"), QStringLiteral("TButtonControl"),
                                            TScriptControlKind::Button, WireButton);
    StateProperty<int>(Button, QStringLiteral("property ModalResult: TModalResult read write"), &TScriptControl::ModalResult);
    BoolProperty<QPushButton>(Button, "Default", &QPushButton::isDefault, &QPushButton::setDefault);
    StateProperty<bool>(Button, QStringLiteral("property Cancel: Boolean read write"), &TScriptControl::Cancel,
                        [](NativeCall& C, TScriptControl& O) {
                            As<QPushButton>(C).setShortcut(O.Cancel ? QKeySequence(Qt::Key_Escape) : QKeySequence());
                        });
    Button.method(QStringLiteral("procedure Click"), [](NativeCall& C) { As<QPushButton>(C).click(); });

    // A check box clicks whenever its state changes, also when the script
    // sets it, as on the platform.
    auto CustomCheck = Env.addClass(QStringLiteral("TCustomCheckBox"), QStringLiteral("TButtonControl"));
    ControlClass<QCheckBox>(Env, QStringLiteral("TCheckBox"), QStringLiteral("TCustomCheckBox"),
                            TScriptControlKind::CheckBox,
                            FireOn<QCheckBox>(&QCheckBox::stateChanged, QStringLiteral("OnClick")));
    BoolProperty<QAbstractButton>(CustomCheck, "Checked", &QAbstractButton::isChecked, &QAbstractButton::setChecked);
    CustomCheck.property(
        QStringLiteral("property State: TCheckBoxState read write"),
        [](NativeCall& C) {
            const Qt::CheckState S = As<QCheckBox>(C).checkState();
            C.setResult(int64_t(S == Qt::Checked ? 1 : S == Qt::PartiallyChecked ? 2 : 0));
        },
        [](NativeCall& C) {
            auto& Box = As<QCheckBox>(C);
            const int64_t S = C.intArg(0);
            if (S == 2)
                Box.setTristate(true);
            Box.setCheckState(S == 1 ? Qt::Checked : S == 2 ? Qt::PartiallyChecked : Qt::Unchecked);
        });
    BoolProperty<QCheckBox>(CustomCheck, "AllowGrayed", &QCheckBox::isTristate, &QCheckBox::setTristate);
    // Alignment: where the caption stands beside the box (taRightJustify:
    // right of it).
    auto Side = [](NativeCall& C, TScriptControl& O) {
        W(C).setLayoutDirection(O.Alignment == 0 ? Qt::RightToLeft : Qt::LeftToRight);
    };
    StateProperty<int>(CustomCheck, QStringLiteral("property Alignment: TLeftRight read write"), &TScriptControl::Alignment,
                       Side);

    auto Radio = ControlClass<QRadioButton>(
        Env, QStringLiteral("TRadioButton"), QStringLiteral("TButtonControl"), TScriptControlKind::RadioButton,
        [](QRadioButton* R, const std::weak_ptr<TScriptControl>& Weak) {
            // The checked one of a group is the one Tab reaches; it clicks
            // when it becomes checked.
            QObject::connect(R, &QRadioButton::toggled, R, [R, Weak](bool On) {
                const THandlerScope Handling;
                const auto Object = Weak.lock();
                if (!Object)
                    return;
                R->setFocusPolicy(On ? Qt::StrongFocus : Qt::ClickFocus);
                if (On)
                    Object->Fire(QStringLiteral("OnClick"));
            });
        });
    BoolProperty<QAbstractButton>(Radio, "Checked", &QAbstractButton::isChecked, &QAbstractButton::setChecked);
    StateProperty<int>(Radio, QStringLiteral("property Alignment: TLeftRight read write"), &TScriptControl::Alignment, Side);
}

// ---- TComboBox, TListBox --------------------------------------------------------------

// Lists hold the script's Items and are chosen by ItemIndex; a choice the
// script makes raises no event.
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
            T& List = As<T>(C);
            const QSignalBlocker Quiet(&List);
            (List.*SetCurrent)(int(std::clamp<int64_t>(C.intArg(0), -1, INT32_MAX)));
        });
    Class.method(QStringLiteral("procedure AddItem(const Item: String; AObject: TObject)"), [](NativeCall& C) {
        ListOf(C).add(C.strArg(0));
        Synced(C);
    });
    Class.method(QStringLiteral("procedure Clear"), [](NativeCall& C) {
        ListOf(C).items.clear();
        Synced(C);
    });
    Class.property(
        QStringLiteral("property Sorted: Boolean read write"),
        [](NativeCall& C) {
            W(C);
            C.setResult(ListOf(C).sorted);
        },
        [](NativeCall& C) {
            StringListObject& List = ListOf(C);
            List.sorted = C.boolArg(0);
            if (List.sorted)
                List.sort();
            Synced(C);
        });
    StringsProperty(Class, "Items");
}

void RegisterLists(Environment& Env)
{
    auto CustomCombo = Env.addClass(QStringLiteral("TCustomComboBox"), QStringLiteral("TWinControl"));
    ListMembers<QComboBox>(CustomCombo, &QComboBox::currentIndex, &QComboBox::setCurrentIndex);
    CustomCombo.property(
        QStringLiteral("property Text: String read write"),
        [](NativeCall& C) {
            Synced(C);
            C.setResult(As<QComboBox>(C).currentText());
        },
        [](NativeCall& C) {
            Synced(C);
            QComboBox& Box = As<QComboBox>(C);
            const QSignalBlocker Quiet(&Box);
            const QString Text = CaseOf(Obj(C).CharCase, C.strArg(0));
            const int Index = Box.findText(Text);
            if (Index >= 0 || !Box.isEditable())
                Box.setCurrentIndex(Index);
            else
                Box.setEditText(Text);
        });
    // csDropDown and csSimple take typed text; the others choose only.
    StateProperty<int>(CustomCombo, QStringLiteral("property Style: TComboBoxStyle read write"), &TScriptControl::Style,
                       [](NativeCall& C, TScriptControl& O) {
                           QComboBox& Box = As<QComboBox>(C);
                           const QSignalBlocker Quiet(&Box);
                           Box.setEditable(O.Style == 0 || O.Style == 1);
                           if (Box.lineEdit())
                               Box.lineEdit()->setMaxLength(O.MaxLength == 0 ? 32767 : O.MaxLength);
                       });
    CustomCombo.property(
        QStringLiteral("property DropDownCount: Integer read write"),
        [](NativeCall& C) { C.setResult(As<QComboBox>(C).maxVisibleItems()); },
        [](NativeCall& C) { As<QComboBox>(C).setMaxVisibleItems(int(std::clamp<int64_t>(C.intArg(0), 1, 1000))); });
    CustomCombo.property(
        QStringLiteral("property DroppedDown: Boolean read write"),
        [](NativeCall& C) { C.setResult(As<QComboBox>(C).view()->isVisible()); },
        [](NativeCall& C) {
            QComboBox& Box = As<QComboBox>(C);
            C.boolArg(0) ? Box.showPopup() : Box.hidePopup();
        });
    CustomCombo.property(
        QStringLiteral("property MaxLength: Integer read write"),
        [](NativeCall& C) {
            W(C);
            C.setResult(Obj(C).MaxLength);
        },
        [](NativeCall& C) {
            QComboBox& Box = As<QComboBox>(C);
            Obj(C).MaxLength = int(std::clamp<int64_t>(C.intArg(0), 0, 32767));
            if (Box.lineEdit())
                Box.lineEdit()->setMaxLength(Obj(C).MaxLength == 0 ? 32767 : Obj(C).MaxLength);
        });
    StateProperty<int>(CustomCombo, QStringLiteral("property CharCase: TEditCharCase read write"), &TScriptControl::CharCase);
    CustomCombo.property(
        QStringLiteral("property AutoComplete: Boolean read write"),
        [](NativeCall& C) {
            QComboBox& Box = As<QComboBox>(C);
            C.setResult(!Box.lineEdit() || Box.lineEdit()->completer() != nullptr);
        },
        [](NativeCall& C) {
            QComboBox& Box = As<QComboBox>(C);
            if (!Box.lineEdit())
                return;
            if (!C.boolArg(0))
                Box.lineEdit()->setCompleter(nullptr);
            else if (!Box.lineEdit()->completer())
                Box.lineEdit()->setCompleter(new QCompleter(Box.model(), &Box));
        });
    CustomCombo.property(
        QStringLiteral("property SelStart: Integer read write"),
        [](NativeCall& C) {
            QComboBox& Box = As<QComboBox>(C);
            C.setResult(Box.lineEdit() ? Box.lineEdit()->cursorPosition() : 0);
        },
        [](NativeCall& C) {
            if (QLineEdit* Edit = As<QComboBox>(C).lineEdit())
                Edit->setCursorPosition(int(std::max<int64_t>(0, C.intArg(0))));
        });
    CustomCombo.property(
        QStringLiteral("property SelLength: Integer read write"),
        [](NativeCall& C) {
            QComboBox& Box = As<QComboBox>(C);
            C.setResult(int64_t(Box.lineEdit() ? Box.lineEdit()->selectedText().size() : 0));
        },
        [](NativeCall& C) {
            if (QLineEdit* Edit = As<QComboBox>(C).lineEdit())
                Edit->setSelection(Edit->cursorPosition(), int(std::clamp<int64_t>(C.intArg(0), 0, 32767)));
        });
    CustomCombo.property(
        QStringLiteral("property SelText: String read write"),
        [](NativeCall& C) {
            QComboBox& Box = As<QComboBox>(C);
            C.setResult(Box.lineEdit() ? Box.lineEdit()->selectedText() : QString());
        },
        [](NativeCall& C) {
            if (QLineEdit* Edit = As<QComboBox>(C).lineEdit())
                Edit->insert(C.strArg(0));
        });
    CustomCombo.method(QStringLiteral("procedure SelectAll"), [](NativeCall& C) {
        if (QLineEdit* Edit = As<QComboBox>(C).lineEdit())
            Edit->selectAll();
    });
    for (const char* Event : {"OnChange", "OnSelect", "OnDropDown", "OnCloseUp"})
        EventProperty(CustomCombo, QLatin1String(Event));
    EventProperty(CustomCombo, QStringLiteral("OnDblClick"));
    KeyAndFocusEvents(CustomCombo);
    ControlClass<TScriptComboBox>(
        Env, QStringLiteral("TComboBox"), QStringLiteral("TCustomComboBox"), TScriptControlKind::ComboBox,
        [](TScriptComboBox* Box, const std::weak_ptr<TScriptControl>& Weak) {
            // csDropDown, eight items dropped down, as on the platform.
            Box->setEditable(true);
            Box->setInsertPolicy(QComboBox::NoInsert);
            Box->setMaxVisibleItems(8);
            // A choice of the user clicks, then selects (or changes when
            // nothing handles the selection).
            QObject::connect(Box, &QComboBox::activated, Box, [Weak] {
                const THandlerScope Handling;
                const auto Object = Weak.lock();
                if (!Object)
                    return;
                Object->Fire(QStringLiteral("OnClick"));
                if (!Object->Fire(QStringLiteral("OnSelect")))
                    Object->Fire(QStringLiteral("OnChange"));
            });
            QObject::connect(Box->lineEdit(), &QLineEdit::textEdited, Box, [Box, Weak](const QString& Text) {
                const THandlerScope Handling;
                const auto Object = Weak.lock();
                if (!Object)
                    return;
                const QString Cased = CaseOf(Object->CharCase, Text);
                if (Cased != Text && Box->lineEdit()) {
                    const int At = Box->lineEdit()->cursorPosition();
                    Box->lineEdit()->setText(Cased);
                    Box->lineEdit()->setCursorPosition(At);
                }
                Object->Fire(QStringLiteral("OnChange"));
            });
            Box->DroppedDown = [Weak] {
                const THandlerScope Handling;
                if (const auto Object = Weak.lock())
                    Object->Fire(QStringLiteral("OnDropDown"));
            };
            Box->ClosedUp = [Weak] {
                const THandlerScope Handling;
                if (const auto Object = Weak.lock())
                    Object->Fire(QStringLiteral("OnCloseUp"));
            };
        });

    auto CustomList = Env.addClass(QStringLiteral("TCustomListBox"), QStringLiteral("TWinControl"));
    ListMembers<QListWidget>(CustomList, &QListWidget::currentRow, &QListWidget::setCurrentRow);
    auto Selection = [](NativeCall& C, TScriptControl& O) {
        QListWidget& List = As<QListWidget>(C);
        List.setSelectionMode(!O.MultiSelect     ? QAbstractItemView::SingleSelection
                              : O.ExtendedSelect ? QAbstractItemView::ExtendedSelection
                                                 : QAbstractItemView::MultiSelection);
    };
    StateProperty<bool>(CustomList, QStringLiteral("property MultiSelect: Boolean read write"), &TScriptControl::MultiSelect,
                        Selection);
    StateProperty<bool>(CustomList, QStringLiteral("property ExtendedSelect: Boolean read write"),
                        &TScriptControl::ExtendedSelect, Selection);
    CustomList.property(
        QStringLiteral("property Selected[Index: Integer]: Boolean read write"),
        [](NativeCall& C) {
            Synced(C);
            QListWidgetItem* Item = As<QListWidget>(C).item(int(C.intArg(0)));
            if (!Item)
                throw NativeError(QStringLiteral("List index out of bounds (%1)").arg(C.intArg(0)), QStringLiteral("EListError"));
            C.setResult(Item->isSelected());
        },
        [](NativeCall& C) {
            Synced(C);
            QListWidget& List = As<QListWidget>(C);
            QListWidgetItem* Item = List.item(int(C.intArg(0)));
            if (!Item)
                throw NativeError(QStringLiteral("List index out of bounds (%1)").arg(C.intArg(0)), QStringLiteral("EListError"));
            const QSignalBlocker Quiet(&List);
            if (!Obj(C).MultiSelect && C.boolArg(1))
                List.setCurrentItem(Item);
            Item->setSelected(C.boolArg(1));
        });
    CustomList.property(QStringLiteral("property SelCount: Integer read"), [](NativeCall& C) {
        Synced(C);
        C.setResult(Obj(C).MultiSelect ? int64_t(As<QListWidget>(C).selectedItems().size()) : int64_t(-1));
    });
    CustomList.property(
        QStringLiteral("property TopIndex: Integer read write"),
        [](NativeCall& C) {
            Synced(C);
            QListWidget& List = As<QListWidget>(C);
            const QModelIndex Top = List.indexAt(QPoint(2, 2));
            C.setResult(int64_t(Top.isValid() ? Top.row() : 0));
        },
        [](NativeCall& C) {
            Synced(C);
            QListWidget& List = As<QListWidget>(C);
            if (QListWidgetItem* Item = List.item(int(C.intArg(0))))
                List.scrollToItem(Item, QAbstractItemView::PositionAtTop);
        });
    StateProperty<int>(CustomList, QStringLiteral("property Columns: Integer read write"), &TScriptControl::Columns,
                       [](NativeCall& C, TScriptControl& O) {
                           QListWidget& List = As<QListWidget>(C);
                           O.Columns = std::clamp(O.Columns, 0, 100);
                           List.setFlow(QListView::TopToBottom);
                           List.setWrapping(O.Columns > 0);
                           List.setGridSize(O.Columns > 0 ? QSize(std::max(1, List.viewport()->width() / O.Columns),
                                                                  List.fontMetrics().height() + 2)
                                                          : QSize());
                       });
    CustomList.property(
        QStringLiteral("property BorderStyle: TBorderStyle read write"),
        [](NativeCall& C) { C.setResult(int64_t(As<QListWidget>(C).frameShape() == QFrame::NoFrame ? 0 : 1)); },
        [](NativeCall& C) { As<QListWidget>(C).setFrameShape(C.intArg(0) ? QFrame::StyledPanel : QFrame::NoFrame); });
    CustomList.method(QStringLiteral("procedure ClearSelection"), [](NativeCall& C) {
        Synced(C);
        QListWidget& List = As<QListWidget>(C);
        const QSignalBlocker Quiet(&List);
        List.clearSelection();
        if (!Obj(C).MultiSelect)
            List.setCurrentRow(-1);
    });
    CustomList.method(QStringLiteral("procedure SelectAll"), [](NativeCall& C) {
        Synced(C);
        if (Obj(C).MultiSelect) {
            const QSignalBlocker Quiet(&As<QListWidget>(C));
            As<QListWidget>(C).selectAll();
        }
    });
    CustomList.method(QStringLiteral("procedure DeleteSelected"), [](NativeCall& C) {
        Synced(C);
        QListWidget& List = As<QListWidget>(C);
        StringListObject& Items = ListOf(C);
        for (int Row = List.count() - 1; Row >= 0; --Row)
            if (List.item(Row)->isSelected() && Row < Items.items.size())
                Items.items.removeAt(Row);
        Synced(C);
    });
    CustomList.method(QStringLiteral("function ItemAtPos(Pos: TPoint; Existing: Boolean): Integer"), [](NativeCall& C) {
        Synced(C);
        QListWidget& List = As<QListWidget>(C);
        auto* P = static_cast<RecordObj*>(C.arg(0).h.get());
        const QModelIndex At = List.indexAt(QPoint(int(P->fields[0].i), int(P->fields[1].i)));
        C.setResult(int64_t(At.isValid() ? At.row() : C.boolArg(1) ? -1 : List.count()));
    });
    MouseEvents(CustomList);
    KeyAndFocusEvents(CustomList);
    ControlClass<QListWidget>(Env, QStringLiteral("TListBox"), QStringLiteral("TCustomListBox"),
                              TScriptControlKind::ListBox, [](QListWidget* List, const std::weak_ptr<TScriptControl>& Weak) {
                                  // A choice of the user clicks; the script's own do not.
                                  QObject::connect(List, &QListWidget::itemSelectionChanged, List, [Weak] {
                                      const THandlerScope Handling;
                                      if (const auto Object = Weak.lock())
                                          Object->Fire(QStringLiteral("OnClick"));
                                  });
                              });
}

// ---- TGroupBox, TScrollBar -----------------------------------------------------------

void RegisterBoxes(Environment& Env)
{
    auto CustomGroup = Env.addClass(QStringLiteral("TCustomGroupBox"), QStringLiteral("TCustomControl"));
    MouseEvents(CustomGroup);
    EventProperty(CustomGroup, QStringLiteral("OnEnter"));
    EventProperty(CustomGroup, QStringLiteral("OnExit"));
    ControlClass<QGroupBox>(Env, QStringLiteral("TGroupBox"), QStringLiteral("TCustomGroupBox"), TScriptControlKind::GroupBox);

    auto Bar = ControlClass<QScrollBar>(
        Env, QStringLiteral("TScrollBar"), QStringLiteral("TWinControl"), TScriptControlKind::ScrollBar,
        [](QScrollBar* S, const std::weak_ptr<TScriptControl>& Weak) {
            S->setOrientation(Qt::Horizontal);
            S->setInvertedControls(false); // the arrow keys move as they point
            S->setRange(0, 100);
            S->setSingleStep(1);
            S->setPageStep(1);
            QObject::connect(S, &QScrollBar::valueChanged, S, [Weak] {
                const THandlerScope Handling;
                if (const auto Object = Weak.lock())
                    Object->Fire(QStringLiteral("OnChange"));
            });
        });
    // Turning a bar turns its size with it.
    Bar.property(
        QStringLiteral("property Kind: TScrollBarKind read write"),
        [](NativeCall& C) { C.setResult(int64_t(As<QScrollBar>(C).orientation() == Qt::Vertical ? 1 : 0)); },
        [](NativeCall& C) {
            QScrollBar& S = As<QScrollBar>(C);
            const Qt::Orientation Want = C.intArg(0) == 1 ? Qt::Vertical : Qt::Horizontal;
            if (S.orientation() == Want)
                return;
            S.setOrientation(Want);
            QRect R = S.geometry();
            R.setSize(R.size().transposed());
            SetBoundsOf(Obj(C), R);
        });
    struct IntMember {
        const char* Name;
        int (QAbstractSlider::*Get)() const;
        void (QAbstractSlider::*Set)(int);
    };
    for (const IntMember& M : {IntMember{"Min", &QAbstractSlider::minimum, &QAbstractSlider::setMinimum},
                               IntMember{"Max", &QAbstractSlider::maximum, &QAbstractSlider::setMaximum},
                               IntMember{"Position", &QAbstractSlider::value, &QAbstractSlider::setValue},
                               IntMember{"SmallChange", &QAbstractSlider::singleStep, &QAbstractSlider::setSingleStep},
                               IntMember{"LargeChange", &QAbstractSlider::pageStep, &QAbstractSlider::setPageStep}}) {
        Bar.property(
            QStringLiteral("property %1: Integer read write").arg(QLatin1String(M.Name)),
            [M](NativeCall& C) { C.setResult((As<QScrollBar>(C).*M.Get)()); },
            [M](NativeCall& C) { (As<QScrollBar>(C).*M.Set)(int(std::clamp<int64_t>(C.intArg(0), INT32_MIN, INT32_MAX))); });
    }
    Bar.method(QStringLiteral("procedure SetParams(APosition, AMin, AMax: Integer)"), [](NativeCall& C) {
        QScrollBar& S = As<QScrollBar>(C);
        S.setRange(int(std::clamp<int64_t>(C.intArg(1), INT32_MIN, INT32_MAX)),
                   int(std::clamp<int64_t>(C.intArg(2), INT32_MIN, INT32_MAX)));
        S.setValue(int(std::clamp<int64_t>(C.intArg(0), INT32_MIN, INT32_MAX)));
    });
    EventProperty(Bar, QStringLiteral("OnChange"));
    KeyAndFocusEvents(Bar);
}

} // namespace

void RegisterStandardControls(Environment& Env)
{
    RegisterLabel(Env);
    RegisterEdits(Env);
    RegisterButtons(Env);
    RegisterLists(Env);
    RegisterBoxes(Env);
}

} // namespace borvik::scripthost
