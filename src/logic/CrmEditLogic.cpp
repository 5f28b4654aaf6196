/*
 * Holds the text and value rules of a bound edit field: which keys each kind takes and how they
 * are rewritten, how typed date, time and currency text is normalized, and how the field's text,
 * lookup value and write mode become INSERT column and value fragments, UPDATE assignments, search
 * conditions and SQL literals. Change checks compare normalized text with the snapshots that
 * SaveChanges and TakeFocusValues record. The static helpers change nothing; GetSearchSQL alone
 * writes to the object, giving SearchOperator its default.
 */
#include "logic/CrmEditLogic.h"

#include "api/ApiRoutines.h"
#include "logic/CrmMain.h"

#include <QRegularExpression>

namespace {

const QString kNull = QStringLiteral("NULL");

QString QuotedOrNull(const QString& value)
{
    // An empty value is written as NULL, never as ''.
    return value.isEmpty() ? kNull : SqlQuoted(value);
}

// Reads one part of a date or time as an unsigned 16-bit number: a negative
// number wraps to a large one. Unreadable text leaves `value`.
void ReadWordPart(const QString& part, int& value)
{
    bool ok = false;
    const qlonglong n = part.trimmed().toLongLong(&ok);
    // For example "-1" becomes 65535, which NormalizeDate clamps to month 12 or, as a year, turns
    // into an empty result; text such as "ab" leaves the default.
    if (ok)
        value = int(quint16(n));
}

// A displayed date as a quoted SQL value: "yyyy-m-d", followed by its time
// when the text carries one, so a date-time column keeps its time; NULL when
// the text names no date.
QString SqlDateOrNull(const QString& text)
{
    const auto read = ParseDisplayDate(text);
    if (!read)
        return kNull;
    // SqlDate writes no leading zeros, so the fifth of March gives year-3-5.
    QString value = TCrmEditLogic::SqlDate(read->Date);
    if (read->Time.isValid())
        value += QLatin1Char(' ') + read->Time.toString(QStringLiteral("HH:mm:ss"));
    return SqlQuoted(value);
}

} // namespace

std::optional<QChar> TCrmEditLogic::FilterKey(TEditKind kind, QChar key, const QString& text,
                                              bool disabled)
{
    const ushort code = key.unicode();
    if (disabled)
        return code == 3 ? std::optional<QChar>(key) : std::nullopt;
    // These codes pass for every kind, before the kind's own set and whatever the current text
    // holds.
    if (code == 3 || code == 8 || code == 22 || code == 24)
        return key;

    QString allowed;
    switch (kind) {
    case ekCurrency: allowed = QStringLiteral("+,-.0123456789 "); break; // blank: thousands
    case ekNumber: allowed = QStringLiteral("+-0123456789"); break;
    case ekDate: allowed = QStringLiteral(" ,./0123456789:"); break;
    case ekTime: allowed = QStringLiteral(" .0123456789:"); break;
    // Any other kind takes every key unchanged.
    default: return key;
    }
    // Only Latin-1 codes can be in the allowed sets; anything above 255 is refused at once.
    if (code > 255 || !allowed.contains(key))
        return std::nullopt;

    switch (kind) {
    case ekCurrency:
        // Both '.' and ',' are turned into the user's decimal separator; a second separator is
        // refused, so with ',' typing '.' in "12" gives ',', and typing it again in "12,5" gives
        // nothing.
        if (key == QLatin1Char('.') || key == QLatin1Char(',')) {
            const QString decimal = UserNumberLocale().decimalPoint();
            if (decimal.size() != 1 || text.contains(decimal))
                return std::nullopt;
            return decimal.at(0);
        }
        break;
    case ekDate:
        // Every date separator becomes '.', the one NormalizeDate splits on.
        if (key == QLatin1Char(',') || key == QLatin1Char('/') || key == QLatin1Char(' '))
            return QChar(QLatin1Char('.'));
        break;
    case ekTime:
        if (key == QLatin1Char('.'))
            return QChar(QLatin1Char(':'));
        break;
    default: break;
    }
    return key;
}

QString TCrmEditLogic::Normalize(TEditKind kind, const QString& text, const QDate& today)
{
    switch (kind) {
    case ekCurrency: return NormalizeCurrency(text);
    case ekDate: return NormalizeDate(text, today);
    case ekTime: return NormalizeTime(text);
    default: return text;
    }
}

QString TCrmEditLogic::NormalizeCurrency(const QString& text)
{
    // Blank currency text reads as zero; unreadable text is returned as it stands, so
    // IsNumberTextOk can refuse it.
    if (text.trimmed().isEmpty())
        return FloatToStr(0);
    double value = 0;
    return TryStrToFloat(text, value) ? FloatToStr(value) : text;
}

bool TCrmEditLogic::IsNumberTextOk(TEditKind kind, const QString& text)
{
    // Blank text passes for every kind.
    if (text.trimmed().isEmpty())
        return true;
    // A number field holds a whole number: its keys type nothing else, and a
    // pasted fraction would be rounded (or refused) by the server.
    static const QRegularExpression whole(QStringLiteral("^\\s*[+-]?\\d+\\s*$"));
    if (kind == ekNumber)
        return whole.match(text).hasMatch();
    double value = 0;
    // Kinds other than number and currency always pass.
    return kind != ekCurrency || TryStrToFloat(text, value);
}

QString TCrmEditLogic::NormalizeDate(const QString& text, const QDate& today)
{
    if (text.isEmpty())
        return text;
    // Any part the text leaves out keeps today's day, month or year.
    int day = today.day();
    int month = today.month();
    int year = today.year();
    QTime time;
    QString t = text;
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    if (t.contains(QLatin1Char('.'))) {
        const QStringList parts = t.split(QLatin1Char('.'));
        ReadWordPart(parts.value(0), day);
        if (parts.size() > 1)
            ReadWordPart(parts.value(1), month);
        if (parts.size() > 2) {
            // A date-time ("5.3.2019 10:00:00") keeps its year and its time:
            // the time after the blank is not part of the year.
            QString y = parts.value(2).trimmed();
            const int blank = y.indexOf(QLatin1Char(' '));
            if (blank > 0) {
                const QString rest = y.mid(blank);
                y = y.left(blank);
                time = ParseDisplayTime(rest).value_or(QTime());
            }
            ReadWordPart(y, year);
        }
    } else if (t.size() == 4) {
        ReadWordPart(t.mid(0, 2), day);
        ReadWordPart(t.mid(2, 2), month);
    } else if (t.size() < 6) {
        ReadWordPart(t.left(2), day);
    } else {
        ReadWordPart(t.mid(0, 2), day);
        ReadWordPart(t.mid(2, 2), month);
        ReadWordPart(t.mid(4, 4), year);
    }
    if (year < 100)
        year += 2000;
    if (month > 12)
        month = 12;
    // Month 0 and years past 9999 name no month at all: such a text (the zero
    // date among them) reads as empty rather than as some invented date.
    if (month < 1 || year > 9999)
        return QString();
    QDate date(year, month, day);
    // An impossible day, 0 or past the month's end, becomes the last day of the month: "31.2" in a
    // common year gives 28.2.
    if (!date.isValid())
        date = QDate(year, month, QDate(year, month, 1).daysInMonth());
    // The time stays invalid unless the year part carried one, so only a date-time text keeps a
    // time.
    return DisplayDateText(date, time);
}

QString TCrmEditLogic::NormalizeTime(const QString& text)
{
    if (text.isEmpty())
        return text;
    QString t = text;
    // A text without a colon is split after its first one or two digits: "930" becomes "9:30",
    // "1015" becomes "10:15".
    if (!t.contains(QLatin1Char(':'))) {
        if (t.size() == 3)
            t.insert(1, QLatin1Char(':'));
        else if (t.size() == 4)
            t.insert(2, QLatin1Char(':'));
    }
    int hour = 12;
    int minute = 0;
    const int colon = t.indexOf(QLatin1Char(':'));
    // Without a colon the whole text is the hour: "7" gives 07:00, while unreadable text keeps
    // hour 12, so "ab" gives 12:00.
    ReadWordPart(colon < 0 ? t : t.left(colon), hour);
    if (colon >= 0) {
        QString rest = t.mid(colon + 1);
        const int next = rest.indexOf(QLatin1Char(':'));
        // Seconds are dropped: only the part up to the second colon is read as minutes.
        if (next >= 0)
            rest = rest.left(next);
        ReadWordPart(rest, minute);
    }
    if (hour > 23)
        hour = 23;
    // Minutes of 60 or more become 0 rather than 59, so "25:75" gives "23:00".
    if (minute >= 60)
        minute = 0;
    return QStringLiteral("%1:%2").arg(hour, 2, 10, QLatin1Char('0')).arg(minute, 2, 10,
                                                                            QLatin1Char('0'));
}

QDate TCrmEditLogic::DateFromText(const QString& text)
{
    const auto read = ParseDisplayDate(text);
    return read ? read->Date : QDate();
}

QString TCrmEditLogic::SqlDate(const QDate& date)
{
    return QStringLiteral("%1-%2-%3").arg(date.year()).arg(date.month()).arg(date.day());
}

bool TCrmEditLogic::IsSqlNumber(const QString& text)
{
    // Takes "12", "-3." and ".5"; refuses exponents, commas and blanks.
    static const QRegularExpression number(QStringLiteral("^[+-]?(\\d+(\\.\\d*)?|\\.\\d+)$"));
    return number.match(text).hasMatch();
}

QString TCrmEditLogic::SingleQuoted(const QString& value)
{
    QString v = value;
    // Backslashes are doubled before quotes, so "O'Neil" gives 'O''Neil'.
    v.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    v.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + v + QLatin1Char('\'');
}

QString TCrmEditLogic::SqlText(const QDate& today) const
{
    // Only date and time text is normalized here; currency text is converted later by
    // NumberTextToSql.
    if (Kind == ekDate || Kind == ekTime)
        return Normalize(Kind, Text, today);
    return Text;
}

bool TCrmEditLogic::GivesInsert() const
{
    // The ID column never gets an INSERT fragment, though GetUpdateSQL may write it.
    return !ReadOnly && !DataField.isEmpty() && DataField != IDFieldName;
}

bool TCrmEditLogic::GivesLookupFragments() const
{
    if (ReadOnly)
        return false;
    // A lookup without its column would put a value without a name into the
    // INSERT; it gives nothing instead.
    switch (WriteType) {
    case wtData: return !DataField.isEmpty();
    case wtText: return !DataTextField.isEmpty();
    case wtBoth: return !DataField.isEmpty() && !DataTextField.isEmpty();
    }
    return false;
}

QString TCrmEditLogic::GetBeginInsertSQL(const QDate&) const
{
    if (Kind == ekLookup) {
        if (!GivesLookupFragments())
            return {};
        switch (WriteType) {
        case wtData: return DataField;
        case wtText: return DataTextField;
        // The column order matches the value order of GetEndInsertSQL: DataField, then
        // DataTextField.
        case wtBoth: return DataField + QStringLiteral(" , ") + DataTextField;
        }
        return {};
    }
    return GivesInsert() ? DataField : QString();
}

QString TCrmEditLogic::GetEndInsertSQL(const QDate& today) const
{
    if (Kind == ekLookup) {
        if (!GivesLookupFragments())
            return {};
        switch (WriteType) {
        case wtData: return QuotedOrNull(DataValue);
        case wtText: return QuotedOrNull(Text);
        // In this mode empty values are quoted as '' rather than given as NULL.
        case wtBoth: return SqlQuoted(DataValue) + QStringLiteral(", ") + SqlQuoted(Text);
        }
        return {};
    }
    if (!GivesInsert())
        return {};
    const QString v = SqlText(today);
    // Text that normalizes to empty is written as NULL.
    if (v.isEmpty())
        return kNull;
    switch (Kind) {
    case ekCurrency: return NumberTextToSql(v);
    // Number text that is not a plain SQL number goes in as a quoted string.
    case ekNumber: return IsSqlNumber(v) ? v : SqlQuoted(v);
    // The normalized text is parsed again, so a date-time keeps its time in the value.
    case ekDate: return SqlDateOrNull(v);
    default: return SqlQuoted(v);
    }
}

QString TCrmEditLogic::GetUpdateSQL(const QDate& today) const
{
    // Without a data source no kind gives an update fragment.
    if (!HasDataSource)
        return {};
    if (Kind == ekLookup) {
        if (!GivesLookupFragments())
            return {};
        switch (WriteType) {
        case wtData: return QLatin1Char(' ') + DataField + QLatin1Char('=') + QuotedOrNull(DataValue);
        case wtText: return QLatin1Char(' ') + DataTextField + QLatin1Char('=') + QuotedOrNull(Text);
        case wtBoth:
            return DataField + QLatin1Char('=') + QuotedOrNull(DataValue) + QStringLiteral(", ")
                   + DataTextField + QLatin1Char('=') + QuotedOrNull(Text);
        }
        return {};
    }
    // The ID column is not left out here: an update may write it.
    if (ReadOnly || DataField.isEmpty())
        return {};
    const QString v = SqlText(today);
    QString value;
    if (v.isEmpty()) {
        value = kNull;
    } else {
        switch (Kind) {
        case ekCurrency: value = NumberTextToSql(v); break;
        case ekNumber: value = IsSqlNumber(v) ? v : SqlQuoted(v); break;
        case ekDate: value = SqlDateOrNull(v); break;
        default: value = SqlQuoted(v); break;
        }
    }
    return QLatin1Char(' ') + DataField + QLatin1Char('=') + value;
}

QString TCrmEditLogic::GetSearchSQL(const QDate& today)
{
    // SearchOperator is set even when no condition follows, which is why this method is not const.
    if (SearchOperator.isEmpty())
        SearchOperator = QStringLiteral("=");
    if (DataField.isEmpty())
        return {};
    QString value;
    // Text is wrapped in '%' unless it already holds one: "smith" gives '%smith%', "sm%" stays as
    // it is; only text and date kinds give a condition.
    if (Kind == ekText) {
        value = Text;
        if (!value.isEmpty() && !value.contains(QLatin1Char('%')))
            value = QLatin1Char('%') + value + QLatin1Char('%');
    } else if (Kind == ekDate) {
        // A text without a single digit names no date: it gives no condition
        // rather than a search for today.
        static const QRegularExpression digit(QStringLiteral("\\d"));
        if (!Text.contains(digit))
            return {};
        // The date is normalized first, so "5.3" searches for the fifth of March of today's year.
        const QDate d = DateFromText(NormalizeDate(Text, today));
        if (!d.isValid())
            return {};
        value = SqlDate(d);
    }
    // Every other kind, and empty text, gives no condition.
    if (value.isEmpty())
        return {};
    return QLatin1Char(' ') + DataField + QLatin1Char(' ') + SearchOperator + QLatin1Char(' ')
           + SqlQuoted(value);
}

QString TCrmEditLogic::GetSQLValue(const QDate& today) const
{
    const QString v = Normalize(Kind, Text, today);
    switch (Kind) {
    case ekText:
    // Empty text gives an empty string, not NULL.
    case ekMemo: return v.isEmpty() ? QString() : SingleQuoted(v);
    case ekNumber:
        // Empty number text passes through as empty; other non-numeric text is quoted.
        if (v.isEmpty() || IsSqlNumber(v))
            return v;
        return SingleQuoted(v);
    // A lookup value is quoted even when it is empty.
    case ekLookup: return SingleQuoted(UseDataValue ? DataValue : v);
    case ekDate: {
        const QDate d = DateFromText(v);
        // A date that cannot be read gives an empty string.
        return d.isValid() ? QLatin1Char('\'') + SqlDate(d) + QLatin1Char('\'') : QString();
    }
    // Currency and time give no SQL value here.
    default: return {};
    }
}

QString TCrmEditLogic::ValueOf(TEditKind kind, const QString& text, const QDate& today)
{
    return Normalize(kind, text, today);
}

bool TCrmEditLogic::IsChanged() const
{
    if (Kind != ekLookup) {
        const QDate today = QDate::currentDate();
        // Both sides are normalized with the same today, so "5.3" and "05.03" compare equal, as do
        // currency texts that give the same number.
        return ValueOf(Kind, Text, today) != ValueOf(Kind, BaselineText, today);
    }
    switch (WriteType) {
    // A lookup compares only what its write mode stores.
    case wtData: return DataValue != BaselineDataValue;
    case wtText: return Text != BaselineText;
    case wtBoth: return DataValue != BaselineDataValue || Text != BaselineText;
    }
    return false;
}

void TCrmEditLogic::SaveChanges()
{
    // After this, IsChanged reports false until the text or value changes again.
    BaselineText = Text;
    BaselineDataValue = DataValue;
}

void TCrmEditLogic::TakeFocusValues()
{
    FocusText = Text;
    FocusDataValue = DataValue;
}

bool TCrmEditLogic::DiffersFromFocus() const
{
    // Lookups compare what their write mode stores; other kinds compare DataValue raw and the text
    // normalized.
    if (Kind == ekLookup && WriteType == wtData)
        return DataValue != FocusDataValue;
    if (Kind == ekLookup && WriteType == wtText)
        return Text != FocusText;
    if (Kind == ekLookup)
        return DataValue != FocusDataValue || Text != FocusText;
    const QDate today = QDate::currentDate();
    return DataValue != FocusDataValue || ValueOf(Kind, Text, today) != ValueOf(Kind, FocusText, today);
}

bool TCrmEditLogic::IsRequiredOk() const
{
    if (!Required)
        return true;
    // Any non-empty text passes, normalized or not.
    if (Kind != ekLookup)
        return !Text.isEmpty();
    switch (WriteType) {
    case wtData: return !DataValue.isEmpty();
    case wtText: return !Text.isEmpty();
    case wtBoth: return !DataValue.isEmpty() && !Text.isEmpty();
    }
    return true;
}
