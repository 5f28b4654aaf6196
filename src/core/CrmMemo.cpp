#include "core/CrmMemo.h"

#include "api/ApiRoutines.h"
#include "api/CrmDataSet.h"
#include "gui/CrmTheme.h"

#include <QSignalBlocker>

TCrmMemo::TCrmMemo(QWidget* parent)
    : QPlainTextEdit(parent)
    , FColor(palette().color(QPalette::Base))
{
    setFont(CrmFont());
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    FLabel = new TSubLabel(this);
    ApplyTheme();
}

TCrmMemo::~TCrmMemo()
{
    delete FLabel.data();
}

void TCrmMemo::SetCrmThemeManager(TCrmThemeManager* manager)
{
    FThemeManager = manager;
    ApplyTheme();
}

void TCrmMemo::SetCrmColor(const QColor& color)
{
    FColor = color;
    ApplyTheme();
}

void TCrmMemo::SetCrmLabelPosition(TSubLabelPosition v)
{
    FLabelPosition = v;
    FollowControl(FLabel, this, FLabelPosition, FLabelSpacing, false);
}

void TCrmMemo::SetCrmLabelSpacing(int v)
{
    FLabelSpacing = v;
    FollowControl(FLabel, this, FLabelPosition, FLabelSpacing, false);
}

void TCrmMemo::SetCrmRequired(bool v)
{
    if (FLabel)
        FLabel->SetRequired(v);
}

void TCrmMemo::ApplyTheme()
{
    QColor background = FColor;
    if (FThemeManager) {
        if (!isEnabled())
            background = QColor(0xFF, 0x00, 0xFF);
        else if (hasFocus())
            background = FThemeManager->FocusColor;
    }
    QPalette pal = palette();
    pal.setColor(QPalette::Base, background);
    setPalette(pal);
    if (FThemeManager && FThemeManager->Flat) {
        const QColor frame = hasFocus() ? FThemeManager->FocusFrameColor : FThemeManager->FrameColor;
        setFrameShape(QFrame::NoFrame);
        setStyleSheet(QStringLiteral("QPlainTextEdit { border: 1px solid %1; padding: 1px; }")
                          .arg(frame.name()));
    } else {
        setStyleSheet(QString());
        setFrameShape(QFrame::StyledPanel);
    }
    update();
}

bool TCrmMemo::event(QEvent* e)
{
    const bool result = QPlainTextEdit::event(e);
    if (MovesSubLabel(e->type()))
        FollowControl(FLabel, this, FLabelPosition, FLabelSpacing, false);
    if (e->type() == QEvent::EnabledChange)
        ApplyTheme();
    return result;
}

void TCrmMemo::focusInEvent(QFocusEvent* e)
{
    QPlainTextEdit::focusInEvent(e);
    if (FThemeManager)
        ApplyTheme();
}

void TCrmMemo::focusOutEvent(QFocusEvent* e)
{
    QPlainTextEdit::focusOutEvent(e);
    if (FThemeManager)
        ApplyTheme();
}

QString TCrmMemo::GetBeginInsertSQL()
{
    return CrmDataField;
}

QString TCrmMemo::GetEndInsertSQL()
{
    return CrmDataField.isEmpty() ? QString() : SqlQuoted(toPlainText());
}

QString TCrmMemo::GetUpdateSQL()
{
    if (CrmDataField.isEmpty())
        return {};
    return QLatin1Char(' ') + CrmDataField + QLatin1Char('=') + SqlQuoted(toPlainText());
}

QString TCrmMemo::GetSearchSQL()
{
    if (CrmDataField.isEmpty() || toPlainText().isEmpty())
        return {};
    return QLatin1Char(' ') + CrmDataField + QStringLiteral(" like ") + SqlQuoted(toPlainText());
}

void TCrmMemo::GetData(TCrmDataSet* DS)
{
    if (DS && !CrmDataField.isEmpty())
        setPlainText(DS->AsStringByName(CrmDataField));
    FBaseline = toPlainText();
}

void TCrmMemo::RestoreShown(const QStringList& Shown)
{
    const QSignalBlocker block(this);
    setPlainText(Shown.value(0));
}
