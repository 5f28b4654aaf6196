#pragma once

// The bound picture: a record's field holds an image file name relative to a
// local folder (Path); the control shows that file and lets the user pick a
// file or remove it. A file picked outside the folder is copied into it (the
// folder made when it does not exist yet), or why it cannot be is said. A
// picked or removed picture is a change of the record like any other.
//
// Names read from the server never reach outside Path: a name with ".." or an
// absolute name loads nothing.

#include "core/CrmData.h"

#include <QImage>
#include <QPointer>
#include <QWidget>

#include <functional>

class TCrmButton;

// Where an image of the given size is drawn in a control: the largest rect
// with the image's aspect that fits inside the control, at the top, centred
// horizontally. Empty for an empty image or control.
QRect PictureTargetRect(const QSize& image, const QSize& control);

// The name of `file` relative to `folder` when the file lies inside it (ASCII
// letters compared without regard to case, as stored names were written on
// a case-insensitive file system); empty otherwise and for an empty folder.
QString RelativePictureName(const QString& file, const QString& folder);

class TCrmPicture : public QWidget, public ICrmBoundControl {
    Q_OBJECT
public:
    explicit TCrmPicture(QWidget* parent = nullptr);
    ~TCrmPicture() override;

    QString CrmDataField;
    QString CrmDataValue() const { return FValue; }
    // Loads the image from Path + value; a file that cannot be loaded leaves
    // the control empty.
    void SetCrmDataValue(const QString& value);
    TCrmData* CrmDataSource() const { return FBinding.Data(); }
    void SetCrmDataSource(TCrmData* data) { FBinding.Join(data); }
    // Folder the names are relative to, ending with "/".
    QString Path;

    const QImage& Picture() const { return FImage; }
    TCrmButton* Button() const { return FButton; }
    // Asks for a file to pick, starting in the given folder; empty when the
    // user cancels. The default opens a file dialog; tests replace it.
    std::function<QString(QWidget* parent, const QString& folder)> ChooseFile;
    // The button: removes a set file, or lets the user pick one.
    void ButtonClick();

    // --- ICrmBoundControl ---
    TBoundKind BoundKind() const override { return TBoundKind::Picture; }
    QString BoundName() const override { return objectName(); }
    QString GetBeginInsertSQL() override { return CrmDataField; }
    QString GetEndInsertSQL() override;
    QString GetUpdateSQL() override;
    void GetData(TCrmDataSet* DS) override;
    // A new record starts without a picture.
    void ClearForNew() override { SetCrmDataValue(QString()); }
    void DataSourceDestroyed() override { FBinding.Forget(); }
    bool IsChanged() override { return FValue != FSavedValue; }
    void SaveChanges() override { FSavedValue = FValue; }
    void RestoreChanges() override { SetCrmDataValue(FSavedValue); }
    QStringList CaptureShown() const override { return {FValue}; }
    void RestoreShown(const QStringList& Shown) override { SetCrmDataValue(Shown.value(0)); }


protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    // The name File has inside Path: File itself when it lies there, else
    // the name of its copy made there; empty (and said why) when it cannot
    // be copied.
    QString NameInFolder(const QString& File);
    void Tell(const QString& Text);

    QString FValue;
    QString FSavedValue;
    QImage FImage;
    TCrmControlBinding FBinding{this};
    TCrmButton* FButton;
};
