#include "platform/ScriptedServices.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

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

// A file dialog opens on a path that exists: the proposed name in the folder, or a path of the
// name's own when its folder is there, never a relative path joined to another folder.
TEST(FileDialogRequestTest, TheStartPathLiesInAFolderThatExists)
{
    QTemporaryDir raiz;
    ASSERT_TRUE(raiz.isValid());
    const QDir pasta(raiz.path());
    ASSERT_TRUE(pasta.mkpath(QStringLiteral("demo")));
    ASSERT_TRUE(pasta.mkpath(QStringLiteral("export")));
    const QString anterior = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(raiz.path()));
    const QString exportacao = pasta.filePath(QStringLiteral("export"));
    const struct {
        const char* caso;
        QString folder, fileName, esperado;
    } casos[] = {
        {"no name", exportacao, QString(), exportacao},
        {"a bare name", exportacao, QStringLiteral("Demo.lum"), pasta.filePath(QStringLiteral("export/Demo.lum"))},
        {"a relative path from the working folder", exportacao, QStringLiteral("demo/Demo.lum"),
         pasta.filePath(QStringLiteral("demo/Demo.lum"))},
        {"an absolute path", exportacao, pasta.filePath(QStringLiteral("demo/Demo.lum")),
         pasta.filePath(QStringLiteral("demo/Demo.lum"))},
        {"a path whose folder is gone", exportacao, pasta.filePath(QStringLiteral("gone/Demo.lum")),
         pasta.filePath(QStringLiteral("export/Demo.lum"))},
        {"a relative path that leads nowhere", exportacao, QStringLiteral("nowhere/Demo.lum"),
         pasta.filePath(QStringLiteral("export/Demo.lum"))},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        FileDialogRequest pedido;
        pedido.folder = c.folder;
        pedido.fileName = c.fileName;
        EXPECT_EQ(pedido.startPath(), c.esperado);
        EXPECT_TRUE(QFileInfo(pedido.startPath()).absoluteDir().exists());
    }
    QDir::setCurrent(anterior);
}
