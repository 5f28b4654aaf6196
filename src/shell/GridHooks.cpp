#include "shell/GridHooks.h"

#include "core/CrmGrid.h"
#include "dashboard/GridExportForm.h"
#include "forms/AdvGridFilter.h"
#include "forms/DataForm.h"

void InstallGridHooks(TDataForm* Data)
{
    if (!Data)
        return;
    Data->ShowGridExport = [](TCrmGrid* Grid) {
        if (Grid)
            TGridExportForm::Execute(Grid, Grid->window());
    };
    Data->ShowAdvancedFilter = [Data](TCrmGrid* Grid, QWidget* Owner, const QPoint& Position) {
        TAdvGridFilter::ShowFor(Grid, Owner, Position, Data->Selector());
    };
}
