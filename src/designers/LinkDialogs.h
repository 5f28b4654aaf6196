#pragma once
// The small modal dialogs that edit link rows through a check-box tree:
//  - TEmailTagsForm: the tags of one record (crm_tag_link);
//  - TProductParametersForm: the parameters of one product
//    (crm_product_parameters);
//  - TAddTagsToMassMailDialog: adds to a mass mailing every e-mail contact
//    carrying all the chosen tags (crm_mass_mail_email).
//
// The opener sets the ID field and calls exec(); the dialog fills itself
// when shown and writes to the server itself, every request off the GUI
// thread while the dialog shows it waits (Esc stops a filling). A write
// that fails is reported and the dialog stays open for another try. GUI
// thread only; the opener frees the dialog after use.
//
// Each dialog writes only with the ".edit" right of its RecordType (the
// record form's record type; "mass_mail" for the mass mailing): the
// openers refuse before showing it, and its "Ok" / "Vložiť" tests it again
// before any statement, so a dialog reached another way writes nothing.

#include "designers/LinkRowsSql.h"

#include <QColor>
#include <QDialog>
#include <QString>

#include <functional>

class QLabel;
class QTreeWidget;
class QTreeWidgetItem;
class QVBoxLayout;
class TCrmDataSet;
class TCrmFlatButton;
class TRequestRunner;

// The shared frame: the tree, the bottom panel and the filling.
class TCheckTreeDialog : public QDialog {
    Q_OBJECT
public:
    TCheckTreeDialog(QWidget* Owner, const QColor& StaticTextColor);

    // The record type whose ".edit" right the dialog's writes need.
    QString RecordType;
    // The right test with its refusal (RequireRecordRight).
    bool MayWrite() const;

    QTreeWidget* PropertyTree() const { return FTree; }
    TCrmFlatButton* OkButton() const { return FOkButton; }
    TCrmFlatButton* SimpleCloseButton() const { return FCloseButton; }

    // The item IDs of the checked nodes, in tree order.
    QList<int> CheckedItemIDs() const;
    // Checks or unchecks the node of ItemID; false when there is none.
    bool SetChecked(int ItemID, bool Checked);

    // Runs one write and answers its status; the one-shot ExecSQL unless
    // replaced (tests inject failures here). Called on the write's worker:
    // it may hold copies only.
    std::function<QString(const QString&)> Exec;

    // Fills the tree again from the server; a filling that fails or is
    // cancelled keeps what the tree showed.
    void Fill();
    virtual void OkButtonClick() = 0;
    TRequestRunner* Requests() const { return FRequests; }

protected:
    void showEvent(QShowEvent* Event) override;
    // What the filling runs on its worker: the dialog's query (made from
    // copies of its IDs), read into rows.
    // It may set Note to a text of the program's (translated on the GUI
    // thread): what the dialog says instead of an empty tree.
    using TFillWork = std::function<QList<TCheckRow>(QString& Note)>;
    virtual TFillWork FillWork() const = 0;
    // Runs Query and reads each row with Read: for FillWork.
    static QList<TCheckRow> QueryRows(const QString& Query, TCheckRow (*Read)(const TCrmDataSet&));
    QVBoxLayout* Root() const { return FRoot; }
    // The checked item IDs as the last fill read them.
    QList<int> LoadedChecked;

private:
    void Restyle(QTreeWidgetItem* Item);
    QVBoxLayout* FRoot;
    QLabel* FNote;
    QTreeWidget* FTree;
    TCrmFlatButton* FOkButton;
    TCrmFlatButton* FCloseButton;
    TRequestRunner* FRequests;
};

// The tags and parameters dialogs: "Ok" rewrites the owner's link rows.
class TLinkRowsDialog : public TCheckTreeDialog {
    Q_OBJECT
public:
    using TCheckTreeDialog::TCheckTreeDialog;
    // Without an owner ID: the message that the record must be saved
    // first; unchanged rows: closes without writing; otherwise writes and
    // closes, or reports the failure and stays open.
    void OkButtonClick() override;

protected:
    virtual QString OwnerID() const = 0;
    virtual QString DeleteStatement() const = 0;
    virtual QString InsertHead() const = 0;
};

class TEmailTagsForm : public TLinkRowsDialog {
    Q_OBJECT
public:
    explicit TEmailTagsForm(QWidget* Owner = nullptr);
    QString ParentObjectID;

protected:
    TFillWork FillWork() const override;
    static TCheckRow ReadRow(const TCrmDataSet& Data);
    QString OwnerID() const override { return ParentObjectID; }
    QString DeleteStatement() const override { return TagsDelete(ParentObjectID); }
    QString InsertHead() const override { return TagsInsertHead; }
};

class TProductParametersForm : public TLinkRowsDialog {
    Q_OBJECT
public:
    explicit TProductParametersForm(QWidget* Owner = nullptr);
    QString ProductID;

protected:
    // The product's type first, then its type's parameters.
    TFillWork FillWork() const override;
    static TCheckRow ReadRow(const TCrmDataSet& Data);
    QString OwnerID() const override { return ProductID; }
    QString DeleteStatement() const override { return ProductParametersDelete(ProductID); }
    QString InsertHead() const override { return ProductParametersInsertHead; }
};

class TAddTagsToMassMailDialog : public TCheckTreeDialog {
    Q_OBJECT
public:
    explicit TAddTagsToMassMailDialog(QWidget* Owner = nullptr);
    QString MassMailID;
    // "Vložiť": counts and adds the contacts carrying every checked tag
    // (the count is shown first, then they are added); the dialog stays
    // open for more.
    void OkButtonClick() override;

protected:
    TFillWork FillWork() const override;
    static TCheckRow ReadRow(const TCrmDataSet& Data);
};

// Openers: modal over Owner, freed afterwards; nothing but the refusal
// without the edit right of RecordType.
void ShowEmailTags(QWidget* Owner, const QString& RecordType, const QString& ParentObjectID);
void ShowProductParameters(QWidget* Owner, const QString& RecordType, const QString& ProductID);
void ShowMassMailAddContactsByTags(QWidget* Owner, const QString& MassMailID);

// The record type of mass mailings, whose edit right the mass-mail dialog needs.
inline const QString kMassMailRecordType = QStringLiteral("mass_mail");
