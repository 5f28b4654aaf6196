#include "report/runner/ReportDefinition.h"

#include "api/ApiRoutines.h"
#include "logic/CrmMain.h"
#include "logic/MyXmlParser.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

bool IsNameChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_';
}

const QStringList MetadataFields = {
    QStringLiteral("docFileName"), QStringLiteral("dataSource"), QStringLiteral("docAuthor"),
    QStringLiteral("docTitle"), QStringLiteral("docSubject"), QStringLiteral("docComment"),
    QStringLiteral("docCompany")};

const QStringList ParameterTypes = {QStringLiteral("text"), QStringLiteral("date"), QStringLiteral("picklist"),
                                    QStringLiteral("lookup")};

} // namespace

QString ReportRowSQL(const QString& ReportName)
{
    return QStringLiteral("SELECT query_data, filename, name, parameters_data, id_name, texts FROM sys_print "
                          "WHERE id_name=") +
           SqlQuoted(ReportName);
}

QString ReportRowByIdSQL(const QString& ReportID)
{
    return QStringLiteral("SELECT query_data, filename, name, parameters_data, id_name, texts FROM sys_print "
                          "WHERE ID=") +
           SqlQuoted(ReportID);
}

QString ReportNameByIdSQL(const QString& ReportID)
{
    return QStringLiteral("SELECT id_name FROM sys_print WHERE ID=") + SqlQuoted(ReportID);
}

namespace {

// A parameter's literal ('it''s', 'a\\b', 42) as the text it stands for.
QString LiteralValue(const QString& Literal)
{
    if (Literal.size() < 2 || Literal.front() != u'\'' || Literal.back() != u'\'')
        return Literal;
    QString plain;
    const QStringView inner = QStringView(Literal).mid(1, Literal.size() - 2);
    plain.reserve(inner.size());
    for (qsizetype i = 0; i < inner.size(); ++i) {
        const QChar c = inner[i];
        if ((c == u'\'' || c == u'\\') && i + 1 < inner.size() && inner[i + 1] == c)
            ++i;
        plain += c;
    }
    return plain;
}

QString SingleQuotedContent(const QString& Plain)
{
    QString v = Plain;
    v.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    v.replace(QLatin1Char('\''), QStringLiteral("''"));
    return v;
}

// What a placeholder becomes: the literal itself, or, inside a quoted text
// of the query ('%@name%'), the value escaped for that quote.
QString ValueFor(const QString& Literal, QChar Quote, bool LikePattern)
{
    if (Quote.isNull())
        return Literal;
    QString plain = LiteralValue(Literal);
    // LIKE takes a backslash as its escape: a typed one is meant as itself.
    if (LikePattern)
        plain.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    return Quote == u'\'' ? SingleQuotedContent(plain) : SafeString(plain);
}

// The text before a quote ends with the keyword LIKE.
bool AfterLike(const QString& Before)
{
    qsizetype end = Before.size();
    while (end > 0 && Before.at(end - 1).isSpace())
        --end;
    if (end < 4 || QStringView(Before).mid(end - 4, 4).compare(u"LIKE", Qt::CaseInsensitive) != 0)
        return false;
    return end == 4 || !IsNameChar(Before.at(end - 5));
}

QString Fill(const QString& Sql, QChar Prefix, const QList<QPair<QString, QString>>& Values, bool QuoteAware)
{
    QString out;
    out.reserve(Sql.size());
    const qsizetype n = Sql.size();
    qsizetype i = 0;
    // The quoted text (' or ") the scan is in, or a comment; null outside.
    QChar quote;
    bool like = false;
    enum { Code, LineComment, BlockComment } where = Code;
    while (i < n) {
        const QChar c = Sql.at(i);
        if (QuoteAware) {
            const QChar next = i + 1 < n ? Sql.at(i + 1) : QChar();
            if (where == LineComment) {
                if (c == u'\n')
                    where = Code;
            } else if (where == BlockComment) {
                if (c == u'*' && next == u'/') {
                    out += c;
                    out += next;
                    i += 2;
                    where = Code;
                    continue;
                }
            } else if (!quote.isNull()) {
                if (c == u'\\' && i + 1 < n) {
                    // An escaped character never ends the text.
                    out += c;
                    out += next;
                    i += 2;
                    continue;
                }
                if (c == quote) {
                    if (next == quote) {
                        out += c;
                        out += next;
                        i += 2;
                        continue;
                    }
                    quote = QChar();
                }
            } else if (c == u'\'' || c == u'"') {
                quote = c;
                like = AfterLike(out);
            } else if (c == u'#' || (c == u'-' && next == u'-' && (i + 2 >= n || Sql.at(i + 2).isSpace()))) {
                where = LineComment;
            } else if (c == u'/' && next == u'*') {
                where = BlockComment;
            }
        }
        if (c != Prefix) {
            out += c;
            ++i;
            continue;
        }
        // The longest name that matches here as a whole name.
        int best = -1;
        qsizetype bestLen = 0;
        for (int k = 0; k < Values.size(); ++k) {
            const QString& name = Values[k].first;
            if (name.isEmpty() || name.size() <= bestLen)
                continue;
            const qsizetype end = i + 1 + name.size();
            if (end > n || QStringView(Sql).mid(i + 1, name.size()) != name)
                continue;
            if (end < n && IsNameChar(Sql.at(end)) && IsNameChar(name.back()))
                continue;
            best = k;
            bestLen = name.size();
        }
        if (best < 0) {
            out += c;
            ++i;
            continue;
        }
        out += QuoteAware && where == Code ? ValueFor(Values[best].second, quote, like) : Values[best].second;
        i += 1 + bestLen;
    }
    return out;
}

} // namespace

QString FillPlaceholders(const QString& Sql, QChar Prefix, const QList<QPair<QString, QString>>& Values)
{
    return Fill(Sql, Prefix, Values, false);
}

QString FillParameters(const QString& Sql, QChar Prefix, const QList<QPair<QString, QString>>& Values)
{
    return Fill(Sql, Prefix, Values, true);
}

bool NeedsRecord(const TReportDefinition& Def)
{
    for (const TReportParameterDef& p : Def.Parameters)
        if (p.Name == u"id")
            return false;
    // The placeholder as the setup finds it: filled, the text changes.
    const QList<QPair<QString, QString>> probe{{QStringLiteral("id"), QStringLiteral("\x01")}};
    for (const TReportQueryDef& q : Def.Queries)
        if (FillPlaceholders(q.SQL, u':', probe) != q.SQL)
            return true;
    return false;
}

TReportDefinition ParseReportDefinition(const QString& Xml, const QString& UserID, const QString& ID)
{
    TReportDefinition def;
    TMyXmlParser p(Xml);
    bool inQuery = false, inParameters = false, inMetadata = false;
    QString metaField;
    QList<QPair<QString, QString>> setupValues;
    if (!ID.isEmpty())
        setupValues.append({QStringLiteral("id"), SqlQuoted(ID)});

    auto addQuery = [&](const TMyXmlParser& tag) {
        TReportQueryDef q;
        q.Name = tag.Attr(QStringLiteral("name"));
        q.Master = tag.Attr(QStringLiteral("master"));
        if (!q.Master.isEmpty()) {
            // Only an earlier query can be a master; a name of nothing (or
            // of a later query) leaves the query without one.
            for (int k = 0; k < def.Queries.size(); ++k)
                if (def.Queries[k].Name.compare(q.Master, Qt::CaseInsensitive) == 0) {
                    q.MasterIndex = k;
                    break;
                }
            if (q.MasterIndex >= 0) {
                q.LinkedFields = tag.Attr(QStringLiteral("linkedfields"));
                q.MasterFields = tag.Attr(QStringLiteral("masterfields"));
            }
        }
        def.Queries.append(q);
    };
    auto addParameter = [&](const TMyXmlParser& tag) {
        TReportParameterDef prm;
        prm.Type = tag.Attr(QStringLiteral("type"));
        if (!ParameterTypes.contains(prm.Type))
            return;
        prm.Name = tag.Attr(QStringLiteral("name"));
        prm.Label = tag.Attr(QStringLiteral("label"));
        prm.ShowEmpty = TextToBool(tag.Attr(QStringLiteral("showEmpty")), false);
        prm.List = tag.Attr(QStringLiteral("list"));
        prm.UseText = TextToBool(tag.Attr(QStringLiteral("useText")), false);
        prm.Grid = tag.Attr(QStringLiteral("grid"));
        prm.RecordType = tag.Attr(QStringLiteral("recordtype"));
        def.Parameters.append(prm);
    };
    auto addSql = [&](const QString& text) {
        if (def.Queries.isEmpty())
            return;
        QString sql = text;
        sql.replace(QStringLiteral("%crm_user_id%"), SafeString(UserID));
        if (!setupValues.isEmpty())
            sql = FillPlaceholders(sql, u':', setupValues);
        QString& target = def.Queries.last().SQL;
        target += sql;
    };

    while (p.Scan()) {
        const QString& name = p.CurName();
        switch (p.CurPartType()) {
        case TXmlPartType::StartTag:
        case TXmlPartType::EmptyTag: {
            const bool empty = p.CurPartType() == TXmlPartType::EmptyTag;
            if (name == u"query") {
                addQuery(p);
                inQuery = !empty;
            } else if (name == u"parameters") {
                inParameters = !empty;
            } else if (name == u"metadata") {
                inMetadata = !empty;
            } else if (name == u"parameter" && inParameters) {
                addParameter(p);
            } else if (inMetadata && MetadataFields.contains(name)) {
                metaField = empty ? QString() : name;
                if (empty)
                    def.Metadata.append({name, QString()});
            }
            break;
        }
        case TXmlPartType::EndTag:
            if (name == u"query")
                inQuery = false;
            else if (name == u"parameters")
                inParameters = false;
            else if (name == u"metadata")
                inMetadata = false;
            else if (name == metaField)
                metaField.clear();
            break;
        case TXmlPartType::Content:
            if (inQuery && name == u"query")
                addSql(p.CurRawContent().trimmed());
            else if (inMetadata && !metaField.isEmpty() && name == metaField)
                def.Metadata.append({metaField, p.CurContent()});
            break;
        case TXmlPartType::CData:
            if (inQuery && name == u"query")
                addSql(p.CurContent());
            break;
        default: break;
        }
    }
    if (p.HasError())
        def.Error = p.ErrorText();
    return def;
}

QString ParameterSqlLiteral(const QString& ControlSqlValue)
{
    const QString v = ControlSqlValue.trimmed();
    if (v.isEmpty())
        return QStringLiteral("''");
    if (v.size() >= 2 && v.front() == u'\'' && v.back() == u'\'')
        // The control's own escaping is undone and done again, so that a
        // control that escaped nothing cannot end the literal early.
        return QLatin1Char('\'') + SingleQuotedContent(LiteralValue(v)) + QLatin1Char('\'');
    bool number = false;
    v.toDouble(&number);
    if (number && !v.contains(u'e', Qt::CaseInsensitive) && !v.startsWith(u'+'))
        return v;
    return QLatin1Char('\'') + SingleQuotedContent(v) + QLatin1Char('\'');
}

QString QuotedReportText(const QString& Text)
{
    QString v = Text;
    v.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + v + QLatin1Char('\'');
}

QList<QPair<QString, QString>> ReportTextVariables(const QString& Json)
{
    QList<QPair<QString, QString>> out;
    const QJsonDocument doc = QJsonDocument::fromJson(Json.toUtf8());
    if (!doc.isObject())
        return out;
    const QJsonValue sk = doc.object().value(QStringLiteral("sk"));
    if (!sk.isArray())
        return out;
    for (const QJsonValue& entry : sk.toArray()) {
        if (!entry.isObject())
            continue;
        const QJsonObject o = entry.toObject();
        const QString name = o.value(QStringLiteral("name")).toVariant().toString();
        if (name.isEmpty())
            continue;
        out.append({name, QuotedReportText(o.value(QStringLiteral("value")).toVariant().toString())});
    }
    return out;
}

QRect ParameterControlRect(int Index, const QString& Type, int PanelWidth)
{
    int width = PanelWidth - 10;
    if (Type == u"date" || Type == u"lookup")
        width = PanelWidth - 40;
    else if (Type == u"picklist")
        width = PanelWidth - 15;
    return QRect(5, Index * 45 + 20, width, 21);
}

QRect ViewButtonRect(int Count, int PanelWidth)
{
    return QRect(PanelWidth - 130, Count * 45 + 10, 120, 21);
}

QRect EditButtonRect(int Count, int PanelWidth)
{
    return QRect(PanelWidth - 130, Count * 45 + 40, 120, 21);
}
