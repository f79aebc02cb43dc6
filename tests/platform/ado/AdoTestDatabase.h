#pragma once

#include "platform/ado/Connection.h"

#include <QTemporaryDir>

#include <memory>

// A fresh database file in a temporary folder with one table of every column kind.
class AdoTestDatabase {
public:
    AdoTestDatabase();
    QString path() const { return m_dir.filePath(QStringLiteral("test.db")); }
    std::shared_ptr<platform::ado::Connection> connect() const;

    std::shared_ptr<platform::ado::Connection> db;

private:
    QTemporaryDir m_dir;
};
