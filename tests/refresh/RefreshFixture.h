#pragma once

#include "platform/ScriptedServices.h"
#include "platform/Variant.h"

#include <QString>
#include <gtest/gtest.h>

#include <memory>

// Builds Lumetra.dat in the test's program folder the way the build does: sqlite3 over the schema.
void construirBancoSistema();

// A package working copy for each test: Temp/Repository.dat built from the schema in resources,
// the repository connection open on it, and the desktop answered by a script.
class RefreshTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Runs a statement on the repository connection and gives its first value.
    platform::Variant scalar(const QString& sql, const QList<platform::Variant>& values = {}) const;
    void run(const QString& sql, const QList<platform::Variant>& values = {}) const;
    QList<platform::ScriptedServices::Request> boxes() const { return services->requestsOf(QStringLiteral("messageBox")); }

    std::unique_ptr<platform::ScriptedServices> services;
};
