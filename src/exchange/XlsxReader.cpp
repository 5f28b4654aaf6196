// The .xlsx reader: the workbook's sheet list and relations name the first
// sheet's part; shared strings and the cell formats are read before it, so
// the sheet itself is streamed once, straight out of the archive.

#include "exchange/SheetReader.h"

#include "exchange/ZipReader.h"

#include <QDateTime>
#include <QHash>
#include <QXmlStreamReader>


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
            ++i;  // the next character is literal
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

class TXlsxArchive {
public:
    explicit TXlsxArchive(const QString& FileName) : FFileName(FileName) {}
    bool Open() { return FZip.Open(FFileName); }
    bool Has(const QString& Name) const { return FZip.Names().contains(Name, Qt::CaseInsensitive); }
    // The part's bytes; false when it is missing or damaged.
    bool Read(const QString& Name, QByteArray& Bytes) { return FZip.Read(Name, Bytes, Qt::CaseInsensitive); }
    QString Error() const { return FZip.Error(); }
    std::unique_ptr<QIODevice> Stream(const QString& Name) { return FZip.Stream(Name, Qt::CaseInsensitive); }

private:
    QString FFileName;
    TZipReader FZip;
};

// The text of the element the reader stands on, with every nested <t>
// (rich text runs) joined; phonetic runs are left out.
QString ReadStringItem(QXmlStreamReader& Xml)
{
    QString Text;
    int Depth = 1;
    bool Phonetic = false;
    while (Depth > 0 && !Xml.atEnd()) {
        switch (Xml.readNext()) {
        case QXmlStreamReader::StartElement:
            ++Depth;
            if (Xml.name() == QLatin1String("rPh"))
                Phonetic = true;
            else if (Xml.name() == QLatin1String("t") && !Phonetic)
                Text += Xml.readElementText(QXmlStreamReader::IncludeChildElements), --Depth;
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

QString XmlError(const QXmlStreamReader& Xml, const QString& Part)
{
    return QStringLiteral("%1: %2 (line %3)").arg(Part, Xml.errorString()).arg(Xml.lineNumber());
}

} // namespace

TSheetData ReadXlsx(const QString& FileName)
{
    TSheetData Data;
    TXlsxArchive Zip(FileName);
    if (!Zip.Open()) {
        Data.Error = QStringLiteral("Not a readable XLSX file: %1").arg(FileName);
        return Data;
    }
    auto Fail = [&](const QString& Why) {
        Data = TSheetData();
        Data.Error = Why;
        return Data;
    };

    // Workbook: the sheets in order, and the 1904 date system.
    QStringList SheetRels;
    bool Date1904 = false;
    {
        QByteArray Bytes;
        if (!Zip.Read(QStringLiteral("xl/workbook.xml"), Bytes))
            return Fail(QStringLiteral("The file has no workbook: %1").arg(FileName));
        QXmlStreamReader Xml(Bytes);
        while (!Xml.atEnd()) {
            if (Xml.readNext() != QXmlStreamReader::StartElement)
                continue;
            if (Xml.name() == QLatin1String("workbookPr")) {
                const QString V = Xml.attributes().value(QLatin1String("date1904")).toString();
                Date1904 = V == QLatin1String("1") || V.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
            } else if (Xml.name() == QLatin1String("sheet")) {
                QString Rel;
                for (const QXmlStreamAttribute& A : Xml.attributes())
                    if (A.name() == QLatin1String("id"))
                        Rel = A.value().toString();
                Data.SheetTitles << Xml.attributes().value(QLatin1String("name")).toString();
                SheetRels << Rel;
            }
        }
        if (Xml.hasError())
            return Fail(XmlError(Xml, QStringLiteral("workbook")));
    }
    if (SheetRels.isEmpty())
        return Fail(QStringLiteral("The workbook has no sheet: %1").arg(FileName));

    // Relations: the part of the first sheet and of the shared strings.
    QString SheetPart, StringsPart = QStringLiteral("xl/sharedStrings.xml"), StylesPart = QStringLiteral("xl/styles.xml");
    {
        QByteArray Bytes;
        if (Zip.Read(QStringLiteral("xl/_rels/workbook.xml.rels"), Bytes)) {
            QXmlStreamReader Xml(Bytes);
            while (!Xml.atEnd()) {
                if (Xml.readNext() != QXmlStreamReader::StartElement || Xml.name() != QLatin1String("Relationship"))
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
            if (Xml.hasError())
                return Fail(XmlError(Xml, QStringLiteral("workbook relations")));
        }
    }
    if (SheetPart.isEmpty())
        SheetPart = QStringLiteral("xl/worksheets/sheet1.xml");
    if (SheetPart.contains(QLatin1String("..")))
        return Fail(QStringLiteral("Invalid sheet part: %1").arg(SheetPart));

    QStringList Strings;
    {
        QByteArray Bytes;
        if (Zip.Has(StringsPart)) {
            if (!Zip.Read(StringsPart, Bytes))
                return Fail(QStringLiteral("shared strings: %1").arg(Zip.Error()));
            QXmlStreamReader Xml(Bytes);
            while (!Xml.atEnd())
                if (Xml.readNext() == QXmlStreamReader::StartElement && Xml.name() == QLatin1String("si"))
                    Strings << ReadStringItem(Xml);
            if (Xml.hasError())
                return Fail(XmlError(Xml, QStringLiteral("shared strings")));
        }
    }

    // Styles: the format kind of every cell format.
    QVector<TFormatKind> XfKinds;
    {
        QByteArray Bytes;
        if (Zip.Has(StylesPart)) {
            if (!Zip.Read(StylesPart, Bytes))
                return Fail(QStringLiteral("styles: %1").arg(Zip.Error()));
            QHash<int, TFormatKind> Custom;
            QXmlStreamReader Xml(Bytes);
            bool InCellXfs = false;
            while (!Xml.atEnd()) {
                const auto Token = Xml.readNext();
                if (Token == QXmlStreamReader::EndElement && Xml.name() == QLatin1String("cellXfs"))
                    InCellXfs = false;
                if (Token != QXmlStreamReader::StartElement)
                    continue;
                const auto A = Xml.attributes();
                if (Xml.name() == QLatin1String("numFmt")) {
                    Custom.insert(A.value(QLatin1String("numFmtId")).toInt(),
                                  KindOfCode(A.value(QLatin1String("formatCode")).toString()));
                } else if (Xml.name() == QLatin1String("cellXfs")) {
                    InCellXfs = true;
                } else if (InCellXfs && Xml.name() == QLatin1String("xf")) {
                    const int Id = A.value(QLatin1String("numFmtId")).toInt();
                    XfKinds << Custom.value(Id, KindOfBuiltin(Id));
                }
            }
            if (Xml.hasError())
                return Fail(XmlError(Xml, QStringLiteral("styles")));
        }
    }

    // Streamed: a large sheet is never held in memory as text.
    const std::unique_ptr<QIODevice> SheetStream = Zip.Stream(SheetPart);
    if (!SheetStream)
        return Fail(QStringLiteral("The first sheet cannot be read: %1 (%2)").arg(SheetPart, Zip.Error()));
    QXmlStreamReader Xml(SheetStream.get());
    const double DateShift = Date1904 ? 1462 : 0;
    QStringList Row;
    int RowIndex = -1;
    auto FlushRow = [&] {
        while (!Row.isEmpty() && Row.last().isEmpty())
            Row.removeLast();
        while (Data.Rows.size() < RowIndex)
            Data.Rows.append(QStringList());
        Data.Rows.append(Row);
        Row.clear();
    };
    while (!Xml.atEnd()) {
        if (Xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (Xml.name() == QLatin1String("row")) {
            bool Ok = false;
            const int R = Xml.attributes().value(QLatin1String("r")).toInt(&Ok);
            RowIndex = Ok && R > RowIndex + 1 && R <= 1048576 ? R - 1 : RowIndex + 1;
            Row.clear();
            // Cells until the row's end.
            int NextCol = 0;
            while (!Xml.atEnd()) {
                const auto Token = Xml.readNext();
                if (Token == QXmlStreamReader::EndElement && Xml.name() == QLatin1String("row"))
                    break;
                if (Token != QXmlStreamReader::StartElement || Xml.name() != QLatin1String("c"))
                    continue;
                const auto A = Xml.attributes();
                int Col = ColumnOfRef(A.value(QLatin1String("r")));
                if (Col < 0)
                    Col = NextCol;
                NextCol = Col + 1;
                const QString Type = A.value(QLatin1String("t")).toString();
                const int Style = A.value(QLatin1String("s")).toInt();
                QString Value;
                bool HasValue = false;
                while (!Xml.atEnd()) {
                    const auto T = Xml.readNext();
                    if (T == QXmlStreamReader::EndElement && Xml.name() == QLatin1String("c"))
                        break;
                    if (T != QXmlStreamReader::StartElement)
                        continue;
                    if (Xml.name() == QLatin1String("v")) {
                        Value = Xml.readElementText();
                        HasValue = true;
                    } else if (Xml.name() == QLatin1String("is")) {
                        Value = ReadStringItem(Xml);
                        HasValue = true;
                    }
                }
                QString Text;
                if (HasValue) {
                    if (Type == QLatin1String("s")) {
                        bool Ok = false;
                        const int Index = Value.trimmed().toInt(&Ok);
                        Text = Ok ? Strings.value(Index) : QString();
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
                        bool Ok = false;
                        const double Number = Value.trimmed().toDouble(&Ok);
                        const TFormatKind Kind = Style >= 0 && Style < XfKinds.size() ? XfKinds[Style] : TFormatKind::Number;
                        if (!Ok)
                            Text = Value;
                        else if (Kind == TFormatKind::Number)
                            Text = SheetNumberText(Number);
                        else
                            Text = SheetDateText(Number + DateShift, Kind != TFormatKind::Time, Kind != TFormatKind::Date);
                    }
                }
                if (Col >= 16384)
                    continue;
                while (Row.size() < Col)
                    Row.append(QString());
                if (Row.size() == Col)
                    Row.append(Text);
                else
                    Row[Col] = Text;
            }
            FlushRow();
        }
    }
    // Read to the end, so that the entry's CRC is checked too.
    char Rest[4096];
    while (!Xml.hasError() && SheetStream->read(Rest, sizeof Rest) > 0) {
    }
    if (SheetStream->property("failed").toBool())
        return Fail(QStringLiteral("sheet: %1").arg(SheetStream->errorString()));
    if (Xml.hasError())
        return Fail(XmlError(Xml, QStringLiteral("sheet")));
    while (!Data.Rows.isEmpty() && Data.Rows.last().isEmpty())
        Data.Rows.removeLast();
    return Data;
}
