/*
 * Declares the check box that binds to a TCrmData and answers its bound-control calls. Its shown
 * value is "x" when checked and empty otherwise; CaptureShown, RestoreShown and the bound-value
 * accessors all use that form. FBaseline holds the state last loaded or saved, so IsChanged is
 * true only while the box differs from it.
 */
#pragma once

// The bound check box: a yes/no column stored as 1 or 0. INSERT and search
// write the number bare, UPDATE writes it quoted.

#include "core/CrmData.h"
#include "core/CrmThemeManager.h"
#include "gui/CrmCheckBoxEx.h"

#include <QPointer>

class TCrmCheckBox : public TCrmCheckBoxEx, public ICrmBoundControl {
    Q_OBJECT
public:
    explicit TCrmCheckBox(QWidget* parent = nullptr);
    ~TCrmCheckBox() override;

    TCrmData* CrmDataSource() const { return FBinding.Data(); }
    void SetCrmDataSource(TCrmData* data) { FBinding.Join(data); }
    QString CrmDataField;
    TCrmThemeManager* CrmThemeManager() const { return FThemeManager; }
    void SetCrmThemeManager(TCrmThemeManager* manager);
    QColor CrmColor;
    QString CrmOnChangeScript;

    // --- ICrmBoundControl ---
    TBoundKind BoundKind() const override { return TBoundKind::CheckBox; }
    QString BoundName() const override { return objectName(); }
    QString GetBeginInsertSQL() override;
    QString GetEndInsertSQL() override;
    QString GetUpdateSQL() override;
    QString GetSearchSQL() override;
    // A column the row set lacks, or null, reads as unchecked.
    void GetData(TCrmDataSet* DS) override;
    bool IsChanged() override { return Checked() != FBaseline; }
    void SaveChanges() override { FBaseline = Checked(); }
    QStringList CaptureShown() const override { return {GetBoundValue()}; }
    // Any text but "x", including a missing first entry, restores the box unchecked.
    void RestoreShown(const QStringList& Shown) override { SetChecked(Shown.value(0) == QStringLiteral("x")); }
    void ClearForNew() override { SetChecked(false); }
    QString GetBoundValue() const override { return Checked() ? QStringLiteral("x") : QString(); }
    void SetBoundValue(const QString& Value) override { SetChecked(Value == QStringLiteral("x")); }
    void DataSourceDestroyed() override { FBinding.Forget(); }

private:
    // Join takes the box out of the previous data object's controls and adds it to the new one;
    // joining the same object again does nothing.
    TCrmControlBinding FBinding{this};
    QPointer<TCrmThemeManager> FThemeManager;
    bool FBaseline = false;
};
