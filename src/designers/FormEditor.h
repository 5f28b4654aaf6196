#pragma once
// The form designer: one "sys_forms" row (name, label, record type, system
// flag, form XML, form script) in two code editors, saved back, and the
// stored form tried out with F9.
//
// A top-level window freed when closed; closing with unsaved changes asks
// "Uložiť zmeny?". ShowFormEditor() makes no window for a user who is not
// an administrator, and a window shown to one closes at once. Saving drops
// the form cache entries of the saved name and of the name the row had
// when read, so the next record form of either name reads the server.
// GUI thread only.

#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

class TAppForm;
class TCodeBinding;
class TCodeEditor;
class TCrmCheckBox;
class TCrmData;
class TCrmEdit;
class QTabWidget;
class TRequestRunner;

class TFormEditor : public QWidget {
    Q_OBJECT
public:
    explicit TFormEditor(QWidget* Parent = nullptr);
    ~TFormEditor() override;

    // Reads the row off the GUI thread; the window shows it waits.
    void Open(const QString& ID);
    void New();
    // Writes the row off the GUI thread (the window takes no input
    // meanwhile); Done with true when the row was written.
    void Save(const std::function<void(bool)>& Done = {});
    void SaveAndClose();
    // F9: a record form of the name in the name field, built from the
    // stored (or cached) definition; the unsaved editor text is not used.
    TAppForm* Run();

    TCrmData* CrmData() const { return FData.get(); }
    TCrmEdit* GridNameEdit() const { return FNameEdit; }
    TCrmEdit* LabelEdit() const { return FLabelEdit; }
    TCrmEdit* RecordTypeEdit() const { return FRecordTypeEdit; }
    TCrmCheckBox* SystemGridCheckBox() const { return FSystemCheck; }
    TCodeEditor* XMLEdit() const { return FXmlEdit; }
    TCodeEditor* CodeEdit() const { return FCodeEdit; }
    QWidget* TopPanel() const { return FTopPanel; }
    TRequestRunner* Requests() const { return FRequests; }

protected:
    void showEvent(QShowEvent* Event) override;
    void closeEvent(QCloseEvent* Event) override;

private:
    void Recolour();
    TCodeEditor* FocusedEditor() const;

    std::unique_ptr<TCrmData> FData;
    QWidget* FTopPanel;
    TCrmEdit* FNameEdit;
    TCrmEdit* FLabelEdit;
    TCrmEdit* FRecordTypeEdit;
    TCrmCheckBox* FSystemCheck;
    QTabWidget* FPages;
    TCodeEditor* FXmlEdit;
    TCodeEditor* FCodeEdit;
    std::unique_ptr<TCodeBinding> FXmlBinding, FCodeBinding;
    QString FLoadedName; // the name as last read or saved
    bool FClosing = false;
    TRequestRunner* FRequests;
};

// Administrators only: a shown designer opened on the row ID (empty ID: a
// new row); null for anyone else.
TFormEditor* ShowFormEditor(const QString& ID);
