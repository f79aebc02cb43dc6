/*
 * Redirects the ODBC driver manager to files in a temporary folder through environment variables,
 * and gives the variables their old values back at the end. Environment is declared after the
 * folder in OdbcSetup, so it is destroyed first: the variables stop naming the folder before it is
 * removed.
 */
#include "common/OdbcSetup.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace testing_support {

Environment::~Environment()
{
    for (const auto& [name, value] : m_saved) {
        if (value)
            qputenv(name.c_str(), *value);
        else
            qunsetenv(name.c_str());
    }
}

void Environment::set(const char* name, const QByteArray& value)
{
    // Only the first set of a name saves the old value; a second would save the test's own. An
    // empty optional means the variable was unset, which differs from set but empty.
    if (!m_saved.count(name))
        m_saved[name] = qEnvironmentVariableIsSet(name) ? std::optional<QByteArray>(qgetenv(name)) : std::nullopt;
    qputenv(name, value);
}

OdbcSetup::OdbcSetup()
    : m_dir(QDir::tempPath() + QStringLiteral("/lumetra-odbc-XXXXXX"))
{
    m_environment.set("ODBCINI", m_dir.filePath(QStringLiteral("odbc.ini")).toUtf8());
}

void OdbcSetup::writeDataSources(const QString& entries)
{
    QFile ini(m_dir.filePath(QStringLiteral("odbc.ini")));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write(entries.toUtf8());
}

void OdbcSetup::registerDrivers(const QList<QPair<QString, QString>>& drivers)
{
    const QString folder = m_dir.filePath(QStringLiteral("system"));
    ASSERT_TRUE(QDir().mkpath(folder));
    QFile ini(folder + QStringLiteral("/odbcinst.ini"));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    for (const auto& [name, library] : drivers)
        ini.write(QStringLiteral("[%1]\nDriver = %2\n\n").arg(name, library).toUtf8());
    m_environment.set("ODBCSYSINI", folder.toUtf8());
}

QString OdbcSetup::copyOf(const QString& library, const QString& fileName)
{
    const QString copy = m_dir.filePath(fileName);
    // QFile::copy does not overwrite, so a fileName used twice fails here.
    EXPECT_TRUE(QFile::copy(library, copy)) << library.toStdString();
    return copy;
}

QString OdbcSetup::library(const QString& fileName)
{
    return QStringLiteral("/usr/lib/x86_64-linux-gnu/odbc/") + fileName;
}

} // namespace testing_support
