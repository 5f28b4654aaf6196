#pragma once

#include <QWidget>

// The white left panel of the main window and of the record forms: its two
// rightmost pixel columns shaded (light, then darker) as its edge.
class TLeftPanel : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override;
};
