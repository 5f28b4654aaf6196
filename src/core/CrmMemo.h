#pragma once

// The bound memo: a multi-line text column. Unlike the edit it never writes
// NULL: an empty memo is written as an empty text.

#include "core/CrmData.h"
#include "core/CrmThemeManager.h"
#include "core/SubLabel.h"

#include <QPlainTextEdit>
#include <QPointer>

class TCrmMemo : public QPlainTextEdit, public ICrmBoundControl {
    Q_OBJECT
public:
    explicit TCrmMemo(QWidget* parent = nullptr);
    ~TCrmMemo() override;

    TCrmData* CrmDataSource() const { return FBinding.Data(); }
    // Leaves the old binding (which frees the binding record) and joins the new one.
    void SetCrmDataSource(TCrmData* data) { FBinding.Join(data); }
    QString CrmDataField;
    TCrmThemeManager* CrmThemeManager() const { return FThemeManager; }
    void SetCrmThemeManager(TCrmThemeManager* manager);
    QColor CrmColor() const { return FColor; }
    void SetCrmColor(const QColor& color);
    TSubLabel* CrmLabel() const { return FLabel; }
    TSubLabelPosition CrmLabelPosition() const { return FLabelPosition; }
    void SetCrmLabelPosition(TSubLabelPosition v);
    int CrmLabelSpacing() const { return FLabelSpacing; }
    void SetCrmLabelSpacing(int v);
    // Shows the required mark; TCrmData.IsRequiredOk does not test memos.
    bool CrmRequired() const { return FLabel && FLabel->Required(); }
    void SetCrmRequired(bool v);

    // --- ICrmBoundControl ---
    TBoundKind BoundKind() const override { return TBoundKind::Memo; }
    QString BoundName() const override { return objectName(); }
    QString GetBeginInsertSQL() override;
    QString GetEndInsertSQL() override;
    QString GetUpdateSQL() override;
    QString GetSearchSQL() override;
    void GetData(TCrmDataSet* DS) override;
    bool IsChanged() override { return toPlainText() != FBaseline; }
    void SaveChanges() override { FBaseline = toPlainText(); }
    QStringList CaptureShown() const override { return {toPlainText()}; }
    void RestoreShown(const QStringList& Shown) override;
    void ClearForNew() override { clear(); }
    QString GetBoundValue() const override { return toPlainText(); }
    void SetBoundValue(const QString& Value) override { setPlainText(Value); }
    void DataSourceDestroyed() override { FBinding.Forget(); }

protected:
    bool event(QEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;

private:
    void ApplyTheme();
    TCrmControlBinding FBinding{this};
    QPointer<TCrmThemeManager> FThemeManager;
    QPointer<TSubLabel> FLabel;
    QColor FColor;
    TSubLabelPosition FLabelPosition = lpAbove;
    int FLabelSpacing = 2;
    QString FBaseline;
};
