// Saving a record form while the answer to one of its writes goes wrong, for
// every fault the test server can put on a write: what the database holds,
// what the form shows, whether closing asks, and that a plain retry saves.
// No edit may be lost, no language row destroyed, no record stuck, no
// failed save may report success, and no save whose statements were all
// done may report a failure.

#include "ProductForm.h"

namespace {

using borvik::test::WriteFault;

enum class Scenario { Update, NewRecord, LangUpdate, LangInsert, LangDelete };

TEST(SaveFaults, EveryFaultOnEveryKindOfWrite)
{
    struct Kind {
        const char* name;
        Scenario scenario;
    } kinds[] = {
        {"update", Scenario::Update},
        {"new record", Scenario::NewRecord},
        {"language rows, their UPDATE", Scenario::LangUpdate},
        {"language rows, their INSERT", Scenario::LangInsert},
        {"language rows, their DELETE", Scenario::LangDelete},
    };
    FormSession s;
    CrmApi->SetNetworkTimeoutMs(borvik::test::kShortTimeoutMs);
    int n = 0;
    for (const WriteFault& w : borvik::test::WriteFaults()) {
        for (const Kind& k : kinds) {
            SCOPED_TRACE(std::string(w.name) + " on " + k.name);
            ++n;
            s.S.Sql(QStringLiteral("UPDATE crm_product SET code = 'STO-40', name = 'Stolička kancelárska Ergo', "
                                   "unit = 'ks', vat = 20, is_active = 1 WHERE id = '%1'").arg(kProduct));
            s.S.Sql(QStringLiteral("DELETE FROM crm_product_lang WHERE product_id = '%1'").arg(kProduct));
            s.S.Sql(QStringLiteral("INSERT INTO crm_product_lang VALUES ('%1', 1, 'Stolička', 'stolicka'), "
                                   "('%1', 2, 'Office chair', 'office-chair')").arg(kProduct));
            Product p(s);
            const bool isNew = k.scenario == Scenario::NewRecord;
            ASSERT_TRUE(p.Open(isNew ? QString() : kProduct));
            const QString id = p.F->CrmData()->GetActualID();
            const std::optional<Fields> before = p.Stored(id);
            const LangNames langBefore = p.StoredLanguages(id);

            const bool langOnly = k.scenario >= Scenario::LangUpdate;
            const Fields typed = langOnly ? *before
                                          : Fields{QStringLiteral("K-%1").arg(n), QStringLiteral("Produkt %1").arg(n),
                                                   QStringLiteral("bal"), QStringLiteral("7"), QStringLiteral("0")};
            p.Type(typed);
            // Language rows: Slovak removed, Czech added, English changed.
            if (langOnly)
                p.TypeLanguages({QString(), QStringLiteral("Stůl %1").arg(n), QStringLiteral("Desk %1").arg(n)});
            else if (isNew)
                p.TypeLanguages({QStringLiteral("Nový %1").arg(n)});
            const LangNames langTyped = p.ShownLanguages();

            // The record's write comes first, then UPDATE, INSERT, DELETE of
            // the language rows.
            const int skip = k.scenario == Scenario::LangUpdate   ? 1
                             : k.scenario == Scenario::LangInsert ? 2
                             : k.scenario == Scenario::LangDelete ? 3
                                                                  : 0;
            if (skip)
                s.S.setFault(PassWrites(skip));
            s.S.setFault(w.fault);
            s.Messages.clear();
            const bool saved = p.F->SaveRecord();

            // A write whose answer alone was lost is found done by reading
            // back, the record's own as its language rows: the save counts.
            const bool expectSaved = w.executed && w.outcome == TWriteOutcome::Unknown;
            EXPECT_EQ(saved, expectSaved);
            QStringList expectMessages;
            if (!expectSaved)
                expectMessages << (!langOnly && !w.executed ? kServerHoldsOtherValues : QStringLiteral("Can't save form"));
            if (isNew && !w.executed) // nothing stored: the record is simply new still
                expectMessages = QStringList{QStringLiteral("Can't save form")};
            EXPECT_EQ(s.Messages, expectMessages);

            // The form shows what the user typed, whatever happened.
            EXPECT_EQ(p.Shown(), typed);
            EXPECT_EQ(p.ShownLanguages(), langTyped);
            EXPECT_EQ(p.F->CrmData()->GetActualID(), id);

            // The database holds the new values exactly when the statement
            // ran; language rows are only ever old or new, never lost.
            const std::optional<Fields> stored = p.Stored(id);
            if (isNew) {
                EXPECT_EQ(stored.has_value(), w.executed);
            } else {
                EXPECT_EQ(stored, w.executed && !langOnly ? typed : *before);
            }
            const LangNames langStored = p.StoredLanguages(id);
            for (const QString lang : {"1", "5", "2", "3"}) {
                const bool isOld = langStored.count(lang) == langBefore.count(lang)
                                   && (!langStored.count(lang) || langStored.at(lang) == langBefore.at(lang));
                const bool isNewValue = langStored.count(lang) == langTyped.count(lang)
                                        && (!langStored.count(lang) || langStored.at(lang) == langTyped.at(lang));
                EXPECT_TRUE(isOld || isNewValue) << "language " << lang.toStdString();
            }
            if (saved) { // no false success
                EXPECT_EQ(stored, typed);
                EXPECT_EQ(langStored, langTyped);
            }

            // Closing asks whenever the database does not hold the screen.
            const bool dbHoldsScreen = stored == typed && langStored == langTyped;
            const bool asks = p.ClosingAsks();
            if (!dbHoldsScreen) {
                EXPECT_TRUE(asks);
            }
            if (saved) {
                EXPECT_FALSE(asks);
            }
            if (!asks)
                continue;

            // A retry without a fault saves everything, exactly once.
            s.Messages.clear();
            EXPECT_TRUE(p.F->SaveRecord()) << s.Messages.join(u';').toStdString();
            EXPECT_EQ(p.Stored(id), typed);
            EXPECT_EQ(p.StoredLanguages(id), langTyped);
            EXPECT_EQ(s.S.Sql(QStringLiteral("SELECT id FROM crm_product WHERE id = '%1'").arg(id)).size(), 1);
            EXPECT_FALSE(p.ClosingAsks());
        }
    }
}

} // namespace
