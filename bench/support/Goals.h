#pragma once
// What every benchmark shares: the quick run, the pairing of a reference with
// our side, and the one line per goal.
//
// A quick run (bench/run.sh --quick, as CI runs it) makes one short round of
// everything: it shows that each benchmark still builds, runs to its end and
// gets its results right, not how fast; its figures are printed and not
// judged.
//
// A figure against a reference of the same run is taken in pairs: a round of
// the reference, then a round of ours, again and again, and the figure is the
// median of the rounds' ratios. Both sides of a pair see the same load of the
// machine; a best-of or median per side compares moments minutes apart.
//
// A goal line reads
//     [ok  ] grid: reply -> rows in the model / plain ingest   1.08x  (goal <= 1.2x; 7 pairs 1.02-1.19)
//     [MISS] ...
//     [--  ] ...  (quick run: not judged)
// so that bench/run.sh can list the misses; when BORVIK_BENCH_RESULTS names a
// file, each goal is also appended to it as one tab-separated line
// (benchmark, figure, value, "<=" or "<", goal, unit) for the table of
// several runs.

#include <chrono>
#include <string>
#include <utility>
#include <vector>

namespace bench {

// True in a quick run (BORVIK_BENCH_QUICK set and not "0").
bool Quick();
// Rounds of a measurement: `full`, or 1 in a quick run.
int Rounds(int full);
// A size of a workload: `full`, or `quick` in a quick run.
int Size(int full, int quick);

double Median(std::vector<double> values);
double Min(const std::vector<double>& values);
double Max(const std::vector<double>& values);

// Milliseconds f took (wall clock).
template <class F>
double TimeMs(F&& f)
{
    const auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// One figure per round of each side, rounds taken in alternation.
struct TPaired {
    std::vector<double> Reference, Ours;

    TPaired() = default;
    // Rounds measured elsewhere, in alternation, round i of each side.
    TPaired(std::vector<double> reference, std::vector<double> ours)
        : Reference(std::move(reference)), Ours(std::move(ours))
    {
    }

    void Add(double reference, double ours)
    {
        Reference.push_back(reference);
        Ours.push_back(ours);
    }
    std::vector<double> Ratios() const; // Ours[i] / Reference[i]
    double Ratio() const;               // their median
};

// `rounds` rounds of reference(), then ours(); each answers its figure (ms,
// instructions, bytes: the same unit on both sides).
template <class Reference, class Ours>
TPaired Interleave(int rounds, Reference&& reference, Ours&& ours)
{
    TPaired p;
    for (int i = 0; i < rounds; ++i) {
        const double r = reference();
        p.Add(r, ours());
    }
    return p;
}

// A goal met when value <= goal; prints its line and answers whether it was
// met (a quick run answers true).
bool AtMost(const std::string& figure, double value, double goal, const char* unit = "x");
// A goal met when value < goal.
bool Under(const std::string& figure, double value, double goal, const char* unit = " ms");
// The median of the paired ratios against a goal on the ratio, with the
// number of pairs and their spread.
bool RatioAtMost(const std::string& figure, const TPaired& pairs, double goal);

// A figure without a goal, lined up with the goal lines.
void Figure(const std::string& figure, double value, const char* unit, const std::string& note = {});

} // namespace bench
