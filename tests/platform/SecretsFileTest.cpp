/*
 * Checks the reading of a file of name=value lines against a list of names that must be there with
 * a given length. Each test writes its own file into a temporary folder and loads it with the
 * shared kRequired list. A load either returns the values or throws a RuntimeError that names the
 * file and the problem but does not quote a secret.
 */
#include "platform/RuntimeError.h"
#include "platform/SecretsFile.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace platform;

namespace {

// The number is the exact length of the value: "a#=b" fits Alpha's 4 and "xy" fits Beta's 2.
const QList<SecretsFile::Required> kRequired = {{QStringLiteral("Alpha"), 4}, {QStringLiteral("Beta"), 2}};

// The file is flushed and closed when f goes out of scope, so the returned path can be read at
// once.
QString writeSecrets(const QTemporaryDir& dir, const QByteArray& content)
{
    const QString path = dir.filePath(QStringLiteral("Lumetra.secrets"));
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(content);
    return path;
}

TEST(SecretsFile, ReadsEveryRequiredSecret)
{
    QTemporaryDir dir;
    // Only the first "=" separates, and "#" starts a comment only at the start of a line, so Alpha
    // keeps "a#=b". Both line endings and a blank line are accepted, and the name Other, which is
    // not required, does no harm.
    const QString path = writeSecrets(dir, "# comment\r\nAlpha=a#=b\r\n\r\nBeta=xy\nOther=1\n");
    const auto secrets = SecretsFile::load(path, kRequired);
    EXPECT_EQ(secrets.value(QStringLiteral("Alpha")), QStringLiteral("a#=b"));
    EXPECT_EQ(secrets.value(QStringLiteral("Beta")), QStringLiteral("xy"));
}

TEST(SecretsFile, MissingOrIncompleteFileIsAClearErrorWithoutValues)
{
    QTemporaryDir dir;
    const struct {
        const char* name;
        QByteArray content; // empty: no file
        const char* mentions;
    } cases[] = {
        {"no file", QByteArray(), "could not be read"},
        {"missing secret", "Alpha=SECR\n", "Beta"},
        {"wrong length", "Alpha=SECRETVALUE\nBeta=xy\n", "Alpha"},
    };
    for (const auto& c : cases) {
        // Clears what an earlier case wrote, so that a case without content really has no file.
        QFile::remove(dir.filePath(QStringLiteral("Lumetra.secrets")));
        const QString path = c.content.isEmpty() ? dir.filePath(QStringLiteral("Lumetra.secrets"))
                                                 : writeSecrets(dir, c.content);
        try {
            SecretsFile::load(path, kRequired);
            ADD_FAILURE() << c.name;
        } catch (const RuntimeError& e) {
            EXPECT_TRUE(e.description().contains(QLatin1String(c.mentions))) << c.name << ": " << e.what();
            EXPECT_TRUE(e.description().contains(QLatin1String("Lumetra.secrets"))) << c.name;
            // SECR is the whole value in one case and the start of the 11-character value in
            // another, so this one search finds a leak in either.
            EXPECT_FALSE(e.description().contains(QLatin1String("SECR"))) << c.name;
            EXPECT_FALSE(QString::fromUtf8(e.what()).contains(QLatin1String("SECR"))) << c.name;
        }
    }
}

} // namespace
