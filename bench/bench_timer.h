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
