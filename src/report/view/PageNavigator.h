#pragma once
// The page buttons every report preview has (the report window's, the
// preview window's and the designer's): first, previous, next and last
// page, and the counter "n / N" of the page shown. They follow the preview
// (scrolling, thumbnails, a new report) and are disabled where they would
// go nowhere. Their hints pass through the engine's lookup, which the
// program's start-up fills with its translations.

#include <QWidget>

class QLabel;
class QToolButton;

namespace borvik::report {
class ReportPreview;
}

class TPageNavigator : public QWidget {
    Q_OBJECT
public:
    TPageNavigator(borvik::report::ReportPreview* Preview, QWidget* Parent);

    QToolButton* FirstButton() const { return FFirst; }
    QToolButton* PriorButton() const { return FPrior; }
    QToolButton* NextButton() const { return FNext; }
    QToolButton* LastButton() const { return FLast; }
    QLabel* Counter() const { return FCounter; }

    // Shows the preview's page and page count.
    void Update();

private:
    borvik::report::ReportPreview* FPreview;
    QToolButton* FFirst = nullptr;
    QToolButton* FPrior = nullptr;
    QToolButton* FNext = nullptr;
    QToolButton* FLast = nullptr;
    QLabel* FCounter = nullptr;
};
