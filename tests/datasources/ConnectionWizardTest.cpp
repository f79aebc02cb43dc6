/*
 * Checks the connection wizard from its text functions up to the editors that open it. Ler turns a
 * connection text into a Dados, Montar turns a Dados back into text, and frmAssistenteConexao does
 * the same through inputs and buttons. The tests compare the functions with tables of expected
 * texts, click through the window, and finally start it from the links of two editors. Message
 * boxes and file dialogs go through the fixture's services object, which records requests and
 * hands out queued answers. Where the wizard runs modally, a timer must be set beforehand, since
 * the call returns after the window closes.
 */
#include "datasources/DesignerFixture.h"

#include "datasources/AssistenteConexao.h"
#include "datasources/RotuloLigacao.h"
#include "datasources/frmAssistenteConexao.h"
#include "datasources/frmFonteDados.h"
#include "refresh/frmVariaveis.h"
#include "sources/ConnectionString.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

using Dados = AssistenteConexao::Dados;

namespace {

// An input that a kind does not use is passed as "", so each table row below spells out all seven
// values in the order of the parameters.
Dados dados(const char* tipo, const char* servidor, const char* porta, const char* banco, const char* usuario, const char* senha,
            const char* arquivo)
{
    Dados d;
    d.tipo = QString::fromUtf8(tipo);
    d.servidor = QString::fromUtf8(servidor);
    d.porta = QString::fromUtf8(porta);
    d.banco = QString::fromUtf8(banco);
    d.usuario = QString::fromUtf8(usuario);
    d.senha = QString::fromUtf8(senha);
    d.arquivo = QString::fromUtf8(arquivo);
    return d;
}

// QString counts null and empty as equal, so a field Ler leaves untouched matches one built from
// "". A field added to Dados must be added here too, or the round trip would pass without checking
// it. Callers write EXPECT_TRUE(a == b), because gtest's own comparison would not find an operator
// in this unnamed namespace.
bool operator==(const Dados& a, const Dados& b)
{
    return a.tipo == b.tipo && a.servidor == b.servidor && a.porta == b.porta && a.banco == b.banco && a.usuario == b.usuario
        && a.senha == b.senha && a.arquivo == b.arquivo;
}

// Fills the wizard's inputs.
void preencher(frmAssistenteConexao& janela, const Dados& d)
{
    // The kind is looked up by the item's data, such as "sqlite", not by its caption. An unknown
    // kind gives index -1, which leaves the combo without a selection. The texts after it are set
    // even where the kind disables the input, since setText does not depend on that.
    janela.cboTipo()->setCurrentIndex(janela.cboTipo()->findData(d.tipo));
    janela.txtServidor()->setText(d.servidor);
    janela.txtPorta()->setText(d.porta);
    janela.txtBanco()->setText(d.banco);
    janela.txtUsuario()->setText(d.usuario);
    janela.txtSenha()->setText(d.senha);
    janela.txtArquivo()->setText(d.arquivo);
}

} // namespace

using ConnectionWizardTest = DesignerTest;

// Each row goes three ways: Montar must give the text, Ler must give the inputs back, and the
// window must write the same text. A change to one direction alone therefore fails here.
TEST_F(ConnectionWizardTest, EachKindWritesItsConnectionTextAndReadsItBack)
{
    struct Caso {
        Dados entrada;
        QString texto;
    };
    // The rows cover the choices made inside a kind. An empty port drops the Port key for mariadb,
    // while sqlserver joins host and port as "srv,1433". The file's extension picks the provider:
    // .mdb and .XLS take Jet 4.0, .accdb and .xlsx take ACE 12.0, and the upper-case .XLS shows
    // that case does not matter. An access file without a password still gets the password key,
    // with an empty value.
    const Caso casos[] = {
        {dados("sqlite", "", "", "", "", "", "/d/v.db"), QStringLiteral("Provider=QSQLITE;Data Source=/d/v.db")},
        {dados("postgresql", "db", "5432", "vendas", "u", "p", ""),
         QStringLiteral("Provider=QPSQL;Server=db;Port=5432;Database=vendas;User ID=u;Password=p")},
        {dados("mariadb", "db", "", "vendas", "u", "p", ""),
         QStringLiteral("Provider=QMARIADB;Server=db;Database=vendas;User ID=u;Password=p")},
        {dados("sqlserver", "srv", "1433", "b", "sa", "x", ""),
         QStringLiteral("Provider=SQLNCLI10.1;Password=x;Persist Security Info=True;User ID=sa;Initial Catalog=b;Data Source=srv,1433")},
        {dados("oracle", "", "", "orcl", "u", "p", ""),
         QStringLiteral("Provider=OraOLEDB.Oracle;Data Source=orcl;User Id=u;Password=p")},
        {dados("access", "", "", "", "", "s", "/d/a.mdb"),
         QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=/d/a.mdb;Jet OLEDB:Database Password=s")},
        {dados("access", "", "", "", "", "", "/d/a.accdb"),
         QStringLiteral("Provider=Microsoft.ACE.OLEDB.12.0;Data Source=/d/a.accdb;Jet OLEDB:Database Password=")},
        {dados("excel", "", "", "", "", "", "/d/p.XLS"),
         QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=/d/p.XLS;Extended Properties=\"Excel 8.0;HDR=Yes;IMEX=1\"")},
        {dados("excel", "", "", "", "", "", "/d/p.xlsx"),
         QStringLiteral("Provider=Microsoft.ACE.OLEDB.12.0;Data Source=/d/p.xlsx;Extended Properties=\"Excel 12.0 Xml;HDR=YES\"")},
        {dados("text-folder", "", "", "", "", "", "/d/csv"),
         QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=/d/csv;Extended Properties=\"text;HDR=Yes;FMT=Delimited\"")},
        {dados("odbc-dsn", "vendas", "", "db", "u", "p", ""),
         QStringLiteral("Provider=MSDASQL;Password=p;Persist Security Info=True;User ID=u;Extended Properties='DSN=vendas';Initial Catalog=db")},
        // A password with ";" is quoted where the text carries it itself.
        {dados("postgresql", "db", "", "v", "u", "a;b", ""),
         QStringLiteral("Provider=QPSQL;Server=db;Database=v;User ID=u;Password=\"a;b\"")},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.texto.toStdString());
        EXPECT_EQ(AssistenteConexao::Montar(c.entrada), c.texto);
        Dados lidos;
        // A failed read ends the test here, because comparing the fields means something only
        // after Lida.
        ASSERT_EQ(AssistenteConexao::Ler(c.texto, lidos), AssistenteConexao::Leitura::Lida);
        EXPECT_TRUE(lidos == c.entrada);
        // The window writes the same text from the same inputs.
        frmAssistenteConexao janela(nullptr, Dados(), QString());
        preencher(janela, c.entrada);
        // The dialog is not run with exec(): click() calls the handler directly, and accepting
        // sets result() without an event loop.
        janela.cmdOK()->click();
        EXPECT_EQ(janela.result(), int(QDialog::Accepted));
        EXPECT_EQ(janela.TextoConexao(), c.texto);
    }
}

TEST_F(ConnectionWizardTest, EditingKeepsWhatTheWizardDoesNotShow)
{
    struct Caso {
        QString original;
        // A plain function pointer, so the lambdas in the table may not capture anything.
        void (*mudar)(Dados&);
        QString esperado;
    };
    // The original's own spelling and order survive an edit: Host stays Host instead of becoming
    // Server, and sslmode keeps its place. A port added to "srv" gives "srv,1500". HDR=NO stays
    // while the file remains .xlsx. In the MSDASQL row the password sits inside the quoted
    // Extended Properties, and it alone changes from p to q.
    const Caso casos[] = {
        {QStringLiteral("Provider=QPSQL;Host=a;Database=b;sslmode=require;User ID=u;Password=p"),
         [](Dados& d) { d.banco = QStringLiteral("c"); },
         QStringLiteral("Provider=QPSQL;Host=a;Database=c;sslmode=require;User ID=u;Password=p")},
        {QStringLiteral("Provider=SQLOLEDB.1;Data Source=srv;Initial Catalog=x;User ID=sa;Password=1;Application Name=L"),
         [](Dados& d) { d.porta = QStringLiteral("1500"); },
         QStringLiteral("Provider=SQLOLEDB.1;Data Source=srv,1500;Initial Catalog=x;User ID=sa;Password=1;Application Name=L")},
        {QStringLiteral("Provider=Microsoft.ACE.OLEDB.12.0;Data Source=/a.xlsx;Extended Properties=\"Excel 12.0 Xml;HDR=NO\""),
         [](Dados& d) { d.arquivo = QStringLiteral("/b.xlsx"); },
         QStringLiteral("Provider=Microsoft.ACE.OLEDB.12.0;Data Source=/b.xlsx;Extended Properties=\"Excel 12.0 Xml;HDR=NO\"")},
        // Another workbook family takes its own provider and format.
        {QStringLiteral("Provider=Microsoft.ACE.OLEDB.12.0;Data Source=/a.xlsx;Extended Properties=\"Excel 12.0 Xml;HDR=NO\""),
         [](Dados& d) { d.arquivo = QStringLiteral("/b.xls"); },
         QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=/b.xls;Extended Properties=\"Excel 8.0;HDR=Yes;IMEX=1\"")},
        {QStringLiteral("Provider=MSDASQL.1;Persist Security Info=False;Extended Properties='Driver={MySQL ODBC 3.51 Driver};"
                        "Server=s;Database=d;User=u;Password=p;Option=3'"),
         [](Dados& d) { d.senha = QStringLiteral("q"); },
         QStringLiteral("Provider=MSDASQL.1;Persist Security Info=False;Extended Properties='Driver={MySQL ODBC 3.51 Driver};"
                        "Server=s;Database=d;User=u;Password=q;Option=3'")},
        // Another kind starts afresh.
        {QStringLiteral("Provider=QPSQL;Host=a;sslmode=require"),
         [](Dados& d) {
             // d.servidor still holds "a" from the read, yet neither it nor sslmode may reach the
             // sqlite text, which has just the provider and the path.
             d.tipo = QStringLiteral("sqlite");
             d.arquivo = QStringLiteral("/x.db");
         },
         QStringLiteral("Provider=QSQLITE;Data Source=/x.db")},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.original.toStdString());
        Dados d;
        ASSERT_EQ(AssistenteConexao::Ler(c.original, d), AssistenteConexao::Leitura::Lida);
        c.mudar(d);
        // The second argument is what lets Montar keep keys that Dados has no field for; the first
        // test calls it without one and gets a text built from the inputs alone.
        EXPECT_EQ(AssistenteConexao::Montar(d, c.original), c.esperado);
    }

    struct Leitura {
        QString texto;
        AssistenteConexao::Leitura esperada;
    };
    // Invalida covers an unclosed quote, a text without a provider and a blank one. Desconhecida
    // is for a well-formed text outside the wizard's kinds. The provider alone does not decide:
    // ACE 12.0 with a file path is read above, but the same provider with WSS and a DATABASE
    // address is Desconhecida.
    const Leitura leituras[] = {
        {QStringLiteral("Provider=QPSQL;Password='x"), AssistenteConexao::Leitura::Invalida},
        {QStringLiteral("Data Source=x;User ID=u"), AssistenteConexao::Leitura::Invalida},
        {QStringLiteral("   "), AssistenteConexao::Leitura::Invalida},
        {QStringLiteral("Provider=MSOLAP;Data Source=s"), AssistenteConexao::Leitura::Desconhecida},
        {QStringLiteral("Provider=Microsoft.ACE.OLEDB.12.0;WSS;IMEX=1;DATABASE=http://s;LIST={g}"),
         AssistenteConexao::Leitura::Desconhecida},
    };
    for (const Leitura& l : leituras) {
        Dados d;
        EXPECT_EQ(AssistenteConexao::Ler(l.texto, d), l.esperada) << l.texto.toStdString();
    }
}

TEST_F(ConnectionWizardTest, ValuesAnOdbcDriverCannotCarryAreRefused)
{
    using A = AssistenteConexao;
    struct Caso {
        Dados d;
        int campo;
    };
    // A semicolon or brace is judged by the kind and not by the character. The password "a;b" is
    // refused for odbc-dsn, while postgresql takes "a;b{}" because its text can quote the value.
    // Likewise "/a;b.mdb" is refused for access and "/a;b.db" passes for sqlite. The result names
    // the offending input, or is 0 when there is none.
    const Caso casos[] = {
        {dados("odbc-dsn", "vendas", "", "", "u", "a;b", ""), A::Senha},
        {dados("odbc-dsn", "ven{das}", "", "", "u", "p", ""), A::Servidor},
        {dados("sqlserver", "s", "", "b", "u}", "p", ""), A::Usuario},
        {dados("access", "", "", "", "", "", "/a;b.mdb"), A::Arquivo},
        {dados("postgresql", "s", "", "b", "u", "a;b{}", ""), 0},
        {dados("sqlite", "", "", "", "", "", "/a;b.db"), 0},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(AssistenteConexao::CampoRecusado(c.d), c.campo) << c.d.tipo.toStdString();

    frmAssistenteConexao janela(nullptr, Dados(), QString());
    preencher(janela, casos[0].d);
    janela.cmdOK()->click();
    // 0 is also the result of a dialog nobody has closed, so the empty text below confirms that OK
    // stored nothing.
    EXPECT_EQ(janela.result(), 0);
    EXPECT_TRUE(janela.TextoConexao().isEmpty());
    janela.cmdTestar()->click();
    // One box comes from OK and one from the test button, with the same wording. A third would
    // mean that the test went on to connect in spite of the refused password.
    const QStringList caixas = boxTexts();
    ASSERT_EQ(caixas.size(), 2);
    EXPECT_EQ(caixas.at(0), caixas.at(1));
    EXPECT_TRUE(caixas.at(0).contains(QStringLiteral("\"Senha\""))) << caixas.at(0).toStdString();
}

TEST_F(ConnectionWizardTest, TestConnectsOnAWorkerAndNamesTheFailure)
{
    struct Caso {
        Dados d;
        QString texto;
        int titulo;
        int icone;
    };
    // An empty expected text means that any message will do; the sqlite row also gets its path
    // later, from the fixture. The postgresql row relies on nothing listening on port 1 of the
    // local machine, and its message is compared by its beginning because more text may follow.
    // The oracle row expects a different title and icon from a failed connection.
    const Caso casos[] = {
        {dados("sqlite", "", "", "", "", "", ""), QString(), 268, platform::vbInformation},
        {dados("postgresql", "127.0.0.1", "1", "x", "u", "p", ""), texto(302) + QStringLiteral("\r\r") + texto(449) + QStringLiteral("\r\r"),
         267, platform::vbExclamation},
        {dados("oracle", "", "", "orcl", "u", "p", ""), texto(329), 266, platform::vbCritical},
    };
    // Taken by copy, since the table is const and the sqlite row still needs its file filled in.
    for (Caso c : casos) {
        SCOPED_TRACE(c.d.tipo.toStdString());
        if (c.d.tipo == QLatin1String("sqlite"))
            c.d.arquivo = sourceFile;
        // Requests pile up in the fixture across rows; without this the count of one box would
        // fail from the second row on.
        services->requests.clear();
        frmAssistenteConexao janela(nullptr, Dados(), QString());
        preencher(janela, c.d);
        janela.cmdTestar()->click();
        // The window must be usable again once click() returns, and the outcome box must already
        // be recorded by then, although the connection is made on a worker.
        EXPECT_TRUE(janela.isEnabled());
        const auto caixas = services->requestsOf(QStringLiteral("messageBox"));
        ASSERT_EQ(caixas.size(), 1);
        if (c.texto.isEmpty())
            EXPECT_FALSE(caixas.first().text.isEmpty());
        else
            EXPECT_TRUE(caixas.first().text.startsWith(c.texto)) << caixas.first().text.toStdString();
        EXPECT_EQ(caixas.first().title, texto(c.titulo));
        EXPECT_EQ(caixas.first().style, platform::vbOKOnly | c.icone);
        // The password never shows in a message.
        EXPECT_FALSE(caixas.first().text.contains(QStringLiteral("=p"))) << caixas.first().text.toStdString();
    }
    // The same check without a window: the static function takes a finished text and reports the
    // outcome as a value.
    EXPECT_TRUE(frmAssistenteConexao::TestarConexao(QStringLiteral("Provider=QSQLITE;Data Source=") + sourceFile).conectou);
}

TEST_F(ConnectionWizardTest, TheKindDecidesTheInputsAndBrowseAsksForAFileOrAFolder)
{
    // One window serves all the rows, so each kind must also undo what the one before it set.
    // After text-folder has changed the file label, odbc-dsn must bring "Arquivo:" back.
    frmAssistenteConexao janela(nullptr, Dados(), QString());
    struct Caso {
        const char* tipo;
        bool servidor, porta, banco, usuario, senha, arquivo;
        QString rotuloServidor;
        QString rotuloArquivo;
    };
    const Caso casos[] = {
        {"sqlite", false, false, false, false, false, true, QStringLiteral("Servidor:"), QStringLiteral("Arquivo:")},
        {"sqlserver", true, true, true, true, true, false, QStringLiteral("Servidor:"), QStringLiteral("Arquivo:")},
        {"text-folder", false, false, false, false, false, true, QStringLiteral("Servidor:"), texto(400)},
        {"odbc-dsn", true, false, true, true, true, false, QStringLiteral("DSN:"), QStringLiteral("Arquivo:")},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.tipo);
        janela.cboTipo()->setCurrentIndex(janela.cboTipo()->findData(QString::fromUtf8(c.tipo)));
        EXPECT_EQ(janela.txtServidor()->isEnabled(), c.servidor);
        EXPECT_EQ(janela.txtPorta()->isEnabled(), c.porta);
        EXPECT_EQ(janela.txtBanco()->isEnabled(), c.banco);
        EXPECT_EQ(janela.txtUsuario()->isEnabled(), c.usuario);
        EXPECT_EQ(janela.txtSenha()->isEnabled(), c.senha);
        EXPECT_EQ(janela.txtArquivo()->isEnabled(), c.arquivo);
        // Browse follows the file input, so it is off for kinds that have a server instead of a
        // path.
        EXPECT_EQ(janela.cmdProcurar()->isEnabled(), c.arquivo);
        EXPECT_EQ(janela.lblServidor()->text(), c.rotuloServidor);
        EXPECT_EQ(janela.lblArquivo()->text(), c.rotuloArquivo);
    }
    EXPECT_EQ(janela.txtSenha()->echoMode(), QLineEdit::Password);
    EXPECT_EQ(janela.cmdFechar()->text(), texto(250));

    janela.cboTipo()->setCurrentIndex(janela.cboTipo()->findData(QStringLiteral("sqlite")));
    // One answer is queued for two clicks. The second finds the queue empty, which stands for a
    // cancelled dialog.
    services->fileAnswers.enqueue(QStringLiteral("/escolhido.db"));
    janela.cmdProcurar()->click();
    EXPECT_EQ(janela.txtArquivo()->text(), QStringLiteral("/escolhido.db"));
    // Cancelled: the box keeps its path.
    janela.cmdProcurar()->click();
    EXPECT_EQ(janela.txtArquivo()->text(), QStringLiteral("/escolhido.db"));
    janela.cboTipo()->setCurrentIndex(janela.cboTipo()->findData(QStringLiteral("text-folder")));
    services->fileAnswers.enqueue(QStringLiteral("/pasta"));
    janela.cmdProcurar()->click();
    EXPECT_EQ(janela.txtArquivo()->text(), QStringLiteral("/pasta"));
    // Two file requests, the cancelled one included, and one folder request show that text-folder
    // goes to the folder dialog and sqlite to the file dialog.
    EXPECT_EQ(services->requestsOf(QStringLiteral("openFileName")).size(), 2);
    EXPECT_EQ(services->requestsOf(QStringLiteral("folderName")).size(), 1);
}

TEST_F(ConnectionWizardTest, TheDesignersLinkEditsOnlyTheConnectionBox)
{
    frmFonteDados designer;
    QLineEdit* caixa = designer.txtTextoConexao();
    // A text the wizard cannot read: no window; an unknown provider says so.
    caixa->setText(QStringLiteral("x=1;y"));
    emit designer.lblAssistente()->clicado();
    caixa->setText(QStringLiteral("Provider=MSOLAP;Data Source=s"));
    emit designer.lblAssistente()->clicado();
    // The list holds a single box, so the unreadable "x=1;y" produced none and the unknown
    // provider produced this one.
    EXPECT_EQ(boxTexts(), QStringList{texto(329)});
    EXPECT_EQ(caixa->text(), QStringLiteral("Provider=MSOLAP;Data Source=s"));

    // Edited and confirmed: the box gets the new text; while the window is open a second
    // start does nothing.
    caixa->setText(QStringLiteral("Provider=QPSQL;Host=a;Database=b;sslmode=require"));
    // Executar takes this flag by reference and uses it to tell that a window is already open, so
    // both calls below have to share it.
    bool aberto = false;
    int janelas = 0;
    // Queued before Executar blocks, the timer fires inside the modal window's own event loop.
    // Without it nothing would close the window and the test would hang.
    QTimer::singleShot(0, [&] {
        auto* janela = qobject_cast<frmAssistenteConexao*>(QApplication::activeModalWidget());
        if (!janela)
            return;
        // The lambda gives up quietly when no wizard is active, so this count is what proves that
        // the body ran.
        ++janelas;
        // Must return at once, because aberto is set by the outer call. The window's inputs are
        // checked after it to show that they still hold what was read from the box.
        frmAssistenteConexao::Executar(caixa, aberto, &designer);
        EXPECT_EQ(janela->txtServidor()->text(), QStringLiteral("a"));
        janela->txtBanco()->setText(QStringLiteral("c"));
        janela->cmdOK()->click();
    });
    frmAssistenteConexao::Executar(caixa, aberto, &designer);
    EXPECT_EQ(janelas, 1);
    EXPECT_FALSE(aberto);
    EXPECT_EQ(caixa->text(), QStringLiteral("Provider=QPSQL;Host=a;Database=c;sslmode=require"));
    EXPECT_EQ(designer.txtNome()->text(), QString());

    // Cancelled: the box stays.
    QTimer::singleShot(0, [&] {
        if (auto* janela = qobject_cast<frmAssistenteConexao*>(QApplication::activeModalWidget()))
            janela->cmdFechar()->click();
    });
    frmAssistenteConexao::Executar(caixa, aberto, &designer);
    EXPECT_EQ(caixa->text(), QStringLiteral("Provider=QPSQL;Host=a;Database=c;sslmode=require"));
}

TEST_F(ConnectionWizardTest, TheVariableLoadEditorOffersTheSameWizard)
{
    frmVariaveis janela;
    ASSERT_TRUE(janela.lblAssistente());
    EXPECT_EQ(janela.lblAssistente()->text(), texto(43));
    janela.txtTextoConexao()->setText(QStringLiteral("Provider=MSOLAP;Data Source=s"));
    emit janela.lblAssistente()->clicado();
    EXPECT_EQ(boxTexts(), QStringList{texto(329)});

    // An empty box opens the wizard with blank inputs, unlike the unknown provider above, which
    // ends in a message. The timer picks no kind, so the expected QSQLITE text also shows that
    // sqlite is the one selected at the start.
    janela.txtTextoConexao()->clear();
    QTimer::singleShot(0, [] {
        if (auto* assistente = qobject_cast<frmAssistenteConexao*>(QApplication::activeModalWidget())) {
            assistente->txtArquivo()->setText(QStringLiteral("/v.db"));
            assistente->cmdOK()->click();
        }
    });
    emit janela.lblAssistente()->clicado();
    EXPECT_EQ(janela.txtTextoConexao()->text(), QStringLiteral("Provider=QSQLITE;Data Source=/v.db"));
}
