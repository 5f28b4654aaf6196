#include "gui/TagEditor.h"
#include "api/CrmApi.h"

#include "gui/CrmTheme.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>

// ---- Layout --------------------------------------------------------------------------

namespace {

// Lefts and rights from S with gaps S; answers the x after the last tag.
int placeInRow(QList<TTagBox> &tags, const QList<int> &widths, int spacing, int top, int height)
{
    int x = spacing;
    for (int i = 0; i < tags.size(); ++i) {
        TTagBox &t = tags[i];
        t.Left = x;
        t.Width = widths[i];
        t.Right = x + widths[i];
        t.Top = top;
        t.Bottom = top + height;
        x = t.Right + spacing;
    }
    return x;
}

bool isBlankOrControl(QChar c) { return c.unicode() <= 0x20; }

} // namespace

TTagLayout LayoutTags(const TTagLayoutInput &in)
{
    TTagLayout out;
    const int S = in.Spacing, W = in.ClientWidth, n = int(in.TextWidths.size());
    out.Tags.resize(n);
    if (in.MultiLine) {
        out.TagHeight = in.TagHeight;
        int x = S, top = S;
        for (int i = 0; i < n; ++i) {
            const int w = in.TextWidths[i] + 2 * S;
            // A tag that does not fit goes to a new row, unless it already
            // starts one (a too-wide tag would otherwise leave an empty row).
            if (W < x + w + S && x > S) {
                ++out.Rows;
                top += S + in.TagHeight;
                x = S;
            }
            TTagBox &t = out.Tags[i];
            t.Left = x;
            t.Top = top;
            t.Width = w;
            t.Right = x + w;
            t.Bottom = top + out.TagHeight;
            t.CloseLeft = x + w - in.CloseWidth - S;
            t.CloseTop = top;
            x += w + S;
        }
    } else {
        out.TagHeight = in.ClientHeight - 2 * S;
        QList<int> widths;
        for (int w : in.TextWidths)
            widths.append(w + 2 * S);
        int endX = placeInRow(out.Tags, widths, S, S, out.TagHeight);
        if (n > 0 && W < endX + 64) {
            out.Shrunk = true;
            widths.clear();
            for (int w : in.PlainWidths)
                widths.append(w + 2 * S);
            endX = placeInRow(out.Tags, widths, S, S, out.TagHeight);
            if (W < endX + 64) {
                const int cap = (W - 2 * S - 64) / n - S;
                for (int &w : widths)
                    w = std::max(1, std::min(w, cap));
                placeInRow(out.Tags, widths, S, S, out.TagHeight);
            }
        }
        for (TTagBox &t : out.Tags) {
            t.CloseLeft = t.Right - in.CloseWidth - S;
            t.CloseTop = t.Top;
        }
    }
    const int centre = (out.TagHeight - in.EditHeight) / 2;
    if (n == 0) {
        out.TypingPos = QPoint(S, S + centre);
    } else {
        const TTagBox &last = out.Tags.last();
        out.TypingPos = QPoint(last.Right + S, last.Top + centre);
        if (in.MultiLine && W < out.TypingPos.x() + 64) {
            out.TypingPos = QPoint(S, last.Top + in.TagHeight + S + centre);
            ++out.Rows;
        }
    }
    out.DesiredHeight = (in.TagHeight + S) * out.Rows + S;
    return out;
}

TTagHit HitTestTags(const TTagLayout &layout, int closeWidth, int x, int y)
{
    if (x >= layout.TypingPos.x() && y >= layout.TypingPos.y())
        return {TTagHitKind::Typing, -1};
    for (int i = 0; i < layout.Tags.size(); ++i) {
        const TTagBox &t = layout.Tags[i];
        if (x < t.Left || x > t.Right || y < t.Top || y > t.Bottom)
            continue;
        if (!layout.Shrunk && x >= t.CloseLeft && x <= t.CloseLeft + closeWidth && y >= t.CloseTop
            && y <= t.CloseTop + layout.TagHeight)
            return {TTagHitKind::Close, i};
        return {TTagHitKind::Tag, i};
    }
    return {};
}

int TagDropPlace(const TTagLayout &layout, int spacing, int x, int y)
{
    const QList<TTagBox> &tags = layout.Tags;
    const int n = int(tags.size());
    const int yy = std::max(y, spacing + 1);
    for (int t = n - 1; t >= 0; --t) {
        if (tags[t].Top > yy)
            continue;
        const bool firstOfRow = t == 0 || tags[t - 1].Top != tags[t].Top;
        const bool lastOfRow = t == n - 1 || tags[t + 1].Top != tags[t].Top;
        if (lastOfRow && x >= tags[t].Right)
            return t + 1;
        if (x < tags[t].Right && (t == 0 || firstOfRow || tags[t - 1].Right < x))
            return t;
    }
    return n;
}

int TagMoveTarget(int c, int p)
{
    if (p < c)
        return p;
    if (p > c + 1)
        return p - 1;
    return -1;
}

QString TagsToCommaText(const QStringList &tags)
{
    QStringList parts;
    for (const QString &tag : tags) {
        const bool quote = tag.isEmpty() || std::any_of(tag.begin(), tag.end(), [](QChar c) {
                               return isBlankOrControl(c) || c == QLatin1Char(',') || c == QLatin1Char('"');
                           });
        if (quote) {
            QString q = tag;
            q.replace(QLatin1Char('"'), QStringLiteral("\"\""));
            parts.append(QLatin1Char('"') + q + QLatin1Char('"'));
        } else {
            parts.append(tag);
        }
    }
    return parts.join(QLatin1Char(','));
}

QStringList CommaTextToTags(const QString &text)
{
    QStringList items;
    const int len = int(text.size());
    int p = 0;
    auto skipBlanks = [&] {
        while (p < len && isBlankOrControl(text[p]))
            ++p;
    };
    skipBlanks();
    while (p < len) {
        QString item;
        if (text[p] == QLatin1Char('"')) {
            ++p;
            while (p < len) {
                if (text[p] == QLatin1Char('"')) {
                    if (p + 1 < len && text[p + 1] == QLatin1Char('"')) {
                        item += QLatin1Char('"');
                        p += 2;
                        continue;
                    }
                    ++p;
                    break;
                }
                item += text[p++];
            }
        } else {
            while (p < len && !isBlankOrControl(text[p]) && text[p] != QLatin1Char(','))
                item += text[p++];
        }
        items.append(item);
        skipBlanks();
        if (p < len && text[p] == QLatin1Char(',')) {
            if (p + 1 >= len)
                items.append(QString());
            ++p;
            skipBlanks();
        }
    }
    return items;
}

// ---- TTagEditor ----------------------------------------------------------------------------

TTagEditor::TTagEditor(QWidget *parent) : QWidget(parent)
{
    setFont(CrmFont());
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    FBgColor = palette().color(QPalette::Base).toRgb();
    FEditorColor = FBgColor;
    FBorderColor = palette().color(QPalette::Shadow).toRgb();

    FEdit = new QLineEdit(this);
    FEdit->setFrame(false);
    FEdit->setFixedHeight(fontMetrics().height() + 4);
    FEdit->hide();
    FEdit->installEventFilter(this);

    FScrollBar = new QScrollBar(Qt::Vertical, this);
    FScrollBar->hide();
    connect(FScrollBar, &QScrollBar::valueChanged, this, [this](int v) { SetScrollPos(v); });

    FPopupMenu = new QMenu(this);
    FDeleteItem = FPopupMenu->addAction(TranslateText(QStringLiteral("Delete")));
    FDeleteItem->setStatusTip(TranslateText(QStringLiteral("Deletes the selected tag.")));
    FDeleteItem->setToolTip(TranslateText(QStringLiteral("Deletes the selected tag.")));
    connect(FDeleteItem, &QAction::triggered, this, [this] {
        if (FDeleteIndex >= 0 && FDeleteIndex < FTags.size())
            DeleteTag(FDeleteIndex);
        FDeleteIndex = -1;
    });
    Relayout();
}

TTagEditor::~TTagEditor() { FEdit->removeEventFilter(this); }

void TTagEditor::SetTags(const QStringList &value)
{
    FTags = value;
    TagsChanged();
}

void TTagEditor::SetBgColor(const QColor &value) { if (value != FBgColor) { FBgColor = value; update(); } }
void TTagEditor::SetBorderColor(const QColor &value) { if (value != FBorderColor) { FBorderColor = value; update(); } }
void TTagEditor::SetTagBgColor(const QColor &value) { if (value != FTagBgColor) { FTagBgColor = value; update(); } }
void TTagEditor::SetTagBorderColor(const QColor &value) { if (value != FTagBorderColor) { FTagBorderColor = value; update(); } }
void TTagEditor::SetTextColor(const QColor &value) { if (value != FTextColor) { FTextColor = value; update(); } }

void TTagEditor::SetSpacing(int value) { if (value != FSpacing) { FSpacing = value; Relayout(); } }
void TTagEditor::SetTagHeight(int value) { if (value != FTagHeight) { FTagHeight = value; Relayout(); } }
void TTagEditor::SetMultiLine(bool value) { if (value != FMultiLine) { FMultiLine = value; Relayout(); } }
void TTagEditor::SetAutoHeight(bool value) { if (value != FAutoHeight) { FAutoHeight = value; Relayout(); } }
void TTagEditor::SetMaxHeight(int value) { if (value != FMaxHeight) { FMaxHeight = value; Relayout(); } }

int TTagEditor::ClientWidth() const { return width() - (FScrollBar->isVisible() ? FScrollBar->width() : 0); }

void TTagEditor::Relayout()
{
    const QFontMetrics fm(font());
    FCloseWidth = fm.horizontalAdvance(QStringLiteral("×"));
    auto compute = [&] {
        TTagLayoutInput in;
        for (const QString &t : FTags) {
            in.TextWidths.append(fm.horizontalAdvance(t + QStringLiteral(" ×")));
            in.PlainWidths.append(fm.horizontalAdvance(t));
        }
        in.CloseWidth = FCloseWidth;
        in.Spacing = FSpacing;
        in.TagHeight = FTagHeight;
        in.MultiLine = FMultiLine;
        in.ClientWidth = ClientWidth();
        in.ClientHeight = height();
        in.EditHeight = FEdit->height();
        FLayout = LayoutTags(in);
    };
    compute();
    if (FMultiLine && FAutoHeight) {
        const int h = std::min(FLayout.DesiredHeight, FMaxHeight);
        if (h != height())
            resize(width(), h); // lays out again from resizeEvent
    }
    // The scroll bar shows only when the rows of a multi-line box do not fit.
    const bool needBar = FMultiLine && FLayout.DesiredHeight > height();
    if (needBar != FScrollBar->isVisible()) {
        FScrollBar->setVisible(needBar);
        compute();
    }
    FScrollBar->setGeometry(width() - FScrollBar->sizeHint().width(), 0, FScrollBar->sizeHint().width(), height());
    FScrollBar->setRange(0, std::max(0, FLayout.DesiredHeight - height()));
    FScrollBar->setPageStep(height());
    FScrollBar->setSingleStep(FTagHeight);
    SetScrollPos(FScrollPos);
    if (FEdit->isVisible())
        PlaceEditor();
    update();
}

void TTagEditor::SetScrollPos(int value)
{
    const int limit = FMultiLine ? std::max(0, FLayout.DesiredHeight - height()) : 0;
    const int limited = std::clamp(value, 0, limit);
    if (limited != FScrollPos) {
        FScrollPos = limited;
        if (FEdit->isVisible())
            PlaceEditor();
        update();
    }
    if (FScrollBar->value() != FScrollPos)
        FScrollBar->setValue(FScrollPos);
}

void TTagEditor::TagsChanged()
{
    Relayout();
    emit OnChange();
}

bool TTagEditor::AcceptText(const QString &input, bool beep, bool checkDuplicates)
{
    QString text = input;
    if (TrimInput) {
        int b = 0, e = int(text.size());
        while (b < e && isBlankOrControl(text[b]))
            ++b;
        while (e > b && isBlankOrControl(text[e - 1]))
            --e;
        text = text.mid(b, e - b);
    }
    const bool duplicate = checkDuplicates && !AllowDuplicates && FTags.contains(text, Qt::CaseInsensitive);
    if (text.isEmpty() || duplicate) {
        if (beep)
            QApplication::beep();
        return false;
    }
    FTags.append(text);
    return true;
}

void TTagEditor::AcceptTyped(bool restart)
{
    FAccepting = true;
    const bool added = AcceptText(FEdit->text(), true);
    FEdit->clear();
    if (added) {
        TagsChanged();
        emit OnTagAdded();
    }
    if (restart)
        StartTyping();
    else
        HideEditor();
    FAccepting = false;
}

void TTagEditor::HideEditor()
{
    const bool hadFocus = FEdit->hasFocus();
    const bool wasAccepting = FAccepting;
    FAccepting = true;
    FEdit->hide();
    if (hadFocus)
        setFocus(Qt::OtherFocusReason);
    FAccepting = wasAccepting;
}

void TTagEditor::PlaceEditor()
{
    const QPoint at = FLayout.TypingPos - QPoint(0, FScrollPos);
    FEdit->setGeometry(at.x(), at.y(), std::max(1, ClientWidth() - at.x() - FSpacing), FEdit->height());
}

void TTagEditor::StartTyping()
{
    QPalette pal = FEdit->palette();
    pal.setColor(QPalette::Base, FEditorColor);
    FEdit->setPalette(pal);
    FEdit->clear();
    // Bring the field's bottom edge into view.
    const int bottom = FLayout.TypingPos.y() + FEdit->height();
    if (bottom > FScrollPos + height())
        SetScrollPos(bottom - height() + 3);
    PlaceEditor();
    FEdit->show();
    FEdit->setFocus(Qt::OtherFocusReason);
}

void TTagEditor::DeleteTag(int index)
{
    if (index < 0 || index >= FTags.size())
        return;
    FTags.removeAt(index);
    TagsChanged();
    emit OnTagRemoved();
}

void TTagEditor::ClearTags()
{
    FTags.clear();
    TagsChanged();
}

void TTagEditor::CopyToClipboard() { QApplication::clipboard()->setText(TagsToCommaText(FTags)); }

void TTagEditor::CutToClipboard()
{
    CopyToClipboard();
    ClearTags();
}

void TTagEditor::PasteFromClipboard()
{
    const QMimeData *data = QApplication::clipboard()->mimeData();
    if (!data || !data->hasText())
        return;
    // Pasted tags are trimmed and empty ones left out as typed ones are, but
    // they are not tested for duplicates.
    bool added = false;
    for (const QString &tag : CommaTextToTags(data->text()))
        added = AcceptText(tag, false, false) || added;
    if (added) {
        TagsChanged();
        emit OnTagAdded();
    }
}

bool TTagEditor::HandleEditorKey(QKeyEvent *event)
{
    const QString text = event->text();
    const int key = event->key();
    if (key == Qt::Key_Space && FEdit->text().isEmpty() && NoLeadingSpaceInput)
        return true;
    const bool accepts = (key == Qt::Key_Space && SpaceAccepts) || (text == QLatin1String(",") && CommaAccepts)
                         || (text == QLatin1String(";") && SemicolonAccepts) || key == Qt::Key_Return
                         || key == Qt::Key_Enter;
    if (accepts) {
        AcceptTyped(true);
        return true;
    }
    if (key == Qt::Key_Backspace && FEdit->text().isEmpty()) {
        if (!FTags.isEmpty()) {
            FTags.removeLast();
            TagsChanged();
            emit OnTagRemoved();
            PlaceEditor();
        }
        return true;
    }
    if (key == Qt::Key_Escape) {
        FEdit->clear();
        HideEditor();
        setFocus(Qt::OtherFocusReason);
        return true;
    }
    return false;
}

bool TTagEditor::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == FEdit) {
        if (event->type() == QEvent::KeyPress)
            return HandleEditorKey(static_cast<QKeyEvent *>(event));
        if (event->type() == QEvent::FocusOut && !FAccepting) {
            if (!FEdit->text().isEmpty())
                AcceptTyped(false);
            else
                HideEditor();
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TTagEditor::keyPressEvent(QKeyEvent *event)
{
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    switch (event->key()) {
    case Qt::Key_End: StartTyping(); return;
    case Qt::Key_Insert: PasteFromClipboard(); return;
    case Qt::Key_Delete: ClearTags(); return;
    case Qt::Key_C: if (ctrl) { CopyToClipboard(); return; } break;
    case Qt::Key_V: if (ctrl) { PasteFromClipboard(); return; } break;
    case Qt::Key_X: if (ctrl) { CutToClipboard(); return; } break;
    default: break;
    }
    const QString text = event->text();
    if (!ctrl && !text.isEmpty() && text[0].isPrint()) {
        StartTyping();
        QKeyEvent copy(event->type(), event->key(), event->modifiers(), text);
        QCoreApplication::sendEvent(FEdit, &copy);
        return;
    }
    QWidget::keyPressEvent(event);
}

void TTagEditor::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), FBgColor);
    p.setPen(FBorderColor);
    p.setBrush(Qt::NoBrush);
    p.drawRect(rect().adjusted(0, 0, -1, -1));
    p.setClipRect(QRect(3, 3, ClientWidth() - 6, height() - 6));
    p.setFont(font());
    const QFontMetrics fm(font());
    for (int i = 0; i < FTags.size() && i < FLayout.Tags.size(); ++i) {
        const TTagBox &t = FLayout.Tags[i];
        const QRect box(t.Left, t.Top - FScrollPos, t.Width, FLayout.TagHeight);
        p.fillRect(box, FTagBgColor);
        p.setPen(FTagBorderColor);
        p.drawRect(box.adjusted(0, 0, -1, -1));
        const QString shown = FLayout.Shrunk ? FTags[i] : FTags[i] + QStringLiteral(" ×");
        const QRect textRect(box.left() + FSpacing, box.top(), std::max(0, box.width() - FSpacing), box.height());
        p.setPen(FTextColor);
        p.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                   fm.elidedText(shown, Qt::ElideRight, textRect.width()));
    }
    if (FCaretShown)
        p.fillRect(FCaretRect, Qt::black);
}

void TTagEditor::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    Relayout();
}

void TTagEditor::mousePressEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    FMouseDownPos = pos;
    FMouseDownHit = HitTestTags(FLayout, FCloseWidth, pos.x(), pos.y() + FScrollPos);
    if (FMouseDownHit.Kind != TTagHitKind::Typing)
        setFocus(Qt::MouseFocusReason);
}

void TTagEditor::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    const int y = pos.y() + FScrollPos;
    const bool onTag = FMouseDownHit.Kind == TTagHitKind::Tag || FMouseDownHit.Kind == TTagHitKind::Close;
    if ((event->buttons() & Qt::LeftButton) && onTag) {
        if (!FDragging && (pos - FMouseDownPos).manhattanLength() >= 1) {
            FDragging = true;
            setCursor(Qt::DragMoveCursor);
        }
        if (FDragging) {
            const int place = TagDropPlace(FLayout, FSpacing, pos.x(), y);
            const QList<TTagBox> &tags = FLayout.Tags;
            if (!tags.isEmpty()) {
                const TTagBox &t = place < tags.size() ? tags[place] : tags.last();
                const int x = place < tags.size() ? t.Left - FSpacing / 2 : t.Left + t.Width + FSpacing / 2;
                FCaretRect = QRect(x - 1, t.Top - FScrollPos, 2, FLayout.TagHeight);
                FCaretShown = true;
                update();
            }
        }
        return;
    }
    const TTagHit hit = HitTestTags(FLayout, FCloseWidth, pos.x(), y);
    if (hit.Kind == TTagHitKind::Typing)
        setCursor(Qt::IBeamCursor);
    else if (hit.Kind == TTagHitKind::Tag || hit.Kind == TTagHitKind::Close)
        setCursor(Qt::PointingHandCursor);
    else
        unsetCursor();
}

void TTagEditor::mouseReleaseEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    const int y = pos.y() + FScrollPos;
    if (FDragging) {
        FDragging = false;
        FCaretShown = false;
        unsetCursor();
        const int c = FMouseDownHit.Index;
        const int target = TagMoveTarget(c, TagDropPlace(FLayout, FSpacing, pos.x(), y));
        if (c >= 0 && c < FTags.size() && target >= 0 && target < FTags.size()) {
            FTags.move(c, target);
            TagsChanged();
        } else {
            update();
        }
        FMouseDownHit = {};
        return;
    }
    const TTagHit hit = HitTestTags(FLayout, FCloseWidth, pos.x(), y);
    const TTagHit down = FMouseDownHit;
    FMouseDownHit = {};
    if (!(hit == down))
        return;
    if (hit.Kind == TTagHitKind::Typing) {
        StartTyping();
        return;
    }
    if (hit.Kind != TTagHitKind::Tag && hit.Kind != TTagHitKind::Close)
        return;
    if (event->button() == Qt::LeftButton) {
        if (hit.Kind == TTagHitKind::Close) {
            bool canRemove = true;
            if (OnRemoveConfirm) {
                canRemove = false;
                OnRemoveConfirm(this, hit.Index, FTags[hit.Index], canRemove);
            }
            if (canRemove)
                DeleteTag(hit.Index);
        } else {
            emit OnTagClick(hit.Index, FTags[hit.Index]);
        }
    } else if (event->button() == Qt::RightButton) {
        FDeleteItem->setText(TranslateText(QStringLiteral("Delete tag \"%1\"")).arg(FTags[hit.Index]));
        FDeleteIndex = hit.Index;
        FPopupMenu->popup(mapToGlobal(pos));
    }
}

void TTagEditor::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    update();
}

void TTagEditor::focusOutEvent(QFocusEvent *event)
{
    QWidget::focusOutEvent(event);
    FCaretShown = false;
    if (FDragging) {
        FDragging = false;
        unsetCursor();
    }
    update();
}

void TTagEditor::wheelEvent(QWheelEvent *event)
{
    const int steps = event->angleDelta().y() / 120;
    if (steps != 0)
        SetScrollPos(FScrollPos - steps * FTagHeight);
}
