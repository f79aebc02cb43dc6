#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace testing_support {

// A routine that the test binary runs in a child process of its own: the test binary is started again
// through QProcess (posix_spawn underneath), never made by fork() of this multithreaded process. The
// child shares the program folder (LUMETRA_HOME) and runs the routine instead of the tests; its return
// value is the exit code. Registered at namespace scope:
//   const testing_support::ChildRoutine tomarTrava("tomarTrava", [](const QStringList& args) { ...; return 0; });
class ChildRoutine {
public:
    using Main = std::function<int(const QStringList& arguments)>;
    ChildRoutine(const char* name, Main main);
};

// Starts the named routine in a child with the arguments, and with the variables of `environment` over this
// process's own; the caller waits on it, reads its standard output or kills it.
std::unique_ptr<QProcess> startChild(const QString& name, const QStringList& arguments = {},
                                     const QProcessEnvironment& environment = {});

// The same, started through `launcher` (a program and its arguments, which ends by running the rest of its
// command line), for a child that needs a setting of the system of its own.
std::unique_ptr<QProcess> startChildUnder(const QStringList& launcher, const QString& name,
                                          const QStringList& arguments = {},
                                          const QProcessEnvironment& environment = {});

// Runs the named routine in a child to its end: its exit code, or -1 when it crashed or ran past 120 s.
int runChild(const QString& name, const QStringList& arguments = {}, const QProcessEnvironment& environment = {});

// For the test main: true when this process was started as a child (it then runs runChildRoutine()).
bool isChild();
int runChildRoutine();

} // namespace testing_support
