#pragma once

// The bound edit of seven kinds (text, currency, number, lookup, date, time,
// memo). The rules of each kind (keys, tidying, SQL fragments, search and
// report values, change tracking) live in TCrmEditLogic; this widget keeps
// focus, keys, the button, the label and painting.
//
// The label and the button stand beside the edit in its parent; the edit
// places them, and frees them when it goes.

#include "api/CrmApi.h"
#include "core/CrmData.h"
#include "core/SubLabel.h"
#include "logic/CrmEditLogic.h"

#include <QDateTime>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class QLineEdit;
class QPlainTextEdit;
#include <QToolButton>

using TCrmOnCustomSearchEvent = std::function<void(QObject* Sender, QString& CustomSearchString)>;

class TCrmEdit : public QWidget, public ICrmBoundControl, public ICrmEditControl {
    Q_OBJECT
public:
    explicit TCrmEdit(QWidget* parent = nullptr);
    ~TCrmEdit() override;

    // --- properties ---
    TEditKind CrmKind() const { return FLogic.Kind; }
    void SetCrmKind(TEditKind kind);
    TCrmData* CrmDataSource() const { return FDataSource; }
    void SetCrmDataSource(TCrmData* data);
    QString CrmDataField() const { return FLogic.DataField; }
    void SetCrmDataField(const QString& v) { FLogic.DataField = v; }
    QString CrmDataTextField() const { return FLogic.DataTextField; }
    void SetCrmDataTextField(const QString& v) { FLogic.DataTextField = v; }
    TCrmWriteType CrmWriteType() const { return FLogic.WriteType; }
    void SetCrmWriteType(TCrmWriteType v) { FLogic.WriteType = v; }
    QString CrmDataValue() const { return FLogic.DataValue; }
    // Raises CrmOnModify, then takes the focus-entry values.
    void SetCrmDataValue(const QString& v);
    bool CrmUseDataValue() const { return FLogic.UseDataValue; }
    void SetCrmUseDataValue(bool v) { FLogic.UseDataValue = v; }
    bool CrmReadOnly() const { return FLogic.ReadOnly; }
    void SetCrmReadOnly(bool v) { FLogic.ReadOnly = v; }
    QString CrmRecordType() const { return FObj->RecordType; }
    void SetCrmRecordType(const QString& v) { FObj->RecordType = v; }
    QString CrmDefaultValue() const { return FObj->DefaultValue; }
    void SetCrmDefaultValue(const QString& v) { FObj->DefaultValue = v; }
    bool IsDefault() const { return FObj->IsDefault; }
    void SetIsDefault(bool v) { FObj->IsDefault = v; }
    bool CrmRequired() const { return FLogic.Required; }
    void SetCrmRequired(bool v);
    QString CrmSearchOperator() const { return FLogic.SearchOperator; }
    void SetCrmSearchOperator(const QString& v) { FLogic.SearchOperator = v; }
    bool CrmShowButton() const { return FShowButton; }
    void SetCrmShowButton(bool v);
    bool CrmMultiSelect() const { return FMultiSelect; }
    void SetCrmMultiSelect(bool v);
    TSubLabel* CrmLabel() const { return FLabel; }
    QString CrmLabelCaption() const;
    void SetCrmLabelCaption(const QString& v);
    TSubLabelPosition CrmLabelPosition() const { return FLabelPosition; }
    void SetCrmLabelPosition(TSubLabelPosition v);
    int CrmLabelSpacing() const { return FLabelSpacing; }
    void SetCrmLabelSpacing(int v);
    bool Disabled() const { return FDisabled; }
    void SetDisabled(bool v);
    // The form cannot be saved: nothing can be typed, picked or pasted in,
    // the text can still be selected and copied.
    bool FormReadOnly() const { return FFormReadOnly; }
    void SetFormReadOnly(bool v);
    int Decimals() const { return FDecimals; }
    void SetDecimals(int v);
    int MaxDecimals() const { return FMaxDecimals; }
    void SetMaxDecimals(int v);
    double TextAsFloat() const;
    void SetTextAsFloat(double v);
    QString TextHint() const;
    void SetTextHint(const QString& v);
    bool RightButtonVisible() const { return FRightButtonVisible; }
    void SetRightButtonVisible(bool v);
    TFormObject* Obj() const { return FObj.get(); }
    QToolButton* Button() const { return FButton; }

    // The most characters the user may type (0: no limit of our own).
    int MaxLength() const { return FMaxLength; }
    void SetMaxLength(int v);

    QString Text() const;
    // Shows text without raising CrmOnModify.
    void SetText(const QString& text);

    // --- events ---
    std::function<void(TCrmEdit*Sender)> CrmOnModify, CrmOnButtonClick, CrmOnLookup;
    TCrmOnCustomSearchEvent CrmOnCustomSearch;
    QString CrmOnChangeScript, CrmOnModifyScript, CrmOnLookupScript, CrmLookupName, CrmListID;

    // Kept for the record form; the edit reads only Refreshable.
    bool Refreshable = false;
    bool LangSupport = false;
    int LangIndex = 0;
    bool UrlTrim = false;
    QString UrlField;

    // --- operations ---
    void NormalizeText();
    void DoOnModify();
    // The text read as a date (and time); unreadable text gives now.
    QDateTime AsDate() const;
    [[noreturn]] void SetGUID(const QString& NewID);
    void SetupInternalLabel();
    // The button (and F2): the date kind raises CrmOnButtonClick, the lookup
    // kind asks the core object first.
    void RunButton();
    // Places the label and the button beside the edit.
    void PlaceSubControls();

    // --- ICrmBoundControl ---
    TBoundKind BoundKind() const override { return TBoundKind::Edit; }
    QString BoundName() const override { return objectName(); }
    QString GetBeginInsertSQL() override;
    QString GetEndInsertSQL() override;
    QString GetUpdateSQL() override;
    QString GetSearchSQL() override;
    void GetData(TCrmDataSet* DS) override;
    bool IsRefreshable() const override { return Refreshable; }
    bool IsChanged() override;
    void SaveChanges() override;
    void RestoreChanges() override;
    QStringList CaptureShown() const override;
    void RestoreShown(const QStringList& Shown) override;
    bool IsRequiredOk() override;
    bool IsValueOk() const override;
    void ClearForNew() override;
    void AfterClearForNew() override;
    QString GetBoundValue() const override { return Text(); }
    void SetBoundValue(const QString& Value) override { SetText(Value); }
    QString GetBoundDataValue() const override { return FLogic.DataValue; }
    // Shows the value, takes it as the focus-entry value, then sets
    // CrmDataValue (raising CrmOnModify).
    void SetBoundDataValue(const QString& Value) override;
    void DataSourceDestroyed() override;

    // --- ICrmEditControl ---
    QString GetFieldName() const override { return FLogic.DataField; }
    QString GetValue() const override { return Text(); }
    QString GetSQLValue() const override;

    // The logic with the current text and binding facts filled in.
    const TCrmEditLogic& Logic() const;

    QSize sizeHint() const override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void ApplyKind();
    void ObjValueUpdated();
    void TakeFocusValues();
    void UpdateColors();
    bool HandleKeyPress(QKeyEvent* key);
    QWidget* Editor() const;

    mutable TCrmEditLogic FLogic;
    std::unique_ptr<TFormObject> FObj;
    QPointer<TCrmData> FDataSource;
    QPointer<TSubLabel> FLabel;
    QPointer<QToolButton> FButton;
    QLineEdit* FLine = nullptr;
    int FMaxLength = 0;
    QPlainTextEdit* FMemo = nullptr;
    TSubLabelPosition FLabelPosition = lpAbove;
    int FLabelSpacing = 2;
    bool FShowButton = false;
    bool FMultiSelect = false;
    bool FDisabled = false;
    bool FFormReadOnly = false;
    bool FRightButtonVisible = false;
    int FDecimals;
    int FMaxDecimals = 5;
};
