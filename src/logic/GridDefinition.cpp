/*
 * Reads a grid's XML definition into a TGridDefinition and its button bar into TGridButtons, and
 * collects the views that share a base type. ReadGridXML walks the parser's parts once and uses
 * flags for the enclosing columnset, style, tree, select, filter and formFilter elements to decide
 * which helper each part goes to. readColumnset runs on the columnset start tag, before any
 * column, so its grouping reset is in place when readColumn marks a group column. Integers,
 * colours and booleans fall back to defaults on missing or unreadable text. Translation, access
 * rights, image names and form values come from optional TGridReadContext callbacks, each skipped
 * when unset.
 */
#include "logic/GridDefinition.h"

#include "logic/ColorValues.h"
#include "logic/CrmMain.h"
#include "logic/MyXmlParser.h"

namespace {

QColor readColor(const QString& text)
{
    // Unreadable colour text is no colour (never the value -1 drawn as white).
    if (text.isEmpty())
        return QColor();
    return TColorToQColor(HtmlToColor(text));
}

int readInt(const QString& text, int def)
{
    bool ok = false;
    // Surrounding blanks are ignored, but any other text gives the default: " 12 " gives 12,
    // "12px" gives def.
    const int v = text.trimmed().toInt(&ok);
    return ok ? v : def;
}

int imageIndex(const TGridReadContext& ctx, const QString& name)
{
    // -1 stands for no image when no name resolver is set.
    return ctx.ImageName ? ctx.ImageName(name) : -1;
}

} // namespace

TGridFontStyle TGridFontStyle::FromText(const QString& text)
{
    TGridFontStyle s;
    // These are plain case-sensitive substring tests, so "bold italic" sets two flags and "Bold"
    // sets none.
    s.Bold = text.contains(QLatin1String("bold"));
    s.Italic = text.contains(QLatin1String("italic"));
    s.Underline = text.contains(QLatin1String("underline"));
    s.StrikeOut = text.contains(QLatin1String("strikeout"));
    return s;
}

void TCrmReplaceList::ReplaceInString(QString& target) const
{
    // Items are applied in list order, each on the output of the ones before; an empty OldValue is
    // skipped.
    for (const Item& item : FItems)
        if (!item.OldValue.isEmpty())
            target.replace(item.OldValue, item.NewValue, Qt::CaseSensitive);
}

QString TrimSqlLines(const QString& text)
{
    QString normalized = text;
    // CRLF is replaced before a lone CR, so a Windows line break becomes one LF rather than two.
    normalized.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(u'\r', u'\n');
    QStringList lines = normalized.split(u'\n');
    for (QString& line : lines) {
        qsizetype i = 0;
        // Only spaces and tabs are stripped on the left but any whitespace on the right; blank
        // lines inside the text stay.
        while (i < line.size() && (line.at(i) == u' ' || line.at(i) == u'\t'))
            ++i;
        line = line.mid(i);
        while (!line.isEmpty() && line.back().isSpace())
            line.chop(1);
    }
    while (!lines.isEmpty() && lines.first().isEmpty())
        lines.removeFirst();
    while (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    // For example, "\n  SELECT *\r\n   FROM t  \n" becomes "SELECT *" and "FROM t" joined by CRLF.
    return lines.join(QLatin1String("\r\n"));
}

namespace {

void readColumnset(TGridDefinition& def, const TMyXmlParser& p, const TGridReadContext& ctx)
{
    // When their attribute is missing or unreadable, paging and the lead checkbox column default
    // to on and the other flags to off.
    def.Pagging = TextToBool(p.Attr(QStringLiteral("pagging")), true);
    def.RowIDField = p.Attr(QStringLiteral("rowid"));
    def.ColorField = p.Attr(QStringLiteral("colorfield"));
    def.DefaultRowType = p.Attr(QStringLiteral("rowtype"));
    def.RowTypeField = p.Attr(QStringLiteral("rowtypefield"));
    def.DropAction = p.Attr(QStringLiteral("dropaction"));
    def.AllowChangeOrder = TextToBool(p.Attr(QStringLiteral("allowreorder")), false);
    def.AllowTree = TextToBool(p.Attr(QStringLiteral("allowtree")), false);
    const QString exportType = p.Attr(QStringLiteral("exportAclRecordType"));
    def.ExportAclRecordType = exportType;
    // Export needs a named record type, a HasAccess callback and the "<type>.export" right; if any
    // is missing, export stays off.
    def.CanExport = !exportType.isEmpty() && ctx.HasAccess && ctx.HasAccess(exportType + QStringLiteral(".export"));
    // Grouping by parent does not depend on the export right.
    def.GroupType = TextToBool(p.Attr(QStringLiteral("groupbyparent")), false) ? gtParent : gtNone;
    // Reset here because columns read later may set it when grouping is not by parent.
    def.GroupColumnIndex = -1;
    def.ShowSummaryRow = TextToBool(p.Attr(QStringLiteral("showSummary")), false);
    def.OrderTable = p.Attr(QStringLiteral("ordertable"));
    def.OrderAppend = TextToBool(p.Attr(QStringLiteral("CombineOrder")), false);
    def.LeadColumnVisible = TextToBool(p.Attr(QStringLiteral("checkboxes")), true);
}

void readColumn(TGridDefinition& def, const TMyXmlParser& p, const TGridReadContext& ctx)
{
    // Upper-cased so type names match in any case; an unknown type keeps the column type that
    // MakeGridColumn gave.
    const QString type = p.Attr(QStringLiteral("type")).toUpper();
    QString align = p.Attr(QStringLiteral("align"));
    // Currency columns align right unless the definition names an alignment.
    if (type == QLatin1String("CURRENCY") && align.isEmpty())
        align = QStringLiteral("right");
    TGridColumn col = MakeGridColumn(p.CurContent(), align, p.Attr(QStringLiteral("width")), ctx);

    static const QList<QPair<QLatin1String, TGridColumnType>> kinds = {
        {QLatin1String("CURRENCY"), ctCurrency},
        {QLatin1String("CHECK"), ctCheck},
        {QLatin1String("PICTURE"), ctPicture},
        {QLatin1String("PERCENTAGE"), ctPercentage},
        {QLatin1String("COLORVALUE"), ctColorValue},
        {QLatin1String("FRAMECOLORVALUE"), ctFrameColorValue},
        {QLatin1String("BLENDCOLORVALUE"), ctBlendColorValue},
    };
    for (const auto& k : kinds)
        if (type == k.first)
            col.ColType = k.second;

    col.Field = p.Attr(QStringLiteral("field"));
    col.ColorField = p.Attr(QStringLiteral("colorField"));
    col.IconField = p.Attr(QStringLiteral("iconField"));
    // An iconField of "true" or "yes" derives the icon column from the field, e.g. field "state"
    // gives "state_icon"; any other value, even "false", stays as the column name.
    if (TextToBool(col.IconField, false))
        col.IconField = col.Field + QStringLiteral("_icon");
    col.IconIndex = imageIndex(ctx, p.Attr(QStringLiteral("icon")));
    col.FontStyle = TGridFontStyle::FromText(p.Attr(QStringLiteral("fontStyle")));
    col.Color = readColor(p.Attr(QStringLiteral("color")));
    col.BackgroundColor = readColor(p.Attr(QStringLiteral("backcolor")));

    def.Columns.append(col);
    // Taken after the append, so the first column gets 1, because the lead column is header 0.
    const int headerIndex = int(def.Columns.size()); // lead column is header 0
    // A later column with a sort attribute overrides an earlier one.
    if (!p.Attr(QStringLiteral("sort")).isEmpty())
        def.SortColumnIndex = headerIndex;
    // Column grouping applies only when the columnset did not ask for grouping by parent; the last
    // column marked for grouping wins.
    if (TextToBool(p.Attr(QStringLiteral("group")), false) && def.GroupType != gtParent) {
        def.GroupType = gtColumn;
        def.GroupColumnIndex = headerIndex;
    }
}

void readFilterControl(TGridDefinition& def, const TMyXmlParser& p)
{
    TGridFilterControl f;
    f.Field = p.Attr(QStringLiteral("field"));
    f.Operator = p.Attr(QStringLiteral("operator"));
    const QString& name = p.CurName();
    if (name == QLatin1String("calendar")) {
        const QString type = p.Attr(QStringLiteral("type"));
        // Only "week" and "month" are told apart; any other or missing type gives the plain month
        // calendar.
        f.kind = type == QLatin1String("week")    ? TGridFilterControl::WeekCalendar
                 : type == QLatin1String("month") ? TGridFilterControl::MonthWeekCalendar
                                                  : TGridFilterControl::MonthCalendar;
    } else if (name == QLatin1String("date")) {
        f.kind = TGridFilterControl::DateEdit;
        f.Label = p.Attr(QStringLiteral("label"));
        // The default widths are 9 for a date edit and 12 for a pick list when the attribute is
        // missing or no integer.
        f.Width = readInt(p.Attr(QStringLiteral("width")), 9);
    } else {
        // This branch takes the "picklist" element, the only other name ReadGridXML passes in.
        f.kind = TGridFilterControl::PickList;
        f.Label = p.Attr(QStringLiteral("label"));
        f.Width = readInt(p.Attr(QStringLiteral("width")), 12);
        f.List = p.Attr(QStringLiteral("list"));
    }
    def.Filters.append(f);
}

void readPlaceholder(TGridDefinition& def, const TMyXmlParser& p, const IGridFormData& form)
{
    const QString name = p.Attr(QStringLiteral("name"));
    const QString formValue = p.Attr(QStringLiteral("formValue"));
    const QString formDataValue = p.Attr(QStringLiteral("formDataValue"));
    QString value;
    // form_id always takes the form's own ID; otherwise formValue is tried before formDataValue,
    // and with neither the value is empty.
    if (name == QLatin1String("form_id"))
        value = form.GetActualID();
    else if (!formValue.isEmpty())
        value = form.GetValue(formValue);
    else if (!formDataValue.isEmpty())
        value = form.GetDataValue(formDataValue);
    // The value is escaped with SafeString before it becomes the replacement for "{name}"; an
    // entry without a name adds nothing.
    if (!name.isEmpty())
        def.ReplaceList.Add(QStringLiteral("{") + name + QStringLiteral("}"), SafeString(value));
}

} // namespace

void ReadGridXML(TGridDefinition& def, const QString& xml, const TGridReadContext& ctx)
{
    // Only these fields are reset; others such as SQL, FormName, SearchField, TreeShowRoot and
    // TreeRootCaption keep their earlier values when the XML does not set them.
    def.Columns.clear();
    def.RowStyles.clear();
    def.ReplaceList.Clear();
    def.Filters.clear();
    def.RowIDField.clear();
    def.ColorField.clear();
    def.RowTypeField.clear();
    def.TreeSQL.clear();
    def.SortColumnIndex = -1;
    def.Error.clear();

    // Each flag is set by its start tag and cleared by its end tag, and decides which empty tags
    // and contents are taken.
    bool inColumnset = false, inStyle = false, inSelect = false, inTree = false, inFilter = false,
         inFormFilter = false;
    TMyXmlParser p(xml);
    while (p.Scan()) {
        const QString& name = p.CurName();
        switch (p.CurPartType()) {
        case TXmlPartType::StartTag:
            if (name == QLatin1String("columnset")) {
                inColumnset = true;
                readColumnset(def, p, ctx);
            } else if (name == QLatin1String("style")) {
                inStyle = true;
                TGridRowStyle style;
                style.Name = p.Attr(QStringLiteral("name"));
                style.FontStyle = TGridFontStyle::FromText(p.Attr(QStringLiteral("fontStyle")));
                style.FontColor = readColor(p.Attr(QStringLiteral("fontColor")));
                style.FontSize = readInt(p.Attr(QStringLiteral("fontSize")), 0);
                def.RowStyles.append(style);
            } else if (name == QLatin1String("tree")) {
                inTree = true;
                def.TreeShowRoot = TextToBool(p.Attr(QStringLiteral("showRoot")), false);
                def.TreeRootCaption = p.Attr(QStringLiteral("rootCaption"));
            } else if (name == QLatin1String("select")) {
                inSelect = true;
            } else if (name == QLatin1String("filter")) {
                inFilter = true;
                def.SearchField = p.Attr(QStringLiteral("field"));
            } else if (name == QLatin1String("formFilter")) {
                inFormFilter = true;
            }
            break;
        case TXmlPartType::EndTag:
            if (name == QLatin1String("columnset"))
                inColumnset = false;
            else if (name == QLatin1String("style"))
                inStyle = false;
            else if (name == QLatin1String("tree"))
                inTree = false;
            else if (name == QLatin1String("select"))
                inSelect = false;
            else if (name == QLatin1String("filter"))
                inFilter = false;
            else if (name == QLatin1String("formFilter"))
                inFormFilter = false;
            break;
        case TXmlPartType::EmptyTag:
            if (name == QLatin1String("rule")) {
                if (inStyle && !def.RowStyles.isEmpty()) {
                    const QString op = p.Attr(QStringLiteral("operator"));
                    // A rule attaches to the most recent style; "<>" gives not-equal and any other
                    // operator gives equal.
                    def.RowStyles.last().AddRule(p.Attr(QStringLiteral("field")),
                                                 op == QLatin1String("<>") ? foNotEqual : foEqual,
                                                 p.Attr(QStringLiteral("value")));
                }
            } else if (name == QLatin1String("calendar") || name == QLatin1String("date") ||
                       name == QLatin1String("picklist")) {
                // Filter controls count only inside filter and outside a style.
                if (inFilter && !inStyle)
                    readFilterControl(def, p);
            } else if (name == QLatin1String("value")) {
                // Placeholders are read only inside formFilter, outside style and filter, and only
                // when form data is available.
                if (inFormFilter && !inStyle && !inFilter && ctx.FormData)
                    readPlaceholder(def, p, *ctx.FormData);
            }
            break;
        case TXmlPartType::Content:
            // A column element outside the columnset is ignored; content inside a style sets that
            // style's name and overrides its name attribute.
            if (inColumnset && name == QLatin1String("column"))
                readColumn(def, p, ctx);
            else if (inStyle && !inColumnset && !def.RowStyles.isEmpty())
                def.RowStyles.last().Name = p.CurContent();
            else if (name == QLatin1String("form") && !inColumnset && !inStyle && !inFilter)
                def.FormName = p.CurContent();
            // These checks run for every content part, so inside select or tree the raw text of
            // the last such part becomes the SQL.
            if (inSelect)
                def.SQL = TrimSqlLines(p.CurRawContent());
            if (inTree)
                def.TreeSQL = TrimSqlLines(p.CurRawContent());
            break;
        default:
            break;
        }
    }
    // The parser's error text is stored even after a partial read, so a caller checks Error rather
    // than what was filled in.
    def.Error = p.ErrorText();
}

TGridButtons ReadGridButtonsXML(const QString& xml, bool allowChangeOrder, bool canExport,
                                const TGridReadContext& ctx)
{
    TGridButtons out;
    bool inButtons = false;
    TMyXmlParser p(xml);
    while (p.Scan()) {
        const TXmlPartType type = p.CurPartType();
        const QString& name = p.CurName();
        if (type == TXmlPartType::StartTag && name == QLatin1String("buttons")) {
            inButtons = true;
            continue;
        }
        if (type == TXmlPartType::EndTag && name == QLatin1String("buttons")) {
            inButtons = false;
            continue;
        }
        // Only empty tags and elements with content inside buttons are used; other parts, and
        // anything outside buttons, are skipped.
        if (!inButtons || (type != TXmlPartType::EmptyTag && type != TXmlPartType::Content))
            continue;
        if (name == QLatin1String("button")) {
            TGridButtonDef b;
            b.Icon = p.Attr(QStringLiteral("icon"));
            b.ImageIndex = imageIndex(ctx, b.Icon);
            b.Action = p.Attr(QStringLiteral("action"));
            // An empty button tag has no caption; only element content gives one.
            b.Caption = type == TXmlPartType::Content ? p.CurContent() : QString();
            // Any non-empty default attribute makes this button's action the OnClickActionName;
            // the last such button wins.
            if (!p.Attr(QStringLiteral("default")).isEmpty())
                out.OnClickActionName = b.Action;
            out.Items.append(b);
            const QString shortcut = p.Attr(QStringLiteral("shortcut"));
            if (!shortcut.isEmpty()) {
                const QKeySequence key = QKeySequence::fromString(shortcut, QKeySequence::PortableText);
                // Shortcut text is read in portable form; an empty or unknown key is dropped while
                // the button itself is kept.
                if (!key.isEmpty() && key[0].key() != Qt::Key_unknown)
                    out.Shortcuts.append({key, b.Action});
            }
        } else if (name == QLatin1String("separator")) {
            out.Items.append({TGridButtonDef::Separator, {}, {}, {}, -1});
        }
    }
    out.Error = p.ErrorText();

    // Only the save-order caption goes through the translator; the other captions are fixed.
    const auto tr = [&](const QString& s) { return ctx.Translate ? ctx.Translate(s) : s; };
    if (allowChangeOrder) {
        out.Items.append({TGridButtonDef::Separator, {}, {}, {}, -1});
        out.Items.append({TGridButtonDef::SaveOrder, tr(QStringLiteral("Ulož poradie")), {},
                          QStringLiteral("task-select"), imageIndex(ctx, QStringLiteral("task-select"))});
    }
    // This separator and the sys_gridrefresh button always follow the definition's buttons; the
    // save-order pair comes before them and export after.
    out.Items.append({TGridButtonDef::Separator, {}, {}, {}, -1});
    out.Items.append({TGridButtonDef::Button, QString(QChar(0xF021)), QStringLiteral("sys_gridrefresh"), {}, -1});
    if (canExport)
        out.Items.append({TGridButtonDef::Button, QStringLiteral("Export"), QStringLiteral("sys_export"),
                          QStringLiteral("document-export"), imageIndex(ctx, QStringLiteral("document-export"))});
    return out;
}

TGridViewSet TakeGridViews(const QList<TGridSource>& grids, const QString& baseType)
{
    TGridViewSet set;
    for (const TGridSource& g : grids) {
        // BaseType is compared exactly.
        if (g.BaseType != baseType)
            continue;
        // The caption comes from the first matching grid, while BaseType, BaseID and BaseButtons
        // are overwritten by each match, so the last match's values stay.
        if (set.Caption.isEmpty())
            set.Caption = g.Name;
        set.BaseType = g.BaseType;
        set.BaseID = g.BaseID;
        // A grid without buttons of its own uses its whole XML as the button source.
        set.BaseButtons = g.BaseButtons.isEmpty() ? g.XML : g.BaseButtons;
        TCrmGridView v;
        v.ID = g.ID;
        v.Caption = g.Name;
        v.XML = g.XML;
        v.SQL = g.SQL;
        v.XMLFilter = g.XMLFilter;
        set.Views.append(v);
    }
    // With no match the set is empty.
    return set;
}

TGridColumn MakeGridColumn(const QString& caption, const QString& align, const QString& width,
                           const TGridReadContext& ctx)
{
    TGridColumn col;
    // A caption of "_" stands for an empty caption and is checked before translation.
    const QString text = caption == QLatin1String("_") ? QString() : caption;
    col.Caption = ctx.Translate ? ctx.Translate(text) : text;
    // Alignment text shorter than two characters is ignored and leaves the column's default
    // alignment.
    if (align.size() >= 2) {
        // Only the first letter counts, in any case, so "right" and "Right" both align right.
        const QChar first = align.at(0).toUpper();
        if (first == u'C')
            col.Align = Qt::AlignHCenter;
        else if (first == u'L')
            col.Align = Qt::AlignLeft;
        else if (first == u'R')
            col.Align = Qt::AlignRight;
        else {
            // Any other first letter aligns left, and only here does "FIXED" anywhere in the text
            // mark the column fixed, so "rightfixed" aligns right and is not marked fixed.
            col.Align = Qt::AlignLeft;
            col.Fixed = align.contains(QLatin1String("FIXED"), Qt::CaseInsensitive);
        }
    }
    // Width defaults to 75 when missing or no integer.
    col.Width = readInt(width, 75);
    return col;
}
