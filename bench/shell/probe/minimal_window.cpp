// The reference of the start-up benchmark: a minimal Qt Widgets program, one
// window with a caption, a label and a line edit, shown at once.

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QWidget>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("CRM Borvik"));
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(new QLabel(QStringLiteral("Prihlasovacie meno")));
    layout->addWidget(new QLineEdit);
    window.show();
    return app.exec();
}
