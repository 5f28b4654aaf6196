#pragma once

// The modal record picker over a data grid: the user searches and chooses
// one row. exec() answers LookupChosen (6) when a row was chosen; the grid's
// selected row stays readable afterwards. The opener sets the grid up
// before showing it (PickRecordID does it all) and deletes the window after
// use.

#include <QDialog>
#include <QString>

#include <optional>

class TCrmGrid;
class QWidget;

enum TLookupFormType { lftLookup, lftAdd };

class TLookupForm : public QDialog {
    Q_OBJECT
public:
    // The modal result of a choice (the platform's "yes").
    static constexpr int LookupChosen = 6;

    explicit TLookupForm(QWidget* Owner);
    ~TLookupForm() override;

    TCrmGrid* Grid() const { return FGrid; }
    QWidget* ButtonsPanel() const { return FButtonsPanel; }
    // Hides the buttons; a double-click then no longer chooses (browse only).
    void HideButtons();
    bool PicturePreview = false;
    TLookupFormType FormType = lftLookup;

    // The grid's double-click: chooses when a row is selected.
    void GridDoubleClick();
    // "OK": chooses in any case (the opener then finds no selected ID).
    void OkClick() { done(LookupChosen); }

protected:
    void showEvent(QShowEvent* Event) override;

private:
    TCrmGrid* FGrid;
    QWidget* FButtonsPanel;
    bool FButtonsHidden = false;
};

// Shows the picker over the grid type GridType for the record form Form
// (may be null) with the given parent ID, and answers the chosen ID, or
// nullopt when nothing was chosen. The window's caption is Title, also an
// empty one (a script's ShowLookup); without a Title it stays "Dialog" (a
// lookup edit's button).
std::optional<QString> PickRecordID(QWidget* Owner, QWidget* RecordForm, const QString& GridType,
                                    const std::optional<QString>& Title = std::nullopt, bool ShowButtons = true,
                                    const QString& ParentID = QString());
