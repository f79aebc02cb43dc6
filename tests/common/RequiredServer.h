#pragma once

#include <gtest/gtest.h>

#include <string>

namespace testing_support {

// True when the run must reach every server the test script starts (LUMETRA_REQUIRE_SERVERS=1, set by
// scripts/test.sh): a test whose server is missing then fails instead of skipping.
bool serversRequired();

// Empty when the server scripts/servers.sh or scripts/ftpserver.sh exports under LUMETRA_TEST_<name>_* is
// there; otherwise a sentence that names the server and the variable that is missing. Names: PG, MARIADB,
// FTP (explicit TLS), FTP_PLAIN (no TLS), FTP_OTHERNAME (certificate for another host name).
std::string missingServer(const std::string& name);

} // namespace testing_support

// In a test or its SetUp: goes on when the named server is there; otherwise fails under
// LUMETRA_REQUIRE_SERVERS=1 and skips in a developer's partial run, saying which server is missing.
#define LUMETRA_NEED_SERVER(name)                                                      \
    do {                                                                               \
        const std::string lumetraMissing_ = ::testing_support::missingServer(name);    \
        if (!lumetraMissing_.empty()) {                                                \
            if (::testing_support::serversRequired())                                  \
                GTEST_FAIL() << lumetraMissing_;                                       \
            else                                                                       \
                GTEST_SKIP() << lumetraMissing_;                                       \
        }                                                                              \
    } while (false)
