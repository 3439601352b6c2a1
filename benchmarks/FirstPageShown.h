#pragma once
// The end of a start-up measurement's child process: shows the window,
// waits until it is exposed and has processed its first events, prints
// "shown" (the line the parent times) and returns the exit code.

#include <QCoreApplication>
#include <QTest>
#include <QWidget>

#include <cstdio>

inline int ShowAndReport(QWidget& window) {
    window.show();
    if (!QTest::qWaitForWindowExposed(&window)) return 1;
    QCoreApplication::processEvents();
    std::puts("shown");
    std::fflush(stdout);
    return 0;
}
