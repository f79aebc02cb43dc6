/*
 * Checks that number formatting, Qt's own dialogs and the grid's filter texts all change with the
 * program's language. Each test walks a table with one row per language, sets modSistema::Idioma,
 * applies it to the process with AplicarIdiomaProcesso, and only then builds the widgets whose
 * texts it reads. The language and the default locale belong to the whole process, so the fixture
 * puts them back after each test.
 */
#include "core/IdiomaPrograma.h"
#include "core/modSistema.h"
#include "pivotgrid/FilterPopup.h"
#include "platform/VbFormat.h"
#include "shell/modSistema.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileSystemModel>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class LanguageTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        modSistema::Idioma = 1;
        modSistema::AplicarIdiomaProcesso();
        // Comes after AplicarIdiomaProcesso because that call changes the default locale too. In
        // the reverse order, later tests would run with the locale of language 1 instead of the
        // system's.
        QLocale::setDefault(QLocale::system());
    }
};

// Reads every button and label below the window, at any depth and whether or not it has been
// shown, so a dialog can be checked without opening it. Empty texts are left out.
QStringList textosVisiveis(const QWidget* janela)
{
    QStringList textos;
    for (const QAbstractButton* b : janela->findChildren<QAbstractButton*>())
        if (!b->text().isEmpty())
            textos << b->text();
    for (const QLabel* l : janela->findChildren<QLabel*>())
        if (!l->text().isEmpty())
            textos << l->text();
    return textos;
}

} // namespace

// Everything the process shows follows the program's language, not the process's locale: numbers in
// every formatter, Qt's own buttons and dialogs (with their keys), and the grid's item list.
TEST_F(LanguageTest, NumbersQtTextsAndTheGridsListFollowTheProgramsLanguage)
{
    // The words are compared as whole list entries, not as substrings. That is why "Cancel" can be
    // forbidden in the Portuguese row although "Cancelar" is required there.
    const struct {
        int idioma;
        const char *numero, *sim, *nao, *todos, *pesquisar, *cancelar;
        QStringList dialogoArquivo;    // words the open dialog shows
        QStringList outraLingua;       // words that must not show
    } casos[] = {
        {1, "2.328,60", "&Sim", "&Não", "(Todos)", "Pesquisar", "Cancelar",
         {QStringLiteral("&Abrir"), QStringLiteral("Cancelar")},
         {QStringLiteral("&Open"), QStringLiteral("Cancel"), QStringLiteral("Look in:"), QStringLiteral("File &name:"),
          QStringLiteral("Files of type:")}},
        {2, "2,328.60", "&Yes", "&No", "(All)", "Search", "Cancel",
         {QStringLiteral("&Open"), QStringLiteral("Cancel"), QStringLiteral("Look in:")},
         {QStringLiteral("&Abrir"), QStringLiteral("Cancelar")}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.idioma);
        modSistema::Idioma = c.idioma;
        modSistema::AplicarIdiomaProcesso();
        EXPECT_EQ(QLocale(), IdiomaPrograma::Localidade(c.idioma));
        // 2328.6 with two decimals needs both separators, so a formatter that swaps only one of
        // them fails: "2.328,60" against "2,328.60".
        EXPECT_EQ(platform::VbFormat::format(2328.6, QStringLiteral("#,##0.00")), QString::fromUtf8(c.numero));
        EXPECT_EQ(QLocale().toString(2328.6, 'f', 2), QString::fromUtf8(c.numero));

        QMessageBox caixa(QMessageBox::Question, QStringLiteral("t"), QStringLiteral("?"),
                          QMessageBox::Yes | QMessageBox::No);
        EXPECT_EQ(caixa.button(QMessageBox::Yes)->text(), QString::fromUtf8(c.sim));
        EXPECT_EQ(caixa.button(QMessageBox::No)->text(), QString::fromUtf8(c.nao));
        // The first letter answers without Alt, as "s" answers "Sim".
        EXPECT_EQ(caixa.button(QMessageBox::Yes)->shortcut(), QKeySequence::mnemonic(QString::fromUtf8(c.sim)));

        EXPECT_EQ(pivotgrid::FilterPopup::texts().all, QString::fromUtf8(c.todos));
        EXPECT_EQ(pivotgrid::FilterPopup::texts().search, QString::fromUtf8(c.pesquisar));
        EXPECT_EQ(pivotgrid::FilterPopup::texts().cancel, QString::fromUtf8(c.cancelar));
        EXPECT_EQ(pivotgrid::FilterPopup::texts().ok, QStringLiteral("OK"));

        QFileDialog dialogo(nullptr, QStringLiteral("t"));
        // A native dialog has no child widgets to search, so Qt's own version is forced.
        dialogo.setOption(QFileDialog::DontUseNativeDialog);
        dialogo.setAcceptMode(QFileDialog::AcceptOpen);
        const QStringList textos = textosVisiveis(&dialogo);
        for (const QString& palavra : c.dialogoArquivo)
            EXPECT_TRUE(textos.contains(palavra)) << palavra.toStdString() << " in " << textos.join('|').toStdString();
        for (const QString& palavra : c.outraLingua)
            EXPECT_FALSE(textos.contains(palavra)) << palavra.toStdString();
    }
}

// Qt's own catalogue leaves the type column of the file dialogs in English ("Folder"): it follows the
// program's language like the rest of the dialog, in the listing the dialog shows.
TEST_F(LanguageTest, TheFileDialogsTypeColumnFollowsTheProgramsLanguage)
{
    QTemporaryDir pasta;
    ASSERT_TRUE(QDir(pasta.path()).mkdir(QStringLiteral("relatorios")));
    // The path is built from the folder itself so that the provider and the dialog's model are
    // asked about the same entry.
    const QString sub = QDir(pasta.path()).filePath(QStringLiteral("relatorios"));
    const struct {
        int idioma;
        const char *pastaTipo, *unidade;
    } casos[] = {{1, "Pasta", "Unidade"}, {2, "Folder", "Drive"}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.idioma);
        modSistema::Idioma = c.idioma;
        modSistema::AplicarIdiomaProcesso();
        const QFileIconProvider tipos;
        EXPECT_EQ(tipos.type(QFileInfo(sub)), QString::fromUtf8(c.pastaTipo));
        // The root folder is typed as a drive, which covers the second word that depends on the
        // language.
        EXPECT_EQ(tipos.type(QFileInfo(QStringLiteral("/"))), QString::fromUtf8(c.unidade));

        QFileDialog dialogo(nullptr, QStringLiteral("t"), pasta.path());
        dialogo.setOption(QFileDialog::DontUseNativeDialog);
        auto* modelo = dialogo.findChild<QFileSystemModel*>();
        ASSERT_NE(modelo, nullptr);
        QString tipo;
        // The model fills its listing in the background, so the type is asked for again after each
        // round of events. After 20 seconds the loop gives up with an empty text, and the
        // comparison below fails instead of the test hanging.
        QDeadlineTimer prazo(20000);
        while (tipo.isEmpty() && !prazo.hasExpired()) {
            QApplication::processEvents(QEventLoop::AllEvents, 50);
            tipo = modelo->type(modelo->index(sub));
        }
        EXPECT_EQ(tipo, QString::fromUtf8(c.pastaTipo));
    }
}
