#pragma once
// Binds a code editor to one text column of a record binding, as a bound
// memo would, but with the editor's text kept exactly (line breaks and
// tabs): a designer's XML, SQL and script text goes to the server as typed.

#include "core/CrmData.h"

class TCodeEditor;

class TCodeBinding : public ICrmBoundControl {
public:
    TCodeBinding(TCodeEditor* Editor, const QString& Field, const QString& Name);
    ~TCodeBinding() override = default;
    void Join(TCrmData* Data) { FBinding.Join(Data); }

    TBoundKind BoundKind() const override { return TBoundKind::Memo; }
    QString BoundName() const override { return FName; }
    QString GetBeginInsertSQL() override { return FField; }
    QString GetEndInsertSQL() override;
    QString GetUpdateSQL() override;
    void GetData(TCrmDataSet* DS) override;
    bool IsChanged() override;
    void SaveChanges() override;
    void ClearForNew() override;
    QString GetBoundValue() const override;
    void SetBoundValue(const QString& Value) override;
    void DataSourceDestroyed() override { FBinding.Forget(); }

private:
    TCodeEditor* FEditor;
    QString FField;
    QString FName;
    QString FBaseline;
    TCrmControlBinding FBinding{this};
};
