/*
 * Checks the conversion between QColor and numbers that hold red in the low byte, and the reading
 * of such numbers from text. -1 and an invalid QColor stand for each other, and text that is no
 * usable number yields the caller's fallback.
 */
#include "platform/Color.h"

#include <gtest/gtest.h>

using namespace platform;

TEST(Color, ConvertsBetweenStoredNumbersAndColours)
{
    EXPECT_EQ(Color::fromVb(0x0000FF), QColor(255, 0, 0));
    EXPECT_EQ(Color::fromVb(0xFF0000), QColor(0, 0, 255));
    EXPECT_EQ(Color::fromVb(16777215), QColor(Qt::white));
    EXPECT_FALSE(Color::fromVb(-1).isValid());
    EXPECT_TRUE(Color::fromVb(0x8000000F).isValid());
    EXPECT_EQ(Color::toVb(QColor(13, 165, 223)), 13 + 165 * 256 + 223 * 65536);
    EXPECT_EQ(Color::toVb(QColor()), -1);
    for (qint32 v : {0, 1, 0x123456, 0xFFFFFF})
        EXPECT_EQ(Color::toVb(Color::fromVb(v)), v);
}

TEST(Color, DecimalTextIsReadLeniently)
{
    // The fallback is 7: 16777216 is one past white and gets it, while 2147483663 is 0x8000000F
    // and is kept, as a negative qint32.
    const struct {
        const char* text;
        qint32 expected;
    } cases[] = {
        {"16777215", 16777215}, {" 255 ", 255}, {"-1", -1}, {"", 7}, {"abc", 7},
        {"16777216", 7},        {"-2", 7},      {"12.5", 7}, {"2147483663", qint32(0x8000000F)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Color::parseDecimal(QString::fromUtf8(c.text), 7), c.expected) << c.text;
    EXPECT_EQ(Color::fromDecimalText(QStringLiteral("x"), QColor(Qt::green)), QColor(Qt::green));
    EXPECT_EQ(Color::toDecimalText(QColor(Qt::white)), QStringLiteral("16777215"));
}
