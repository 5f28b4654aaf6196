/*
 * Reads filter XML into fields and join groups, then turns what the user entered into SQL and
 * text. LoadXML creates each TFilterField and hands it to TFilter (ungrouped) or to its
 * TFilterGroup, which own it, and returns boxes that hold raw pointers to those fields. The pop-up
 * fills Text and Checked. GetSearchQuery then asks each group for join clauses, with aliases ft1,
 * ft2 and so on numbered by one counter shared across groups, and asks each ungrouped field for a
 * WHERE condition. Inputs and SetInputs save and restore entries in AllFields order, so rows added
 * by AddRow must exist before SetInputs.
 */
#include "logic/GridFilter.h"

#include "api/ApiRoutines.h"
#include "api/CrmApi.h"
#include "logic/CrmMain.h"
#include "logic/MyXmlParser.h"

#include <QDate>

QString FilterOperator(const QString& stored)
{
    // The replacements run in order on substrings and respect case, so "lessequal" becomes
    // "<equal" and then "<=".
    QString op = stored;
    op.replace(QStringLiteral("less"), QStringLiteral("<"));
    op.replace(QStringLiteral("greater"), QStringLiteral(">"));
    op.replace(QStringLiteral("equal"), QStringLiteral("="));
    return op.isEmpty() ? QStringLiteral("=") : op;
}

QDate FilterDate(const QString& text)
{
    const QString t = text.trimmed();
    // The trimmed text is tried as day.month.year first (one-digit day and month accepted), then
    // as ISO year-month-day.
    QDate d = QDate::fromString(t, QStringLiteral("d.M.yyyy"));
    if (!d.isValid())
        d = QDate::fromString(t, QStringLiteral("yyyy-MM-dd"));
    return d;
}

// ---- TFilterField ----------------------------------------------------------------

QString TFilterField::AggregateValue() const
{
    // Each ID is escaped by SafeString and wrapped in double quotes; IDs a and b give "a","b",
    // ready for an IN list.
    QStringList quoted;
    for (const QString& id : Checked)
        quoted << QLatin1Char('"') + SafeString(id) + QLatin1Char('"');
    return quoted.join(QLatin1Char(','));
}

QString TFilterField::Condition(const QString& column) const
{
    // Only edit, date and picklist fields make conditions; lookup and checkbox fields fall to the
    // default and give none. A field without a column name gives none either.
    switch (FType) {
    case fftEdit:
        if (Text.isEmpty() || FField.isEmpty())
            return QString();
        // An edit matches the text anywhere in the column, escaped by SafeLikeString for the LIKE
        // pattern.
        return QStringLiteral("(") + column + QStringLiteral(" LIKE \"%") + SafeLikeString(Text) + QStringLiteral("%\")");
    case fftDate: {
        if (Text.isEmpty() || FField.isEmpty())
            return QString();
        // An unreadable date filters nothing rather than by today.
        const QDate d = FilterDate(Text);
        if (!d.isValid())
            return QString();
        // The date is always written as yyyy-MM-dd, whichever form was typed, with FOperator (for
        // example "<=") between the column and the value.
        return QStringLiteral("(") + column + QLatin1Char(' ') + FOperator + QStringLiteral(" \"") +
               d.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral("\")");
    }
    case fftPicklist:
        if (Checked.isEmpty() || FField.isEmpty())
            return QString();
        return QStringLiteral("(") + column + QStringLiteral(" IN (") + AggregateValue() + QStringLiteral("))");
    default:
        return QString();
    }
}

// ---- TFilterGroup ----------------------------------------------------------------

TFilterField* TFilterGroup::Add(std::unique_ptr<TFilterField> NewField)
{
    // The field learns its owner before it is moved. The returned pointer stays valid while the
    // group lives, because the vector moves only the unique_ptrs.
    NewField->FGroup = this;
    FList.push_back(std::move(NewField));
    return FList.back().get();
}

QList<TFilterField*> TFilterGroup::AddRow()
{
    // Rows is the highest row index, so it is raised first and the copies take the new index.
    ++Rows;
    QList<TFilterField*> added;
    // Row 0's fields are collected first because Add appends to FList, which would break a loop
    // over FList itself.
    std::vector<TFilterField*> first;
    for (const auto& f : FList)
        if (f->FLineIndex == 0 && f->FType != fftDate)
            first.push_back(f.get());
    for (TFilterField* f : first) {
        // A copy takes the layout, column, list and operator but no caption and no input;
        // Description looks up the caption from row 0.
        auto copy = std::make_unique<TFilterField>();
        copy->FType = f->FType;
        copy->FLabelSpace = f->FLabelSpace;
        copy->FField = f->FField;
        copy->FList = f->FList;
        copy->FOperator = f->FOperator;
        copy->FLineIndex = Rows;
        added << Add(std::move(copy));
    }
    return added;
}

QString TFilterGroup::SearchQuery(int& Idx) const
{
    QString out;
    // Each row that holds a condition becomes its own JOIN of the group's table under a fresh
    // alias. For example, with Idx 0 and rows 0 and 1 both filled, the joins use ft1 and ft2, and
    // Idx ends at 2.
    for (int row = 0; row <= Rows; ++row) {
        const QString alias = QStringLiteral("ft") + QString::number(Idx + 1);
        QString text;
        for (const auto& f : FList) {
            if (f->FLineIndex != row)
                continue;
            const QString c = f->Condition(alias + QLatin1Char('.') + f->FField);
            if (c.isEmpty())
                continue;
            if (text.isEmpty()) {
                QString rule = FJoinRule;
                // "table." in the join rule stands for the joined table; it is replaced by this
                // row's alias, so each join refers to its own copy of the table.
                rule.replace(QStringLiteral("table."), alias + QLatin1Char('.'));
                text = FJoinOperator + QStringLiteral(" JOIN ") + FTableName + QLatin1Char(' ') + alias +
                       QStringLiteral(" ON (") + rule + QStringLiteral(") AND  ");
            } else {
                text += QStringLiteral(" AND ");
            }
            text += c;
        }
        if (!text.isEmpty()) {
            out += text;
            // Idx rises only for rows that made a join, so the aliases stay consecutive across all
            // groups.
            ++Idx;
        }
    }
    return out;
}

// ---- TFilter ---------------------------------------------------------------------

TFilterField* TFilter::AddField(std::unique_ptr<TFilterField> Field)
{
    // A field that already names a group is owned by that group; otherwise the filter owns it.
    if (Field->FGroup)
        return Field->FGroup->Add(std::move(Field));
    FFieldList.push_back(std::move(Field));
    return FFieldList.back().get();
}

TFilterGroup* TFilter::AddGroup(std::unique_ptr<TFilterGroup> NewGroup)
{
    // FIndex is the group's position in FGroupList.
    NewGroup->FIndex = int(FGroupList.size());
    FGroupList.push_back(std::move(NewGroup));
    return FGroupList.back().get();
}

void TFilter::GetSearchQuery(QString& IPart, QString& WPart) const
{
    IPart.clear();
    WPart.clear();
    // One counter for all groups keeps the aliases unique across the whole query.
    int idx = 0;
    for (const auto& g : FGroupList) {
        const QString text = g->SearchQuery(idx);
        if (!text.isEmpty())
            IPart += QStringLiteral("\r\n") + text;
    }
    for (const auto& f : FFieldList) {
        // Ungrouped conditions use the bare column name, because these conditions go into the grid
        // query's own WHERE.
        const QString c = f->Condition(f->FField);
        if (c.isEmpty())
            continue;
        if (!WPart.isEmpty())
            WPart += QStringLiteral(" AND ");
        WPart += c;
    }
}

QList<TFilterBox> TFilter::LoadXML(const QString& xml)
{
    QList<TFilterBox> boxes;
    // Holds the groupSection now open; fields read while it is set go into that group.
    TFilterGroup* group = nullptr;
    TMyXmlParser p(xml);
    while (p.Scan()) {
        const TXmlPartType type = p.CurPartType();
        const QString& name = p.CurName();
        if (type == TXmlPartType::EndTag) {
            // Closing a group appends an untitled box, so later fields do not land in the group's
            // box. The box is dropped at the end if it stays empty.
            if (name == u"groupSection" && group) {
                group = nullptr;
                // Fields after the group's end belong to no group.
                boxes.append(TFilterBox{});
            }
            continue;
        }
        if (type != TXmlPartType::StartTag && type != TXmlPartType::EmptyTag)
            continue;
        if (name == u"section") {
            // A section closes any open group and opens a titled box.
            group = nullptr;
            boxes.append(TFilterBox{TranslateText(p.Attr(QStringLiteral("title"))), nullptr, {}});
        } else if (name == u"groupSection") {
            auto g = std::make_unique<TFilterGroup>();
            g->FCaption = TranslateText(p.Attr(QStringLiteral("title")));
            g->FTableName = p.Attr(QStringLiteral("table"));
            g->FJoinRule = p.Attr(QStringLiteral("joinRule"));
            const QString join = p.Attr(QStringLiteral("joinOperator"));
            g->FJoinOperator = join.isEmpty() ? QStringLiteral("INNER") : join;
            // AllBox is set when the operator attribute starts with "V" in any case.
            g->AllBox = p.Attr(QStringLiteral("operator")).toUpper().startsWith(QLatin1Char('V'));
            group = AddGroup(std::move(g));
            // An empty group section is one box: it opens and closes at once.
            const bool empty = type == TXmlPartType::EmptyTag;
            boxes.append(TFilterBox{group->FCaption, group, {}});
            if (empty)
                group = nullptr;
        } else if (name == u"edit" || name == u"date" || name == u"picklist") {
            auto f = std::make_unique<TFilterField>();
            f->FType = name == u"edit" ? fftEdit : name == u"date" ? fftDate : fftPicklist;
            f->FField = p.Attr(QStringLiteral("field"));
            bool ok = false;
            const int space = p.Attr(QStringLiteral("labelSpace")).trimmed().toInt(&ok);
            // A missing or non-numeric labelSpace gives 10.
            f->FLabelSpace = ok ? space : 10;
            f->FCaption = TranslateText(p.Attr(QStringLiteral("title")));
            if (f->FType == fftPicklist)
                f->FList = TranslateText(p.Attr(QStringLiteral("list")));
            else
                f->FullSize = TextToBool(p.Attr(QStringLiteral("fullSize")), false);
            if (f->FType != fftEdit)
                f->FOperator = FilterOperator(p.Attr(QStringLiteral("operator")));
            f->FGroup = group;
            // An ungrouped field needs a box with no group, so one is opened when no box exists or
            // the last box belongs to a group. A grouped field lands in its group's box, which is
            // the last box.
            if (boxes.isEmpty() || (!group && boxes.last().Group))
                boxes.append(TFilterBox{});
            boxes.last().Fields << AddField(std::move(f));
        }
    }
    // Untitled boxes left without fields are not shown.
    for (qsizetype i = boxes.size() - 1; i >= 0; --i)
        if (boxes[i].Title.isEmpty() && !boxes[i].Group && boxes[i].Fields.isEmpty())
            boxes.removeAt(i);
    return boxes;
}

QList<TFilterField*> TFilter::AllFields() const
{
    QList<TFilterField*> all;
    for (const auto& f : FFieldList)
        all << f.get();
    for (const auto& g : FGroupList)
        for (const auto& f : g->Fields())
            all << f.get();
    return all;
}

TFilterInputs TFilter::Inputs() const
{
    TFilterInputs in;
    for (const auto& g : FGroupList)
        in.GroupRows << g->Rows;
    for (const TFilterField* f : AllFields())
        in.Values << TFilterInput{f->Text, f->Checked, f->CheckedTexts};
    return in;
}

bool TFilter::SetInputs(const TFilterInputs& Inputs)
{
    const QList<TFilterField*> all = AllFields();
    // The field count, the group count and each group's row count are checked before anything is
    // written, so a mismatch leaves every field unchanged.
    if (Inputs.Values.size() != all.size() || Inputs.GroupRows.size() != qsizetype(FGroupList.size()))
        return false;
    for (size_t g = 0; g < FGroupList.size(); ++g)
        if (FGroupList[g]->Rows != Inputs.GroupRows[qsizetype(g)])
            return false;
    for (qsizetype i = 0; i < all.size(); ++i) {
        all[i]->Text = Inputs.Values[i].Text;
        all[i]->Checked = Inputs.Values[i].Checked;
        all[i]->CheckedTexts = Inputs.Values[i].CheckedTexts;
    }
    return true;
}

QString TFilter::Description() const
{
    QStringList lines;
    auto line = [&lines](const TFilterField& f, const QString& caption, const QString& prefix) {
        if (f.Condition(f.FField).isEmpty())
            return;
        // A picklist shows its checked texts when it has any and its raw IDs otherwise. A date
        // with an operator other than "=" shows the operator before the value.
        QString value = f.FType == fftPicklist ? (f.CheckedTexts.isEmpty() ? f.Checked : f.CheckedTexts).join(QStringLiteral(", "))
                                               : f.Text;
        if (f.FType == fftDate && f.FOperator != u"=")
            value = f.FOperator + QLatin1Char(' ') + value;
        // Without a caption the column name labels the line.
        const QString name = caption.isEmpty() ? f.FField : caption;
        lines << prefix + name + QStringLiteral(": ") + value;
    };
    for (const auto& f : FFieldList)
        line(*f, f->FCaption, QString());
    for (const auto& g : FGroupList) {
        // A group's caption, followed by a dash, prefixes each of its lines.
        const QString prefix = g->FCaption.isEmpty() ? QString() : g->FCaption + QStringLiteral(" – ");
        for (const auto& f : g->Fields()) {
            QString caption = f->FCaption;
            // A row's copy has no caption of its own: its first row's field.
            if (caption.isEmpty() && f->FLineIndex > 0)
                for (const auto& first : g->Fields())
                    if (first->FLineIndex == 0 && first->FField == f->FField && first->FType == f->FType) {
                        caption = first->FCaption;
                        break;
                    }
            line(*f, caption, prefix);
        }
    }
    return lines.join(QLatin1Char('\n'));
}
