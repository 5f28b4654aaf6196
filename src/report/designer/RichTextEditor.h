#pragma once
// The text of a rich text object in a small word processor: bold,
// italic, underline, colour, size and alignment of what is selected, and
// fields and variables put in as [expressions]. It reads and writes the
// object's RTF.

#include <QDialog>
#include <QMap>
#include <QStringList>

class QTextEdit;

namespace borvik::report {

class TRichTextEditor : public QDialog {
    Q_OBJECT
public:
    // rtf: the object's RTF as stored (hex or plain); text that is not RTF
    // starts as plain text.
    TRichTextEditor(const QString& rtf, const QMap<QString, QStringList>& fields, const QStringList& variables,
                    QWidget* parent = nullptr);

    // The RTF to store.
    QString rtf() const;
    QTextEdit* editor() const { return FEdit; }

private:
    QTextEdit* FEdit;
};

} // namespace borvik::report
