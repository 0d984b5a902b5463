#pragma once
// Runs body once to warm caches, then runs times and prints the mean.
#include <QElapsedTimer>
#include <cstdio>

// The mean in milliseconds.
template <typename Body> double timeRuns(const char* what, int runs, Body&& body) {
    body();
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < runs; ++i)
        body();
    const double ms = t.nsecsElapsed() / 1e6 / runs;
    std::printf("%-36s %8.2f ms\n", what, ms);
    return ms;
}

#include <algorithm>
#include <utility>
#include <vector>

// A program figure beside its bare peer's, their runs taken in turn so that
// whatever else a shared machine does falls on both alike, each after an
// untimed step of its own (none warms up: a first load is what it times).
// The medians in milliseconds, program first.
template <typename ProgramSetup, typename Program, typename BareSetup, typename Bare>
std::pair<double, double> timeAfterSetup(const char* what, const char* peer, int runs, ProgramSetup&& setup,
                                         Program&& program, BareSetup&& bareSetup, Bare&& bare) {
    std::vector<double> mine, theirs;
    QElapsedTimer t;
    for (int i = 0; i < runs; ++i) {
        setup();
        t.start();
        program();
        mine.push_back(t.nsecsElapsed() / 1e6);
        bareSetup();
        t.start();
        bare();
        theirs.push_back(t.nsecsElapsed() / 1e6);
    }
    const auto median = [](std::vector<double>& v) {
        std::sort(v.begin(), v.end());
        return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
    };
    const std::pair<double, double> m{median(mine), median(theirs)};
    std::printf("%-36s %8.2f ms   %-36s %8.2f ms   (%.2fx)\n", what, m.first, peer, m.second,
                m.first / m.second);
    return m;
}

// The same after one warm-up of each, with nothing before the runs.
template <typename Program, typename Bare>
std::pair<double, double> timeSideBySide(const char* what, const char* peer, int runs, Program&& program,
                                         Bare&& bare) {
    program();
    bare();
    const auto nothing = [] {};
    return timeAfterSetup(what, peer, runs, nothing, program, nothing, bare);
}
