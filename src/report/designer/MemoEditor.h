#pragma once
// The text of one memo in a small editor with the helpers of expressions:
// insert a field, a variable or a function at the cursor, and choose the
// display format of what the text shows.

#include <QDialog>
#include <QMap>
#include <QStringList>

class QLabel;
class QPlainTextEdit;

namespace borvik::report {

class TMemoTextEditor : public QDialog {
    Q_OBJECT
public:
    // dataBand: the data band whose rows the aggregate functions read.
    TMemoTextEditor(const QString& text, const QString& formatKind, const QString& formatString,
                    const QMap<QString, QStringList>& fields, const QStringList& variables, const QString& dataBand,
                    QWidget* parent = nullptr);

    QString text() const;
    QString formatKind() const { return FKind; }
    QString formatString() const { return FFormat; }
    QPlainTextEdit* editor() const { return FEdit; }
    // Puts text at the cursor (the helpers' menus do).
    void insert(const QString& text);
    void setFormat(const QString& kind, const QString& format);

    struct FormatPreset {
        QString caption, kind, format;
    };
    static QList<FormatPreset> formatPresets();

private:
    void showFormat();

    QPlainTextEdit* FEdit;
    QLabel* FFormatLabel;
    QString FKind, FFormat;
};

} // namespace borvik::report
