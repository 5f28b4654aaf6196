// A seeded soak of record saves against the test server, a random fault on
// one of each save's writes: random edits of the product form's fields and
// language rows, on an existing record and on new ones, each save checked
// for false success, lost edits, destroyed language rows and stuck records.
// Some saves also lose the answer to the read that follows the fault.
//
// The seed is printed; BORVIK_SOAK_SEED repeats a run, BORVIK_SOAK_SAVES
// makes it longer than the bounded default that CI runs.

#include "ProductForm.h"

#include <iostream>
#include <random>

namespace {

using borvik::test::WriteFault;

unsigned EnvNumber(const char* Name, unsigned Default)
{
    bool ok = false;
    const unsigned v = qEnvironmentVariable(Name).toUInt(&ok);
    return ok ? v : Default;
}

TEST(SaveSoak, NoLostEditNoDestroyedRowNoStuckRecordNoFalseSuccess)
{
    const unsigned seed = EnvNumber("BORVIK_SOAK_SEED", std::random_device{}());
    const unsigned saves = EnvNumber("BORVIK_SOAK_SAVES", 200);
    std::cout << "save soak: seed " << seed << ", " << saves
              << " saves (repeat with BORVIK_SOAK_SEED, lengthen with BORVIK_SOAK_SAVES)" << std::endl;
    std::mt19937 rng(seed);
    auto chance = [&rng](int Percent) { return int(rng() % 100) < Percent; };

    FormSession s;
    CrmApi->SetNetworkTimeoutMs(borvik::test::kShortTimeoutMs);
    const std::vector<WriteFault> faults = borvik::test::WriteFaults();
    int falseSuccess = 0, lostEdits = 0, destroyedRows = 0, stuck = 0, faulted = 0;

    Product p(s);
    ASSERT_TRUE(p.Open(kProduct));
    for (unsigned i = 0; i < saves; ++i) {
        SCOPED_TRACE(QStringLiteral("seed %1, save %2").arg(seed).arg(i).toStdString());
        if (!p.F) { // closed after a clean save: open an existing record or start a new one
            const QStringList ids = [&] {
                QStringList r;
                for (const QJsonValue& v : s.S.Sql(QStringLiteral("SELECT id FROM crm_product ORDER BY id")))
                    r << v.toObject()["id"].toString();
                return r;
            }();
            ASSERT_TRUE(p.Open(chance(35) ? QString() : ids[int(rng() % unsigned(ids.size()))]));
        }
        const QString id = p.F->CrmData()->GetActualID();

        // Random edits: some fields, some languages (an empty text removes one).
        Fields v = p.Shown();
        if (chance(60) || v.code.isEmpty())
            v.code = QStringLiteral("S-%1").arg(i);
        if (chance(50) || v.name.isEmpty()) // the column takes no NULL
            v.name = QStringLiteral("Soak %1 \"%2\"").arg(i).arg(rng() % 1000);
        if (chance(30))
            v.unit = chance(50) ? QStringLiteral("ks") : QString();
        if (chance(30))
            v.vat = QString::number(rng() % 25);
        if (chance(30))
            v.active = chance(50) ? QStringLiteral("1") : QStringLiteral("0");
        p.Type(v);
        const Fields typed = p.Shown();
        if (chance(50)) {
            QStringList langs;
            for (int l = 0; l < 4; ++l)
                langs << (chance(40) ? QString() : QStringLiteral("Jazyk %1.%2").arg(l).arg(i));
            p.TypeLanguages(langs);
        }
        const LangNames langTyped = p.ShownLanguages();
        const LangNames langBefore = p.StoredLanguages(id);

        // One fault on one of the save's writes (the record's, then the three
        // of the language rows), or none.
        const bool withFault = chance(80);
        if (withFault) {
            ++faulted;
            const int skip = int(rng() % 4);
            if (skip)
                s.S.setFault(PassWrites(skip));
            s.S.setFault(faults[rng() % faults.size()].fault);
            // Now and then the read that would tell what happened is lost too.
            if (chance(15))
                s.S.setFault(borvik::test::dropOn(QStringLiteral("querysql/")));
        }
        s.Messages.clear();
        const bool saved = p.F->SaveRecord();
        borvik::test::Fault clear;
        clear.count = 0;
        s.S.setFault(clear); // a fault the save did not reach goes

        const std::optional<Fields> stored = p.Stored(id);
        const LangNames langStored = p.StoredLanguages(id);
        const bool dbHoldsScreen = stored == typed && langStored == langTyped;
        if (saved && !dbHoldsScreen) {
            ++falseSuccess;
            ADD_FAILURE() << "false success";
        }
        if (p.Shown() != typed || p.ShownLanguages() != langTyped) {
            ++lostEdits;
            ADD_FAILURE() << "the form no longer shows what was typed";
        }
        for (const QString lang : {"1", "5", "2", "3"}) {
            const bool gone = !langStored.count(lang);
            if (gone && langBefore.count(lang) && langTyped.count(lang)) {
                ++destroyedRows;
                ADD_FAILURE() << "language row " << lang.toStdString() << " destroyed";
            }
        }
        // Closing without a question is fine only when nothing can be lost.
        const bool asks = p.ClosingAsks();
        if (!asks) {
            if (!dbHoldsScreen) {
                ++lostEdits;
                ADD_FAILURE() << "closed without a question while the database differs";
            }
            continue;
        }
        // A clean retry always saves.
        s.Messages.clear();
        s.S.ClearLog();
        if (!p.F->SaveRecord() || p.Stored(id) != typed || p.StoredLanguages(id) != langTyped) {
            ++stuck;
            ADD_FAILURE() << "the retry did not save: " << s.Messages.join(u';').toStdString() << "\n"
                          << s.S.Statements(QStringLiteral("execsql/")).join(u'\n').toStdString();
            continue;
        }
        if (chance(50) && p.ClosingAsks()) {
            ++lostEdits;
            ADD_FAILURE() << "a saved form still asks";
        }
    }
    std::cout << "save soak: " << saves << " saves, " << faulted << " with a fault; " << lostEdits << " lost edits, "
              << destroyedRows << " destroyed rows, " << stuck << " stuck records, " << falseSuccess
              << " false successes" << std::endl;
    EXPECT_EQ(lostEdits + destroyedRows + stuck + falseSuccess, 0);
}

} // namespace
