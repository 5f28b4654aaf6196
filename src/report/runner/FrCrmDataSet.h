#pragma once
// A report data source over a row set of the server: one per query of a
// report definition. A detail source (one with a master) yields, for the
// master's current row, every row whose link column equals the master's
// link value, in the order the query gave them; the rows need not be
// sorted by the link column.

#include "api/CrmDataSet.h"
#include "report/DataSource.h"
#include "report/Status.h"

#include <QStringList>

#include <memory>
#include <vector>

class TfrCrmDataSet : public borvik::report::DataSource {
public:
    explicit TfrCrmDataSet(const QString& Name);
    ~TfrCrmDataSet() override;

    QString Name() const { return FName; }
    QString SQL; // the text FetchData runs

    TfrCrmDataSet* MasterSource() const { return FMasterSource; }
    void SetMasterSource(TfrCrmDataSet* Master) { FMasterSource = Master; } // not owned
    QString LinkedFields;                                                   // column of this source
    QString MasterFields;                                                   // column of the master

    // Runs SQL for the whole result and lists the reply's columns (once:
    // a second fetch lists them afresh). A request that failed (no answer,
    // or a reply that is not a row set) leaves no rows and no columns and
    // answers an error naming the source.
    borvik::report::Status FetchData();
    // Takes a row-set reply already at hand as the fetched data (a cached
    // copy, the benchmarks); the same rules as FetchData.
    borvik::report::Status LoadReply(const QString& Json);
    // Takes a row set that ran SQL elsewhere (a job off the GUI thread) as
    // the fetched data; the same rules as FetchData.
    borvik::report::Status TakeFetched(std::unique_ptr<TCrmDataSet> Data);
    const QStringList& Fields() const { return FFields; }
    int RowCount() const { return int(FDataSet->RowsCount()); }
    TCrmDataSet* DataSet() const { return FDataSet.get(); }

    // --- borvik::report::DataSource ---
    QString name() const override { return FName; }
    QStringList fieldNames() const override { return FFields; }
    void first() override;
    void next() override;
    bool eof() const override;
    void seek(int Row) override;
    // Typed by the reply's column type: integer and boolean columns as a
    // 64-bit integer (0 when unreadable), float columns read with "." (0
    // when unreadable), dates and date-times as such (null when empty or
    // unreadable), everything else as text. Null for an unknown field.
    borvik::report::Value value(const QString& Field) const override;
    QString displayText(const QString& Field) const override;
    // The rows of the fetched data; a detail source's depend on its master's row.
    int recordCount() const override { return FMasterSource ? -1 : RowCount(); }

private:
    borvik::report::Status TakeRows();
    // The master's link value of its current row.
    QString MasterValue() const;
    bool OnRow() const { return FPos >= 0 && FPos < int(FRows.size()); }

    QString FName;
    std::unique_ptr<TCrmDataSet> FDataSet;
    QStringList FFields;
    TfrCrmDataSet* FMasterSource = nullptr;
    QString FMasterValue;
    std::vector<int> FRows; // the rows of the current range, in query order
    int FPos = 0;
};
