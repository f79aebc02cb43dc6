#pragma once

#include "platform/ScriptedServices.h"

#include <QString>
#include <gtest/gtest.h>

#include <memory>

// A package working copy for each test: Temp/Repository.dat built from the template's schema,
// the repository connection open on it, and the desktop answered by a script.
class RepositoryTest : public ::testing::Test {
public:
    // Builds a template database from resources/repository.sql at path with our own connection.
    static void buildTemplate(const QString& path);

protected:
    void SetUp() override;
    void TearDown() override;

    static QString tempFolder();
    static QString repositoryPath();
    // The message boxes shown so far.
    QList<platform::ScriptedServices::Request> boxes() const { return services->requestsOf(QStringLiteral("messageBox")); }
    int count(const QString& sql) const;

    std::unique_ptr<platform::ScriptedServices> services;
};
