#pragma once
// The list editor: the server's lookup lists (sys_list), searched, added
// and deleted.

#include <QDialog>
#include <QTreeWidget>
#include <QWidget>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class TCrmFlatButton;
class TRequestRunner;

// The INSERT of one sys_list row; every value goes through SafeString and
// an empty description is stored as NULL.
QString NewListStatement(const QString& Name, const QString& Select, const QString& IDField,
                         const QString& ViewField, const QString& Description);

// "Nový číselník": the definition of one new lookup list. "Uložiť" checks
// and writes it (off the GUI thread) and closes the dialog (Accepted) only
// when the server holds the new row; anything else is reported and leaves
// the dialog open with what was typed. "Zrušiť" and Esc close it without a
// write.
class TNewListDialog : public QDialog {
    Q_OBJECT
public:
    explicit TNewListDialog(QWidget* Owner = nullptr);

    QLineEdit* NameEdit;
    QLineEdit* DescriptionEdit;
    QPlainTextEdit* SelectEdit;
    QLineEdit* IDFieldEdit;
    QLineEdit* ViewFieldEdit;
    TCrmFlatButton* SaveButton;
    TCrmFlatButton* CancelButton;

    // Name, SELECT, ID field and display field are required (the message
    // names the missing ones) and the name must not be taken (compared as
    // the server compares names, without regard to case). Single-line
    // values are trimmed; the SELECT is stored as typed. False when a
    // required value is missing (nothing is sent); otherwise the write has
    // started and its answer decides.
    bool SaveButtonClick();
    // The name as saved (valid after a successful save).
    QString SavedName() const { return FSavedName; }
    TRequestRunner* Requests() const { return FRequests; }

protected:
    void showEvent(QShowEvent* Event) override;

private:
    QString FSavedName;
    TRequestRunner* FRequests;
};

class TMainListEditorForm : public QWidget {
    Q_OBJECT
public:
    explicit TMainListEditorForm(QWidget* Parent = nullptr);
    QLineEdit* SearchEdit;
    QTreeWidget* ListTree;
    QPushButton* CloseButton;
    QPushButton* AddButton;
    QPushButton* DeleteButton;

    // Loads the server's lookup lists (sys_list) off the GUI thread, by
    // description; a list without one shows its name. The search text
    // hides the rows that contain it in neither; a hidden row does not stay
    // selected. A reload keeps the selected list selected while it exists,
    // or selects the list named Select once loaded. With Lookups the data
    // module's lookup lists are read again in the same job, so record forms
    // offer (or no longer offer) a list added or deleted here. A load that
    // fails or is cancelled keeps what was shown.
    void LoadLists(const QString& Select = QString(), bool Lookups = false);
    void ApplySearch(const QString& Text);
    // Selects the list of that name (clearing a search that hides it);
    // false when the tree has none.
    bool SelectList(const QString& Name);
    // The selected list's sys_list id; empty when none is selected.
    QString SelectedListID() const;

    // "Pridať": the new-list dialog, modal over the editor; after a save the
    // lists are reloaded (here and the data module's lookup lists) and the
    // new list is selected.
    void AddList();
    // "Vymazať": after the question, deletes the selected list (off the GUI
    // thread) and reloads both. A failed delete is reported. False when
    // nothing was sent.
    bool DeleteSelectedList();

    TRequestRunner* Requests() const { return FRequests; }

    // The drawing of a row (the hot row is the one under the mouse).
    static QColor RowColor(bool Hot);
    static QColor RowLineColor();
    static QColor HeaderTextColor();

private:
    TRequestRunner* FRequests;
};
