#pragma once

// The widget-free half of the bound edit: how each kind filters keys, tidies
// its text, and turns text and data value into SQL fragments, search
// conditions and report values. `TCrmEdit` holds one of these and keeps only
// focus, painting and events for itself, so every rule here is testable
// without a window.

#include <QChar>
#include <QDate>
#include <QString>

#include <optional>

enum TEditKind { ekText, ekCurrency, ekNumber, ekLookup, ekDate, ekTime, ekMemo };
enum TCrmWriteType { wtData, wtText, wtBoth };

// What a currency edit says of a text that is no number (a source text of
// the translation table).
inline QString NoNumberText()
{
    return QStringLiteral("Neplatné číslo");
}

class TCrmEditLogic {
public:
    // Configuration, mirrored from the edit's published properties.
    TEditKind Kind = ekText;
    TCrmWriteType WriteType = wtData;
    QString DataField;
    QString DataTextField;
    bool ReadOnly = false;
    bool UseDataValue = false;
    bool Required = false;
    QString SearchOperator; // "=" is stored here the first time a search is built
    QString IDFieldName;    // the binding's ID column (kept out of the insert)
    bool HasDataSource = false;

    // Current values (the edit's text and its lookup ID).
    QString Text;
    QString DataValue;

    // Change tracking.
    QString BaselineText;
    QString BaselineDataValue;
    QString FocusText;
    QString FocusDataValue;

    // --- Pure rules -------------------------------------------------------

    // Key filter. Answers the character to insert (possibly translated, e.g.
    // "," or "." to the user's decimal separator in a currency edit), or nothing when the key is dropped.
    // `text` is the current text, `disabled` the edit's Disabled flag.
    static std::optional<QChar> FilterKey(TEditKind kind, QChar key, const QString& text,
                                          bool disabled);

    // Tidies text as leaving the edit does. `today` stands for the current date
    // (parts a date text leaves out are taken from it).
    static QString Normalize(TEditKind kind, const QString& text, const QDate& today);
    static QString NormalizeDate(const QString& text, const QDate& today);
    static QString NormalizeTime(const QString& text);
    // A currency text that is no number stays as it is, for the user to mend
    // (IsNumberTextOk); an empty one becomes 0.
    static QString NormalizeCurrency(const QString& text);
    // Whether a currency text is empty or a number by the user's settings,
    // and a number field's text empty or a whole number.
    static bool IsNumberTextOk(TEditKind kind, const QString& text);

    // The value a text stands for, for change tracking: its normal form, so a
    // text only rewritten into that form ("05.03.2019" shown as "5.3.2019",
    // "1234.5" as "1 234.50", "930" as "09:30") is the same value, not a change.
    static QString ValueOf(TEditKind kind, const QString& text, const QDate& today);

    // A normalised date text ("d.m.yyyy") as a date; invalid when the text does
    // not name one.
    static QDate DateFromText(const QString& text);
    // The date as SQL writes it: "yyyy-m-d" without leading zeros.
    static QString SqlDate(const QDate& date);
    // Whether text is a plain decimal number that SQL may take bare.
    static bool IsSqlNumber(const QString& text);
    // Report-parameter literal: single quotes, backslashes and quotes doubled.
    static QString SingleQuoted(const QString& value);

    // --- Fragments (built from the current values) ---------------------

    QString GetBeginInsertSQL(const QDate& today = QDate::currentDate()) const;
    QString GetEndInsertSQL(const QDate& today = QDate::currentDate()) const;
    QString GetUpdateSQL(const QDate& today = QDate::currentDate()) const;
    // Stores "=" as operator when none is set.
    QString GetSearchSQL(const QDate& today = QDate::currentDate());
    QString GetSQLValue(const QDate& today = QDate::currentDate()) const;

    // --- Change tracking --------------------------------------------------

    // The text compared by value (ValueOf) with its baseline; a lookup by
    // its write type.
    bool IsChanged() const;
    void SaveChanges();
    void TakeFocusValues();
    // Whether the values differ from those at focus entry, by write type;
    // texts are compared by value (ValueOf).
    bool DiffersFromFocus() const;
    bool IsRequiredOk() const;
    // False when the text is no number in a currency edit, or no whole
    // number in a number edit: such an edit is never written (it would write
    // another value than the one shown).
    bool IsValueOk() const { return IsNumberTextOk(Kind, Text); }

private:
    // The text as it goes into SQL: dates and times tidied the way leaving the
    // edit would tidy them, so a value typed and saved at once is saved as typed.
    QString SqlText(const QDate& today) const;
    bool GivesInsert() const;
    bool GivesLookupFragments() const;
};
