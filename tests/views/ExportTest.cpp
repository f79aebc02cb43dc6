/*
 * Drives the export dialog frmExportar on the PainelVendasTest fixture: its layout and defaults,
 * dragging, keyboard use, the files it writes and the folder it proposes. The save dialog is
 * scripted: a test queues the file name in services.fileAnswers, clicks Export, then looks at the
 * recorded request and at the message boxes from caixas(). Answers and requests outlive a single
 * dialog, so tests that run several exports clear what the previous one left. Written files go to
 * temporary folders and are read back from there, workbooks by unpacking the archive.
 */
#include "views/PainelVendas.h"

#include "common/TestMain.h"
#include "core/modSistema.h"
#include "pivotcontrol/Quadrixtended.h"
#include "platform/Services.h"
#include "platform/TwipsPerPixel.h"
#include "views/frmExportar.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>
#include <zip.h>

#include <functional>

using pivotcontrol::Quadrixtended;

namespace views_test {
namespace {

// The text of every entry of an .xlsx workbook, joined; empty when it is no archive.
QString conteudoXlsx(const QString& arquivo)
{
    int erro = 0;
    // Opened read-only, so that looking at the workbook cannot change it. libzip takes the name as
    // bytes, hence encodeName.
    zip_t* z = zip_open(QFile::encodeName(arquivo).constData(), ZIP_RDONLY, &erro);
    if (!z)
        return {};
    QByteArray tudo;
    for (zip_int64_t i = 0; i < zip_get_num_entries(z, 0); ++i) {
        // An entry that cannot be opened is passed over: its text is missing from the result, but
        // the others are still read.
        if (zip_file_t* f = zip_fopen_index(z, i, 0)) {
            char bloco[8192];
            zip_int64_t n;
            // zip_fread gives the number of bytes read, 0 at the end of the entry and -1 on an
            // error, so either ends the loop. The cast to int loses nothing, as one read is at
            // most 8192 bytes.
            while ((n = zip_fread(f, bloco, sizeof bloco)) > 0)
                tudo.append(bloco, int(n));
            zip_fclose(f);
        }
    }
    zip_close(z);
    // Decoded only when all bytes are joined, because a multi-byte character can be split between
    // two reads.
    return QString::fromUtf8(tudo);
}

// A file that cannot be opened reads as an empty string, just like an empty file.
QString lerTexto(const QString& arquivo)
{
    QFile f(arquivo);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// Place and size in twips at 15 to the pixel, with the place relative to the parent widget: a
// width of 417 pixels gives 6255.
QRect emTwips(const QWidget* w)
{
    return QRect(w->x() * 15, w->y() * 15, w->width() * 15, w->height() * 15);
}

// A folder in which nobody can create a file for as long as it lives, not even the superuser
// (who is also kept out by the immutable flag where the file system has one).
class PastaTrancada {
public:
    explicit PastaTrancada(const QString& pasta) : m_pasta(pasta)
    {
        QFile::setPermissions(pasta, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup);
        // Permission bits do not stop root from creating files, so for root the immutable flag is
        // tried as well.
        if (geteuid() == 0)
            m_imutavel = marcar(true);
    }
    // Undoes the lock in reverse order: an immutable folder refuses a change of permissions, so
    // the flag has to go before write access comes back. Until both are done, the temporary folder
    // could not be emptied and removed.
    ~PastaTrancada()
    {
        if (m_imutavel)
            marcar(false);
        QFile::setPermissions(m_pasta, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    // Finds out by trying to create a file, since setting the permissions or the flag may have had
    // no effect on this file system. A probe that does get created is removed again, so it does
    // not show up in a later listing of the folder.
    bool trancada() const
    {
        QFile prova(QDir(m_pasta).filePath(QStringLiteral("prova")));
        if (!prova.open(QIODevice::WriteOnly))
            return true;
        prova.remove();
        return false;
    }

private:
    bool marcar(bool ligar)
    {
        // The flag calls need an open descriptor; reading is enough for a folder, and O_DIRECTORY
        // makes the open fail on anything else.
        const int fd = ::open(QFile::encodeName(m_pasta).constData(), O_RDONLY | O_DIRECTORY);
        if (fd < 0)
            return false;
        int flags = 0;
        // The current flags are read first so that only the immutable bit changes and the folder's
        // other flags are written back as they were.
        bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        if (ok) {
            flags = ligar ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
            ok = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        }
        ::close(fd);
        return ok;
    }

    QString m_pasta;
    // True only when the flag was really set; otherwise the destructor leaves the flags alone.
    bool m_imutavel = false;
};

using ExportacaoTest = PainelVendasTest;

TEST_F(ExportacaoTest, TheDialogHasItsControlsTextsAndDefaults)
{
    frmExportar dialogo(host.get());
    EXPECT_EQ(dialogo.objectName(), QStringLiteral("frmExportar"));
    EXPECT_EQ(dialogo.PainelAtivo, host.get());
    // Only the size is compared, as the place of a top-level window is up to the window system.
    EXPECT_EQ(emTwips(&dialogo).size(), QSize(6255, 6600));
    // Places are relative to each control's parent, so the radio buttons and check boxes count
    // from the corner of their group box and not from that of the dialog.
    const struct {
        QWidget* controle;
        QRect lugar;
        QString texto;
    } controles[] = {
        {dialogo.grpTipo(), {240, 1200, 5775, 1455}, dialogo.grpTipo()->title()},
        {dialogo.optExcel(), {360, 480, 3495, 360}, dialogo.optExcel()->text()},
        {dialogo.optWeb(), {360, 840, 3495, 360}, dialogo.optWeb()->text()},
        {dialogo.grpConfiguracoes(), {240, 2880, 5775, 2295}, dialogo.grpConfiguracoes()->title()},
        {dialogo.chkTotais(), {360, 600, 2175, 255}, dialogo.chkTotais()->text()},
        {dialogo.chkNumerosFormatados(), {360, 960, 3975, 255}, dialogo.chkNumerosFormatados()->text()},
        {dialogo.chkCores(), {360, 1320, 2175, 255}, dialogo.chkCores()->text()},
        {dialogo.chkMesclar(), {360, 1680, 3375, 255}, dialogo.chkMesclar()->text()},
        {dialogo.cmdExportar(), {3240, 5760, 1335, 615}, dialogo.cmdExportar()->text()},
        {dialogo.cmdFechar(), {4680, 5760, 1335, 615}, dialogo.cmdFechar()->text()},
    };
    // Paired with controles by index: a control added there needs its caption at the same position
    // here, or the loop compares the wrong texts or runs past the end of this list.
    const QStringList textos = {"Tipo de arquivo", "Planilha Microsoft Excel (XLSX)", "Página da Web (HTML)", "Configurações",
                                "Incluir totais", "Exportar números formatados", "Incluir cores", "Mesclar linhas e colunas",
                                "Exportar...", "Fechar"};
    for (size_t i = 0; i < std::size(controles); ++i) {
        SCOPED_TRACE(textos[int(i)].toStdString());
        EXPECT_EQ(emTwips(controles[i].controle), controles[i].lugar);
        EXPECT_EQ(controles[i].texto, textos[int(i)]);
    }
    EXPECT_EQ(dialogo.lblTitulo()->text(), QStringLiteral("Exportar visão"));
    EXPECT_EQ(dialogo.chkTotais()->parentWidget(), dialogo.grpConfiguracoes());
    EXPECT_EQ(dialogo.optWeb()->parentWidget(), dialogo.grpTipo());
    EXPECT_TRUE(dialogo.optExcel()->isChecked());
    EXPECT_FALSE(dialogo.optWeb()->isChecked());
    for (QCheckBox* caixa : {dialogo.chkTotais(), dialogo.chkNumerosFormatados(), dialogo.chkCores(), dialogo.chkMesclar()})
        EXPECT_TRUE(caixa->isChecked());
}

// Both group boxes move the dialog like its background does.
TEST_F(ExportacaoTest, TheGroupBoxesDragTheDialog)
{
    frmExportar dialogo(host.get());
    dialogo.show();
    QApplication::processEvents();
    for (QWidget* parte : {static_cast<QWidget*>(dialogo.grpTipo()), static_cast<QWidget*>(dialogo.grpConfiguracoes())}) {
        SCOPED_TRACE(parte->objectName().toStdString());
        // Taken afresh for each box, because the drag of the first one has already moved the
        // dialog.
        const QPoint antes = dialogo.pos();
        // Six pixels in from the lower right corner, where the box has no control of its own.
        const QPointF local(parte->width() - 6, parte->height() - 6);
        const QPointF global = parte->mapToGlobal(local);
        QMouseEvent aperta(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(parte, &aperta);
        // A move event names no button of its own; the held left button appears only in the set of
        // pressed buttons. Local and global positions shift by the same 25 and 15 pixels, since
        // the box has not moved yet when the event is made.
        QMouseEvent move(QEvent::MouseMove, local + QPointF(25, 15), global + QPointF(25, 15), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(parte, &move);
        QMouseEvent solta(QEvent::MouseButtonRelease, local + QPointF(25, 15), global + QPointF(25, 15), Qt::LeftButton,
                          Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(parte, &solta);
        EXPECT_EQ(dialogo.pos(), antes + QPoint(25, 15));
    }
}

// From the keyboard alone: Return or Enter presses the button that has the focus, as Space does, and nothing
// else; on a check box it leaves the box and the dialog as they were.
TEST_F(ExportacaoTest, ReturnOrEnterPressesTheFocusedButton)
{
    host->setControle(visao('A'));
    const struct {
        const char* caso;
        int tecla;
        Qt::KeyboardModifiers modificadores;
        bool exportar; // the focus: Export, else Close
        bool caixa;    // the focus on the totals box instead
        bool pedeArquivo;
        int resultado; // -1: the dialog is still open
    } casos[] = {
        {"Return on Export", Qt::Key_Return, Qt::NoModifier, true, false, true, QDialog::Accepted},
        {"keypad Enter on Export", Qt::Key_Enter, Qt::KeypadModifier, true, false, true, QDialog::Accepted},
        {"Return on Close", Qt::Key_Return, Qt::NoModifier, false, false, false, QDialog::Rejected},
        {"Return on a check box", Qt::Key_Return, Qt::NoModifier, false, true, false, -1},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        services.requests.clear();
        frmExportar dialogo(host.get());
        // -1 is neither Accepted nor Rejected and so marks a dialog that has not ended. A new
        // QDialog starts at 0, which equals Rejected, so without this line the Close case would
        // pass even if the key did nothing.
        dialogo.setResult(-1);
        dialogo.show();
        QApplication::processEvents();
        QWidget* foco = c.caixa ? static_cast<QWidget*>(dialogo.chkTotais())
                                : (c.exportar ? static_cast<QWidget*>(dialogo.cmdExportar()) : dialogo.cmdFechar());
        foco->setFocus(Qt::TabFocusReason);
        // focusWidget() names the dialog's focus child even while the window is not the active
        // one, which hasFocus() would not.
        ASSERT_EQ(dialogo.focusWidget(), foco);
        // An empty name acts as a cancelled save dialog: pressing Export gets as far as asking for
        // a file, nothing is written, and the dialog still ends as Accepted.
        services.fileAnswers.enqueue(QString());
        QKeyEvent tecla(QEvent::KeyPress, c.tecla, c.modificadores);
        QApplication::sendEvent(foco, &tecla);
        EXPECT_EQ(services.requestsOf(QStringLiteral("saveFileName")).size(), c.pedeArquivo ? 1 : 0);
        EXPECT_EQ(dialogo.result(), c.resultado);
        EXPECT_TRUE(dialogo.chkTotais()->isChecked());
        // Cases that never ask for a file leave the answer in the queue, where the next case would
        // pick it up.
        services.fileAnswers.clear();
    }
}

TEST_F(ExportacaoTest, ExportWritesTheChosenKindOfFileAndTellsSo)
{
    QTemporaryDir pasta;
    Quadrixtended* a = visao('A');
    host->setControle(a);
    enum Tipo { Excel, Html, Nenhum };
    const struct {
        const char* caso;
        Tipo tipo;
        bool totais;
        QString resposta;
        // Set only for the cases that must write a file; the loop also uses it to choose between
        // expecting the success message and expecting none.
        std::function<void(const QString&)> verificar;
    } casos[] = {
        {"a workbook", Excel, true, pasta.filePath(QStringLiteral("out.xlsx")),
         [](const QString& f) {
             const QString conteudo = conteudoXlsx(f);
             EXPECT_TRUE(conteudo.contains(QStringLiteral("Norte")));
             // The sheet is called after the dashboard.
             EXPECT_TRUE(conteudo.contains(QStringLiteral("<sheet name=\"Vendas\"")));
         }},
        {"cancelled", Excel, true, QString(), {}},
        {"a web page", Html, true, pasta.filePath(QStringLiteral("out.html")),
         [](const QString& f) {
             const QString pagina = lerTexto(f);
             EXPECT_TRUE(pagina.contains(QStringLiteral("Norte")));
             EXPECT_TRUE(pagina.contains(QStringLiteral("<title>Vendas</title>")));
             // Text with angle brackets and an ampersand has to reach the page as entities, and
             // its raw form must not occur anywhere.
             EXPECT_TRUE(pagina.contains(QStringLiteral("&lt;b&gt;&amp;")));
             EXPECT_FALSE(pagina.contains(QStringLiteral("<b>&")));
             EXPECT_TRUE(pagina.contains(QStringLiteral("Total")));
         }},
        {"a web page without totals", Html, false, pasta.filePath(QStringLiteral("semtotais.html")),
         [](const QString& f) {
             const QString pagina = lerTexto(f);
             // Comes before the absence check because a missing or empty file would contain no
             // "Total" either.
             EXPECT_TRUE(pagina.contains(QStringLiteral("Norte")));
             EXPECT_FALSE(pagina.contains(QStringLiteral("Total")));
         }},
        {"neither kind chosen", Nenhum, true, pasta.filePath(QStringLiteral("nada.xlsx")), {}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        // The caption shows whether the export went through: it is empty after a successful one
        // and unchanged after a cancelled one or when no kind is chosen. It is set in each round
        // because a success clears it.
        a->setHeaderCaption(QStringLiteral("Cabeçalho"));
        frmExportar dialogo(host.get());
        dialogo.show();
        if (c.tipo == Html) {
            dialogo.optWeb()->setChecked(true);
        } else if (c.tipo == Nenhum) {
            // Qt ignores unchecking the checked button of an exclusive group, so exclusivity is
            // switched off first to reach the state in which neither kind is chosen.
            dialogo.optExcel()->setAutoExclusive(false);
            dialogo.optExcel()->setChecked(false);
        }
        dialogo.chkTotais()->setChecked(c.totais);
        // The case with neither kind chosen does queue a name, so when no file appears there, it
        // is not for lack of an answer.
        if (!c.resposta.isEmpty())
            services.fileAnswers.enqueue(c.resposta);
        dialogo.cmdExportar()->click();
        // The dialog closes in each of the cases, also when the save dialog is cancelled or no
        // kind is chosen.
        EXPECT_FALSE(dialogo.isVisible());

        const auto pedidos = services.requestsOf(QStringLiteral("saveFileName"));
        if (c.tipo == Nenhum) {
            EXPECT_TRUE(pedidos.isEmpty());
            EXPECT_FALSE(QFile::exists(c.resposta));
            // No save dialog was asked for, so the queued name is still there and would answer a
            // later request.
            services.fileAnswers.clear();
        } else {
            ASSERT_EQ(pedidos.size(), 1);
            const platform::FileDialogRequest& pedido = pedidos.first().fileDialog;
            EXPECT_EQ(pedido.title, modSistema::ObterTexto(c.tipo == Excel ? Texto::PlanilhaExcel : Texto::PaginaWeb));
            EXPECT_EQ(pedido.filter, c.tipo == Excel ? QStringLiteral("Microsoft Excel (*.xlsx)")
                                                     : QStringLiteral("HyperText Markup Language (*.html)"));
            EXPECT_EQ(pedido.defaultSuffix, c.tipo == Excel ? QStringLiteral("xlsx") : QStringLiteral("html"));
        }
        if (c.verificar) {
            c.verificar(c.resposta);
            EXPECT_EQ(a->HeaderCaption(), QString());
            ASSERT_EQ(caixas().size(), 1);
            EXPECT_EQ(caixas().first().text, modSistema::ObterTexto(Texto::CuboExportadoSucesso));
            EXPECT_EQ(caixas().first().title, modSistema::ObterTexto(Texto::Informacao));
            EXPECT_EQ(caixas().first().style, platform::vbInformation | platform::vbOKOnly);
        } else {
            EXPECT_EQ(a->HeaderCaption(), QStringLiteral("Cabeçalho"));
            EXPECT_TRUE(caixas().isEmpty());
        }
        // Requests and message boxes are counted per case, so those of this round must not be seen
        // by the next.
        services.requests.clear();
    }
}

// The save dialog starts in the folder of the last export, in this run and the next (Lumetra.ini), and
// never in the program folder.
TEST_F(ExportacaoTest, TheDialogStartsInTheFolderOfTheLastExport)
{
    host->setControle(visao('A'));
    QTemporaryDir primeira, segunda;
    QString apagada;
    {
        // The folder is deleted at the end of this block, which leaves in apagada a path that did
        // exist but no longer does.
        QTemporaryDir efemera;
        apagada = efemera.path();
    }
    // Runs one export in a new dialog and returns the folder that the save dialog was asked to
    // start in. As the dialog is new each time, a remembered folder has to come from the stored
    // setting and not from the form. An empty file name cancels.
    auto exportar = [&](const QString& arquivo, bool web) {
        services.requests.clear();
        frmExportar dialogo(host.get());
        dialogo.show();
        dialogo.optWeb()->setChecked(web);
        services.fileAnswers.enqueue(arquivo);
        dialogo.cmdExportar()->click();
        const auto pedidos = services.requestsOf(QStringLiteral("saveFileName"));
        return pedidos.isEmpty() ? QStringLiteral("no dialog") : pedidos.first().fileDialog.folder;
    };
    // With the setting cleared, the first export shows the fallback folder. Its exact place is
    // left open: it must exist and must not be the program folder.
    modSistema::GravarIni(QStringLiteral("Export Folder"), QString());
    const QString inicial = exportar(primeira.filePath(QStringLiteral("a.xlsx")), false);
    EXPECT_TRUE(QFileInfo(inicial).isDir()) << inicial.toStdString();
    EXPECT_NE(QDir(inicial), QDir(testing_support::programFolder()));
    // The calls build on each other: this one starts in the folder the workbook went to and, by
    // saving to segunda, moves the setting on. A web page and a workbook thus share one remembered
    // folder.
    EXPECT_EQ(exportar(segunda.filePath(QStringLiteral("b.html")), true), primeira.path());
    EXPECT_EQ(modSistema::LerIni(QStringLiteral("Export Folder")), segunda.path());
    EXPECT_EQ(exportar(QString(), false), segunda.path());
    // A folder that is gone is not offered.
    modSistema::GravarIni(QStringLiteral("Export Folder"), apagada);
    // The fallback is the same folder as with the setting cleared.
    EXPECT_EQ(exportar(QString(), false), inicial);
}

// A file that cannot be written is said so, and an older file of that name stays as it was.
TEST_F(ExportacaoTest, AFolderThatCannotBeWrittenShowsTheErrorAndKeepsTheOldFile)
{
    QTemporaryDir pasta;
    const QString arquivo = pasta.filePath(QStringLiteral("out.xlsx"));
    {
        // The block closes the file, so the old content is on disk before the folder is locked.
        QFile antigo(arquivo);
        ASSERT_TRUE(antigo.open(QIODevice::WriteOnly));
        antigo.write("versao anterior");
    }
    host->setControle(visao('A'));
    {
        // Lives only for this block: the folder is writable again before the checks below and
        // before the temporary folder is removed.
        PastaTrancada trancada(pasta.path());
        // Skipping returns from the test, and the destructor still undoes whatever part of the
        // lock took hold.
        if (!trancada.trancada())
            GTEST_SKIP() << "no way to lock a folder against this user on this file system";
        frmExportar dialogo(host.get());
        dialogo.show();
        services.fileAnswers.enqueue(arquivo);
        dialogo.cmdExportar()->click();
        EXPECT_FALSE(dialogo.isVisible());
    }
    ASSERT_EQ(caixas().size(), 1);
    // Only the start is compared, so the message may go on with further detail.
    EXPECT_TRUE(caixas().first().text.startsWith(QStringLiteral("Path/File access error")));
    EXPECT_EQ(caixas().first().title, modSistema::ObterTexto(Texto::Erro));
    EXPECT_EQ(caixas().first().style, platform::vbCritical | platform::vbOKOnly);
    EXPECT_EQ(lerTexto(arquivo), QStringLiteral("versao anterior"));
    // Hidden files are listed too, so a half-written temporary file left beside the old workbook
    // would fail this.
    EXPECT_EQ(QDir(pasta.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("out.xlsx")});
}

// The view menu's command shows the dialog modally for the window and the view of the menu.
TEST_F(ExportacaoTest, TheViewMenuOpensTheDialogModallyForItsView)
{
    // The right click makes B the view of the menu. The menu itself is then hidden, and its
    // command is triggered directly further down.
    clicar(visao('B'), Qt::RightButton);
    host->mnuObjeto()->hide();
    bool abriu = false;
    // trigger() does not return while the modal dialog is open, so this has to be queued
    // beforehand; it runs inside the dialog's own event loop, and its click on Export closes the
    // dialog and lets trigger() return.
    QTimer::singleShot(0, [&] {
        auto* visto = qobject_cast<frmExportar*>(QApplication::activeModalWidget());
        // Kept for the check after trigger(): if no dialog came up, the expectations inside the if
        // would be skipped without a failure.
        abriu = visto != nullptr;
        if (visto) {
            EXPECT_EQ(visto->PainelAtivo, host.get());
            visto->optWeb()->setChecked(true);
            visto->cmdExportar()->click();
        }
    });
    QTemporaryDir pasta;
    // Queued before the command is triggered, because the click that asks for the file name
    // happens during that call.
    services.fileAnswers.enqueue(pasta.filePath(QStringLiteral("b.html")));
    host->Menu(QStringLiteral("mnuExportar"))->trigger();
    EXPECT_TRUE(abriu);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_TRUE(lerTexto(pasta.filePath(QStringLiteral("b.html"))).contains(QStringLiteral("Norte")));
    EXPECT_EQ(visao('B')->HeaderCaption(), QString());
}

} // namespace
} // namespace views_test
