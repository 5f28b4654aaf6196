#pragma once
// The dialog pages of a report template as modal windows: the engine
// describes a page (report/kinds/DialogPage.h), this builds the window with one
// widget per control where the template puts it, runs it through the
// report hooks (ReportUi().RunModal) and writes the person's values back
// into the page. A button with a ModalResult closes the window with it;
// closing the window otherwise cancels.

#include "report/kinds/DialogPage.h"

class QDialog;
class QWidget;

// The window of one page; the caller owns it.
QDialog* MakeReportDialog(QWidget* Parent, const borvik::report::DialogPage& Page);
// Reads the widgets of a window MakeReportDialog made back into the page.
void ReadReportDialog(const QDialog& Dialog, borvik::report::DialogPage& Page);
// Shows the page and keeps its values; false when the person cancelled
// (any result other than OK or Yes).
bool ShowReportDialog(QWidget* Parent, borvik::report::DialogPage& Page);
// Shows the page's values (after its script changed them) in its window.
void ApplyReportDialog(QDialog& Dialog, const borvik::report::DialogPage& Page);
