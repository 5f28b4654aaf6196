#pragma once

// TAdvGridFilter: the advanced filter pop-up of a data grid. Built once from
// the grid definition's filter XML (TFilter reads it); its inputs write into
// the filter's fields, and "Filtruj" gives the grid the join and condition
// parts with what the inputs held, and opens it again ("Filtruj" with every
// input empty removes the filter). Opened over a grid whose filter is in
// force, it shows the inputs that made it. A pop-up window with a small
// pointer at its top left; a click outside closes it, and closing frees it.
// Only one exists at a time: showing a new one closes the previous one.
//
// GUI thread only.

#include "logic/GridFilter.h"

#include <QComboBox>
#include <QHash>
#include <QPointer>
#include <QWidget>

#include <functional>

class QPushButton;
class QScrollArea;
class QStandardItemModel;
class QVBoxLayout;
class TCrmGrid;
class TCrmMultiSelector;

// A combo box over a list whose items are ticked on and off; its text shows
// the ticked items. Items carry their IDs.
class TCheckComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit TCheckComboBox(QWidget* parent = nullptr);
    void AddItem(const QString& text, const QString& id);
    void SetChecked(int index, bool on);
    bool IsChecked(int index) const;
    QStringList CheckedIDs() const;
    QStringList CheckedTexts() const;
    QString CheckedText() const; // CheckedTexts joined by ", "
    QString ItemID(int index) const;
    std::function<void()> OnChange;

    void showPopup() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent*) override;

private:
    QStandardItemModel* FModel;
    bool FPressInList = false;
};

class TAdvGridFilter : public QWidget {
    Q_OBJECT
public:
    // Owner: the window that holds the grid (any kind of window).
    explicit TAdvGridFilter(QWidget* AOwner);
    ~TAdvGridFilter() override;

    QString FilterXML;
    QPointer<TCrmGrid> Grid;
    TCrmMultiSelector* Selector = nullptr; // lookup lists of picklists; not owned
    TFilter Filter;
    QColor FilterColor = Qt::white;

    // Builds the inputs from FilterXML (once; showing builds when not yet done).
    void Build();
    void FilterButtonClick();
    void CloseButtonClick();

    QScrollArea* ScrollBox1 = nullptr;
    QWidget* BottomPanel = nullptr;
    QPushButton* FilterButton = nullptr;
    QPushButton* CloseButton = nullptr;

    // The pop-up of a grid at a screen position: the previous one is closed,
    // the new one built and shown. Answers it.
    static TAdvGridFilter* ShowFor(TCrmGrid* Grid, QWidget* Owner, const QPoint& Position,
                                   TCrmMultiSelector* Selector);
    // The pop-up now shown, or null.
    static TAdvGridFilter* Current();

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* fieldCell(TFilterField* field, QWidget* parent);
    void addGroupRow(TFilterGroup* group, QVBoxLayout* rows, const QList<TFilterField*>& fields);
    // The grid's filter in force back into the inputs (rows added as
    // "Pridaj" adds them); nothing when it does not fit this filter.
    void showInputs(const TFilterInputs& inputs);

    QWidget* FContent = nullptr;
    QHash<TFilterField*, QWidget*> FInputs;        // the input of each field
    QHash<TFilterGroup*, QVBoxLayout*> FGroupRows; // where a group's rows go
    bool FBuilt = false;
};
