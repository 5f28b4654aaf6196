#include "core/CrmPicture.h"

#include "api/ApiRoutines.h"
#include "api/CrmApi.h"
#include "api/CrmDataSet.h"
#include "gui/CrmToolBar.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPainter>

namespace {

QString AsciiLower(const QString& s)
{
    QString r = s;
    for (QChar& c : r)
        if (c.unicode() < 128)
            c = c.toLower();
    return r;
}

// A stored name may have been written on Windows with "\" separators; it
// must stay inside the folder.
QString SafeRelativeName(const QString& value)
{
    QString name = value;
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (name.startsWith(QLatin1Char('/')) || (name.size() > 1 && name.at(1) == QLatin1Char(':')))
        return {};
    for (const QString& part : name.split(QLatin1Char('/')))
        if (part == QStringLiteral(".."))
            return {};
    return name;
}

} // namespace

QRect PictureTargetRect(const QSize& image, const QSize& control)
{
    if (image.width() <= 0 || image.height() <= 0 || control.width() <= 0 || control.height() <= 0)
        return {};
    // Scale to the control's width, or to its height when that leaves the
    // image taller than the control.
    int width = control.width();
    int height = int(qint64(image.height()) * control.width() / image.width());
    if (height > control.height()) {
        height = control.height();
        width = int(qint64(image.width()) * control.height() / image.height());
    }
    return QRect((control.width() - width) / 2, 0, width, height);
}

QString RelativePictureName(const QString& file, const QString& folder)
{
    if (folder.isEmpty())
        return {};
    if (!AsciiLower(file).startsWith(AsciiLower(folder)))
        return {};
    return file.mid(folder.size());
}

TCrmPicture::TCrmPicture(QWidget* parent)
    : QWidget(parent)
    , FButton(new TCrmButton(QStringLiteral("..."), this))
{
    connect(FButton, &QPushButton::clicked, this, [this] { ButtonClick(); });
    ChooseFile = [](QWidget* owner, const QString& folder) {
        return QFileDialog::getOpenFileName(owner ? owner->window() : nullptr, QString(), folder,
                                            TranslateText(QStringLiteral("Obrázky")) + QStringLiteral(" (*.jpg *.png)"));
    };
}

TCrmPicture::~TCrmPicture() = default;

void TCrmPicture::SetCrmDataValue(const QString& value)
{
    if (value == FValue)
        return;
    FValue = value;
    // The old image goes in every case: what shows is this value's file or
    // nothing, never the previous record's picture.
    FImage = QImage();
    if (!value.isEmpty()) {
        const QString name = SafeRelativeName(value);
        if (!name.isEmpty() && !Path.isEmpty())
            FImage.load(Path + name);
    }
    FButton->setText(value.isEmpty() ? QStringLiteral("...") : QStringLiteral("x"));
    update();
}

void TCrmPicture::ButtonClick()
{
    if (!FValue.isEmpty()) {
        SetCrmDataValue(QString());
        return;
    }
    if (!ChooseFile)
        return;
    // On a fresh install the folder is not there yet: the dialog starts in
    // it all the same.
    if (!Path.isEmpty())
        QDir().mkpath(Path);
    const QString file = ChooseFile(this, Path);
    if (file.isEmpty())
        return;
    const QString name = NameInFolder(file);
    if (!name.isEmpty())
        SetCrmDataValue(name);
}

QString TCrmPicture::NameInFolder(const QString& File)
{
    if (Path.isEmpty()) {
        Tell(TranslateText(QStringLiteral("Obrázok sa nedá použiť: formulár neurčuje priečinok obrázkov.")));
        return {};
    }
    const QString inside = RelativePictureName(File, Path);
    if (!inside.isEmpty())
        return inside;
    const QFileInfo source(File);
    const auto cannot = [&](const QString& Why) {
        Tell(TranslateText(QStringLiteral("Obrázok %1 sa nepodarilo skopírovať do priečinka %2: %3"))
                 .arg(QDir::toNativeSeparators(File), QDir::toNativeSeparators(Path), Why));
        return QString();
    };
    if (!QDir().mkpath(Path))
        return cannot(TranslateText(QStringLiteral("priečinok sa nedá vytvoriť")));
    // The file's own name; a file of that name already there (another
    // record's picture) is kept, the copy gets a number.
    QString name = source.fileName();
    for (int n = 2; QFileInfo::exists(Path + name); ++n)
        name = QStringLiteral("%1-%2.%3").arg(source.completeBaseName()).arg(n).arg(source.suffix());
    QFile copy(File);
    if (!copy.copy(Path + name))
        return cannot(copy.errorString());
    return name;
}

void TCrmPicture::Tell(const QString& Text)
{
    if (TCrmData* data = CrmDataSource())
        data->ShowMessage(Text);
    else
        QMessageBox::warning(window(), QApplication::applicationName(), Text);
}

QString TCrmPicture::GetEndInsertSQL()
{
    if (CrmDataField.isEmpty())
        return {};
    if (FValue.isEmpty())
        return QStringLiteral("NULL");
    return SqlQuoted(FValue);
}

QString TCrmPicture::GetUpdateSQL()
{
    if (CrmDataField.isEmpty())
        return {};
    return QLatin1Char(' ') + CrmDataField + QLatin1Char('=') + GetEndInsertSQL();
}

void TCrmPicture::GetData(TCrmDataSet* DS)
{
    if (DS && !CrmDataField.isEmpty()) {
        SetCrmDataValue(DS->AsStringByName(CrmDataField));
        // What was read is no change.
        FSavedValue = FValue;
    }
}

void TCrmPicture::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Window));
    const QRect target = PictureTargetRect(FImage.size(), size());
    if (!target.isEmpty())
        p.drawImage(target, FImage);
    QPen pen(palette().color(QPalette::WindowText));
    pen.setStyle(Qt::DashLine);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}

void TCrmPicture::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    FButton->setGeometry(width() - 40, height() - 30, 30, 19);
}
