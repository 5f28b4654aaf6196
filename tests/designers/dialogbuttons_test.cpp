// The captions of the designers' buttons can be read: each button, drawn
// where its window puts it, has text pixels that differ clearly from the
// panel behind it. The designers' edits show no caption label of their own.

#include "designers/ActionEditor.h"
#include "designers/FormEditor.h"
#include "designers/GridEditForm.h"
#include "designers/LinkDialogs.h"
#include "designers/SelectDialog.h"
#include "core/SubLabel.h"
#include "gui/CrmFlatButton.h"

#include <QImage>
#include <QLayout>

#include <gtest/gtest.h>

namespace {

// True when the button's area in the drawn dialog holds a pixel whose
// lightness differs from the area's corner pixel (the panel) by at least 80.
bool CaptionVisible(QWidget& Dialog, TCrmFlatButton* Button)
{
    Dialog.layout()->activate();
    const QImage Image = Dialog.grab().toImage();
    const QRect R(Button->mapTo(&Dialog, QPoint(0, 0)), Button->size());
    const int Panel = QColor(Image.pixel(R.topLeft())).lightness();
    for (int y = R.top(); y <= R.bottom(); ++y)
        for (int x = R.left(); x <= R.right(); ++x)
            if (std::abs(QColor(Image.pixel(x, y)).lightness() - Panel) >= 80)
                return true;
    return false;
}

} // namespace

TEST(DialogButtons, CaptionsOfTheLinkDialogsAreVisible)
{
    TEmailTagsForm Tags;
    EXPECT_TRUE(CaptionVisible(Tags, Tags.OkButton()));
    EXPECT_TRUE(CaptionVisible(Tags, Tags.SimpleCloseButton()));
    TProductParametersForm Parameters;
    EXPECT_TRUE(CaptionVisible(Parameters, Parameters.OkButton()));
    EXPECT_TRUE(CaptionVisible(Parameters, Parameters.SimpleCloseButton()));
    TAddTagsToMassMailDialog MassMail;
    EXPECT_TRUE(CaptionVisible(MassMail, MassMail.OkButton()));
    EXPECT_TRUE(CaptionVisible(MassMail, MassMail.SimpleCloseButton()));
}

TEST(DialogButtons, CaptionsOfTheSelectDialogAreVisible)
{
    TSelectDialog Select;
    EXPECT_TRUE(CaptionVisible(Select, Select.OkButton()));
    EXPECT_TRUE(CaptionVisible(Select, Select.CloseButton()));
}

TEST(DialogButtons, CaptionsOfTheDesignerWindowsAreVisibleAndTheirEditsUnlabelled)
{
    TFormEditor Forms;
    TGridEditForm Grids;
    TActionEditor Actions;
    for (QWidget* Window : std::initializer_list<QWidget*>{&Forms, &Grids, &Actions}) {
        Window->resize(1000, 700);
        int Buttons = 0;
        for (TCrmFlatButton* B : Window->findChildren<TCrmFlatButton*>())
            if (!B->Caption().isEmpty() && B->isVisibleTo(Window)) {
                ++Buttons;
                EXPECT_TRUE(CaptionVisible(*Window, B)) << B->Caption().toStdString();
            }
        EXPECT_GT(Buttons, 0);
        for (TSubLabel* L : Window->findChildren<TSubLabel*>())
            EXPECT_TRUE(L->text().isEmpty()) << L->text().toStdString();
    }
}
