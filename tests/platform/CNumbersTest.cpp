#include "platform/CNumbers.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <string>

// Qt hands the user's locale to the C library as the program starts; after adopt() the C library writes
// and reads numbers by the C rules and keeps the user's locale for the rest.
TEST(CNumbers, AdoptKeepsTheUsersLocaleForAllButNumbers)
{
    const std::string before = std::setlocale(LC_ALL, nullptr);
    ASSERT_NE(std::setlocale(LC_ALL, "pt_BR.UTF-8"), nullptr) << "the locale pt_BR.UTF-8 is missing (scripts/deps.sh test)";
    char text[64];
    std::snprintf(text, sizeof text, "%.2f", 103.95);
    EXPECT_STREQ(text, "103,95");

    platform::CNumbers::adopt();
    std::snprintf(text, sizeof text, "%.2f %g %.16G", 103.95, 16.85546875, 2326.8);
    EXPECT_STREQ(text, "103.95 16.8555 2326.8");
    char* end = nullptr;
    EXPECT_EQ(std::strtod("103.95", &end), 103.95);
    EXPECT_STREQ(end, "");
    EXPECT_STREQ(std::setlocale(LC_CTYPE, nullptr), "pt_BR.UTF-8");
    EXPECT_STREQ(std::setlocale(LC_TIME, nullptr), "pt_BR.UTF-8");
    EXPECT_STREQ(std::setlocale(LC_MONETARY, nullptr), "pt_BR.UTF-8");
    std::setlocale(LC_ALL, before.c_str());
}
