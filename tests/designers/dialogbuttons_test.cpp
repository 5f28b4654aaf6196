// The captions of the designers' dialog buttons can be read: each button,
// drawn where its dialog puts it, has text pixels that differ clearly from
// the panel behind it.

#include "designers/LinkDialogs.h"
#include "designers/SelectDialog.h"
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
