/*
 * Splits delimited text into rows of fields and compares them with the expected lists, across line
 * endings, quoting, empty lines and unfinished quotes. An open quote takes in delimiters and line
 * ends up to the end of the text.
 */
#include "sources/files/TextFolderReader.h"

#include <gtest/gtest.h>

using sources::files::TextFolderReader;

namespace {

TEST(DelimitedText, SplitsRowsAndFieldsAsSpreadsheetsWriteThem)
{
    struct Case {
        const char* text;
        char delimiter;
        QList<QStringList> rows;
        bool complete;
    };
    const Case cases[] = {
        {"a,b\r\n1,2\r\n", ',', {{"a", "b"}, {"1", "2"}}, true},
        {"a,b\n1,2", ',', {{"a", "b"}, {"1", "2"}}, true},
        {"a;b\r3;4\r", ';', {{"a", "b"}, {"3", "4"}}, true},
        {"\"x,y\",\"say \"\"hi\"\"\"\n", ',', {{"x,y", "say \"hi\""}}, true},
        {"\"two\nlines\",z\n", ',', {{"two\nlines", "z"}}, true},
        {"a,,c,\n", ',', {{"a", "", "c", ""}}, true},
        {"\n\na\n\n", ',', {{"a"}}, true},
        {"ab\"c,d\n", ',', {{"ab\"c", "d"}}, true},  // a quote inside a field is a character
        {"\"open,x\n", ',', {{"open,x\n"}}, false},
        {"", ',', {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Starts as the opposite of the expected answer, so the check passes only if parse() sets
        // it.
        bool complete = !c.complete;
        EXPECT_EQ(TextFolderReader::parse(QString::fromUtf8(c.text), QLatin1Char(c.delimiter), &complete), c.rows);
        EXPECT_EQ(complete, c.complete);
    }
}

} // namespace
