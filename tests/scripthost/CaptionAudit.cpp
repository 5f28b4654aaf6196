#include "CaptionAudit.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionGroupBox>

namespace {

// The text as shown: a single '&' marks the next character and is not drawn.
QString Shown(const QString& Text)
{
    QString Out;
    for (qsizetype i = 0; i < Text.size(); ++i) {
        if (Text[i] == u'&' && i + 1 < Text.size())
            ++i;
        Out += Text[i];
    }
    return Out;
}

QSize TextSize(const QFontMetrics& Metrics, const QString& Text)
{
    int Width = 0;
    const QStringList Lines = Text.split(u'\n');
    for (const QString& Line : Lines)
        Width = std::max(Width, Metrics.horizontalAdvance(Line));
    return {Width, Metrics.height() + (int(Lines.size()) - 1) * Metrics.lineSpacing()};
}

struct TCaption {
    QString Text; // as shown
    QRect Room;   // where the text is drawn, in the widget
    QSize Needed; // what the text takes
};

bool CaptionOf(QWidget& W, TCaption& C)
{
    const QFontMetrics Metrics(W.font());
    if (auto* Label = qobject_cast<QLabel*>(&W)) {
        C.Text = Label->buddy() ? Shown(Label->text()) : Label->text();
        C.Room = Label->contentsRect();
        C.Needed = Label->wordWrap()
                       ? Metrics.boundingRect(QRect(0, 0, std::max(1, C.Room.width()), 100000), Qt::TextWordWrap, C.Text).size()
                       : TextSize(Metrics, C.Text);
        return !C.Text.isEmpty();
    }
    if (auto* Box = qobject_cast<QGroupBox*>(&W)) {
        QStyleOptionGroupBox Option;
        Option.initFrom(Box);
        Option.text = Box->title();
        Option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
        C.Text = Shown(Box->title());
        C.Room = Box->style()->subControlRect(QStyle::CC_GroupBox, &Option, QStyle::SC_GroupBoxLabel, Box) & Box->rect();
        C.Needed = TextSize(Metrics, C.Text);
        return !C.Text.isEmpty();
    }
    auto* Button = qobject_cast<QAbstractButton*>(&W);
    if (!Button)
        return false;
    QStyleOptionButton Option;
    Option.initFrom(Button);
    Option.text = Button->text();
    QStyle::SubElement Contents = QStyle::SE_PushButtonContents;
    if (qobject_cast<QCheckBox*>(Button))
        Contents = QStyle::SE_CheckBoxContents;
    else if (qobject_cast<QRadioButton*>(Button))
        Contents = QStyle::SE_RadioButtonContents;
    else if (!qobject_cast<QPushButton*>(Button))
        return false;
    C.Text = Shown(Button->text());
    C.Room = Button->style()->subElementRect(Contents, &Option, Button) & Button->rect();
    C.Needed = TextSize(Metrics, C.Text);
    return !C.Text.isEmpty();
}

QString Describe(const QWidget& W, const QString& Text)
{
    return QStringLiteral("%1 \"%2\"").arg(QString::fromLatin1(W.metaObject()->className()), Text);
}

} // namespace

QStringList AuditCaptions(QWidget& Window)
{
    QStringList Faults;
    for (QWidget* W : Window.findChildren<QWidget*>()) {
        if (!W->isVisibleTo(&Window))
            continue;
        TCaption C;
        if (!CaptionOf(*W, C))
            continue;
        const QString Name = Describe(*W, C.Text);
        if (C.Room.width() < C.Needed.width() || C.Room.height() < C.Needed.height())
            Faults << QStringLiteral("%1 is clipped: needs %2 x %3, has %4 x %5")
                          .arg(Name)
                          .arg(C.Needed.width())
                          .arg(C.Needed.height())
                          .arg(C.Room.width())
                          .arg(C.Room.height());
        // Inside every control it stands on, up to the window.
        for (QWidget* Inner = W; Inner != &Window && Inner->parentWidget(); Inner = Inner->parentWidget()) {
            QWidget* Outer = Inner->parentWidget();
            if (!Outer->rect().contains(Inner->geometry())) {
                Faults << QStringLiteral("%1 lies outside %2 (%3,%4 %5 x %6 in %7 x %8)")
                              .arg(Name, QString::fromLatin1(Outer->metaObject()->className()))
                              .arg(Inner->x())
                              .arg(Inner->y())
                              .arg(Inner->width())
                              .arg(Inner->height())
                              .arg(Outer->width())
                              .arg(Outer->height());
                break;
            }
        }
        // No control drawn later on the same parent covers the text.
        QWidget* Parent = W->parentWidget();
        if (!Parent)
            continue;
        const QRect Text = C.Room.translated(W->pos());
        bool Later = false;
        for (QObject* Sibling : Parent->children()) {
            if (Sibling == W) {
                Later = true;
                continue;
            }
            auto* Other = qobject_cast<QWidget*>(Sibling);
            if (!Later || !Other || Other->isWindow() || !Other->isVisibleTo(&Window))
                continue;
            if (Other->geometry().intersects(Text))
                Faults << QStringLiteral("%1 is covered by %2").arg(Name, QString::fromLatin1(Other->metaObject()->className()));
        }
    }
    return Faults;
}
