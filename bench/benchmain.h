#pragma once

#include <QApplication>
#include <benchmark/benchmark.h>

// The main() of a benchmark that needs widgets: on the X display when there is one (the editor's
// answers are measured as a user sees them), offscreen otherwise.
inline int runWidgetBenchmarks(int argc, char **argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM") && !qEnvironmentVariableIsSet("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
