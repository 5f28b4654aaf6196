#pragma once

// The advanced grid filter's model: the fields and joined-table groups read
// from a grid definition's filter XML, and the two SQL parts they give (the
// join clauses put before the grid query's WHERE and the condition added to
// it). No widgets: the pop-up writes what the user typed or ticked into the
// fields' Text and Checked, and asks the model for the SQL.
//
// Every typed text and every picked ID goes into the SQL through SafeString,
// inside double quotes. Column, table and join texts come from the stored
// definition and are used as written.

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class QDate;

enum TFilterFieldType { fftEdit, fftDate, fftPicklist, fftLookup, fftCheckbox };

class TFilterGroup;

class TFilterField {
public:
    TFilterFieldType FType = fftEdit;
    TFilterGroup* FGroup = nullptr; // none for an ungrouped field
    int FLabelSpace = 10;           // label width in units of 8 pixels
    int FLineIndex = 0;             // row of the group (0 for ungrouped fields)
    QString FCaption;
    QString FField; // the SQL column
    QString FValue;
    QString FList;                           // lookup list of a picklist
    QString FOperator = QStringLiteral("="); // comparison of a date field
    bool FullSize = false;

    // What the input holds now: the text of an edit or a date field, the
    // checked IDs of a picklist (in list order).
    QString Text;
    QStringList Checked;
    // The shown texts of the checked items, for the filter in words.
    QStringList CheckedTexts;

    // The condition on column (already qualified by the caller), empty when
    // the input holds nothing usable. An unreadable date gives no condition.
    QString Condition(const QString& column) const;
    // A picklist's checked IDs, each quoted and escaped, joined by commas.
    QString AggregateValue() const;
};

class TFilterGroup {
public:
    QString FJoinOperator = QStringLiteral("INNER");
    QString FTableName;
    QString FJoinRule;
    QString FCaption;
    int FIndex = 0;
    bool AllBox = false; // the "Všetky" check box; takes no part in the SQL
    int Rows = 0;        // the group has rows 0 .. Rows

    TFilterField* Add(std::unique_ptr<TFilterField> NewField);
    const std::vector<std::unique_ptr<TFilterField>>& Fields() const { return FList; }
    // Copies of row 0's edits and picklists (not its dates) as row Rows + 1,
    // which becomes the last row; answers the copies in order.
    QList<TFilterField*> AddRow();
    // The join clauses of the rows that hold a condition; each such row
    // takes the next alias ft(Idx + 1) and increments Idx.
    QString SearchQuery(int& Idx) const;

private:
    std::vector<std::unique_ptr<TFilterField>> FList;
};

// One box of the pop-up, in document order: a section (Group null) or a
// group section; the fields it holds, in order.
struct TFilterBox {
    QString Title;
    TFilterGroup* Group = nullptr;
    QList<TFilterField*> Fields;
};

// What a filter's inputs hold, kept by the grid while its filter is in
// force so that the pop-up opened again shows it: how many rows each group
// has, in document order, and each field's text and checked IDs (with their
// shown texts), in the order of Fields() and then of each group's Fields().
struct TFilterInput {
    QString Text;
    QStringList Checked;
    QStringList CheckedTexts;
    bool operator==(const TFilterInput&) const = default;
};
struct TFilterInputs {
    QList<int> GroupRows;
    QList<TFilterInput> Values;
    bool operator==(const TFilterInputs&) const = default;
};

class TFilter {
public:
    TFilterField* AddField(std::unique_ptr<TFilterField> Field);
    TFilterGroup* AddGroup(std::unique_ptr<TFilterGroup> NewGroup);
    const std::vector<std::unique_ptr<TFilterField>>& Fields() const { return FFieldList; }
    const std::vector<std::unique_ptr<TFilterGroup>>& Groups() const { return FGroupList; }

    // IPart: CR LF before each group's join clauses; WPart: the ungrouped
    // conditions joined by " AND ". Both empty when nothing is filled.
    void GetSearchQuery(QString& IPart, QString& WPart) const;

    // Every field in the order of TFilterInputs: the ungrouped ones, then
    // each group's, rows added included.
    QList<TFilterField*> AllFields() const;
    TFilterInputs Inputs() const;
    // Puts kept inputs back into the fields; the groups must have their rows
    // already (GroupRows). False, and nothing changed, when the inputs do
    // not fit this filter's fields.
    bool SetInputs(const TFilterInputs& Inputs);
    // The conditions in force in words, one "Caption: value" line for each
    // field that makes a condition (a row's copy takes its first row's
    // caption; a group's fields begin with the group's caption).
    QString Description() const;

    // Reads filter XML into this filter (which should be empty) and answers
    // the boxes to build. Fields outside any box get an untitled section.
    // Titles pass through the translation lookup.
    QList<TFilterBox> LoadXML(const QString& xml);

    int ActiveGroupIndex = -1;

private:
    std::vector<std::unique_ptr<TFilterField>> FFieldList;
    std::vector<std::unique_ptr<TFilterGroup>> FGroupList;
};

// A date field's operator as stored: "less" -> "<", "greater" -> ">",
// "equal" -> "=" (in that order, case respected); empty gives "=".
QString FilterOperator(const QString& stored);
// The filter's date text ("d.m.yyyy") as a date; invalid when unreadable.
QDate FilterDate(const QString& text);
