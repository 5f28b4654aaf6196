/*
 * Gives the bound check box its look and its SQL pieces: the column name for an INSERT's name
 * list, 1 or 0 for its value list, and a column fragment for UPDATE and search. GetData reads the
 * checked state from a row and records it as the baseline that IsChanged compares against.
 */
#include "core/CrmCheckBox.h"

#include "api/CrmDataSet.h"
#include "gui/CrmTheme.h"

TCrmCheckBox::TCrmCheckBox(QWidget* parent)
    : TCrmCheckBoxEx(parent)
    , CrmColor(palette().color(QPalette::WindowText))
{
    setFont(CrmFont());
    SetCrossType(ctChar);
    SetCheckChar(QChar(0x2718));
}

TCrmCheckBox::~TCrmCheckBox() = default;

void TCrmCheckBox::SetCrmThemeManager(TCrmThemeManager* manager)
{
    FThemeManager = manager;
    update();
}

QString TCrmCheckBox::GetBeginInsertSQL()
{
    return CrmDataField;
}

QString TCrmCheckBox::GetEndInsertSQL()
{
    // No bound column gives an empty fragment, which the data object drops when it joins the
    // controls' pieces.
    if (CrmDataField.isEmpty())
        return {};
    return Checked() ? QStringLiteral("1") : QStringLiteral("0");
}

QString TCrmCheckBox::GetUpdateSQL()
{
    if (CrmDataField.isEmpty())
        return {};
    return QLatin1Char(' ') + CrmDataField + (Checked() ? QStringLiteral("=\"1\"") : QStringLiteral("=\"0\""));
}

QString TCrmCheckBox::GetSearchSQL()
{
    if (CrmDataField.isEmpty())
        return {};
    return QLatin1Char(' ') + CrmDataField + (Checked() ? QStringLiteral(" = 1") : QStringLiteral(" = 0"));
}

void TCrmCheckBox::GetData(TCrmDataSet* DS)
{
    if (DS && !CrmDataField.isEmpty()) {
        // FindField first: a missing column would read as -1, "checked".
        const bool present = DS->FindField(CrmDataField) != nullptr;
        SetChecked(present && DS->AsIntegerByName(CrmDataField) != 0);
    }
    // Taken even when nothing was read (no row set or no column), so a box left as it was counts
    // as unchanged.
    FBaseline = Checked();
}
