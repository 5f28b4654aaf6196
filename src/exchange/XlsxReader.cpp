// The .xlsx reader: the workbook's sheet list and relations name the first
// sheet's part; shared strings and the cell formats are read before it, so
// the sheet itself is streamed once, straight out of the archive.

#include "exchange/SheetReader.h"

#include "api/CrmApi.h"
#include "exchange/BoundedXml.h"
#include "exchange/ZipReader.h"
#include "platform/Cancellation.h"
#include "platform/Limits.h"

#include <QDateTime>
#include <QHash>
#include <QXmlStreamReader>

#include <optional>


namespace {

enum class TFormatKind { Number, Date, Time, DateTime };

// The kind of a number format code ("d.m.yyyy", "[h]:mm:ss", "#,##0.00").
TFormatKind KindOfCode(const QString& Code)
{
    // Only the first section counts (positive numbers).
    bool Date = false, Time = false, Quoted = false;
    for (qsizetype i = 0; i < Code.size(); ++i) {
        const QChar C = Code[i].toLower();
        if (Quoted) {
            Quoted = C != u'"';
            continue;
        }
        if (C == u'"') {
            Quoted = true;
        } else if (C == u'\\' || C == u'_' || C == u'*') {
            ++i; // the next character is literal
        } else if (C == u';') {
            break;
        } else if (C == u'[') {
            const qsizetype End = Code.indexOf(u']', i);
            if (End < 0)
                break;
            const QString Inner = Code.mid(i + 1, End - i - 1).toLower();
            if (Inner == QLatin1String("h") || Inner == QLatin1String("hh") || Inner == QLatin1String("m") ||
                Inner == QLatin1String("mm") || Inner == QLatin1String("s") || Inner == QLatin1String("ss"))
                Time = true;  // elapsed time
            i = End;
        } else if (C == u'y' || C == u'd') {
            Date = true;
        } else if (C == u'h' || C == u's') {
            Time = true;
        }
    }
    if (Date && Time)
        return TFormatKind::DateTime;
    if (Date)
        return TFormatKind::Date;
    if (Time)
        return TFormatKind::Time;
    return TFormatKind::Number;
}

TFormatKind KindOfBuiltin(int Id)
{
    if ((Id >= 14 && Id <= 17) || (Id >= 27 && Id <= 36) || (Id >= 50 && Id <= 58))
        return TFormatKind::Date;
    if ((Id >= 18 && Id <= 21) || (Id >= 45 && Id <= 47))
        return TFormatKind::Time;
    if (Id == 22)
        return TFormatKind::DateTime;
    return TFormatKind::Number;
}

int ColumnOfRef(QStringView Ref)
{
    int Col = 0;
    bool Any = false;
    for (QChar C : Ref) {
        const char16_t U = C.toUpper().unicode();
        if (U < u'A' || U > u'Z')
            break;
        Col = Col * 26 + (U - u'A' + 1);
        Any = true;
        if (Col > 16384)
            return -1;
    }
    return Any ? Col - 1 : -1;
}

using namespace borvik::limits;

// A failure that ends the read; Why is the whole message.
struct TSheetFailure {
    QString Why;
};

// The archive's parts, each opened as a stream behind the XML guard: no
// part is ever held in memory whole.
class TXlsxArchive {
public:
    explicit TXlsxArchive(const QString& FileName) : FFileName(FileName) {}
    bool Open() { return FZip.Open(FFileName); }
    bool Has(const QString& Name) const { return FZip.Names().contains(Name, Qt::CaseInsensitive); }
    // Why a part could not be opened, naming the file (the zip reader's
    // own reasons name at most the part).
    QString Error(const QString& Part) const
    {
        const QString Why = FZip.Error();
        return Why.contains(FFileName) ? Why : SheetLimitText(FFileName, Part + QStringLiteral(": ") + Why);
    }
    // Null when the part is missing or its claims pass the zip limits.
    std::unique_ptr<TBoundedXmlDevice> Part(const QString& Name)
    {
        std::unique_ptr<QIODevice> Raw = FZip.Stream(Name, Qt::CaseInsensitive);
        if (!Raw)
            return nullptr;
        return std::make_unique<TBoundedXmlDevice>(std::move(Raw), SheetXmlTokenBytes, SheetXmlDepth);
    }

private:
    QString FFileName;
    TZipReader FZip;
};

// One part read through QXmlStreamReader; failures name the file and part.
class TPartReader {
public:
    TPartReader(const QString& FileName, const QString& PartName, std::unique_ptr<TBoundedXmlDevice> Device)
        : FFileName(FileName), FPart(PartName), FDevice(std::move(Device)), Xml(FDevice.get())
    {
    }
    // A limit passed. When the guard has ended the stream, its reason
    // comes first: what the reader had then is only part of the token.
    [[noreturn]] void Limit(const QString& What) const
    {
        if (FDevice->Cancelled())
            throw TSheetFailure{SheetCancelledText(FFileName)};
        const QString Why = FDevice->Failure().isEmpty() ? What : FDevice->Failure();
        throw TSheetFailure{SheetLimitText(FFileName, FPart + QStringLiteral(": ") + Why)};
    }
    // The next token. A document type declaration is refused before any
    // of its entities is used (the guard has refused it already unless the
    // part is written in UTF-16).
    QXmlStreamReader::TokenType Next()
    {
        const QXmlStreamReader::TokenType Token = Xml.readNext();
        if (Token == QXmlStreamReader::DTD)
            Limit(TBoundedXmlDevice::DoctypeRefused());
        return Token;
    }
    // After the last token: the stream's own failure first (a cancel, a
    // limit of the guard, a damaged entry), then the XML's. The entry is
    // read to its end so that its CRC is checked too.
    void Finish()
    {
        char Rest[4096];
        while (!Xml.hasError() && FDevice->read(Rest, sizeof Rest) > 0) {
        }
        if (FDevice->Cancelled())
            throw TSheetFailure{SheetCancelledText(FFileName)};
        if (!FDevice->Failure().isEmpty())
            Limit(FDevice->Failure());
        if (FDevice->property("failed").toBool())
            Limit(FDevice->errorString());
        if (Xml.hasError()) {
            // Qt's own description is English: the place says where to look.
            if (Xml.error() == QXmlStreamReader::PrematureEndOfDocumentError)
                Limit(TranslateText(QStringLiteral("XML sa končí predčasne (riadok %1)")).arg(Xml.lineNumber()));
            Limit(TranslateText(QStringLiteral("chybné XML na riadku %1, v stĺpci %2"))
                      .arg(Xml.lineNumber())
                      .arg(Xml.columnNumber()));
        }
    }
    // The text of the element the reader stands on, with every nested <t>
    // (rich text runs) joined; phonetic runs are left out. Nothing when it
    // has more than a cell may hold.
    std::optional<QString> StringItem()
    {
        QString Text;
        int Depth = 1;
        bool Phonetic = false;
        while (Depth > 0 && !Xml.atEnd()) {
            switch (Next()) {
            case QXmlStreamReader::StartElement:
                ++Depth;
                if (Xml.name() == QLatin1String("rPh"))
                    Phonetic = true;
                else if (Xml.name() == QLatin1String("t") && !Phonetic) {
                    Text += Xml.readElementText(QXmlStreamReader::IncludeChildElements);
                    --Depth;
                    if (Text.size() > SheetCellChars)
                        return std::nullopt;
                }
                break;
            case QXmlStreamReader::EndElement:
                --Depth;
                if (Xml.name() == QLatin1String("rPh"))
                    Phonetic = false;
                break;
            default:
                break;
            }
        }
        return Text;
    }

private:
    QString FFileName, FPart;
    std::unique_ptr<TBoundedXmlDevice> FDevice;

public:
    QXmlStreamReader Xml;
};

void CheckCancel(const QString& FileName)
{
    if (borvik::CancelRequested())
        throw TSheetFailure{SheetCancelledText(FileName)};
}

// Builds the first sheet's rows straight into Data, cell by cell as they
// are parsed.
void ReadWorkbook(const QString& FileName, TXlsxArchive& Zip, TSheetData& Data)
{
    auto Open = [&](const QString& Part, const QString& Missing) -> std::unique_ptr<TPartReader> {
        std::unique_ptr<TBoundedXmlDevice> Device = Zip.Part(Part);
        if (!Device)
            throw TSheetFailure{Missing.isEmpty() ? Zip.Error(Part) : Missing};
        return std::make_unique<TPartReader>(FileName, Part, std::move(Device));
    };

    // Workbook: the sheets in order, and the 1904 date system.
    QStringList SheetRels;
    bool Date1904 = false;
    {
        if (!Zip.Has(QStringLiteral("xl/workbook.xml")))
            throw TSheetFailure{TranslateText(QStringLiteral("Súbor %1 neobsahuje zošit")).arg(FileName)};
        const auto R = Open(QStringLiteral("xl/workbook.xml"), QString());
        QXmlStreamReader& Xml = R->Xml;
        while (!Xml.atEnd()) {
            if (R->Next() != QXmlStreamReader::StartElement)
                continue;
            if (Xml.name() == QLatin1String("workbookPr")) {
                const QString V = Xml.attributes().value(QLatin1String("date1904")).toString();
                Date1904 = V == QLatin1String("1") || V.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
            } else if (Xml.name() == QLatin1String("sheet")) {
                if (SheetRels.size() >= SheetCount)
                    R->Limit(TranslateText(QStringLiteral("zošit má viac ako %1 hárkov")).arg(SheetCount));
                QString Rel;
                for (const QXmlStreamAttribute& A : Xml.attributes())
                    if (A.name() == QLatin1String("id"))
                        Rel = A.value().toString();
                Data.SheetTitles << Xml.attributes().value(QLatin1String("name")).toString();
                SheetRels << Rel;
            }
        }
        R->Finish();
    }
    if (SheetRels.isEmpty())
        throw TSheetFailure{TranslateText(QStringLiteral("Zošit %1 nemá žiadny hárok")).arg(FileName)};

    // Relations: the part of the first sheet and of the shared strings.
    QString SheetPart, StringsPart = QStringLiteral("xl/sharedStrings.xml"), StylesPart = QStringLiteral("xl/styles.xml");
    if (Zip.Has(QStringLiteral("xl/_rels/workbook.xml.rels"))) {
        const auto R = Open(QStringLiteral("xl/_rels/workbook.xml.rels"), QString());
        QXmlStreamReader& Xml = R->Xml;
        while (!Xml.atEnd()) {
            if (R->Next() != QXmlStreamReader::StartElement || Xml.name() != QLatin1String("Relationship"))
                continue;
            const auto A = Xml.attributes();
            QString Target = A.value(QLatin1String("Target")).toString();
            Target = Target.startsWith(u'/') ? Target.mid(1) : QStringLiteral("xl/") + Target;
            const QString Type = A.value(QLatin1String("Type")).toString();
            if (A.value(QLatin1String("Id")) == SheetRels.first())
                SheetPart = Target;
            else if (Type.endsWith(QLatin1String("/sharedStrings")))
                StringsPart = Target;
            else if (Type.endsWith(QLatin1String("/styles")))
                StylesPart = Target;
        }
        R->Finish();
    }
    if (SheetPart.isEmpty())
        SheetPart = QStringLiteral("xl/worksheets/sheet1.xml");
    if (SheetPart.contains(QLatin1String("..")))
        throw TSheetFailure{SheetLimitText(FileName, TranslateText(QStringLiteral("neplatná časť hárka %1")).arg(SheetPart))};

    // Shared strings: streamed into the sheet's text pool, each kept once.
    QVector<TTextRef> Strings;
    if (Zip.Has(StringsPart)) {
        const auto R = Open(StringsPart, QString());
        QXmlStreamReader& Xml = R->Xml;
        while (!Xml.atEnd()) {
            if (R->Next() != QXmlStreamReader::StartElement || Xml.name() != QLatin1String("si"))
                continue;
            if (Strings.size() >= SheetSharedStrings)
                R->Limit(TranslateText(QStringLiteral("viac ako %1 zdieľaných textov")).arg(SheetSharedStrings));
            if ((Strings.size() & 4095) == 0)
                CheckCancel(FileName);
            const std::optional<QString> Text = R->StringItem();
            if (!Text)
                R->Limit(TranslateText(QStringLiteral("zdieľaný text č. %1 má viac ako %2 znakov"))
                             .arg(Strings.size())
                             .arg(SheetCellChars));
            TTextRef Ref;
            if (!Data.Rows.AddText(*Text, Ref))
                R->Limit(TranslateText(QStringLiteral("text hárku je väčší ako %1 MB")).arg(InMiB(SheetTextBytes)));
            Strings << Ref;
        }
        R->Finish();
    }

    // Styles: the format kind of every cell format.
    QVector<TFormatKind> XfKinds;
    if (Zip.Has(StylesPart)) {
        const auto R = Open(StylesPart, QString());
        QXmlStreamReader& Xml = R->Xml;
        QHash<int, TFormatKind> Custom;
        bool InCellXfs = false;
        while (!Xml.atEnd()) {
            const auto Token = R->Next();
            if (Token == QXmlStreamReader::EndElement && Xml.name() == QLatin1String("cellXfs"))
                InCellXfs = false;
            if (Token != QXmlStreamReader::StartElement)
                continue;
            const auto A = Xml.attributes();
            if (Xml.name() == QLatin1String("numFmt")) {
                if (Custom.size() >= SheetStyles)
                    R->Limit(TranslateText(QStringLiteral("viac ako %1 formátov buniek")).arg(SheetStyles));
                Custom.insert(A.value(QLatin1String("numFmtId")).toInt(),
                              KindOfCode(A.value(QLatin1String("formatCode")).toString()));
            } else if (Xml.name() == QLatin1String("cellXfs")) {
                InCellXfs = true;
            } else if (InCellXfs && Xml.name() == QLatin1String("xf")) {
                if (XfKinds.size() >= SheetStyles)
                    R->Limit(TranslateText(QStringLiteral("viac ako %1 formátov buniek")).arg(SheetStyles));
                const int Id = A.value(QLatin1String("numFmtId")).toInt();
                XfKinds << Custom.value(Id, KindOfBuiltin(Id));
            }
        }
        R->Finish();
    }

    // The sheet: streamed, each cell put into the rows as it is parsed.
    std::unique_ptr<TBoundedXmlDevice> SheetDevice = Zip.Part(SheetPart);
    if (!SheetDevice)
        throw TSheetFailure{Zip.Has(SheetPart) ? Zip.Error(SheetPart)
                                               : TranslateText(QStringLiteral("Prvý hárok zošita sa nedá prečítať: %1 (%2)")).arg(SheetPart, Zip.Error(SheetPart))};
    TPartReader R(FileName, SheetPart, std::move(SheetDevice));
    QXmlStreamReader& Xml = R.Xml;
    const double DateShift = Date1904 ? 1462 : 0;
    TSheetRows& Rows = Data.Rows;
    qint64 RowIndex = -1;
    while (!Xml.atEnd()) {
        if (R.Next() != QXmlStreamReader::StartElement || Xml.name() != QLatin1String("row"))
            continue;
        bool Ok = false;
        const qint64 Given = Xml.attributes().value(QLatin1String("r")).toLongLong(&Ok);
        // A row without its number follows the one before; a number that
        // goes back does too.
        RowIndex = Ok && Given > RowIndex + 1 ? Given - 1 : RowIndex + 1;
        if (RowIndex >= SheetRows)
            R.Limit(TranslateText(QStringLiteral("hárok má viac ako %1 riadkov")).arg(SheetRows));
        if ((RowIndex & 1023) == 0)
            CheckCancel(FileName);
        Rows.BeginRow(RowIndex);
        // Cells until the row's end.
        int NextCol = 0;
        while (!Xml.atEnd()) {
            const auto Token = R.Next();
            if (Token == QXmlStreamReader::EndElement && Xml.name() == QLatin1String("row"))
                break;
            if (Token != QXmlStreamReader::StartElement || Xml.name() != QLatin1String("c"))
                continue;
            const auto A = Xml.attributes();
            int Col = ColumnOfRef(A.value(QLatin1String("r")));
            if (Col < 0)
                Col = NextCol;
            NextCol = qMin(Col + 1, SheetColumns);
            const QString Type = A.value(QLatin1String("t")).toString();
            const int Style = A.value(QLatin1String("s")).toInt();
            const auto TooLong = [&] {
                R.Limit(TranslateText(QStringLiteral("bunka %1 má viac ako %2 znakov"))
                            .arg(SheetCellName(RowIndex, Col))
                            .arg(SheetCellChars));
            };
            QString Value;
            bool HasValue = false;
            while (!Xml.atEnd()) {
                const auto T = R.Next();
                if (T == QXmlStreamReader::EndElement && Xml.name() == QLatin1String("c"))
                    break;
                if (T != QXmlStreamReader::StartElement)
                    continue;
                if (Xml.name() == QLatin1String("v")) {
                    Value = Xml.readElementText();
                    HasValue = true;
                } else if (Xml.name() == QLatin1String("is")) {
                    const std::optional<QString> Inline = R.StringItem();
                    if (!Inline)
                        TooLong();
                    Value = *Inline;
                    HasValue = true;
                }
                if (Value.size() > SheetCellChars)
                    TooLong();
            }
            if (!HasValue || Col >= SheetColumns)
                continue;
            TTextRef Ref;
            QString Text;
            bool Shared = false;
            if (Type == QLatin1String("s")) {
                bool IsIndex = false;
                const int Index = Value.trimmed().toInt(&IsIndex);
                Ref = IsIndex && Index >= 0 && Index < Strings.size() ? Strings[Index] : TTextRef();
                Shared = true;
            } else if (Type == QLatin1String("b")) {
                Text = Value.trimmed() == QLatin1String("1") ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
            } else if (Type == QLatin1String("inlineStr") || Type == QLatin1String("str") ||
                       Type == QLatin1String("e")) {
                Text = Value;
            } else if (Type == QLatin1String("d")) {
                const QDateTime When = QDateTime::fromString(Value.trimmed(), Qt::ISODate);
                Text = When.isValid() ? SheetDateText(QDate(1899, 12, 30).daysTo(When.date()) +
                                                          When.time().msecsSinceStartOfDay() / 86400000.0,
                                                      true, When.time().msecsSinceStartOfDay() != 0)
                                      : Value;
            } else {
                bool IsNumber = false;
                const double Number = Value.trimmed().toDouble(&IsNumber);
                const TFormatKind Kind = Style >= 0 && Style < XfKinds.size() ? XfKinds[Style] : TFormatKind::Number;
                if (!IsNumber)
                    Text = Value;
                else if (Kind == TFormatKind::Number)
                    Text = SheetNumberText(Number);
                else
                    Text = SheetDateText(Number + DateShift, Kind != TFormatKind::Time, Kind != TFormatKind::Date);
            }
            if (!Shared && !Rows.AddText(Text, Ref))
                R.Limit(TranslateText(QStringLiteral("text hárku je väčší ako %1 MB")).arg(InMiB(SheetTextBytes)));
            if (!Rows.SetCell(Col, Ref))
                R.Limit(TranslateText(QStringLiteral("hárok má viac ako %1 buniek")).arg(SheetCells));
        }
    }
    R.Finish();
    Rows.DropTrailingEmptyRows();
}

} // namespace

TSheetData ReadXlsx(const QString& FileName)
{
    TSheetData Data;
    TXlsxArchive Zip(FileName);
    if (!Zip.Open()) {
        Data.Error = TranslateText(QStringLiteral("Súbor %1 nie je čitateľný zošit XLSX")).arg(FileName);
        return Data;
    }
    try {
        ReadWorkbook(FileName, Zip, Data);
    } catch (const TSheetFailure& Failure) {
        Data = TSheetData();
        Data.Error = Failure.Why;
    }
    return Data;
}
