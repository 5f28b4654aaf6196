// A report's dialog page as the report window shows it: its controls where
// the template puts them, in the template's fonts, a label's caption
// wrapped within its width as the designer draws it.

#include "report/Report.h"
#include "report/runner/ReportDialog.h"

#include <QDialog>
#include <QLabel>
#include <QLineEdit>

#include <gtest/gtest.h>

#include <memory>

using namespace borvik::report;

TEST(ReportDialog, ALabelWrapsWithinItsWidthInTheTemplatesFont)
{
    const QByteArray xml = R"(<?xml version="1.0" encoding="utf-8"?>
<TfrxReport Version="4.15">
  <TfrxDialogPage Name="Ask" Caption="Výber" ClientWidth="320" ClientHeight="160">
    <TfrxLabelControl Name="Note" Left="8" Top="8" Width="150" Height="16"
      Caption="Poznámka pod nadpis zostavy, ktorá sa zmestí len na viac riadkov"/>
    <TfrxEditControl Name="City" Left="8" Top="60" Width="150" Height="21" Text="Žilina" Font.Name="Verdana" Font.Height="-13"/>
  </TfrxDialogPage>
  <TfrxReportPage Name="Page1"/>
</TfrxReport>)";
    Report report;
    ASSERT_TRUE(report.loadFromBytes(xml));
    ASSERT_EQ(report.dialogPages().size(), 1u);
    std::unique_ptr<QDialog> dialog(MakeReportDialog(nullptr, *report.dialogPages().front()));
    auto* note = dialog->findChild<QLabel*>(QStringLiteral("Note"));
    auto* city = dialog->findChild<QLineEdit*>(QStringLiteral("City"));
    ASSERT_TRUE(note && city);
    // Not widened past its place (the dialog's edge clipped it): wrapped,
    // as high as its lines need, around the middle it had.
    EXPECT_TRUE(note->wordWrap());
    EXPECT_EQ(note->x(), 8);
    EXPECT_EQ(note->width(), 150);
    EXPECT_GE(note->height(), note->heightForWidth(150));
    EXPECT_GT(note->height(), 16);
    EXPECT_NEAR(note->geometry().center().y(), 8 + 8, 1);
    // The designer's fonts: its default without one, the template's with one.
    EXPECT_EQ(note->font().family(), QStringLiteral("Tahoma"));
    EXPECT_EQ(note->font().pixelSize(), 11);
    EXPECT_EQ(city->font().family(), QStringLiteral("Verdana"));
    EXPECT_EQ(city->font().pixelSize(), 13);
    EXPECT_EQ(city->geometry(), QRect(8, 60, 150, 21));
}
