#pragma once
// The report designer of this client: the template's XML in an XML editor
// beside a live preview prepared with the report window's data sources and
// variables. Saving writes the text back to the template file. There is no
// visual band designer.

#include <QDialog>

class QLabel;
class QTimer;
class QsciScintilla;
class TPrintForm;

namespace borvik::report {
class ReportPreview;
}

class TReportEditor : public QDialog {
    Q_OBJECT
public:
    // Form: the set-up report window whose report is edited; it must
    // outlive the editor.
    explicit TReportEditor(TPrintForm* Form, QWidget* Parent = nullptr);
    ~TReportEditor() override;

    QString Text() const;
    void SetText(const QString& Text);
    // Reads the edited text as the template and prepares the preview; a
    // text that does not read keeps the last good preview and says why.
    bool RefreshPreview();
    // Writes the text to the template file; false (and a message) when it
    // could not be written; the text stays in the editor either way.
    bool Save();
    QString StatusText() const;
    QString FileName() const { return FFileName; }
    borvik::report::ReportPreview* Preview() const { return FPreview; }

private:
    TPrintForm* FForm;
    QString FFileName;
    QsciScintilla* FEditor = nullptr;
    borvik::report::ReportPreview* FPreview = nullptr;
    QLabel* FStatus = nullptr;
    QTimer* FTimer = nullptr;
};

// Opens the designer modally on a set-up report window.
void RunReportDesigner(TPrintForm* Form);
