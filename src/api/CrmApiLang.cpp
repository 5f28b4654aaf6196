// Translations, record languages and access rights of the server object.

#include "api/ApiRoutines.h"
#include "api/CrmApi.h"
#include "api/CrmDataSet.h"
#include "api/OffGuiThread.h"

#include <QRegularExpression>

#include <algorithm>
#include <cstdlib>

namespace {

// One comparison for sorting and searching the translation list.
bool SourceLess(const QString& A, const QString& B)
{
    return A.compare(B, Qt::CaseInsensitive) < 0;
}

// Rights keys are compared without regard to case: they are stored lower-case.
QString ACLKey(const QString& Category, const QString& Name)
{
    return (Category + QLatin1Char('.') + Name).toLower();
}

constexpr qint64 ACLFreshMinutes = 45;

} // namespace

QString TranslateText(const QString& text)
{
    return CrmApi ? CrmApi->GetText(text) : text;
}

namespace {

// The text's pattern with what Names matches as %1, %2... (the match's
// surroundings kept: 'x' becomes '%1', (5) becomes (%1)) and the values
// taken out; the translation of the pattern with them put back, or an
// empty string when the pattern has no row.
QString TranslatePattern(const QString& text, const QRegularExpression& names)
{
    QString key;
    QStringList values;
    qsizetype last = 0;
    for (auto it = names.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const int group = m.lastCapturedIndex();
        values << m.captured(group);
        key += text.mid(last, m.capturedStart(group) - last) + u'%' + QString::number(values.size());
        last = m.capturedEnd(group);
    }
    if (values.isEmpty())
        return QString();
    key += text.mid(last);
    QString out = TranslateText(key);
    if (out == key)
        return QString();
    for (const QString& v : std::as_const(values))
        out = out.arg(v);
    return out;
}

} // namespace

QString TranslateQuotedMessage(const QString& text)
{
    if (const QString whole = TranslateText(text); whole != text)
        return whole;
    // The interpreter's messages name things in quotes, give numbers and
    // types in parentheses or bare ("Index out of range (5)"); a pattern
    // with only the quoted names is tried after the one with them all.
    static const QRegularExpression all(
        QStringLiteral("'([^']*)'|\"([^\"]*)\"|\\(([^()'\"]*)\\)|(?<![\\w%.])(-?\\d+)(?![\\w.])"));
    static const QRegularExpression quoted(QStringLiteral("'([^']*)'"));
    if (const QString out = TranslatePattern(text, all); !out.isEmpty())
        return out;
    if (const QString out = TranslatePattern(text, quoted); !out.isEmpty())
        return out;
    return text;
}

// ---- Translations ------------------------------------------------------------

void TCrmApi::SetActiveLanguageID(int id, THttpClient* http)
{
    if (id == FActiveLanguageID)
        return;
    FActiveLanguageID = id;
    LoadLangTexts(http);
}

int TCrmApi::LoadLangTexts(THttpClient* http)
{
    // Language 1 reads its rows too: they give the Slovak of the client's
    // English source texts. A Slovak source text has no such row and stays
    // as it is.
    auto Table = std::make_shared<TCrmLangTable>();
    TCrmDataSet Data;
    if (http)
        Data.SetCustomHTTP(http);
    const QString Statement =
        QStringLiteral("SELECT s,t FROM crm_lang_text WHERE language_id=%1").arg(FActiveLanguageID);
    RunOffGuiThread([&Data, &Statement] { Data.Query(Statement); });
    while (Data.Step())
        Table->push_back({Data.AsString(0), TCrmLangText{Data.AsString(1), FActiveLanguageID}});
    std::stable_sort(Table->begin(), Table->end(),
                     [](const auto& A, const auto& B) { return SourceLess(A.first, B.first); });
    FLangTexts = std::move(Table);
    return int(FLangTexts->size());
}

QString TCrmApi::GetText(const QString& text) const
{
    // A worker translates with its job's copy, never with the live table.
    if (const TRequestScope* Scope = TRequestScope::Current())
        return Scope->Session.GetText(text);
    bool Answered = false;
    const QString Result = TranslateWith(FLangTexts.get(), FActiveLanguageID, text, &Answered);
    if (OnLookup)
        OnLookup(text, Result, Answered);
    return Result;
}

// ---- Record languages --------------------------------------------------------

int TCrmApi::AddLanguage(const QString& langID, const QString& langName)
{
    auto Language = std::make_unique<TCrmLanguage>();
    Language->Index = int(FLanguages.size());
    Language->LangID = langID;
    Language->LangName = langName;
    FLanguages.push_back(std::move(Language));
    return int(FLanguages.size()) - 1;
}

TCrmLanguage* TCrmApi::GetLanguage(int index) const
{
    if (index < 0 || index >= int(FLanguages.size()))
        return nullptr;
    return FLanguages[size_t(index)].get();
}

// ---- Rights --------------------------------------------------------------------

QDateTime TCrmApi::ACLNow() const
{
    return ACLClock ? ACLClock() : QDateTime::currentDateTime();
}

void TCrmApi::LoadACL(THttpClient* http)
{
    const QString Statement =
        QStringLiteral("SELECT\taa.name AS \"n\", aa.record_type_id AS \"rt\", MIN(ara.level) AS \"lvl\" "
                       "FROM crm_acl_roles_users aru  INNER JOIN crm_acl_role ar ON ar.id = aru.role_id  "
                       "INNER JOIN crm_acl_roles_actions ara ON ara.role_id = ar.id  "
                       "INNER JOIN sys_acl_action aa ON aa.id = ara.action_id ") +
        QStringLiteral(" WHERE aru.user_id = \"%1\" GROUP BY aa.id").arg(SafeString(UserID));
    TCrmDataSet Data;
    if (http) {
        Data.SetCustomHTTP(http);
        RunOffGuiThread([&Data, &Statement] { Data.Query(Statement); });
    } else {
        Data.Query(Statement);
    }
    // A failed request keeps the list we had and leaves it stale: rights
    // never open up because the server could not be asked.
    if (Data.Failed())
        return;
    std::map<QString, TCrmACLItem> List;
    while (Data.Step()) {
        TCrmACLItem Item;
        Item.Name = Data.AsString(0);
        Item.Category = Data.AsString(1);
        bool Ok = false;
        Item.Level = Data.AsString(2).toInt(&Ok);
        if (!Ok)
            Item.Level = -99;
        List.emplace(ACLKey(Item.Category, Item.Name), Item);
    }
    FACL = std::move(List);
    FACLLoadTime = ACLNow();
    FACLEverLoaded = true;
}

bool TCrmApi::ACLHaveAccess(const QString& name)
{
    const qint64 Minutes =
        FACLLoadTime.isValid() ? std::llabs(FACLLoadTime.secsTo(ACLNow())) / 60 : ACLFreshMinutes + 1;
    if (!FACLEverLoaded || Minutes > ACLFreshMinutes)
        LoadACL();
    if (!FACLEverLoaded)
        return false;
    return FACL.find(name.toLower()) == FACL.end();
}

QString TCrmApi::FormToRecordType(const QString& form)
{
    QString Result = form.toLower();
    if (Result.startsWith(QLatin1String("crm_")))
        Result.remove(0, 4);
    if (Result.startsWith(QLatin1String("c_")))
        Result.remove(0, 2);
    return Result;
}
