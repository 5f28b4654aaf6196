/*
 * A composite Qt widget that shows either a single-line QLineEdit or, for the memo kind, a
 * QPlainTextEdit, and binds it to a TCrmData source through a TFormObject. The rules for each kind
 * (key filtering, normalizing, SQL fragments, change detection) come from TCrmEditLogic. The
 * widget keeps FLogic.Text in step with the editor and refreshes the binding facts through Logic()
 * before each query. Keys and focus changes of the inner editor pass through eventFilter: focus-in
 * records the focus-entry values, and focus-out normalizes the text and raises CrmOnModify when
 * those values differ. GetData loads a row and sets the baselines that IsChanged and
 * RestoreChanges compare against.
 */
#include "core/CrmEdit.h"

#include "api/CrmDataSet.h"
#include "gui/CrmTheme.h"
#include "logic/CrmCore.h"
#include "logic/CrmMain.h"
#include "logic/CrmRecordList.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace {

// Width of the painted frame; it is used as the layout margin so the inner editor never covers the
// border drawn in paintEvent.
constexpr int kFrame = 3;
// Border colour when the editor lacks focus and its text passes IsValueOk.
const QColor kIdleFrame(0xC6, 0xC6, 0xC6);

// What a date edit shows for a column: the server's "yyyy-mm-dd[ hh:nn:ss]"
// (or a text already in display form) in the very form leaving the edit
// gives it, "d.m.yyyy[ hh:nn:ss]", so that opening and tabbing through a
// record changes nothing. The zero date and anything naming no date: empty.
QString DateEditText(const QString& raw)
{
    QDate date;
    QTime time;
    // A time is read only when the text has at least 19 characters, the length of "yyyy-mm-dd
    // hh:nn:ss". A bare "yyyy-mm-dd" (10 characters) passes no time pointer, so the time stays
    // invalid.
    if (ReadServerDate(raw, date, raw.size() >= 19 ? &time : nullptr))
        return DisplayDateText(date, time);
    // Text that is already in display form is parsed and formatted again, so it comes out the same
    // way.
    if (const auto read = ParseDisplayDate(raw))
        return DisplayDateText(read->Date, read->Time);
    return {};
}

} // namespace

TCrmEdit::TCrmEdit(QWidget* parent)
    : QWidget(parent)
    , FObj(std::make_unique<TFormObject>(this))
    , FDecimals(CrmDecimals)
{
    // With StrongFocus and the focus proxy set below, focus given to this widget lands in the
    // inner editor.
    setFocusPolicy(Qt::StrongFocus);
    setFont(CrmFont());
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(kFrame, kFrame, kFrame, kFrame);
    layout->setSpacing(0);
    FLine = new QLineEdit(this);
    FLine->setFrame(false);
    // The filter makes keys and focus changes of the line edit pass through eventFilter before the
    // line edit sees them.
    FLine->installEventFilter(this);
    layout->addWidget(FLine);
    setFocusProxy(FLine);
    // FLogic.Text mirrors every edit, so code that reads FLogic directly sees the current text.
    connect(FLine, &QLineEdit::textChanged, this, [this](const QString& t) { FLogic.Text = t; });

    // When the data object is given a value, ObjValueUpdated shows it. Label caption reads and
    // writes are routed to FLabel.
    FObj->OnUpdate = [this] { ObjValueUpdated(); };
    FObj->GetLabelCaption = [this] { return CrmLabelCaption(); };
    FObj->SetLabelCaption = [this](const QString& v) { SetCrmLabelCaption(v); };

    // The label and button must exist before ApplyKind, which sets the button's text and
    // visibility.
    SetupInternalLabel();
    UpdateColors();
    ApplyKind();
}

TCrmEdit::~TCrmEdit()
{
    // Unregisters FObj before it is freed; FDataSource is a QPointer and is null once the source
    // has gone.
    if (FDataSource)
        FDataSource->RemoveObject(FObj.get());
    // The label and button belong to the parent widget, so they are not deleted with this widget;
    // a QPointer already cleared yields null, and deleting null does nothing.
    delete FLabel.data();
    delete FButton.data();
}

QWidget* TCrmEdit::Editor() const
{
    return FMemo ? static_cast<QWidget*>(FMemo) : static_cast<QWidget*>(FLine);
}

void TCrmEdit::SetupInternalLabel()
{
    if (!FLabel) {
        FLabel = new TSubLabel(this);
        FLabel->setParent(parentWidget());
        // The label acts as a link only while the button is shown and a data value is set.
        FLabel->LinkActive = [this] { return FShowButton && !FLogic.DataValue.isEmpty(); };
        FLabel->OnLinkClick = [this] {
            if (CrmCore)
                CrmCore->OnOpenGUID(CrmRecordType(), CrmDataValue());
        };
    }
    if (!FButton) {
        // The button sits in the parent, stays hidden until the button is switched on, and takes
        // no focus, so clicking it leaves focus in the editor.
        FButton = new QToolButton(parentWidget());
        FButton->setFocusPolicy(Qt::NoFocus);
        FButton->setText(QStringLiteral("..."));
        FButton->setVisible(false);
        connect(FButton, &QToolButton::clicked, this, [this] { RunButton(); });
    }
}

// ------------------------------------------------------------------ kinds

void TCrmEdit::SetCrmKind(TEditKind kind)
{
    FLogic.Kind = kind;
    ApplyKind();
}

void TCrmEdit::ApplyKind()
{
    const TEditKind kind = FLogic.Kind;
    // The text is captured before the editors are switched, so it carries over to the one that
    // remains.
    const QString text = Text();
    if (kind == ekMemo && !FMemo) {
        FMemo = new QPlainTextEdit(this);
        FMemo->setFrameShape(QFrame::NoFrame);
        FMemo->setLineWrapMode(QPlainTextEdit::NoWrap);
        FMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        FMemo->installEventFilter(this);
        connect(FMemo, &QPlainTextEdit::textChanged, this,
                [this] { FLogic.Text = FMemo->toPlainText(); });
        layout()->addWidget(FMemo);
        FLine->hide();
        setFocusProxy(FMemo);
        FMemo->setPlainText(text);
    } else if (kind != ekMemo && FMemo) {
        FMemo->removeEventFilter(this);
        delete FMemo;
        FMemo = nullptr;
        FLine->show();
        setFocusProxy(FLine);
        FLine->setText(text);
    }
    FLine->setAlignment(kind == ekCurrency || kind == ekNumber ? Qt::AlignRight : Qt::AlignLeft);
    if (FButton)
        FButton->setText(kind == ekDate ? QStringLiteral("\u25BE") : QStringLiteral("..."));
    // Only the lookup and date kinds show the button, so every kind change overrides an earlier
    // SetCrmShowButton.
    SetCrmShowButton(kind == ekLookup || kind == ekDate);
    if (kind == ekCurrency)
        FDecimals = CrmDecimals;
    // Currency and date text is normalized at once, so text held before the kind changed takes the
    // new kind's form.
    if (kind == ekCurrency || kind == ekDate)
        NormalizeText();
    updateGeometry();
}

// ------------------------------------------------------------- text & values

QString TCrmEdit::Text() const
{
    return FMemo ? FMemo->toPlainText() : FLine->text();
}

void TCrmEdit::SetText(const QString& text)
{
    if (FMemo) {
        FMemo->setPlainText(text);
    } else {
        // The limit holds for typing; a longer stored text is shown whole
        // (and saved back unchanged), never cut at the limit.
        if (FMaxLength > 0)
            FLine->setMaxLength(std::max(FMaxLength, int(text.size())));
        FLine->setText(text);
    }
    FLogic.Text = text;
}

void TCrmEdit::SetMaxLength(int v)
{
    FMaxLength = v;
    // A limit of 0 or less restores QLineEdit's default of 32767; otherwise the current text is
    // never cut.
    FLine->setMaxLength(v > 0 ? std::max(v, int(FLine->text().size())) : 32767);
}

const TCrmEditLogic& TCrmEdit::Logic() const
{
    // Although Logic is const, FLogic is mutable; several callers invoke Logic() only to refresh
    // the text and binding facts.
    FLogic.Text = Text();
    FLogic.HasDataSource = !FDataSource.isNull();
    FLogic.IDFieldName = FDataSource ? FDataSource->IDFieldName : QString();
    return FLogic;
}

void TCrmEdit::SetCrmDataValue(const QString& v)
{
    // The value is stored first, so CrmOnModify sees it; the focus values are taken afterwards, so
    // the new value does not count as a later difference.
    FLogic.DataValue = v;
    DoOnModify();
    TakeFocusValues();
}

void TCrmEdit::DoOnModify()
{
    if (CrmOnModify)
        CrmOnModify(this);
}

void TCrmEdit::TakeFocusValues()
{
    // Logic() first copies the current text into FLogic, so the focus values reflect what is
    // shown.
    Logic();
    FLogic.TakeFocusValues();
}

void TCrmEdit::NormalizeText()
{
    const QString text = Text();
    const QString normal = TCrmEditLogic::Normalize(FLogic.Kind, text, QDate::currentDate());
    // SetText runs only on a real change, which avoids resetting the cursor and raising
    // textChanged.
    if (normal != text)
        SetText(normal);
    if (FLogic.Kind == ekCurrency || FLogic.Kind == ekNumber) {
        // Numeric kinds show a tooltip while the text is no number, and the repaint turns the
        // frame red in paintEvent.
        Editor()->setToolTip(IsValueOk() ? QString() : TranslateText(NoNumberText()));
        update();
    }
}

void TCrmEdit::ObjValueUpdated()
{
    const QString v = FObj->Value();
    // For a lookup the object value is an ID. The text shown is looked up for the record type, and
    // an empty ID or no record list gives empty text. The ID then becomes the data value, which
    // raises CrmOnModify.
    if (FLogic.Kind == ekLookup) {
        SetText(CrmRecordList && !v.isEmpty() ? CrmRecordList->GetTextForID(v, CrmRecordType())
                                              : QString());
        SetCrmDataValue(v);
    } else if (v != Text()) {
        SetText(v);
    }
}

double TCrmEdit::TextAsFloat() const
{
    // Text that cannot be read as a number gives 0.
    return StrToFloatDef(Text(), 0);
}

void TCrmEdit::SetTextAsFloat(double v)
{
    SetText(FloatToStr(v));
}

QDateTime TCrmEdit::AsDate() const
{
    const auto read = ParseDisplayDate(Text());
    // Unreadable text gives the current date and time; a date without a time gets midnight.
    if (!read)
        return QDateTime::currentDateTime();
    return QDateTime(read->Date, read->Time.isValid() ? read->Time : QTime(0, 0));
}

void TCrmEdit::SetGUID(const QString&)
{
    // Always throws; the data value is set through SetCrmDataValue or SetBoundDataValue instead.
    throw std::runtime_error("SetGUID is not supported.");
}

// ------------------------------------------------------------- properties

void TCrmEdit::SetCrmDataSource(TCrmData* data)
{
    // Setting the same source again does nothing, so FObj is not removed and added twice.
    if (FDataSource == data)
        return;
    if (FDataSource)
        FDataSource->RemoveObject(FObj.get());
    FDataSource = data;
    if (data)
        data->AddObject(FObj.get());
}

void TCrmEdit::DataSourceDestroyed()
{
    // Clears the pointer, so the destructor makes no RemoveObject call.
    FDataSource = nullptr;
}

void TCrmEdit::SetCrmRequired(bool v)
{
    FLogic.Required = v;
    if (FLabel)
        FLabel->SetRequired(v);
}

void TCrmEdit::SetCrmShowButton(bool v)
{
    FShowButton = v;
    // The button is made visible only while the edit itself is visible.
    if (FButton)
        FButton->setVisible(v && isVisible());
    PlaceSubControls();
}

void TCrmEdit::SetCrmMultiSelect(bool v)
{
    FMultiSelect = v;
    // Read-only status combines both flags, so clearing one keeps the effect of the other.
    FLine->setReadOnly(v || FFormReadOnly);
    if (FMemo)
        FMemo->setReadOnly(v || FFormReadOnly);
}

void TCrmEdit::SetFormReadOnly(bool v)
{
    FFormReadOnly = v;
    FLine->setReadOnly(v || FMultiSelect);
    if (FMemo)
        FMemo->setReadOnly(v || FMultiSelect);
    if (FButton)
        FButton->setEnabled(!v);
    UpdateColors();
    update();
}

QString TCrmEdit::CrmLabelCaption() const
{
    return FLabel ? FLabel->text() : QString();
}

void TCrmEdit::SetCrmLabelCaption(const QString& v)
{
    if (!FLabel)
        return;
    FLabel->setText(v);
    FLabel->adjustSize();
    PlaceSubControls();
}

void TCrmEdit::SetCrmLabelPosition(TSubLabelPosition v)
{
    FLabelPosition = v;
    PlaceSubControls();
}

void TCrmEdit::SetCrmLabelSpacing(int v)
{
    FLabelSpacing = v;
    PlaceSubControls();
}

void TCrmEdit::SetDisabled(bool v)
{
    FDisabled = v;
    UpdateColors();
}

void TCrmEdit::SetDecimals(int v)
{
    FDecimals = v;
    if (v > 0)
        NormalizeText();
}

void TCrmEdit::SetMaxDecimals(int v)
{
    FMaxDecimals = v;
    NormalizeText();
}

QString TCrmEdit::TextHint() const
{
    return FLine->placeholderText();
}

void TCrmEdit::SetTextHint(const QString& v)
{
    FLine->setPlaceholderText(v);
    if (FMemo)
        FMemo->setPlaceholderText(v);
}

void TCrmEdit::SetRightButtonVisible(bool v)
{
    FRightButtonVisible = v;
    FLine->setTextMargins(2, 0, v ? 20 : 2, 0);
}

void TCrmEdit::UpdateColors()
{
    // Disabled or form-read-only fields take the read-only colour; otherwise the palette's base
    // colour is used.
    const QColor background = FDisabled || FFormReadOnly ? CrmColorReadOnlyField : palette().color(QPalette::Base);
    // FMemo is null outside the memo kind, so the loop skips it.
    for (QWidget* w : {static_cast<QWidget*>(FLine), static_cast<QWidget*>(FMemo)}) {
        if (!w)
            continue;
        QPalette pal = w->palette();
        pal.setColor(QPalette::Base, background);
        pal.setColor(QPalette::Text, CrmColorText);
        w->setPalette(pal);
    }
    update();
}

// ------------------------------------------------------------ placement

void TCrmEdit::PlaceSubControls()
{
    QWidget* p = parentWidget();
    FollowControl(FLabel, this, FLabelPosition, FLabelSpacing, true);
    if (FButton) {
        // The button is reparented when the edit has moved to another parent.
        if (FButton->parentWidget() != p)
            FButton->setParent(p);
        // Example: an edit at x=100 with width 200 puts the button at x=302, 22 pixels wide, with
        // the edit's y and height.
        FButton->setGeometry(x() + width() + 2, y(), 22, height());
        FButton->setVisible(p && FShowButton && isVisible());
    }
}

bool TCrmEdit::event(QEvent* e)
{
    // The base class runs first, so the geometry is current when the label and button are placed.
    const bool result = QWidget::event(e);
    if (MovesSubLabel(e->type()))
        PlaceSubControls();
    if (e->type() == QEvent::LayoutDirectionChange || e->type() == QEvent::EnabledChange)
        update();
    return result;
}

QSize TCrmEdit::sizeHint() const
{
    QSize s = QWidget::sizeHint();
    if (FLogic.Kind != ekMemo)
        s.setHeight(std::max(s.height(), fontMetrics().height() + 8));
    return s;
}

void TCrmEdit::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QColor own = FDisabled || FFormReadOnly ? CrmColorReadOnlyField : palette().color(QPalette::Base);
    p.fillRect(rect(), own);
    // Focus is read from the inner editor, since this widget hands its focus on to it.
    const bool focused = Editor()->hasFocus();
    // Text that is no number keeps a red frame until it is mended.
    p.setPen(!focused && !IsValueOk() ? QColor(Qt::red) : focused ? CrmColorFocusFrame : kIdleFrame);
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}

// ------------------------------------------------------------ keys & focus

bool TCrmEdit::HandleKeyPress(QKeyEvent* key)
{
    // Answers true when the key is consumed here.
    const bool lookupLike = FLogic.Kind == ekLookup || FShowButton;
    // F2 opens the lookup or the date picker even on a read-only form, and RunButton then returns
    // early.
    if (key->key() == Qt::Key_F2 && lookupLike) {
        RunButton();
        return true;
    }
    const bool ctrl = key->modifiers() & Qt::ControlModifier;
    if (FDisabled || FFormReadOnly) {
        // Selecting and copying the whole field or a part of it, and moving
        // around: nothing that changes the text.
        if (key->matches(QKeySequence::Copy) || key->matches(QKeySequence::SelectAll))
            return false;
        const QString text = key->text();
        // A key counts as typed when its first character is printable and Ctrl is not held.
        const bool typed = !text.isEmpty() && text.at(0).unicode() >= 32 && !ctrl;
        if (typed || key->key() == Qt::Key_Delete || key->key() == Qt::Key_Backspace
            || key->matches(QKeySequence::Paste) || key->matches(QKeySequence::Cut)
            || key->matches(QKeySequence::Undo) || key->matches(QKeySequence::Redo))
            return true;
        return false;
    }
    // Backspace and the Ctrl clipboard keys pass straight to the editor without filtering.
    if (key->key() == Qt::Key_Backspace || (ctrl && (key->key() == Qt::Key_C || key->key() == Qt::Key_V
                                                     || key->key() == Qt::Key_X)))
        return false;
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
        return FLogic.Kind != ekMemo;
    const QString text = key->text();
    if (text.isEmpty() || text.at(0).unicode() < 32)
        return false;
    const QChar ch = text.at(0);
    // A date is typed in at most 10 characters; what a row shows may be longer.
    if (FLogic.Kind == ekDate && !FMemo && !FLine->hasSelectedText() && FLine->text().size() >= 10)
        return true;
    // FilterKey's answer decides the key's fate: nothing drops the key, another character replaces
    // it, and the same character lets the editor handle it.
    const auto filtered = TCrmEditLogic::FilterKey(FLogic.Kind, ch, Text(), false);
    if (!filtered)
        return true;
    if (*filtered != ch) {
        // The replacement character is inserted here and the original key is consumed.
        if (FMemo)
            FMemo->insertPlainText(QString(*filtered));
        else
            FLine->insert(QString(*filtered));
        return true;
    }
    return false;
}

bool TCrmEdit::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == FLine || watched == FMemo) {
        switch (e->type()) {
        case QEvent::KeyPress:
            if (HandleKeyPress(static_cast<QKeyEvent*>(e)))
                return true;
            break;
        case QEvent::FocusIn:
            // Focus-in records the values that DiffersFromFocus later compares against; a
            // single-line editor selects all its text.
            TakeFocusValues();
            if (FLogic.Kind != ekMemo && !FMemo)
                FLine->selectAll();
            update();
            break;
        case QEvent::FocusOut:
            // The text is normalized and copied into FLogic before the comparison, so the check
            // sees the text as it will be stored.
            NormalizeText();
            Logic();
            if (FLogic.DiffersFromFocus())
                DoOnModify();
            update();
            break;
        default: break;
        }
    }
    // Events not consumed above always reach the base handler, and then the editor.
    return QWidget::eventFilter(watched, e);
}

void TCrmEdit::RunButton()
{
    // A lookup or a date picked in would be a change the form cannot save.
    if (FFormReadOnly)
        return;
    // The focus values are taken before the callbacks run, so a value picked during them is
    // detected as a change.
    TakeFocusValues();
    if (FLogic.Kind == ekDate) {
        if (CrmOnButtonClick)
            CrmOnButtonClick(this);
    } else if (FLogic.Kind == ekLookup) {
        // Without a core object the answer is 0; an answer of -1 skips CrmOnButtonClick.
        const int answer = CrmCore ? CrmCore->OnEditRequestList(this) : 0;
        if (answer != -1 && CrmOnButtonClick)
            CrmOnButtonClick(this);
    }
    Logic();
    // Setting the data value again raises CrmOnModify and takes the new values as the focus
    // values.
    if (FLogic.DiffersFromFocus())
        SetCrmDataValue(FLogic.DataValue);
}

// ------------------------------------------------------------ binding

QString TCrmEdit::GetBeginInsertSQL()
{
    return Logic().GetBeginInsertSQL();
}

QString TCrmEdit::GetEndInsertSQL()
{
    return Logic().GetEndInsertSQL();
}

QString TCrmEdit::GetUpdateSQL()
{
    return Logic().GetUpdateSQL();
}

QString TCrmEdit::GetSearchSQL()
{
    // An empty search operator defaults to "=".
    if (FLogic.SearchOperator.isEmpty())
        FLogic.SearchOperator = QStringLiteral("=");
    // A custom search handler replaces the built-in SQL; whatever it leaves in condition is
    // returned, empty if it sets nothing.
    if (CrmOnCustomSearch) {
        QString condition;
        CrmOnCustomSearch(this, condition);
        return condition;
    }
    NormalizeText();
    Logic();
    return FLogic.GetSearchSQL();
}

QString TCrmEdit::GetSQLValue() const
{
    return Logic().GetSQLValue();
}

void TCrmEdit::GetData(TCrmDataSet* DS)
{
    if (!DS)
        return;
    // An empty field name skips the lookup, so that field is treated as absent.
    TCrmDataField* data = FLogic.DataField.isEmpty() ? nullptr : DS->FindField(FLogic.DataField);
    TCrmDataField* textField =
        FLogic.DataTextField.isEmpty() ? nullptr : DS->FindField(FLogic.DataTextField);
    if (data) {
        if (data->IsNull()) {
            SetText(QString());
        } else {
            const QString raw = data->AsString();
            switch (FLogic.Kind) {
            case ekText:
            case ekMemo:
            case ekNumber: SetText(raw); break;
            case ekCurrency: {
                if (raw.isEmpty()) {
                    SetText(QString());
                    break;
                }
                // A value that is not a number is shown as stored, so that
                // nothing is changed behind the user's back.
                const double v = DBStrToFloatDef(raw, std::numeric_limits<double>::quiet_NaN());
                SetText(std::isnan(v) ? raw : FloatToStr(v));
                break;
            }
            case ekDate: SetText(DateEditText(raw)); break;
            // Time shows the first five characters, "hh:nn" out of "hh:nn:ss".
            case ekTime: SetText(raw.left(5)); break;
            // Lookup text comes from the text field below, not from the value field.
            case ekLookup: break;
            }
        }
    }
    // The baseline text is what IsChanged compares against and what RestoreChanges puts back.
    FLogic.BaselineText = Text();
    if (FLogic.Kind == ekLookup) {
        if (textField) {
            SetText(textField->AsString());
            FLogic.BaselineText = Text();
        }
        // The ID is kept as the data value unless the write type is text.
        if (FLogic.WriteType != wtText && data) {
            FLogic.DataValue = data->AsString();
            FLogic.BaselineDataValue = FLogic.DataValue;
        }
    }
    // The focus values are taken last, so a freshly loaded row does not count as modified.
    TakeFocusValues();
}

bool TCrmEdit::IsChanged()
{
    return Logic().IsChanged();
}

void TCrmEdit::SaveChanges()
{
    Logic();
    FLogic.SaveChanges();
}

void TCrmEdit::RestoreChanges()
{
    // Only the text is restored; the data value is left as it is.
    SetText(FLogic.BaselineText);
}

bool TCrmEdit::IsRequiredOk()
{
    return Logic().IsRequiredOk();
}

bool TCrmEdit::IsValueOk() const
{
    return TCrmEditLogic::IsNumberTextOk(FLogic.Kind, Text());
}

void TCrmEdit::ClearForNew()
{
    // A default goes through FObj->SetValue, which reaches ObjValueUpdated through OnUpdate.
    if (!FObj->DefaultValue.isEmpty()) {
        FObj->SetValue(FObj->DefaultValue);
    } else {
        SetCrmDataValue(QString());
        SetText(QString());
    }
    NormalizeText();
}

void TCrmEdit::AfterClearForNew()
{
    // CrmOnModify is raised only when a default was applied in ClearForNew.
    if (!FObj->DefaultValue.isEmpty())
        DoOnModify();
}

void TCrmEdit::SetBoundDataValue(const QString& Value)
{
    FObj->SetValue(Value);
    TakeFocusValues();
    SetCrmDataValue(Value);
}

QStringList TCrmEdit::CaptureShown() const
{
    // The order is text first, then data value, which RestoreShown reads back; a missing entry
    // becomes an empty string there.
    return {Text(), FLogic.DataValue};
}

void TCrmEdit::RestoreShown(const QStringList& Shown)
{
    // No modify event: the value is the user's own, put back as it was.
    SetText(Shown.value(0));
    FLogic.DataValue = Shown.value(1);
}
