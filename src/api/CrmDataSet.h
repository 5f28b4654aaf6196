#pragma once

// Row sets: the client's one way to read query results, and to run writes.
//
// Reads never fail: a reply that is not a row set reads as an empty set, a
// read outside the rows or columns gives a fixed neutral value. Failed()
// tells a failed request apart from a real empty result.
//
// Thread contract: a set is used by one thread at a time; sets on different
// threads run at the same time (each with its own HTTP client). A
// TCrmDataField must not be kept across a later Query/JSonParse of its set.

#include "api/ColumnIndex.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

class THttpClient;
class TCrmDataSet;

enum TCrmDataFieldType {
    dftUnknown,
    dftInteger,
    dftFloat,
    dftString,
    dftBoolean,
    dftDate,
    dftDateTime,
    dftBlob
};

// What became of a write. Refused: the server answered with a write result
// other than "OK", so it did not do the write. Unknown: no answer came (no
// connection, time-out, dropped connection) or the reply is not a write
// result (an HTML error page, an empty, truncated or garbled body, a JSON
// object without "result"): the server may well have done the write, and the
// caller has to find out before it takes the write as done or not done.
enum class TWriteOutcome { Done, Refused, Unknown };

// The type of a header "type" name, compared exactly.
TCrmDataFieldType CrmFieldTypeFromName(const QString& typeName);

// Appends a valid server date "yyyy-mm-dd" (withTime: "yyyy-mm-dd hh:nn:ss")
// in its display form "dd.mm.yyyy[ hh:nn:ss]" and answers true; any other
// text appends nothing and answers false. The one date display rule of the
// row set, shared with the grid's row builder, which reads cells in place.
bool AppendDisplayDate(QString& out, QStringView serverText, bool withTime);
// The same rule written to `out`, which has room for serverText.size()
// units (a display form is as long as its server text): answers the units
// written, or -1 (nothing written) for text that is not a valid date.
qsizetype WriteDisplayDate(char16_t* out, QStringView serverText, bool withTime);

// One column of a row set. Its value is never stored: every read goes to the
// set's current row. Made by the set for each header entry (name and type
// taken from the entry); the set owns it.
class TCrmDataField {
public:
    TCrmDataField(TCrmDataSet* dataSet, int fieldIndex);

    TCrmDataSet* DataSet() const { return FDataSet; }
    TCrmDataFieldType DataType() const { return FDataType; }
    void SetDataType(TCrmDataFieldType type) { FDataType = type; }
    int Index() const { return FIndex; }
    QString Name() const { return FName; }

    // Value text of the current row: a missing key and null give empty text
    // (null gives "(NULL)" with NullSupport), a JSON string its text, any
    // other value its JSON text (numbers as sent).
    QString AsString() const;
    // Integer reading: integers as they are, fractions to the nearest
    // (halves to even), a string of a whole decimal number its value, other
    // strings 0, true 1, false 0, null/missing/object/array 0. -1 when the
    // cursor is not on a row.
    qint64 AsInteger() const;
    // The same reading, refusing (false, value untouched) a number beyond the
    // 64-bit range instead of reading it as the nearest end of the range;
    // false also off a row.
    bool TryAsInteger(qint64& value) const;
    // Display text: "yyyy-mm-dd" dates as "dd.mm.yyyy", date-times as
    // "dd.mm.yyyy hh:nn:ss"; the zero date stays "0000-00-00", the zero
    // date-time shows "-"; text not in the server's format comes back
    // unchanged. Other types: AsString.
    QString AsHumanString() const;
    // True exactly when the key exists in the current row and holds null.
    bool IsNull() const;

private:
    TCrmDataSet* FDataSet;
    TCrmDataFieldType FDataType = dftUnknown;
    int FIndex;
    QString FName;
};

class TCrmDataSet {
public:
    TCrmDataSet();
    virtual ~TCrmDataSet();
    TCrmDataSet(const TCrmDataSet&) = delete;
    TCrmDataSet& operator=(const TCrmDataSet&) = delete;

    // Sends SQL through CrmApi->QuerySQL with the set's start and limit and
    // its HTTP client, parses the reply and rewinds. Empty SQL (nothing is
    // sent) and a missing CrmApi read as an empty, failed set. Inside a
    // request scope (a window's job, CrmSession.h) the scope's session and
    // client are used instead (the set's own client when one is set).
    TCrmDataSet& Query(const QString& sql);
    // Runs a write through CrmApi->ExecSQL (inside a request scope: its
    // session, and its client's cancel flag) on a connection of its own,
    // and reads the write result: no
    // answer (or a reply that is not a JSON object) gives Status "ERROR",
    // empty StatusText, LastID unchanged. Rows of an earlier query stay.
    // WriteOutcome() tells a refused write from one with an unknown outcome.
    TCrmDataSet& ExecSQL(const QString& sql);
    // Parses a row-set text (a reply or a cached copy) and rewinds.
    TCrmDataSet& JSonParse(const QString& json);
    // Parses a reply's bytes as they came from the server (UTF-8 after its
    // byte-order mark, UTF-16 after its mark, else windows-1250) and
    // rewinds: the same rows as JSonParse of the reply's text, with cell
    // texts decoded only when read.
    TCrmDataSet& ParseReply(const QByteArray& body);
    TCrmDataSet& SetJSonData(const QString& data) { return JSonParse(data); }
    TCrmDataSet& SetStart(int value);
    TCrmDataSet& SetLimit(int value);

    // --- cursor ---
    TCrmDataSet& First(); // row 0; the next Step stays there
    TCrmDataSet& Next();
    TCrmDataSet& Prior();
    // To position when position < RowsCount (a negative one puts the cursor
    // before the first row); otherwise unchanged.
    TCrmDataSet& Seek(int position);
    // The first call after a rewind stays on row 0, later calls advance.
    // True while the cursor is on a row.
    bool Step();
    bool Eof() const;
    // The cursor's row (negative before the first row).
    qint64 RowPosition() const { return FRowPosition; }

    // --- columns ---
    virtual int FieldCount() const;
    TCrmDataField* GetField(int index) const; // nullptr outside the columns
    // First column whose name equals fieldName exactly (case-sensitive).
    TCrmDataField* FindField(const QString& fieldName) const;
    TCrmDataFieldType FieldType(int index) const;
    TCrmDataFieldType FieldTypeByName(const QString& fieldName) const;

    // --- values of the current row ---
    QString AsString(int index) const; // empty outside the columns
    // The text AsString gives, without a copy where the cell can be seen in
    // place: for bulk readers. Valid until the cursor moves or the row set
    // is parsed again, reset or destroyed.
    QStringView AsStringView(int index) const;
    // AsStringView of several columns of the current row at once (a column
    // outside the set gives an empty view): a bulk reader's one call per
    // row instead of one per cell.
    void RowViews(const int* columns, qsizetype count, QStringView* out) const;
    // Reads key fieldName of the current row directly (also keys the header
    // does not list); null gives empty text; "xxx" past the last row.
    QString AsStringByName(const QString& fieldName) const;
    // Whether some row holds a key the header does not list: bulk readers
    // read a column missing from the header by key only then.
    bool HasExtraKeys() const { return !FExtras.empty(); }
    int AsInteger(int index) const;                      // -1 outside the columns
    int AsIntegerByName(const QString& fieldName) const; // by FindField; -1 when none
    QString AsHumanString(int index) const;
    QString AsHumanStringByName(const QString& fieldName) const;
    bool IsNull(int index) const;
    bool IsNullByName(const QString& fieldName) const;

    // --- properties ---
    // The reply's text (decoded from the bytes when the set parsed bytes).
    QString JSONData() const;
    THttpClient* CustomHTTP() const { return FCustomHTTP; }
    void SetCustomHTTP(THttpClient* http) { FCustomHTTP = http; } // not owned
    // CustomHTTP when set, else the set's own client.
    THttpClient* HTTP() const;
    quint32 TotalRowsCount() const { return FTotalRowsCount; }
    quint32 RowsCount() const { return FRowsCount; }
    int LastID() const { return FLastID; }
    void SetLastID(int id) { FLastID = id; }
    QString Status() const { return FStatus; }
    void SetStatus(const QString& status) { FStatus = status; }
    QString StatusText() const { return FStatusText; }
    void SetStatusText(const QString& text) { FStatusText = text; }
    bool NullSupport() const { return FNullSupport; }
    void SetNullSupport(bool on) { FNullSupport = on; }

    // True when the last Query got no answer or a reply that is not a row
    // set (not a JSON object with a "data" array), or the last JSonParse got
    // such a text; false for a real result, empty or not.
    bool Failed() const { return FFailed; }
    // Why the last Query failed when the transfer says (a reply larger than
    // a row set may be, a stalled or cancelled request); empty otherwise.
    QString FailureText() const { return FFailureText; }
    // The outcome of the last ExecSQL (Unknown before any).
    TWriteOutcome WriteOutcome() const { return FWriteOutcome; }

    // Decoded value of one cell. Kind tells how the text reads.
    enum class CellKind : std::uint8_t { Missing, Null, String, Number, True, False, Composite };

private:
    friend class TCrmDataField;

    // A value of the parsed reply: a span of the reply text (raw strings
    // without escapes, numbers, literals, nested JSON) or of the arena of
    // decoded strings.
    struct Cell {
        std::uint32_t Offset = 0;
        std::uint32_t Length : 27;
        std::uint32_t InArena : 1;
        std::uint32_t Kind : 4;
        Cell() : Length(0), InArena(0), Kind(0) {}
    };
    // A key of a row that the header does not list.
    struct ExtraCell {
        std::uint32_t Row;
        Cell Key;
        Cell Value;
    };

    enum class TextKind : std::uint8_t { Utf16, Utf8, Cp1250 };

    void Reset();
    void Finish(bool parsed);
    const Cell* CellOf(int column) const;
    const Cell* CellByKey(const QString& key) const;
    bool OnRow() const { return FRowPosition >= 0 && FRowPosition < qint64(FRowsCount); }
    // The cell as UTF-16 in place: arena cells, and any cell of a text.
    QStringView View(const Cell& c) const;
    // The cell's bytes in the reply (cells of a byte reply outside the arena).
    QByteArrayView ByteView(const Cell& c) const;
    void AppendDecoded(QString& out, QByteArrayView bytes) const;
    bool KeyIs(const Cell& c, QStringView key) const;
    // The text of a key (a string cell), decoded into scratch only when the
    // reply is bytes.
    QStringView KeyText(const Cell& c, QString& scratch) const;
    QString Text(const Cell& c, bool nullSupport) const;
    // inRange, when given, tells whether the value fits 64 bits (a value
    // beyond them reads as the nearest end, or 0 for a string).
    qint64 IntegerOfCell(const Cell& c, bool* inRange = nullptr) const;
    static qint64 IntegerOf(CellKind kind, QStringView text, bool* inRange = nullptr);

    template <class Ch>
    friend class TCrmRowParser;

    int FStart = 0;
    int FLimit = 0;
    QString FJsonData;               // the reply's text (JSonParse)
    QByteArray FJsonBytes;           // the reply's bytes (ParseReply)
    const char* FByteBase = nullptr; // first byte after a byte-order mark
    TextKind FTextKind = TextKind::Utf16;
    QString FArena; // decoded text of strings with escapes
    // Cells of the cursor's row decoded for AsStringView: per column, offset
    // and length in FScratch (length -1: not decoded yet).
    mutable QString FScratch;
    mutable std::vector<std::pair<qsizetype, qsizetype>> FScratchSpans;
    mutable qint64 FScratchRow = -1;
    std::vector<QString> FColumnNames;
    std::vector<TCrmDataFieldType> FColumnTypes;
    std::vector<int> FCanonical; // column -> first column of the same name
    // Name -> its first column: a reply may name a hundred thousand columns,
    // and a search along them per name or key would take minutes.
    TColumnIndex FColumnIndex;
    std::vector<Cell> FCells;       // RowsCount x FieldCount, in header order
    std::vector<ExtraCell> FExtras; // in row order
    std::unique_ptr<THttpClient> FHTTP;
    THttpClient* FCustomHTTP = nullptr;
    quint32 FTotalRowsCount = 0;
    quint32 FRowsCount = 0;
    qint64 FRowPosition = 0;
    bool FFirstDone = false;
    int FLastID = 0;
    QString FStatusText;
    QString FStatus;
    bool FNullSupport = false;
    bool FFailed = false;
    QString FFailureText;
    TWriteOutcome FWriteOutcome = TWriteOutcome::Unknown;
    std::vector<std::unique_ptr<TCrmDataField>> FFields;
};
