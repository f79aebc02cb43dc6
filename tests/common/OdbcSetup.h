#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QTemporaryDir>

#include <map>
#include <optional>
#include <string>

namespace testing_support {

// Environment variables set for a while and put back as they were.
class Environment {
public:
    Environment() = default;
    Environment(const Environment&) = delete;
    Environment& operator=(const Environment&) = delete;
    ~Environment();

    void set(const char* name, const QByteArray& value);

private:
    std::map<std::string, std::optional<QByteArray>> m_saved;
};

// What the driver manager reads of ODBC while this lives, written by the test in a folder of its own: the user's
// odbc.ini (ODBCINI) and the drivers it knows (ODBCSYSINI), with copies of drivers' libraries under other names.
class OdbcSetup {
public:
    OdbcSetup();

    // Entries of data sources: name, then "key = value" lines.
    void writeDataSources(const QString& entries);
    // The drivers the driver manager knows: name and library file, and those alone (to a process started afterwards:
    // one whose driver manager listed the drivers before keeps that list).
    void registerDrivers(const QList<QPair<QString, QString>>& drivers);
    // A copy of a driver's library, by its full path, under another file name in the folder; its full path.
    QString copyOf(const QString& library, const QString& fileName);

    // The libraries of the drivers Debian ships.
    static QString library(const QString& fileName);

private:
    QTemporaryDir m_dir;
    Environment m_environment;
};

} // namespace testing_support
