/*
 * Exercises the replaceable Services object and the file dialog request that its save method
 * takes. A ScriptedServices answers calls made through Services::instance() for as long as it
 * lives, taking replies from a queue and recording the requests, so no window opens. The request
 * tests first check the start path and the file ending as plain computations, then run them
 * through a real, modal save dialog driven by a timer. That last test needs a running
 * QApplication, because it looks for the active modal widget.
 */
#include "platform/RealServices.h"
#include "platform/ScriptedServices.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QTimer>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace platform;

TEST(ScriptedServices, RecordsRequestsAndAnswersFromTheScript)
{
    // Kept as an address so that the last check can tell that the very same instance is back once
    // the scripted one goes out of scope.
    Services* before = &Services::instance();
    {
        ScriptedServices s;
        EXPECT_EQ(&Services::instance(), &s);
        // A queued answer serves one box: this vbNo is used up by the first call, so the two boxes
        // after it fall back to their default buttons.
        s.messageBoxAnswers.enqueue(vbNo);
        EXPECT_EQ(Services::instance().messageBox(QStringLiteral("Sair?"), vbYesNo | vbQuestion, QStringLiteral("T")), vbNo);
        // Unscripted boxes answer with their default button.
        EXPECT_EQ(Services::instance().messageBox(QStringLiteral("x"), vbYesNo | vbDefaultButton2, QString()), vbNo);
        // With no default-button flag the first button is the default, hence vbOK here, while
        // vbDefaultButton2 above picked the second button of Yes/No.
        EXPECT_EQ(Services::instance().messageBox(QStringLiteral("x"), vbOKCancel, QString()), vbOK);
        // An input box with nothing scripted reports no value, which callers can tell apart from
        // an empty text.
        EXPECT_FALSE(Services::instance().inputBox(QStringLiteral("Nome"), QString(), QString()).has_value());
        // Under the script this call returns and only leaves its code in exitCode; otherwise the
        // checks below would not run.
        Services::instance().endProgram(3);

        // Three boxes were asked for; the input box and the program end do not count under this
        // kind. The scripted and the unscripted boxes are recorded alike.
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
    // The relative names in the table are resolved against the working folder, so it has to be the
    // temporary root: "demo/Demo.lum" then means the demo folder beside export, not one inside it.
    ASSERT_TRUE(QDir::setCurrent(raiz.path()));
    const QString exportacao = pasta.filePath(QStringLiteral("export"));
    // The proposed folder is export in each case, and the name decides whether it is used.
    // "demo/Demo.lum" leads to an existing folder and wins over export; "nowhere/Demo.lum" does
    // not, so only its last part is kept and the result is export/Demo.lum.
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
    // The working folder belongs to the whole process, so it is put back for later tests, and
    // before the temporary folder is removed at the end of the scope. The loop uses EXPECT, not
    // ASSERT, so a failed case still gets here.
    QDir::setCurrent(anterior);
}

// The type a save takes from its filter: the first pattern's ending; a bare name gets the ending of the filter
// left selected, any other name stays as typed.
TEST(FileDialogRequestTest, ABareNameTakesTheEndingOfTheFilterChosen)
{
    FileDialogRequest pedido;
    pedido.filter = QStringLiteral("Portable Network Graphics (*.png);;Microsoft Windows Bitmap (*.bmp *.dib);;"
                                   "Todos os arquivos (*.*)");
    // Filters count from 1, so 0 and 4 lie outside the list of three and leave the name alone, as
    // does 3, whose *.* names no ending. Filter 2 has two patterns and gives the first, bmp. The
    // dot in "/tmp/pasta.d/a" is in the folder, so the name still counts as bare; an empty name
    // stays empty instead of becoming ".png".
    const struct {
        int filtro;
        QString nome, esperado;
    } casos[] = {
        {1, QStringLiteral("/tmp/Vendas 2024"), QStringLiteral("/tmp/Vendas 2024.png")},
        {2, QStringLiteral("/tmp/Vendas 2024"), QStringLiteral("/tmp/Vendas 2024.bmp")},
        {0, QStringLiteral("/tmp/a"), QStringLiteral("/tmp/a")},
        {3, QStringLiteral("/tmp/a"), QStringLiteral("/tmp/a")},
        {4, QStringLiteral("/tmp/a"), QStringLiteral("/tmp/a")},
        {1, QStringLiteral("/tmp/a.jpg"), QStringLiteral("/tmp/a.jpg")},
        {2, QStringLiteral("/tmp/pasta.d/a"), QStringLiteral("/tmp/pasta.d/a.bmp")},
        {1, QString(), QString()},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.filtro);
        SCOPED_TRACE(c.nome.toStdString());
        pedido.filterIndex = c.filtro;
        EXPECT_EQ(pedido.withChosenSuffix(c.nome), c.esperado);
    }
    EXPECT_EQ(pedido.suffixOfFilter(2), QStringLiteral("bmp"));
    EXPECT_EQ(pedido.suffixOfFilter(3), QString());
}

// The real save dialog gives a bare name the ending of the filter the user picked, so that it asks about the file
// that will be written.
TEST(FileDialogRequestTest, TheRealSaveDialogAddsTheEndingOfThePickedFilter)
{
    QTemporaryDir pasta;
    ASSERT_TRUE(pasta.isValid());
    RealServices reais;
    FileDialogRequest pedido;
    pedido.title = QStringLiteral("Exportar");
    pedido.filter = QStringLiteral("Portable Network Graphics (*.png);;Microsoft Windows Bitmap (*.bmp)");
    pedido.filterIndex = 1;
    pedido.folder = pasta.path();
    bool respondido = false;
    // Has to be queued before saveFileName, which blocks in the dialog's own event loop; the timer
    // fires inside that loop. The captured locals are still alive then, since the test is waiting
    // in the call.
    QTimer::singleShot(0, [&] {
        auto* dialogo = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        auto* tipos = dialogo ? dialogo->findChild<QComboBox*>(QStringLiteral("fileTypeCombo")) : nullptr;
        auto* nome = dialogo ? dialogo->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")) : nullptr;
        // Without these widgets the dialog is closed so that the test fails instead of hanging;
        // respondido stays false and the check after the call reports it.
        if (!tipos || !nome) {
            if (dialogo)
                dialogo->reject();
            return;
        }
        // What a user's choice in the list makes the box say.
        tipos->setCurrentIndex(1);
        // Setting the index from code does not emit these signals, which Qt sends only for a
        // user's choice, so they are emitted by hand.
        emit tipos->activated(1);
        emit tipos->textActivated(tipos->itemText(1));
        nome->setText(QStringLiteral("grafico"));
        // accept is a protected slot of QFileDialog, so it is called by name. The direct
        // connection runs it at once, before respondido is set.
        QMetaObject::invokeMethod(dialogo, "accept", Qt::DirectConnection);
        respondido = true;
    });
    EXPECT_EQ(reais.saveFileName(pedido).toStdString(), QDir(pasta.path()).filePath(QStringLiteral("grafico.bmp")).toStdString());
    EXPECT_TRUE(respondido);
    // The request is also an output: the second entry, index 1 in the combo box, comes back as
    // filter 2 because filters count from 1.
    EXPECT_EQ(pedido.filterIndex, 2);
}
