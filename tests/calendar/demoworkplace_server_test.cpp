// The demo's workplaces: every calendar entry names a side grid whose rows a
// drop on the calendar understands (companies make a meeting, tasks move).

#include "forms/FormSession.h"

#include <QRegularExpression>

TEST(DemoWorkplace, CalendarSideGridsAreCompaniesOrTasks)
{
    FormSession F;
    int Entries = 0;
    for (const QJsonValue& User : F.S.Sql(QStringLiteral("SELECT id, workplace_xml FROM crm_user"))) {
        const QString Xml = User.toObject().value(QStringLiteral("workplace_xml")).toString();
        const QRegularExpression Entry(QStringLiteral("<calendar grid=\"([^\"]*)\""));
        for (auto M = Entry.globalMatch(Xml); M.hasNext();) {
            const QString Grid = M.next().captured(1);
            ++Entries;
            EXPECT_TRUE(Grid == u"companies" || Grid == u"tasks")
                << User.toObject().value(QStringLiteral("id")).toString().toStdString() << ": " << Grid.toStdString();
        }
    }
    EXPECT_GE(Entries, 3);
}
