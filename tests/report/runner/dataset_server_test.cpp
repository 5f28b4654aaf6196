// The report data sources over the test server's row sets: master/detail
// with sorted and unsorted details, value typing, reruns and failed queries.

#include "report/runner/FrCrmDataSet.h"
#include "api/CrmDataSet.h"
#include "platform/Cancellation.h"
#include "support/ServerSession.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

namespace {

std::string S(const QString& s)
{
    return s.toStdString();
}

// The detail's surnames for each company of the master, "company:a,b;...".
QString Walk(TfrCrmDataSet& Master, TfrCrmDataSet& Detail)
{
    QString out;
    for (Master.first(); !Master.eof(); Master.next()) {
        out += Master.displayText(QStringLiteral("name")) + u':';
        QStringList names;
        for (Detail.first(); !Detail.eof(); Detail.next())
            names << Detail.displayText(QStringLiteral("surname"));
        out += names.join(u',') + u';';
    }
    return out;
}

class ReportDataSet : public testing::Test {
protected:
    ServerSession Session{QStringLiteral("novak"), QStringLiteral("rep")};
    void SetUp() override
    {
        Session.Sql(QStringLiteral(
            "INSERT INTO crm_company (id, name) VALUES ('RA', 'Alfa'), ('RB', 'Beta'), ('RC', 'Gama')"));
        Session.Sql(QStringLiteral(
            "INSERT INTO crm_contact (id, company_id, name, surname) VALUES "
            "('K1','RA','a','Adam'), ('K2','RB','b','Bielik'), ('K3','RA','c','Cyril'), ('K4','RB','d','Dano')"));
    }
};

TEST_F(ReportDataSet, DetailRowsFollowTheMasterSortedOrNot)
{
    TfrCrmDataSet master(QStringLiteral("Company"));
    master.SQL = QStringLiteral("SELECT id, name FROM crm_company WHERE id IN ('RA','RB','RC') ORDER BY name");
    ASSERT_TRUE(master.FetchData().isOk());
    for (const char* order : {"company_id, surname", "surname"}) {
        TfrCrmDataSet detail(QStringLiteral("Contact"));
        detail.SetMasterSource(&master);
        detail.LinkedFields = QStringLiteral("company_id");
        detail.MasterFields = QStringLiteral("id");
        detail.SQL = QStringLiteral("SELECT company_id, surname FROM crm_contact WHERE company_id LIKE 'R%' ORDER BY ") +
                     QLatin1String(order);
        ASSERT_TRUE(detail.FetchData().isOk());
        EXPECT_EQ(S(Walk(master, detail)), "Alfa:Adam,Cyril;Beta:Bielik,Dano;Gama:;") << order;
    }
}

TEST_F(ReportDataSet, WithoutMasterEveryRow)
{
    TfrCrmDataSet all(QStringLiteral("Contact"));
    all.SQL = QStringLiteral("SELECT surname FROM crm_contact WHERE company_id LIKE 'R%' ORDER BY surname");
    ASSERT_TRUE(all.FetchData().isOk());
    QStringList names;
    for (all.first(); !all.eof(); all.next())
        names << all.displayText(QStringLiteral("surname"));
    EXPECT_EQ(S(names.join(u',')), "Adam,Bielik,Cyril,Dano");
}

TEST_F(ReportDataSet, ValuesAreTypedByTheColumn)
{
    TfrCrmDataSet ds(QStringLiteral("T"));
    ds.SQL = QStringLiteral(
        "SELECT n_int, n_big, n_dec, n_double, d_date, d_datetime, s_name, "
        "CAST(NULL AS DATE) AS no_date, CAST(NULL AS DATETIME) AS no_time, CAST(NULL AS SIGNED) AS no_int "
        "FROM demo_types WHERE id = 7");
    ASSERT_TRUE(ds.FetchData().isOk());
    ds.first();
    ASSERT_FALSE(ds.eof());
    using T = borvik::report::Value::Type;
    const auto v = [&](const char* f) { return ds.value(QString::fromLatin1(f)); };
    EXPECT_EQ(v("n_int").type(), T::Int);
    EXPECT_EQ(v("n_int").toInt(), 7 * 3 - 100);
    EXPECT_EQ(v("n_big").toInt(), 70000000000LL);
    EXPECT_EQ(v("n_dec").type(), T::Double);
    EXPECT_DOUBLE_EQ(v("n_dec").toDouble(), 86.415);
    EXPECT_DOUBLE_EQ(v("n_double").toDouble(), 0.875);
    EXPECT_EQ(v("d_date").type(), T::Date);
    EXPECT_EQ(v("d_date").toDate(), QDate(2020, 1, 8));
    EXPECT_EQ(v("d_datetime").type(), T::DateTime);
    EXPECT_EQ(v("d_datetime").toDateTime(), QDateTime(QDate(2021, 3, 1), QTime(19, 19, 0)));
    EXPECT_EQ(v("s_name").type(), T::Text);
    EXPECT_EQ(S(v("s_name").toString()), "Položka 007");
    // An empty date is null, not the current time.
    EXPECT_TRUE(v("no_date").isNull());
    EXPECT_TRUE(v("no_time").isNull());
    EXPECT_EQ(v("no_int").toInt(), 0);
    EXPECT_TRUE(v("unknown").isNull());
    EXPECT_EQ(S(ds.displayText(QStringLiteral("d_date"))), "2020-01-08");
}

// Integer columns read as the row set reads integers: a fraction to the
// nearest whole number (halves to even), text that is no whole number as 0,
// and a number beyond 64 bits not as a wrapped or clamped integer but as the
// server wrote it.
TEST_F(ReportDataSet, IntegerColumnsReadAsTheRowSetReadsIntegers)
{
    TfrCrmDataSet server(QStringLiteral("T"));
    server.SQL = QStringLiteral("SELECT CAST(18446744073709551615 AS UNSIGNED) AS huge, "
                                "CAST(-9223372036854775808 AS SIGNED) AS lowest, 42 AS answer");
    ASSERT_TRUE(server.FetchData().isOk());
    server.first();
    using T = borvik::report::Value::Type;
    EXPECT_EQ(server.value(QStringLiteral("huge")).type(), T::Text);
    EXPECT_EQ(S(server.value(QStringLiteral("huge")).toString()), "18446744073709551615");
    EXPECT_EQ(server.value(QStringLiteral("lowest")).toInt(), std::numeric_limits<qint64>::min());
    EXPECT_EQ(server.value(QStringLiteral("answer")).toInt(), 42);

    // Values no MariaDB column sends, as other servers may write them.
    const struct {
        const char* Json;
        qint64 Read;
    } Cases[] = {{"12.7", 13}, {"12.5", 12}, {"13.5", 14}, {"-2.5", -2}, {R"("12.7")", 0}, {R"("abc")", 0},
                 {R"("-17")", -17}, {"true", 1}, {"null", 0}};
    for (const auto& C : Cases) {
        TfrCrmDataSet ds(QStringLiteral("J"));
        ASSERT_TRUE(ds.LoadReply(QStringLiteral(R"({"header":[{"name":"n","type":"int"}],"data":[{"n":%1}]})")
                                     .arg(QLatin1String(C.Json)))
                        .isOk());
        ds.first();
        const auto V = ds.value(QStringLiteral("n"));
        EXPECT_EQ(V.type(), T::Int) << C.Json;
        EXPECT_EQ(V.toInt(), C.Read) << C.Json;
    }
    TfrCrmDataSet beyond(QStringLiteral("J"));
    ASSERT_TRUE(beyond.LoadReply(QStringLiteral(R"({"header":[{"name":"n","type":"int"}],"data":[{"n":1e30}]})")).isOk());
    beyond.first();
    EXPECT_EQ(S(beyond.value(QStringLiteral("n")).toString()), "1e30");
}

TEST_F(ReportDataSet, RerunGivesTheSameRowsAndEachFieldOnce)
{
    TfrCrmDataSet ds(QStringLiteral("C"));
    ds.SQL = QStringLiteral("SELECT id, name FROM crm_company WHERE id LIKE 'R_' ORDER BY id");
    ASSERT_TRUE(ds.FetchData().isOk());
    ASSERT_TRUE(ds.FetchData().isOk());
    EXPECT_EQ(ds.fieldNames(), QStringList({QStringLiteral("id"), QStringLiteral("name")}));
    EXPECT_EQ(ds.RowCount(), 3);
}

TEST_F(ReportDataSet, FailedQueryLeavesNothingAndSaysSo)
{
    TfrCrmDataSet ds(QStringLiteral("Broken"));
    ds.SQL = QStringLiteral("SELECT id FROM crm_company WHERE id LIKE 'R_'");
    ASSERT_TRUE(ds.FetchData().isOk());
    ds.SQL = QStringLiteral("SELECT nothing FROM no_such_table");
    const auto status = ds.FetchData();
    EXPECT_FALSE(status.isOk());
    EXPECT_TRUE(status.error.contains(QStringLiteral("Broken")));
    EXPECT_TRUE(ds.fieldNames().isEmpty());
    ds.first();
    EXPECT_TRUE(ds.eof());
}

// A source whose transfer was cancelled on the thread that fetched it (a
// bare worker, which has no lookup of its own): the report window says the
// whole failure, reason included, in the user's language.
TEST_F(ReportDataSet, ACancelledTransferIsSaidInTheUsersLanguage)
{
    Session.Api.SetActiveLanguageID(5);
    auto data = std::make_unique<TCrmDataSet>();
    std::thread worker([&data] {
        std::atomic<bool> cancelled{true};
        const borvik::TCancelScope scope(&cancelled);
        data->Query(QStringLiteral("SELECT id FROM crm_company"));
    });
    worker.join();
    ASSERT_TRUE(data->Failed());
    TfrCrmDataSet ds(QStringLiteral("Company"));
    const auto status = ds.TakeFetched(std::move(data));
    EXPECT_EQ(S(status.error), "Report data source Company: the query failed. The transfer was cancelled.");
}

} // namespace
