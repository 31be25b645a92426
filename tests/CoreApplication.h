#pragma once

// The event loop of a test binary without widgets (the sources' clients, their
// connection): Qt's core application, made on the first call under the binary's own
// name (WindowTesting.h makes the window's).

#include <QCoreApplication>

#include <cerrno> // program_invocation_short_name

inline void StartCoreApplication()
{
    static int argc = 1;
    static char* argv[] = {program_invocation_short_name, nullptr};
    if (!QCoreApplication::instance())
        new QCoreApplication(argc, argv);
}
