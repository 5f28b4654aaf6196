#pragma once
// The list-selection dialog: the user picks one item of a list, each shown
// as a title with a description after it. The setters answer the dialog so
// that calls can be chained:
//
//   TSelectDialog d(owner);
//   d.SetTitle("Export").SetHelp("Choose a format").Add("PDF", "for print");
//   if (d.exec() == QDialog::Accepted) use(d.ListIndex());
//
// "Vybrať" (or a double click) ends with Accepted only when an item is
// selected; "Zavrieť" ends with Rejected. Keyboard search finds an item by
// the first letters of its title. GUI thread only.

#include <QDialog>
#include <QString>
#include <QStringList>

class QLabel;
class QTreeWidget;
class TCrmImageList;
class TCrmFlatButton;

class TSelectDialog : public QDialog {
    Q_OBJECT
public:
    explicit TSelectDialog(QWidget* Owner = nullptr);

    TSelectDialog& Add(const QString& ATitle, const QString& ADescription);
    TSelectDialog& SetCaption(const QString& AValue);
    TSelectDialog& SetTitle(const QString& AValue);
    TSelectDialog& SetHelp(const QString& AValue);

    // The 0-based index of the item chosen by the last OK; 0 before.
    int ListIndex() const { return FListIndex; }
    int Count() const;

    QTreeWidget* ListTree() const { return FListTree; }
    // The list's images: the data module's small icons (null without it).
    const TCrmImageList* Images() const { return FImages; }
    TCrmFlatButton* OkButton() const { return FOkButton; }
    TCrmFlatButton* CloseButton() const { return FCloseButton; }
    QString Title() const;
    QString Help() const;

    // "Vybrať" and double click: ends with OK when an item is selected,
    // otherwise does nothing.
    void OkButtonClick();
    // "Zavrieť": ends with Cancel.
    void CloseButtonClick();
    // Esc and the window's close button end with Cancel too (mrCancel, 2,
    // as scripts compare the result of ShowModal).
    void reject() override { done(2); }

protected:
    void showEvent(QShowEvent* Event) override;

private:
    QTreeWidget* FListTree;
    const TCrmImageList* FImages = nullptr;
    QLabel* FTitleLabel;
    QLabel* FHelpLabel;
    TCrmFlatButton* FOkButton;
    TCrmFlatButton* FCloseButton;
    int FListIndex = 0;
};

// One "title|description" line into its two parts: the title is the text
// before the first vertical bar, the description the rest (empty without a
// bar).
std::pair<QString, QString> SplitSelectItem(const QString& Line);

// The list-selection dialog of the script function crm.RunSelectDialog: one
// item per line of Items, shown modally over Owner; freed afterwards. True
// with ResultIndex := the chosen index after OK, else false and -1.
bool RunSelectDialog(QWidget* Owner, const QString& Title, const QString& Help, const QStringList& Items,
                     int& ResultIndex);
