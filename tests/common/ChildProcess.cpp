/*
 * Starts the test program again as a child process that runs one routine chosen by name.
 * ChildRoutine objects enter their functions in a map; the parent passes the name in an
 * environment variable, by which the child knows itself and finds the function. The child needs
 * its QCoreApplication before runChildRoutine(), which reads the arguments from it.
 */
#include "common/ChildProcess.h"

#include <QCoreApplication>
#include <QProcessEnvironment>

#include <cstdio>
#include <map>
#include <string>

namespace testing_support {

namespace {

const char* const kVariable = "LUMETRA_TEST_CHILD";

std::map<std::string, ChildRoutine::Main>& routines()
{
    // Built on first use, so static ChildRoutine objects in other files can register whatever the
    // order of initialisation.
    static std::map<std::string, ChildRoutine::Main> all;
    return all;
}

} // namespace

ChildRoutine::ChildRoutine(const char* name, Main main) { routines()[name] = std::move(main); }

std::unique_ptr<QProcess> startChild(const QString& name, const QStringList& arguments,
                                     const QProcessEnvironment& environment)
{
    return startChildUnder({}, name, arguments, environment);
}

std::unique_ptr<QProcess> startChildUnder(const QStringList& launcher, const QString& name,
                                          const QStringList& arguments, const QProcessEnvironment& environment)
{
    auto child = std::make_unique<QProcess>();
    QProcessEnvironment all = QProcessEnvironment::systemEnvironment();
    all.insert(environment);
    // Inserted last, so an entry of the caller's environment cannot replace the name.
    all.insert(QString::fromLatin1(kVariable), name);
    child->setProcessEnvironment(all);
    child->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // With a launcher, its first word is the program started and this executable becomes one of
    // its arguments.
    const QStringList command = launcher + QStringList{QCoreApplication::applicationFilePath()} + arguments;
    child->start(command.constFirst(), command.mid(1));
    return child;
}

int runChild(const QString& name, const QStringList& arguments, const QProcessEnvironment& environment)
{
    const std::unique_ptr<QProcess> child = startChild(name, arguments, environment);
    // A failed start, a crash or more than two minutes gives -1.
    if (!child->waitForFinished(120000) || child->exitStatus() != QProcess::NormalExit)
        return -1;
    return child->exitCode();
}

bool isChild() { return !qEnvironmentVariableIsEmpty(kVariable); }

int runChildRoutine()
{
    const std::string name = qEnvironmentVariable(kVariable).toStdString();
    const auto found = routines().find(name);
    if (found == routines().end()) {
        std::fprintf(stderr, "child: no routine named %s\n", name.c_str());
        return 125;
    }
    return found->second(QCoreApplication::arguments().mid(1));
}

} // namespace testing_support
