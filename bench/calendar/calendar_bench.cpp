// The planning calendar with a week of 2,000 activities of 20 owners:
//  (a) reply -> items built, laid out and painted, against the plain row-set
//      ingest of the same reply (parse + read every cell) in the same run;
//  (b) one repaint of the full viewport;
//  (c) the longest GUI-thread block while one item is dragged across the
//      week: each mouse move is sent as the platform would, then the event
//      loop runs until the repaint it asked for has been painted and
//      flushed, which is what the user waits for; goal: under 16 ms.
//      A move that changed the item but painted nothing is reported as a
//      fault of the measurement.

#include "api/CrmDataSet.h"
#include "calendar/CalendarForm.h"
#include "calendar/WeekCalendar.h"
#include "support/Goals.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QPaintEvent>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int Activities = 2000;
constexpr int Owners = 20;
const QDate Monday(2019, 7, 1);

QString makeReply()
{
    static const char* names[] = {"id", "start_date", "end_date", "start_time", "end_time", "subject", "body",
                                  "full_name", "icon", "at_id", "name", "status_id", "place", "created_date",
                                  "planning_hour", "status_color"};
    QString s = QStringLiteral("{\"rowsCount\":%1,\"header\":[").arg(Activities);
    for (int c = 0; c < 16; ++c)
        s += QStringLiteral("%1{\"name\":\"%2\",\"type\":\"string\"}").arg(c ? "," : "", names[c]);
    s += QStringLiteral("],\"data\":[");
    static const char* types[] = {"activity_type_meeting_id", "activity_type_event_id", "activity_type_task_id"};
    for (int i = 0; i < Activities; ++i) {
        const QDate day = Monday.addDays(i % 5);
        const int startMin = 7 * 60 + (i * 37) % (11 * 60);
        const QTime start = QTime(0, 0).addSecs(startMin / 30 * 30 * 60);
        const QTime end = start.addSecs(30 * 60 * (1 + i % 4));
        s += i ? QStringLiteral(",{") : QStringLiteral("{");
        s += QStringLiteral("\"id\":\"A%1\",\"start_date\":\"%2\",\"end_date\":\"%2\",\"start_time\":\"%3\","
                            "\"end_time\":\"%4\",\"subject\":\"Stretnutie č. %1 o ponuke\",\"body\":\"Poznámka k "
                            "aktivite %1, ktorá je dosť dlhá na zalomenie\",\"full_name\":\"Používateľ %5\","
                            "\"icon\":\"x\",\"at_id\":\"%6\",\"name\":\"%7\",\"status_id\":\"%8\",\"place\":\"Mesto\","
                            "\"created_date\":\"2019-06-%9 10:00:00\",\"planning_hour\":\"8\",\"status_color\":\"%10\"}")
                 .arg(i)
                 .arg(day.toString(QStringLiteral("yyyy-MM-dd")), start.toString(QStringLiteral("HH:mm:ss")),
                      end.toString(QStringLiteral("HH:mm:ss")))
                 .arg(i % Owners)
                 .arg(QString::fromLatin1(types[i % 3]), i % 4 ? QString() : QStringLiteral("Firma %1 s.r.o.").arg(i),
                      i % 7 ? QStringLiteral("activity_status_planned_id") : QStringLiteral("activity_status_canceled_id"))
                 .arg(10 + i % 18)
                 .arg(i % 5 ? QStringLiteral("#058DC7") : QString());
    }
    s += QStringLiteral("]}");
    return s;
}

// Counts the viewport's paint events and the area they covered.
class PaintCounter : public QObject {
public:
    int Paints = 0;
    qint64 Area = 0;
    bool eventFilter(QObject*, QEvent* Event) override
    {
        if (Event->type() == QEvent::Paint) {
            ++Paints;
            for (const QRect& r : static_cast<QPaintEvent*>(Event)->region())
                Area += qint64(r.width()) * r.height();
        }
        return false;
    }
};

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QString reply = makeReply();

    // Reference: the row set ingest of the reply.
    auto ingest = [&] {
        TCrmDataSet ds;
        ds.JSonParse(reply);
        qsizetype n = 0;
        while (ds.Step())
            for (int c = 0; c < ds.FieldCount(); ++c)
                n += ds.AsStringView(c).size();
        if (n == 0)
            std::puts("empty");
    };

    TCalendarForm form;
    form.resize(1400, 900);
    form.show();
    QCoreApplication::processEvents();
    TWeekCalendar* cal = form.WeekCalendar;
    cal->OnItemChange = nullptr; // no server here: nothing is written
    cal->SetStartDate(QDateTime(Monday, QTime(0, 0)));
    cal->SetEndDate(QDateTime(Monday.addDays(5), QTime(0, 0)));
    form.StartDate = cal->StartDate();
    form.EndDate = cal->EndDate();
    cal->ScrollToRow(16);

    auto build = [&] {
        cal->Clear();
        TCrmDataSet ds;
        ds.JSonParse(reply);
        form.AddActivities(ds);
        cal->viewport()->repaint();
    };
    // An ingest just before each build.
    const bench::TPaired builds =
        bench::Interleave(bench::Rounds(7), [&] { return bench::TimeMs(ingest); }, [&] { return bench::TimeMs(build); });
    const bench::TPaired repaints = bench::Interleave(
        bench::Rounds(7), [&] { return bench::TimeMs(ingest); },
        [&] { return bench::TimeMs([&] { cal->viewport()->repaint(); }); });
    const double repaint = bench::Median(repaints.Ours);

    // Drag one item across the week, a few pixels per move.
    TCalendarItem* item = nullptr;
    for (int i = 0; i < cal->ItemCount() && !item; ++i)
        if (cal->Item(i)->ColIndex == 0 && !cal->Item(i)->ScreenRec.isEmpty() && cal->Item(i)->ScreenRec.top() > 100)
            item = cal->Item(i);
    double worst = 0, layoutWorst = 0;
    std::vector<double> times, changedTimes;
    std::vector<double> everyMove;
    int moves = 0, unpainted = 0, unmoved = 0;
    PaintCounter counter;
    if (item) {
        QWidget* vp = cal->viewport();
        vp->installEventFilter(&counter);
        const QPoint from = item->ScreenRec.center();
        auto send = [&](QEvent::Type type, QPoint pos, Qt::MouseButton b, Qt::MouseButtons bs) {
            QMouseEvent e(type, pos, vp->mapToGlobal(pos), b, bs, Qt::NoModifier);
            QApplication::sendEvent(vp, &e);
        };
        send(QEvent::MouseMove, from, Qt::NoButton, Qt::NoButton);
        send(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
        QCoreApplication::processEvents();
        counter.Area = 0;
        const int span = cal->Layout().Cache().CellWidth * 4;
        for (int dx = 0; dx <= span; dx += 6) {
            const QDateTime before = item->StartDate;
            const int paints = counter.Paints;
            QElapsedTimer t;
            t.start();
            send(QEvent::MouseMove, from + QPoint(dx, (dx / 6) % 40), Qt::NoButton, Qt::LeftButton);
            QElapsedTimer lt;
            lt.start();
            cal->Layout();
            layoutWorst = std::max(layoutWorst, lt.nsecsElapsed() / 1e6);
            // The update request the move posted: painted and flushed here.
            QCoreApplication::processEvents();
            const double ms = t.nsecsElapsed() / 1e6;
            worst = std::max(worst, ms);
            times.push_back(ms);
            if (item->StartDate != before) {
                changedTimes.push_back(ms);
                if (counter.Paints == paints)
                    ++unpainted;
            }
            if (qEnvironmentVariableIsSet("BENCH_TRACE") && ms > 16)
                std::printf("    slow move dx=%d: %.1f ms\n", dx, ms);
            ++moves;
        }
        send(QEvent::MouseButtonRelease, from + QPoint(span, 0), Qt::LeftButton, Qt::NoButton);
        QCoreApplication::processEvents();

        // Every move a new half hour or a new day: a zigzag of 12 rows down
        // one day and up the next, across the week, through its busiest
        // hours. Each move re-packs the item's days.
        const QPoint back = item->ScreenRec.center();
        send(QEvent::MouseMove, back, Qt::NoButton, Qt::NoButton);
        send(QEvent::MouseButtonPress, back, Qt::LeftButton, Qt::LeftButton);
        QCoreApplication::processEvents();
        const int cw = cal->Layout().Cache().CellWidth, ch = cal->Layout().Cache().CellHeight;
        QPoint last = back;
        for (int col = 0; col < 4; ++col)
            for (int row = 1; row <= 12; ++row) {
                last = back + QPoint(-col * cw, (col % 2 ? 12 - row : row) * ch);
                const QDateTime before = item->StartDate;
                const int paints = counter.Paints;
                QElapsedTimer t;
                t.start();
                send(QEvent::MouseMove, last, Qt::NoButton, Qt::LeftButton);
                QCoreApplication::processEvents();
                const double ms = t.nsecsElapsed() / 1e6;
                worst = std::max(worst, ms);
                everyMove.push_back(ms);
                if (item->StartDate == before)
                    ++unmoved;
                else if (counter.Paints == paints)
                    ++unpainted;
            }
        send(QEvent::MouseButtonRelease, last, Qt::LeftButton, Qt::NoButton);
        QCoreApplication::processEvents();
        vp->removeEventFilter(&counter);
    }

    auto percentile = [](std::vector<double> v, int p) {
        std::sort(v.begin(), v.end());
        return v.empty() ? 0.0 : v[std::min(v.size() - 1, v.size() * size_t(p) / 100)];
    };
    const double viewportArea = double(cal->viewport()->width()) * cal->viewport()->height();
    std::printf("calendar week: %d activities, %d owners\n", Activities, Owners);
    bench::Figure("row-set ingest (reference), median", bench::Median(builds.Reference), " ms");
    bench::Figure("reply -> laid out and painted, median", bench::Median(builds.Ours), " ms");
    bench::Figure("  against the ingest, median of pairs", builds.Ratio(), "x");
    bench::Figure("one full repaint, median", repaint, " ms");
    bench::Figure("  against the ingest, median of pairs", repaints.Ratio(), "x");
    bench::Under("drag across the week: longest block", worst, 16);
    std::printf("        over %d moves; layout %.2f ms; median move %.2f ms, 95th percentile %.2f ms (a loaded "
                "machine shows in the longest)\n",
                moves, layoutWorst, percentile(times, 50), percentile(times, 95));
    std::printf("  moves that moved the item: %zu, median %.2f ms, longest %.2f ms (%.2f x one full repaint)\n",
                changedTimes.size(), percentile(changedTimes, 50), percentile(changedTimes, 100),
                percentile(changedTimes, 100) / repaint);
    std::printf("  a new half hour or day every move: %zu moves, median %.2f ms, 95th percentile %.2f ms, longest "
                "%.2f ms\n",
                everyMove.size(), percentile(everyMove, 50), percentile(everyMove, 95), percentile(everyMove, 100));
    if (unmoved)
        std::printf("  MEASUREMENT FAULT: %d moves of the zigzag did not move the item\n", unmoved);
    std::printf("  painted per move: %.1f %% of the viewport on average\n",
                moves ? 100.0 * double(counter.Area) / double(moves + everyMove.size()) / viewportArea : 0.0);
    if (unpainted)
        std::printf("  MEASUREMENT FAULT: %d moves changed the item but painted nothing\n", unpainted);
    return unpainted || unmoved ? 1 : 0;
}
