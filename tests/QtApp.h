// The one QApplication of the test binary, made on first use by whichever window test runs first.
#pragma once

#include <QApplication>

inline QApplication& TestQtApp() {
    static int argc = 1;
    static char name[] = "quenwick";
    static char* argv[] = {name, nullptr};
    // Never destroyed: Qt must not be torn down after its own statics at exit.
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}
