#pragma once

// The bound combo box over a lookup list. A list-style combo stores the
// selected row's ID; an editable one stores its typed text.
//
// Items carry the row's ID (and its description and colour) as item data,
// never a reference into the list, so a reload of the lists cannot leave an
// item pointing at freed rows. A stored value that the list does not have is
// kept as an extra item and written back unchanged.

#include "api/CrmApi.h"
#include "core/CrmData.h"
#include "core/CrmThemeManager.h"
#include "core/SubLabel.h"

#include <QComboBox>
#include <QPointer>

#include <functional>
#include <memory>

class TCrmSelector;
class TCrmMultiSelector;
class TCrmSelectorLink;

enum TComboBoxStyle { csDropDown, csSimple, csDropDownList, csOwnerDrawFixed, csOwnerDrawVariable };

class TCrmComboBox : public QComboBox, public ICrmBoundControl, public ICrmEditControl {
    Q_OBJECT
public:
    // Item data roles.
    enum { IDRole = Qt::UserRole + 1, DescriptionRole, ColorRole, KeptRole };

    explicit TCrmComboBox(QWidget* parent = nullptr);
    ~TCrmComboBox() override;

    // csDropDown after creation, as the platform's combo; record forms use
    // csOwnerDrawFixed, the grid's picklist filter csDropDownList.
    TComboBoxStyle Style() const { return FStyle; }
    void SetStyle(TComboBoxStyle style);
    // csDropDownList and the owner-draw-fixed style select; the others edit text.
    bool IsListStyle() const { return FStyle == csDropDownList || FStyle == csOwnerDrawFixed; }

    TCrmData* CrmDataSource() const { return FBinding.Data(); }
    void SetCrmDataSource(TCrmData* data) { FBinding.Join(data); }
    QString CrmDataField;
    TCrmMultiSelector* CrmMultiSelector() const;
    // Attaching refills at once; set CrmSelectorName first.
    void SetCrmMultiSelector(TCrmMultiSelector* selector);
    QString CrmSelectorName() const { return FSelectorName; }
    void SetCrmSelectorName(const QString& name);
    TCrmSelector* CrmListSelector() const;
    void SetCrmListSelector(TCrmSelector* selector);
    // The list shown: the collection's list by name when a collection is set,
    // else the single list.
    TCrmSelector* ActiveSelector() const;
    bool CrmShowNull() const { return FShowNull; }
    void SetCrmShowNull(bool v);
    QString CrmNullCaption;
    bool CrmUseDataValue = true;
    // The selected row's ID; empty for nothing and for the null row.
    QString CrmDataValue() const;
    // Selects the row with that ID (the null row, or nothing, when the list
    // lacks it) and keeps the value in RawDataValue.
    void SetCrmDataValue(const QString& value);
    QString RawDataValue;
    std::function<void(QObject* Sender, QString& CustomSearchString)> CrmOnCustomSearch;
    QString CrmOnChangeScript, CrmOnModifyScript;
    TSubLabel* CrmLabel() const { return FLabel; }
    TSubLabelPosition CrmLabelPosition() const { return FLabelPosition; }
    void SetCrmLabelPosition(TSubLabelPosition v);
    int CrmLabelSpacing() const { return FLabelSpacing; }
    void SetCrmLabelSpacing(int v);
    bool CrmRequired() const { return FLabel && FLabel->Required(); }
    void SetCrmRequired(bool v);
    QColor CrmColor() const { return FColor; }
    void SetCrmColor(const QColor& color);
    TCrmThemeManager* CrmThemeManager() const { return FThemeManager; }
    void SetCrmThemeManager(TCrmThemeManager* manager);

    // Refills the items from the lists followed, keeping the chosen ID.
    void Refill();

    // --- ICrmBoundControl ---
    TBoundKind BoundKind() const override { return TBoundKind::ComboBox; }
    QString BoundName() const override { return objectName(); }
    QString GetBeginInsertSQL() override;
    QString GetEndInsertSQL() override;
    QString GetUpdateSQL() override;
    QString GetSearchSQL() override;
    void GetData(TCrmDataSet* DS) override;
    bool IsChanged() override { return currentText() != FBaseline; }
    void SaveChanges() override { FBaseline = currentText(); }
    QStringList CaptureShown() const override;
    void RestoreShown(const QStringList& Shown) override;
    void ClearForNew() override;
    QString GetBoundValue() const override { return currentText(); }
    void SetBoundValue(const QString& Value) override { SetCrmDataValue(Value); }
    QString GetBoundDataValue() const override { return CrmDataValue(); }
    void DataSourceDestroyed() override { FBinding.Forget(); }

    // --- ICrmEditControl (the report parameter panel) ---
    QString GetFieldName() const override { return CrmDataField; }
    QString GetValue() const override { return {}; }
    QString GetSQLValue() const override;

protected:
    bool event(QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;

private:
    void FillFrom(TCrmSelector* list);
    // The value literal for INSERT and UPDATE; empty when the combo gives none.
    QString ValueLiteral() const;
    // Selects the item for a stored value that the items lack, adding it.
    void SelectKept(const QString& id, const QString& text);
    void FollowLabel();

    TComboBoxStyle FStyle = csDropDown; // the platform combo's default
    TCrmControlBinding FBinding{this};
    QPointer<TCrmThemeManager> FThemeManager;
    QPointer<TSubLabel> FLabel;
    std::unique_ptr<TCrmSelectorLink> FListLink;
    std::unique_ptr<TCrmSelectorLink> FMultiLink;
    QString FSelectorName;
    bool FShowNull = false;
    QColor FColor;
    TSubLabelPosition FLabelPosition = lpAbove;
    int FLabelSpacing = 2;
    QString FBaseline;
};
