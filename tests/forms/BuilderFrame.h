/*
 * Sets up the widgets and data that a TFormFrame points at, so that BuildForm can be run on form
 * XML without a real record form around it. The constructor wires Frame to the struct's own
 * members: the top bar with its separator button, a stacked page control holding one design sheet,
 * the page tree, the data object and a row unit. NewGrid hands out TFakeGrid objects in place of
 * real grids. Frame stays valid only as long as the BuilderFrame that owns those members.
 */
#pragma once
// A bare frame for the form builder: the parts of a record form that the
// builder fills, without the form around them.

#include "core/CrmData.h"
#include "forms/FormBuilder.h"
#include "gui/CrmFlatButton.h"

#include <QHBoxLayout>
#include <QStackedWidget>
#include <QWidget>

#include <memory>

// A grid stand-in: records what the form asks of it.
class TFakeGrid : public IFormGrid {
public:
    // The widget is parented to Parent, which owns and deletes it. Its object name "grid_" plus
    // the element name lets tests find it among the form's children.
    explicit TFakeGrid(QWidget* Parent, const TGridElement& E) : Element(E), W(new QWidget(Parent))
    {
        W->setObjectName(QStringLiteral("grid_") + E.Name);
    }
    QWidget* Widget() const override { return W; }
    QString ParentID() const override { return FParentID; }
    void SetParentID(const QString& ID) override { FParentID = ID; }
    bool IsOpen() const override { return FOpen; }
    void SetIsOpen(bool Open) override { FOpen = Open; }
    // Open only counts calls; IsOpen reports solely what SetIsOpen last stored.
    void Open() override { ++Opens; }
    TGridElement Element;
    QWidget* W;
    QString FParentID;
    bool FOpen = false;
    int Opens = 0;
};

struct BuilderFrame {
    BuilderFrame()
    {
        Form.resize(800, 600);
        auto* bar = new QHBoxLayout(&Top);
        // The top bar holds a plain button, then Separator, then a stretch that keeps both buttons
        // at the left edge.
        Separator = new TCrmFlatButton(&Top);
        bar->addWidget(new TCrmFlatButton(&Top));
        bar->addWidget(Separator);
        bar->addStretch();
        Frame.Form = &Form;
        Frame.TopPanel = &Top;
        Frame.SeparatorButton = Separator;
        Frame.PageControl = &Pages;
        Design = new QWidget(&Pages);
        Pages.addWidget(Design);
        Frame.DesignSheet = Design;
        Frame.Pages = &Tree;
        Frame.Data = &Data;
        Frame.RowUnit = 31;
        // Each grid element the builder meets becomes a TFakeGrid on the given parent, which the
        // test can then inspect.
        Frame.NewGrid = [](QWidget* Parent, const TGridElement& E) -> std::unique_ptr<IFormGrid> {
            return std::make_unique<TFakeGrid>(Parent, E);
        };
    }
    TFormBuildResult Build(const QString& Xml) { return BuildForm(Xml, Frame); }

    // These members are declared before Frame, so they exist before it is filled and are destroyed
    // after it. Design and Separator are owned by Pages and Top.
    QWidget Form;
    QWidget Top;
    TCrmFlatButton* Separator;
    QStackedWidget Pages;
    QWidget* Design;
    TPageTreeModel Tree;
    TCrmData Data;
    TFormFrame Frame;
};
