#pragma once
// The demo's product form (record fields and language rows) as the save
// fault tests drive it: what the user types and sees, what the database
// holds, and whether closing asks.

#include "FormSession.h"

#include "core/CrmCheckBox.h"
#include "core/CrmEdit.h"
#include "support/WriteFaults.h"

#include <QPointer>

#include <map>
#include <optional>
#include <ostream>

inline const QString kProduct = QStringLiteral("P7000000-0000-4000-8000-000000000003");

// Lets the next Count writes pass unchanged.
inline borvik::test::Fault PassWrites(int Count)
{
    borvik::test::Fault f;
    f.endpoint = QStringLiteral("execsql/");
    f.count = Count;
    return f;
}

// The record's own columns as the test types them and the database reads.
struct Fields {
    QString code, name, unit, vat, active;
    bool operator==(const Fields&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const Fields& v)
{
    return os << (QStringList{v.code, v.name, v.unit, v.vat, v.active}.join(u'|')).toStdString();
}

// Language ID -> name; a language without a row is absent.
using LangNames = std::map<QString, QString>;

struct Product {
    explicit Product(FormSession& Session) : S(Session) {}

    FormSession& S;
    QPointer<TAppForm> F;

    bool Open(const QString& Id)
    {
        F = OpenRecordForm(QStringLiteral("crm_product"), {}, {}, {}, Id);
        Pump();
        return F;
    }
    TCrmEdit* Edit(const char* Name) const { return F->findChild<TCrmEdit*>(QString::fromUtf8(Name)); }
    TCrmCheckBox* Active() const { return F->findChild<TCrmCheckBox*>(QStringLiteral("is_active")); }

    void Type(const Fields& V) const
    {
        Edit("code")->SetText(V.code);
        Edit("name")->SetText(V.name);
        Edit("unit")->SetText(V.unit);
        Edit("vat")->SetText(V.vat);
        Active()->SetChecked(V.active == u"1");
    }
    Fields Shown() const
    {
        return {Edit("code")->Text(), Edit("name")->Text(), Edit("unit")->Text(), Edit("vat")->Text(),
                Active()->Checked() ? QStringLiteral("1") : QStringLiteral("0")};
    }
    // Language position -> text, in the registered order 1, 5, 2, 3.
    void TypeLanguages(const QStringList& Texts) const
    {
        const auto edits = F->LanguageEdits();
        for (int i = 0; i < Texts.size() && i < int(edits.size()); ++i)
            edits[size_t(i)]->SetText(Texts[i]);
    }
    LangNames ShownLanguages() const
    {
        static const QStringList ids{"1", "5", "2", "3"};
        LangNames r;
        const auto edits = F->LanguageEdits();
        for (size_t i = 0; i < edits.size(); ++i)
            if (!edits[i]->Text().isEmpty())
                r[ids[int(i)]] = edits[i]->Text();
        return r;
    }

    std::optional<Fields> Stored(const QString& Id) const
    {
        const QJsonArray rows = S.S.Sql(
            QStringLiteral("SELECT code, name, unit, vat, is_active FROM crm_product WHERE id = '%1'").arg(Id));
        if (rows.isEmpty())
            return std::nullopt;
        const QJsonObject o = rows.first().toObject();
        return Fields{o["code"].toString(), o["name"].toString(), o["unit"].toString(), o["vat"].toString(),
                      o["is_active"].toString()};
    }
    LangNames StoredLanguages(const QString& Id) const
    {
        LangNames r;
        for (const QJsonValue& v : S.S.Sql(
                 QStringLiteral("SELECT language_id, name FROM crm_product_lang WHERE product_id = '%1'").arg(Id)))
            r[v.toObject()["language_id"].toString()] = v.toObject()["name"].toString();
        return r;
    }

    // Closes with "Cancel" as the answer to a question: true when closing
    // asked (the form then stays open).
    bool ClosingAsks()
    {
        S.Messages.clear();
        S.Answers = {TScriptAnswer::Cancel};
        F->close();
        Pump(10);
        const bool asked = S.Messages.contains(QStringLiteral("Uložiť zmeny?"));
        EXPECT_EQ(F.isNull(), !asked);
        return asked;
    }
};

