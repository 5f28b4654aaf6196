#include "designers/CodeBinding.h"

#include "api/ApiRoutines.h"
#include "api/CrmDataSet.h"
#include "designers/CodeEditor.h"

TCodeBinding::TCodeBinding(TCodeEditor* Editor, const QString& Field, const QString& Name)
    : FEditor(Editor), FField(Field), FName(Name)
{
}

QString TCodeBinding::GetEndInsertSQL()
{
    return SqlQuoted(FEditor->Text());
}

QString TCodeBinding::GetUpdateSQL()
{
    return QLatin1Char(' ') + FField + QLatin1Char('=') + SqlQuoted(FEditor->Text());
}

void TCodeBinding::GetData(TCrmDataSet* DS)
{
    if (DS)
        FEditor->SetText(DS->AsStringByName(FField));
    FBaseline = FEditor->Text();
}

bool TCodeBinding::IsChanged()
{
    return FEditor->Text() != FBaseline;
}

void TCodeBinding::SaveChanges()
{
    FBaseline = FEditor->Text();
}

void TCodeBinding::ClearForNew()
{
    FEditor->SetText(QString());
}

QString TCodeBinding::GetBoundValue() const
{
    return FEditor->Text();
}

void TCodeBinding::SetBoundValue(const QString& Value)
{
    FEditor->SetText(Value);
}
