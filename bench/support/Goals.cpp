#include "support/Goals.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace bench {

namespace {

// Enough digits to tell 1.19 from 1.2, 15.9 ms from 16 and 0.062 s from
// 0.060 s.
std::string Number(double v)
{
    char buf[32];
    const double a = v < 0 ? -v : v;
    std::snprintf(buf, sizeof buf, a >= 100 ? "%.1f" : a >= 1 || a == 0 ? "%.2f" : "%.3f", v);
    return buf;
}

void Record(const std::string& figure, double value, const char* cmp, double goal, const char* unit)
{
    const char* file = std::getenv("BORVIK_BENCH_RESULTS");
    if (!file || !*file)
        return;
    if (FILE* f = std::fopen(file, "a")) {
        std::fprintf(f, "%s\t%s\t%.6g\t%s\t%.6g\t%s\n", program_invocation_short_name, figure.c_str(), value, cmp, goal,
                     unit);
        std::fclose(f);
    }
}

bool Goal(const std::string& figure, double value, const char* cmp, double goal, const char* unit,
          const std::string& note)
{
    const bool met = cmp[1] == '=' ? value <= goal : value < goal;
    const char* mark = Quick() ? "[--  ]" : met ? "[ok  ]" : "[MISS]";
    std::printf("%s %-58s %10s%s  (goal %s %s%s%s%s%s)\n", mark, figure.c_str(), Number(value).c_str(), unit, cmp,
                Number(goal).c_str(), unit, note.empty() ? "" : "; ", note.c_str(),
                Quick() ? "; quick run: not judged" : "");
    std::fflush(stdout);
    Record(figure, value, cmp, goal, unit);
    return Quick() || met;
}

} // namespace

bool Quick()
{
    const char* v = std::getenv("BORVIK_BENCH_QUICK");
    return v && *v && std::strcmp(v, "0") != 0;
}

int Rounds(int full)
{
    return Quick() ? 1 : full;
}

int Size(int full, int quick)
{
    return Quick() ? quick : full;
}

double Median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

double Min(const std::vector<double>& values)
{
    return values.empty() ? 0 : *std::min_element(values.begin(), values.end());
}

double Max(const std::vector<double>& values)
{
    return values.empty() ? 0 : *std::max_element(values.begin(), values.end());
}

std::vector<double> TPaired::Ratios() const
{
    std::vector<double> r;
    for (size_t i = 0; i < Ours.size() && i < Reference.size(); ++i)
        r.push_back(Reference[i] > 0 ? Ours[i] / Reference[i] : 0);
    return r;
}

double TPaired::Ratio() const
{
    return Median(Ratios());
}

bool AtMost(const std::string& figure, double value, double goal, const char* unit)
{
    return Goal(figure, value, "<=", goal, unit, {});
}

bool Under(const std::string& figure, double value, double goal, const char* unit)
{
    return Goal(figure, value, "<", goal, unit, {});
}

bool RatioAtMost(const std::string& figure, const TPaired& pairs, double goal)
{
    const std::vector<double> r = pairs.Ratios();
    const std::string note = r.size() > 1 ? std::to_string(r.size()) + " pairs " + Number(Min(r)) + "-" + Number(Max(r))
                                          : std::string("1 pair");
    return Goal(figure, Median(r), "<=", goal, "x", note);
}

void Figure(const std::string& figure, double value, const char* unit, const std::string& note)
{
    std::printf("       %-58s %10s%s%s%s\n", figure.c_str(), Number(value).c_str(), unit, note.empty() ? "" : "  ",
                note.c_str());
    std::fflush(stdout);
}

} // namespace bench
