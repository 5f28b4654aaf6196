#include "shell/Workplace.h"

#include "api/CrmApi.h"
#include "forms/DataForm.h"
#include "logic/MyXmlParser.h"

namespace {

int hexValue(QChar c)
{
    if (c >= u'0' && c <= u'9')
        return c.unicode() - u'0';
    if (c >= u'a' && c <= u'f')
        return c.unicode() - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c.unicode() - u'A' + 10;
    return -1;
}

} // namespace

bool DecodeUnicodeEscapes(const QString& Text, QString& Result, QString& Error)
{
    Result.clear();
    Error.clear();
    const qsizetype n = Text.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = Text[i];
        if (c != u'\\') {
            Result.append(c);
            ++i;
            continue;
        }
        if (i + 1 >= n) {
            Error = QStringLiteral("Unexpected end of string");
            return false;
        }
        const QChar next = Text[i + 1];
        if (next == u'\\') {
            Result.append(u'\\');
            i += 2;
            continue;
        }
        bool ok = next == u'u' && i + 5 < n; // four characters after the "u"
        char16_t code = 0;
        if (ok) {
            for (int k = 2; k < 6; ++k) {
                const int v = hexValue(Text[i + k]);
                if (v < 0) {
                    ok = false;
                    break;
                }
                code = char16_t(code * 16 + v);
            }
        }
        if (!ok) {
            Error = QStringLiteral("Invalid code at position %1").arg(i + 1);
            return false;
        }
        Result.append(QChar(code));
        i += 6;
    }
    return true;
}

std::optional<std::pair<int, int>> TWorkplace::FirstEntry() const
{
    // Hidden nodes count too: an entry before the first section, hidden for
    // lack of children, opens first.
    for (int i = 0; i < Nodes.size(); ++i) {
        const TNavigationNode& node = Nodes[i];
        if (!node.Data.IsSection)
            return std::pair{i, -1};
        if (!node.Children.isEmpty())
            return std::pair{i, 0};
    }
    return std::nullopt;
}

TWorkplace ParseWorkplace(const QString& Xml, const TWorkplaceContext& Context)
{
    TWorkplace result;
    TMyXmlParser parser(Xml);
    parser.Normalize = true;
    bool inSettings = false;
    bool inWorkplace = false;
    int section = -1; // index of the current section in result.Nodes

    auto addEntry = [&](const TNavigationData& data) {
        if (section >= 0) {
            result.Nodes[section].Children.append(data);
        } else {
            TNavigationNode node;
            node.Data = data;
            result.Nodes.append(node);
        }
    };
    auto addGrid = [&](const QString& baseType) {
        const TApiGrid* grid = Context.FindGrid(baseType);
        if (!grid)
            return;
        TNavigationData data;
        data.BaseType = grid->BaseType;
        data.Caption = Context.Translate(grid->BaseName);
        data.ImageIndex = Context.ImageIndexByName(grid->Icon);
        addEntry(data);
    };

    while (parser.Scan()) {
        const QString& name = parser.CurName();
        switch (parser.CurPartType()) {
        case TXmlPartType::StartTag:
            if (name == u"settings") {
                inSettings = true;
            } else if (name == u"workplace") {
                inWorkplace = true;
            } else if (name == u"section") {
                TNavigationNode node;
                node.Data.IsSection = true;
                node.Data.Caption = Context.Translate(parser.Attr(QStringLiteral("label")));
                const QString icon = parser.Attr(QStringLiteral("icon"));
                if (!icon.isEmpty()) {
                    QString error;
                    // A bad escape costs this section its glyph, nothing more.
                    if (!DecodeUnicodeEscapes(icon, node.Data.IconText, error)) {
                        node.Data.IconText.clear();
                        result.Errors.append(QStringLiteral("Section \"%1\", icon \"%2\": %3").arg(node.Data.Caption, icon, error));
                    }
                }
                result.Nodes.append(node);
                section = int(result.Nodes.size()) - 1;
            }
            break;
        case TXmlPartType::EndTag:
            if (name == u"settings")
                inSettings = false;
            else if (name == u"workplace")
                inWorkplace = false;
            break;
        case TXmlPartType::EmptyTag:
            if (!inWorkplace)
                break;
            if (name == u"grid") {
                addGrid(QString());
            } else if (name == u"dashboard") {
                TNavigationData data;
                data.IsDashboard = true;
                data.Caption = Context.Translate(QStringLiteral("Nástenka"));
                data.ImageIndex = Context.ImageIndexByName(QStringLiteral("dashboard"));
                addEntry(data);
            } else if (name == u"calendar") {
                TNavigationData data;
                data.IsCalendar = true;
                data.Caption = Context.Translate(QStringLiteral("Kalendár"));
                data.CalendarGrid = parser.Attr(QStringLiteral("grid"));
                data.ImageIndex = Context.ImageIndexByName(QStringLiteral("calendar-month"));
                addEntry(data);
            }
            break;
        case TXmlPartType::Content:
            if (inWorkplace && name == u"grid") {
                addGrid(parser.CurContent());
            } else if (inSettings && name == u"decimalPlaces") {
                bool ok = false;
                const int value = parser.CurContent().toInt(&ok);
                // A negative count of decimals is as unreadable as a word.
                result.Decimals = ok && value >= 0 ? value : 2;
            }
            break;
        default:
            break;
        }
    }
    if (parser.HasError())
        result.Errors.append(QStringLiteral("Workplace: %1").arg(parser.ErrorText()));

    bool expanded = false;
    for (TNavigationNode& node : result.Nodes) {
        node.Hidden = node.Children.isEmpty();
        if (!node.Hidden && !expanded) {
            node.Expanded = true;
            expanded = true;
        }
    }
    return result;
}

TWorkplaceContext SessionWorkplaceContext()
{
    TWorkplaceContext context;
    context.FindGrid = [](const QString& baseType) -> const TApiGrid* {
        return CrmApi ? CrmApi->FindGrid(baseType) : nullptr;
    };
    context.ImageIndexByName = [](const QString& name) { return ImageIndexByName(name); };
    context.Translate = [](const QString& text) { return TranslateText(text); };
    return context;
}
