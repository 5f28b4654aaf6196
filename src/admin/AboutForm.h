#pragma once
// About: the program's version, the user, the server and whether an update
// is waiting.

#include <QDialog>

class QLabel;
class QLineEdit;

class TAboutForm : public QDialog {
    Q_OBJECT
public:
    explicit TAboutForm(QWidget* Parent = nullptr);

    // "K dispozícii je aktualizácia!" when a newer build is announced, else
    // "Používate aktuálnu verziu.".
    static QString UpdateLine(int LatestVersionBuild, int ClientBuild);

    QLabel* CompanyLabel;
    QLabel* VersionLabel;
    QLabel* ServerVersionLabel;
    QLabel* UserLabel;
    QLabel* IPLabel;
    QLabel* UpdateLabel;
    QLabel* LinkLabel;
    QLineEdit* PathEdit;

protected:
    void mousePressEvent(QMouseEvent* Event) override;
    void mouseMoveEvent(QMouseEvent* Event) override;

private:
    QPoint FDragOffset;
    bool FDragging = false;
};
