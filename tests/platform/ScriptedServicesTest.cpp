#include "platform/ScriptedServices.h"

#include <gtest/gtest.h>

using namespace platform;

TEST(ScriptedServices, RecordsRequestsAndAnswersFromTheScript)
{
    Services* before = &Services::instance();
    {
        ScriptedServices s;
        EXPECT_EQ(&Services::instance(), &s);
        s.messageBoxAnswers.enqueue(vbNo);
        EXPECT_EQ(Services::instance().messageBox(QStringLiteral("Sair?"), vbYesNo | vbQuestion, QStringLiteral("T")), vbNo);
        // Unscripted boxes answer with their default button.
        EXPECT_EQ(Services::instance().messageBox(QStringLiteral("x"), vbYesNo | vbDefaultButton2, QString()), vbNo);
        EXPECT_EQ(Services::instance().messageBox(QStringLiteral("x"), vbOKCancel, QString()), vbOK);
        EXPECT_FALSE(Services::instance().inputBox(QStringLiteral("Nome"), QString(), QString()).has_value());
        Services::instance().endProgram(3);

        ASSERT_EQ(s.requestsOf(QStringLiteral("messageBox")).size(), 3);
        EXPECT_EQ(s.requests.first().text, QStringLiteral("Sair?"));
        EXPECT_EQ(s.requests.first().style, vbYesNo | vbQuestion);
        EXPECT_EQ(s.exitCode, 3);
    }
    EXPECT_EQ(&Services::instance(), before);
}
