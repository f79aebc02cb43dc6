/*
 * Drives the variable load editor and checks what it leaves in the repository and in the message
 * boxes. A test fills in the window, queues the answers to the questions it will ask, triggers an
 * action and then reads the tables with plain SQL. Running a statement asks first, then executes
 * it on the load's data source and stores each column of the first row as a variable named after
 * the column. Most tests use a small SQLite file as the source; others use a server that never
 * answers, or PostgreSQL and MariaDB servers.
 */
#include "refresh/RefreshFixture.h"

#include "common/FakeMariaDb.h"
#include "common/RequiredServer.h"
#include "common/TestMain.h"
#include "common/TestServers.h"
#include "core/modSistema.h"
#include "datasources/modTextoConexao.h"
#include "platform/Services.h"
#include "platform/ado/Connection.h"
#include "refresh/ModeloRecordset.h"
#include "refresh/frmVariaveis.h"
#include "repository/modADO.h"
#include "sources/ConnectionKinds.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTimer>

using platform::Variant;

namespace {

const QString kChave = QStringLiteral("Vm2&kHs7Ld4Qz9");

} // namespace

// The editor over the package's repository, with a real SQLite file as the loads' data source:
// table Vendas with three rows and table Tabela (the default statement's table) with two.
class VariableLoadEditorTest : public RefreshTest {
protected:
    void SetUp() override
    {
        RefreshTest::SetUp();
        // The key and the password are global state that decides whether a stored connection text
        // can be read, so TearDown clears both again.
        modSistema::ChaveTextoConexao = kChave;
        modSistema::SenhaDesenvolvedor = QStringLiteral("dev");
        // A fixed clock lets the tests compare an Atualizacao stamp for equality.
        services->clock = QDateTime(QDate(2024, 3, 4), QTime(5, 6, 7));
        fonte = QDir(testing_support::programFolder()).filePath(QStringLiteral("Fonte.db"));
        // A file left by an earlier test would make CREATE TABLE fail.
        QFile::remove(fonte);
        auto c = platform::ado::Connection::create();
        platform::ado::Connection::Options options;
        options.create = true;
        c->open(fonte, options);
        // The expected values follow from these rows: three in number, a sum of 10.5 + 20 + 4 =
        // 34.5, and Norte as the region with the highest value.
        c->executeScript(QStringLiteral("CREATE TABLE Vendas (Regiao TEXT, Valor REAL);"
                                        "INSERT INTO Vendas VALUES ('Sul', 10.5), ('Norte', 20), ('Leste', 4);"
                                        "CREATE TABLE Tabela (X INTEGER); INSERT INTO Tabela VALUES (1), (2);"));
        c->close();
        conexao = QStringLiteral("Provider=QSQLITE;Data Source=%1").arg(fonte);
    }
    void TearDown() override
    {
        modSistema::ChaveTextoConexao.clear();
        modSistema::SenhaDesenvolvedor.clear();
        RefreshTest::TearDown();
    }

    int contar(const QString& sql) const { return scalar(sql).toInt(); }
    QString variavel(const QString& nome) const
    {
        // The name is bound as a parameter, so it needs no quoting.
        return scalar(QStringLiteral("SELECT Valor FROM Variaveis WHERE Nome = ?"), {Variant(nome)}).toString();
    }
    QStringList textosDasCaixas() const
    {
        QStringList t;
        // Questions are recorded as well as results, in the order shown, so a confirmed run adds
        // two entries: the question, then its outcome.
        for (const auto& b : boxes())
            t << b.text;
        return t;
    }
    // A warning that gives the source's reason after its text, as the designer's statement test does.
    static bool comMotivo(const QString& caixa, Texto texto)
    {
        const QString inicio = modSistema::ObterTexto(texto) + QStringLiteral("\r\r") + modSistema::ObterTexto(Texto::RotuloDescricaoDoErro)
                               + QStringLiteral("\r\r");
        // The wording of the reason belongs to the database driver, so only its presence is
        // checked: the box must be longer than the fixed beginning.
        return caixa.startsWith(inicio) && caixa.size() > inicio.size();
    }
    // Adds a statement row in the grid and gives it this text.
    static void adicionarConsulta(frmVariaveis& janela, const QString& sql)
    {
        // The new row comes last and already holds the default statement, which the text given
        // here replaces.
        janela.grdConsultas_AdicionarLinha();
        ModeloRecordset* m = janela.modeloConsultas();
        const int linha = m->rowCount() - 1;
        // A failed ASSERT leaves only this helper; the calling test goes on.
        ASSERT_TRUE(m->setData(m->index(linha, m->Coluna(QStringLiteral("Instrucao_SQL"))), sql, Qt::EditRole));
    }
    // Saves a load through the window and gives its key.
    qint32 salvarCarga(const QString& descricao, const QString& texto, const QStringList& consultas)
    {
        frmVariaveis janela;
        janela.txtDescricao()->setText(descricao);
        janela.txtTextoConexao()->setText(texto);
        for (const QString& sql : consultas)
            adicionarConsulta(janela, sql);
        janela.cmdSalvar1()->click();
        // Gives the highest key in the table, which is the new load's key only if the save went
        // through.
        return scalar(QStringLiteral("SELECT MAX(ID_Carga_Variavel) FROM Carga_Variaveis")).toInt();
    }
    // Runs the statement of a row on a fresh window showing the load at that list entry.
    void executar(int entrada, int linha, const QString& texto = {})
    {
        // Entry 0 of the list is the one for a new load, so the first saved load is entry 1, while
        // statement rows count from 0.
        frmVariaveis janela;
        janela.cboFonteDados()->setCurrentIndex(entrada);
        // Only a null string, the default, keeps the stored connection text; an empty but non-null
        // one would be typed into the box.
        if (!texto.isNull())
            janela.txtTextoConexao()->setText(texto);
        // The question is asked inside the next call, so its answer has to be waiting already.
        services->messageBoxAnswers.enqueue(platform::vbYes);
        janela.grdConsultas_ClickCellButton(linha);
    }

    QString fonte;
    QString conexao;
};

TEST_F(VariableLoadEditorTest, SavesALoadWithTwoStatementsAndRunningThemFillsTheVariables)
{
    frmVariaveis janela;
    EXPECT_EQ(janela.cboFonteDados()->count(), 1);
    EXPECT_EQ(janela.cboFonteDados()->currentText(), QStringLiteral("<Adicionar>"));
    EXPECT_FALSE(janela.cmdExcluir()->isEnabled());
    EXPECT_TRUE(janela.chkAtivo()->isChecked());
    EXPECT_EQ(janela.txtTextoConexao()->echoMode(), QLineEdit::Password);
    EXPECT_EQ(janela.tabOpcoes()->currentIndex(), 0);

    janela.txtDescricao()->setText(QStringLiteral("Vendas do mês"));
    janela.chkAtivo()->setChecked(false);
    janela.txtTextoConexao()->setText(conexao);
    // One row with two columns, which must become two variables.
    adicionarConsulta(janela, QStringLiteral("SELECT COUNT(*) AS Quantidade, SUM(Valor) AS Soma FROM Vendas"));
    // Returns three rows, Norte (20), Sul (10.5) and Leste (4); only the first one counts, so
    // Maior becomes Norte.
    adicionarConsulta(janela, QStringLiteral("SELECT Regiao AS Maior FROM Vendas ORDER BY Valor DESC"));
    // Nothing of a new load is written before Save.
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM Carga_Variaveis_Detalhe")), 0);
    janela.cmdSalvar1()->click();

    EXPECT_TRUE(boxes().isEmpty()) << textosDasCaixas().join(QLatin1Char('|')).toStdString();
    auto carga = modADO::Conexao->execute(QStringLiteral("SELECT ID_Carga_Variavel, Descricao, Ativo, Texto_Conexao FROM Carga_Variaveis"));
    ASSERT_EQ(carga->RecordCount(), 1);
    const qint32 id = carga->value(0).toInt();
    EXPECT_EQ(carga->value(1).toString(), QStringLiteral("Vendas do mês"));
    EXPECT_FALSE(carga->value(2).toBool());
    // The path of the source file is part of the connection text, so finding it in the stored
    // value would mean that the text was saved unencrypted.
    EXPECT_FALSE(carga->value(3).toString().contains(fonte)) << "stored in the clear";
    EXPECT_EQ(modTextoConexao::DecifrarTextoConexao(carga->value(3).toString()), std::optional<QString>(conexao));
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM Carga_Variaveis_Detalhe WHERE ID_Carga_Variavel = %1").arg(id)), 2);
    // Back on the new-load entry with an empty grid; the list holds the new load.
    EXPECT_EQ(janela.cboFonteDados()->currentIndex(), 0);
    EXPECT_EQ(janela.modeloConsultas()->rowCount(), 0);
    EXPECT_TRUE(janela.txtDescricao()->text().isEmpty());
    ASSERT_EQ(janela.cboFonteDados()->count(), 2);
    // Each load's entry carries its key as item data, which ties the list to the table.
    EXPECT_EQ(janela.cboFonteDados()->itemData(1).toInt(), id);

    janela.cboFonteDados()->setCurrentIndex(1);
    EXPECT_TRUE(janela.cmdExcluir()->isEnabled());
    EXPECT_EQ(janela.txtTextoConexao()->text(), conexao);
    EXPECT_FALSE(janela.chkAtivo()->isChecked());
    ASSERT_EQ(janela.modeloConsultas()->rowCount(), 2);
    ModeloRecordset* consultas = janela.modeloConsultas();
    const int instrucao = consultas->Coluna(QStringLiteral("Instrucao_SQL"));
    EXPECT_EQ(consultas->headerData(instrucao, Qt::Horizontal).toString(), modSistema::ObterTexto(Texto::InstrucaoSQL));
    EXPECT_TRUE(janela.grdConsultas()->isColumnHidden(consultas->Coluna(QStringLiteral("ID_Carga_Variavel"))));
    EXPECT_TRUE(janela.modeloConsultas()->Valor(1, QStringLiteral("Instrucao_SQL")).toString().contains(QStringLiteral("Maior")));

    // One answer is queued for each run. The four boxes are then question, result, question,
    // result, which is why the outcomes are at indexes 1 and 3.
    services->messageBoxAnswers.enqueue(platform::vbYes);
    janela.grdConsultas_ClickCellButton(0);
    services->messageBoxAnswers.enqueue(platform::vbYes);
    janela.grdConsultas_ClickCellButton(1);
    const QStringList caixas = textosDasCaixas();
    ASSERT_EQ(caixas.size(), 4);
    EXPECT_EQ(caixas[0], modSistema::ObterTexto(Texto::PerguntaExecutarConsultaCarregarVariaveis));
    EXPECT_EQ(boxes()[0].title, modSistema::ObterTexto(Texto::CargaVariaveis));
    // The second button, No, is the default, so pressing Enter by habit does not run the
    // statement.
    EXPECT_EQ(boxes()[0].style, platform::vbYesNo | platform::vbQuestion | platform::vbDefaultButton2);
    EXPECT_EQ(caixas[1], modSistema::ObterTexto(Texto::InstrucaoSQLExecutadaCorretamente));
    EXPECT_EQ(caixas[3], modSistema::ObterTexto(Texto::InstrucaoSQLExecutadaCorretamente));
    EXPECT_EQ(variavel(QStringLiteral("Quantidade")), QStringLiteral("3"));
    // A number with decimals is written as the language in force writes it.
    EXPECT_EQ(QLocale().toDouble(variavel(QStringLiteral("Soma"))), 34.5);
    EXPECT_EQ(variavel(QStringLiteral("Maior")), QStringLiteral("Norte"));
    // Quantidade and Soma come from the first statement and Maior from the second; variables
    // written by a run carry the Ind_Gerado mark.
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM Variaveis WHERE Ind_Gerado <> 0")), 3);

    // The variables grid shows them once tab 1 is selected.
    EXPECT_EQ(janela.modeloVariaveis()->rowCount(), 0);
    janela.tabOpcoes()->setCurrentIndex(1);
    ASSERT_EQ(janela.modeloVariaveis()->rowCount(), 3);
    // Maior was written last yet stands in row 0, so the grid does not show the order of writing;
    // by name the rows are Maior, Quantidade, Soma.
    EXPECT_EQ(janela.modeloVariaveis()->Valor(0, QStringLiteral("Nome")).toString(), QStringLiteral("Maior"));
    EXPECT_FALSE(janela.grdVariaveis()->isColumnHidden(janela.modeloVariaveis()->Coluna(QStringLiteral("Atualizacao"))));
    EXPECT_TRUE(janela.grdVariaveis()->isColumnHidden(janela.modeloVariaveis()->Coluna(QStringLiteral("ID_Variavel"))));
}

TEST_F(VariableLoadEditorTest, ConnectionTextIsShownOnlyUnderThePasswordItWasSavedWith)
{
    // The load is saved under salvaCom and opened under lidaCom; legivel tells whether the
    // connection text can then be read.
    struct Caso {
        const char* caso;
        const char* salvaCom;
        const char* lidaCom;
        bool legivel;
    };
    // The text is readable only when both passwords are equal, letter case included. Two empty
    // passwords count as equal, but an empty one never matches a set one, in either direction.
    const QList<Caso> casos = {
        {"same password", "dev", "dev", true},
        {"another password", "dev", "outra", false},
        {"same letters, other case", "dev", "DEV", false},
        {"saved unprotected, read unprotected", "", "", true},
        {"saved unprotected, read with a password", "", "dev", false},
        {"saved with a password, read unprotected", "dev", "", false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.caso);
        // The cases share one repository, so the load of the previous case has to go for this one
        // to be entry 1 of the list.
        run(QStringLiteral("DELETE FROM Carga_Variaveis"));
        run(QStringLiteral("DELETE FROM Variaveis"));
        services->requests.clear();
        modSistema::SenhaDesenvolvedor = QString::fromUtf8(c.salvaCom);
        salvarCarga(QStringLiteral("Carga"), conexao, {QStringLiteral("SELECT COUNT(*) AS N FROM Vendas")});
        const QString armazenado = scalar(QStringLiteral("SELECT Texto_Conexao FROM Carga_Variaveis")).toString();

        modSistema::SenhaDesenvolvedor = QString::fromUtf8(c.lidaCom);
        {
            frmVariaveis janela;
            // The window is not shown here, so isVisible would be false in every case; isVisibleTo
            // tells whether the sign would appear along with the window. It appears only when no
            // password is set.
            EXPECT_EQ(janela.picExclamacao1()->isVisibleTo(&janela), modSistema::SenhaDesenvolvedor.isEmpty());
            janela.cboFonteDados()->setCurrentIndex(1);
            // When the text cannot be read, the box shows a request for the password in its place.
            EXPECT_EQ(janela.txtTextoConexao()->text(), c.legivel ? conexao : modSistema::ObterTexto(Texto::InformeSenhaAdministrador));
            // Saving without touching the box never loses the stored text.
            janela.txtDescricao()->setText(QStringLiteral("Carga renomeada"));
            // In the unreadable cases the box now holds that request, and the save must not store
            // it as if it were a connection text.
            janela.cmdSalvar1()->click();
        }
        const QString depois = scalar(QStringLiteral("SELECT Texto_Conexao FROM Carga_Variaveis")).toString();
        // An unreadable text has to stay exactly as it was stored. For a readable one only the
        // deciphered content matters, which is checked below.
        if (!c.legivel) {
            EXPECT_EQ(depois, armazenado);
        }
        // Deciphering needs the password of the save, so it is set for the check and then changed
        // back to the reading one for the run.
        modSistema::SenhaDesenvolvedor = QString::fromUtf8(c.salvaCom);
        EXPECT_EQ(modTextoConexao::DecifrarTextoConexao(depois), std::optional<QString>(conexao));
        modSistema::SenhaDesenvolvedor = QString::fromUtf8(c.lidaCom);

        // The masked box is only a text: running with it cannot connect and writes nothing.
        services->requests.clear();
        executar(1, 0);
        if (c.legivel)
            EXPECT_EQ(textosDasCaixas().last(), modSistema::ObterTexto(Texto::InstrucaoSQLExecutadaCorretamente));
        else
            EXPECT_TRUE(comMotivo(textosDasCaixas().last(), Texto::TesteVerifiqueConexaoEInstrucaoSQL))
                << textosDasCaixas().last().toStdString();
        // A readable load writes the single variable N; an unreadable one never gets as far as
        // writing.
        EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM Variaveis")), c.legivel ? 1 : 0);
    }
}

TEST_F(VariableLoadEditorTest, OnlySelectStatementsRunAndNothingIsWritten)
{
    // mensagem is the number of the text expected in the second box. A null variavel means that
    // the run must leave the variable table empty.
    struct Caso {
        const char* caso;
        QString sql;
        int mensagem;
        const char* variavel;
        const char* valor;
        bool motivo = false; // the source's reason follows the text
    };
    // The check looks past blanks, line breaks and comments for the first word, in either letter
    // case. Semicolons are removed only at the end: the case with ';;' loses both, while the ';'
    // inside the quotes survives and gives ";Sul". In "SELECT 1 AS A; DELETE FROM Vendas" the
    // semicolon is in the middle, so the text passes as a SELECT and the source then rejects it as
    // a whole.
    const QList<Caso> casos = {
        {"delete", "DELETE FROM Vendas", 443, nullptr, nullptr},
        {"update", "UPDATE Vendas SET Valor = 0", 443, nullptr, nullptr},
        {"leading blank", " SELECT 1 AS A", 325, "A", "1"},
        {"leading line break", "\r\nSELECT 1 AS A", 325, "A", "1"},
        {"leading comment", "-- c\r\nSELECT 1 AS A", 325, "A", "1"},
        {"blank", "   ", 324, nullptr, nullptr},
        {"lower case select", "select count(*) as n from Vendas", 325, "n", "3"},
        {"a semicolon in a text stays, those that end the statement go",
         "SELECT ';' || Regiao AS R FROM Vendas WHERE Regiao = 'Sul';;", 325, "R", ";Sul"},
        {"a write after a semicolon becomes part of one statement", "SELECT 1 AS A; DELETE FROM Vendas", 326, nullptr,
         nullptr, true},
        {"unknown table", "SELECT X FROM Inexistente", 326, nullptr, nullptr, true},
        {"no row", "SELECT Regiao AS R FROM Vendas WHERE 0", 942, nullptr, nullptr},
        {"Null value", "SELECT NULL AS Nada", 325, "Nada", ""},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.caso);
        run(QStringLiteral("DELETE FROM Variaveis"));
        services->requests.clear();
        {
            frmVariaveis janela;
            // The load is not saved in this test: a statement runs with the connection text in the
            // box and the row in the grid.
            janela.txtTextoConexao()->setText(conexao);
            adicionarConsulta(janela, c.sql);
            services->messageBoxAnswers.enqueue(platform::vbYes);
            janela.grdConsultas_ClickCellButton(0);
        }
        // Every case gives two boxes, even a DELETE: the question comes first, and the statement
        // is judged after the Yes.
        ASSERT_EQ(boxes().size(), 2);
        if (c.motivo)
            EXPECT_TRUE(comMotivo(boxes()[1].text, Texto(c.mensagem))) << boxes()[1].text.toStdString();
        else
            EXPECT_EQ(boxes()[1].text, modSistema::ObterTexto(c.mensagem));
        // A statement that ran is information, even when it returned no row; a refused or failed
        // one is a warning.
        EXPECT_EQ(boxes()[1].title, modSistema::ObterTexto(c.mensagem == 325 || c.mensagem == 942 ? Texto::Informacao : Texto::Atencao));
        if (c.variavel) {
            EXPECT_EQ(variavel(QString::fromUtf8(c.variavel)), QString::fromUtf8(c.valor));
        } else {
            EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM Variaveis")), 0);
        }
        // The source keeps its rows whatever was asked, and the load was never saved.
        auto c2 = platform::ado::Connection::create();
        // A new connection reads what is really in the file, not the view of the one that ran the
        // statement.
        c2->open(fonte, {});
        // Counting only values above 0 catches both writes: a DELETE would remove the rows, and
        // the UPDATE would set their values to 0. Either would make the count less than 3.
        EXPECT_EQ(c2->execute(QStringLiteral("SELECT COUNT(*) FROM Vendas WHERE Valor > 0"))->value(0).toInt(), 3);
        c2->close();
        EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM Carga_Variaveis")), 0);
    }
}

TEST_F(VariableLoadEditorTest, DefaultStatementRunsUnchangedAndNoRunsNothing)
{
    frmVariaveis janela;
    janela.txtTextoConexao()->setText(conexao);
    janela.grdConsultas_AdicionarLinha();
    ASSERT_EQ(janela.modeloConsultas()->rowCount(), 1);
    // SQLite accepts names in square brackets, so the default statement runs as it stands on the
    // two rows of Tabela and gives Total = 2.
    EXPECT_EQ(janela.modeloConsultas()->Valor(0, QStringLiteral("Instrucao_SQL")).toString(),
              QStringLiteral("SELECT COUNT(*) AS [Total] \r\nFROM [Tabela]"));

    services->messageBoxAnswers.enqueue(platform::vbNo);
    janela.grdConsultas_ClickCellButton(0);
    // After No there is the question alone, with no box for an outcome.
    EXPECT_EQ(boxes().size(), 1);
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM Variaveis")), 0);

    services->messageBoxAnswers.enqueue(platform::vbYes);
    janela.grdConsultas_ClickCellButton(0);
    // The boxes of the refused run are still in the list, so the newest one is taken.
    EXPECT_EQ(boxes().last().text, modSistema::ObterTexto(Texto::InstrucaoSQLExecutadaCorretamente));
    EXPECT_EQ(variavel(QStringLiteral("Total")), QStringLiteral("2"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT Atualizacao FROM Variaveis")).toDateTime(), services->clock);
}

TEST_F(VariableLoadEditorTest, BlankDescriptionOrConnectionTextIsRefused)
{
    struct Caso {
        const char* caso;
        QString descricao;
        QString texto;
        int mensagem;
        const char* foco;
    };
    // Text made only of blanks or tabs counts as missing. In the second case both boxes are empty,
    // and only the description is reported, so it is checked first and the first fault ends the
    // save.
    const QList<Caso> casos = {
        {"blank description", "   ", "x", 416, "txtDescricao"},
        {"empty description", "", "", 416, "txtDescricao"},
        {"blank connection text", "Carga", "  \t", 323, "txtTextoConexao"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.caso);
        services->requests.clear();
        frmVariaveis janela;
        janela.show();
        // Starting on the other tab shows that the refusal switches back to the one holding the
        // faulty box; without this the tab would be right by default.
        janela.tabOpcoes()->setCurrentIndex(1);
        janela.txtDescricao()->setText(c.descricao);
        janela.txtTextoConexao()->setText(c.texto);
        adicionarConsulta(janela, QStringLiteral("SELECT 1 AS A"));
        janela.cmdSalvar1_Click();
        ASSERT_EQ(boxes().size(), 1);
        EXPECT_EQ(boxes()[0].text, modSistema::ObterTexto(c.mensagem));
        EXPECT_EQ(boxes()[0].title, modSistema::ObterTexto(Texto::Atencao));
        EXPECT_EQ(janela.tabOpcoes()->currentIndex(), 0);
        // Asks the window for its focus widget instead of the application, so the check does not
        // depend on the window being the active one.
        EXPECT_EQ(janela.focusWidget()->objectName(), QString::fromUtf8(c.foco));
        // Nothing written, and the statement still waits in the grid.
        EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM Carga_Variaveis")), 0);
        EXPECT_EQ(janela.modeloConsultas()->rowCount(), 1);
    }
}

TEST_F(VariableLoadEditorTest, DeletingALoadAsksDeletingStatementRowsDoesNot)
{
    salvarCarga(QStringLiteral("A"), conexao, {QStringLiteral("SELECT 1 AS A"), QStringLiteral("SELECT 2 AS B")});
    frmVariaveis janela;
    janela.cboFonteDados()->setCurrentIndex(1);
    // On a saved load, deleting rows takes effect at once: one of the two statements leaves the
    // table without a question and without Save.
    janela.grdConsultas()->selectRow(0);
    janela.grdConsultas_ExcluirLinhas();
    EXPECT_TRUE(boxes().isEmpty());
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM Carga_Variaveis_Detalhe")), 1);

    services->messageBoxAnswers.enqueue(platform::vbNo);
    janela.cmdExcluir()->click();
    ASSERT_EQ(boxes().size(), 1);
    EXPECT_EQ(boxes()[0].text, modSistema::ObterTexto(Texto::ConfirmaExcluirFonteDados));
    EXPECT_EQ(boxes()[0].title, modSistema::ObterTexto(Texto::ConfirmacaoExclusao));
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM Carga_Variaveis")), 1);

    // After the No above, the load is still selected, so the same button can be pressed again.
    services->messageBoxAnswers.enqueue(platform::vbYes);
    janela.cmdExcluir()->click();
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM Carga_Variaveis")), 0);
    // The statement that was left goes together with its load.
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM Carga_Variaveis_Detalhe")), 0);
    EXPECT_EQ(janela.cboFonteDados()->count(), 1);
    EXPECT_EQ(janela.cboFonteDados()->currentIndex(), 0);
    EXPECT_FALSE(janela.cmdExcluir()->isEnabled());
}

TEST_F(VariableLoadEditorTest, VariablesTypedByHandAreStampedAndDuplicatesRefused)
{
    // A variable marked as generated, which later serves as the existing name for the duplicate.
    run(QStringLiteral("INSERT INTO Variaveis (Nome, Valor, Ind_Gerado) VALUES ('Meta', '10', 1)"));
    frmVariaveis janela;
    janela.tabOpcoes()->setCurrentIndex(1);
    ModeloRecordset* m = janela.modeloVariaveis();
    ASSERT_EQ(m->rowCount(), 1);

    janela.grdVariaveis_AdicionarLinha();
    m->setData(m->index(1, m->Coluna(QStringLiteral("Nome"))), QStringLiteral("Ano"), Qt::EditRole);
    m->setData(m->index(1, m->Coluna(QStringLiteral("Valor"))), QStringLiteral("2024"), Qt::EditRole);
    janela.cmdSalvar2()->click();
    auto rs = modADO::Conexao->execute(QStringLiteral("SELECT Valor, Ind_Gerado, Atualizacao FROM Variaveis WHERE Nome = 'Ano'"));
    ASSERT_EQ(rs->RecordCount(), 1);
    EXPECT_EQ(rs->value(0).toString(), QStringLiteral("2024"));
    // A variable typed by hand is stored without the Ind_Gerado mark, unlike one written by a run.
    EXPECT_FALSE(rs->value(1).toBool());
    EXPECT_EQ(rs->value(2).toDateTime(), services->clock);
    EXPECT_TRUE(boxes().isEmpty());

    janela.grdVariaveis_AdicionarLinha();
    const int linha = m->rowCount() - 1;
    // Differs from the existing Meta only in letter case, which is enough to count as a duplicate.
    m->setData(m->index(linha, m->Coluna(QStringLiteral("Nome"))), QStringLiteral("META"), Qt::EditRole);
    janela.cmdSalvar2()->click();
    ASSERT_EQ(boxes().size(), 1);
    EXPECT_EQ(boxes()[0].text, modSistema::ObterTexto(Texto::PreenchaCamposRequeridos));
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM Variaveis")), 2);
    // The refused row is gone from the grid too, which again shows just the two stored variables.
    EXPECT_EQ(m->rowCount(), 2);

    janela.grdVariaveis()->selectRow(0);
    janela.grdVariaveis_ExcluirLinhas();
    // Still only the box about the duplicate: deleting variables asks nothing.
    EXPECT_EQ(boxes().size(), 1);
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM Variaveis")), 1);
}

// Add gives the keyboard to the new row of its grid: a Space typed after it goes to the row's cell instead of
// pressing Add again.
TEST_F(VariableLoadEditorTest, AfterAddTheKeyboardIsInTheNewRow)
{
    frmVariaveis janela;
    janela.show();
    // QApplication::focusWidget gives null unless one of the application's windows is active.
    QApplication::setActiveWindow(&janela);
    const struct {
        int aba;
        QPushButton* adicionar;
        QTableView* grade;
    } grades[] = {{0, janela.cmdNovaConsulta(), janela.grdConsultas()}, {1, janela.cmdNovaVariavel(), janela.grdVariaveis()}};
    for (const auto& g : grades) {
        SCOPED_TRACE(g.aba);
        janela.tabOpcoes()->setCurrentIndex(g.aba);
        QApplication::processEvents();
        // The number of rows before Add is also the index of the row that it appends, as rows
        // count from 0.
        const int linhas = g.grade->model()->rowCount();
        g.adicionar->setFocus();
        QTest::keyClick(g.adicionar, Qt::Key_Space);
        QApplication::processEvents();
        EXPECT_EQ(g.grade->model()->rowCount(), linhas + 1);
        QWidget* foco = QApplication::focusWidget();
        ASSERT_NE(foco, nullptr);
        // The focus may be on the grid itself or on a cell editor inside it; both count as being
        // in the grid.
        EXPECT_TRUE(foco == g.grade || g.grade->isAncestorOf(foco)) << foco->objectName().toStdString();
        EXPECT_EQ(g.grade->currentIndex().row(), linhas);
        // Sent to whatever has the focus now. If that were still the Add button, this key would
        // append a second row and the count below would be linhas + 2.
        QTest::keyClick(foco, Qt::Key_Space);
        QApplication::processEvents();
        EXPECT_EQ(g.grade->model()->rowCount(), linhas + 1);
    }
}

TEST_F(VariableLoadEditorTest, TemplateMenuOffersTheConnectionKinds)
{
    frmVariaveis janela;
    const QList<QAction*> acoes = janela.menuConexoes()->actions();
    const QList<sources::ConnectionKind> tipos = sources::ConnectionKinds::offered();
    ASSERT_EQ(acoes.size(), tipos.size());
    EXPECT_EQ(acoes[0]->text(), QStringLiteral("<") + modSistema::ObterTexto(Texto::Outros) + QStringLiteral(">"));
    for (int i = 0; i < acoes.size(); ++i) {
        // The menu identifies a kind by 100 plus its code, the number that Menu_Execute takes.
        // Codes 11 and 13 must not be among the kinds offered.
        EXPECT_EQ(acoes[i]->data().toInt(), 100 + tipos[i].code);
        EXPECT_NE(tipos[i].code, 11);
        EXPECT_NE(tipos[i].code, 13);
    }

    janela.txtTextoConexao()->setText(QStringLiteral("antigo"));
    // 111 is 100 + 11, a kind that is not offered, so the text in the box has to stay.
    janela.Menu_Execute(111);
    EXPECT_EQ(janela.txtTextoConexao()->text(), QStringLiteral("antigo"));
    // The third action stands for the kind with code 3, and its template replaces the old text.
    acoes[2]->trigger();
    EXPECT_EQ(janela.txtTextoConexao()->text(), sources::ConnectionKinds::find(3)->templateText);
    // 101 is 100 + 1; this kind puts a pointer to further information in the box instead of a
    // template.
    janela.Menu_Execute(101);
    EXPECT_EQ(janela.txtTextoConexao()->text(), modSistema::ObterTexto(Texto::MaisInformacoes) + QStringLiteral(": ")
                                                    + sources::ConnectionKinds::referenceAddress());

    // A click on the link label opens the menu.
    janela.show();
    const QPointF local(2, 2);
    const QPointF global = janela.lblTextoConexao()->mapToGlobal(local);
    // Press and release are sent separately to show that the menu opens on the release and not
    // already on the press.
    QMouseEvent pressiona(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent solta(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(janela.lblTextoConexao(), &pressiona);
    EXPECT_FALSE(janela.menuConexoes()->isVisible());
    QApplication::sendEvent(janela.lblTextoConexao(), &solta);
    EXPECT_TRUE(janela.menuConexoes()->isVisible());
    janela.menuConexoes()->hide();

    // The box toggles between plain and masked display, so the second click has to mask the text
    // again.
    janela.chkExibirTextoConexao()->click();
    EXPECT_EQ(janela.txtTextoConexao()->echoMode(), QLineEdit::Normal);
    janela.chkExibirTextoConexao()->click();
    EXPECT_EQ(janela.txtTextoConexao()->echoMode(), QLineEdit::Password);
}

// A statement's run waits for a server that took the connection and never answers: the window shows its progress and
// Cancel, and Cancel ends the wait within two seconds, says so and writes no variable.
TEST_F(VariableLoadEditorTest, CancelEndsARunThatWaitsForItsServer)
{
    testing_support::FakeMariaDb server(testing_support::FakeMariaDb::Misbehaviour::SilentAtLogin);
    salvarCarga(QStringLiteral("Parada"), server.connectionText(), {QStringLiteral("SELECT v FROM lumetra_fake")});
    // Counted before the run, so the last check compares against this number and not against an
    // assumed empty table.
    const int variaveis = contar(QStringLiteral("SELECT COUNT(*) FROM Variaveis"));
    frmVariaveis janela;
    janela.show();
    janela.cboFonteDados()->setCurrentIndex(1);
    // Holds how the window looked at the moment of the Cancel, because the call that runs the
    // statement returns only once the run is over. tabs and close start as true, so the checks
    // below fail unless the timer really saw both disabled.
    struct {
        bool cancelled = false;
        QString progress;
        bool tabs = true, close = true;
    } seen;
    QElapsedTimer sinceCancel;
    // Declared after seen and sinceCancel, which its handler uses by reference, so it is destroyed
    // before them.
    QTimer watch;
    watch.setInterval(20);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        // Acts once, and only when the server is holding a connection and Cancel is on screen; an
        // earlier click would not prove that a waiting run can be ended.
        if (seen.cancelled || server.stalls() == 0 || !janela.cmdCancelar()->isVisible())
            return;
        seen.progress = janela.lblProgresso()->text();
        seen.tabs = janela.tabOpcoes()->isEnabled();
        seen.close = janela.cmdFechar()->isEnabled();
        // Set before the click, so a further tick of the timer cannot press Cancel a second time.
        seen.cancelled = true;
        sinceCancel.start();
        janela.cmdCancelar()->click();
    });
    watch.start();
    services->messageBoxAnswers.enqueue(platform::vbYes);
    // Blocks until the run ends. The timer can fire meanwhile only because the window keeps
    // handling events during the wait.
    janela.grdConsultas_ClickCellButton(0);
    watch.stop();

    // Comes first because sinceCancel is started only by the Cancel; without it the elapsed time
    // would mean nothing.
    ASSERT_TRUE(seen.cancelled) << "Cancel was never shown while the server held the connection";
    EXPECT_LT(sinceCancel.elapsed(), 2000);
    EXPECT_TRUE(seen.progress.startsWith(modSistema::ObterTexto(Texto::ProcessandoAguarde))) << seen.progress.toStdString();
    EXPECT_FALSE(seen.tabs);
    EXPECT_FALSE(seen.close);
    EXPECT_EQ(boxes().last().text, modSistema::ObterTexto(Texto::ProcessamentoCancelado));
    // Once the run is over, the window has to be usable again: Cancel disappears and the tabs are
    // enabled.
    EXPECT_TRUE(janela.cmdCancelar()->isHidden());
    EXPECT_TRUE(janela.tabOpcoes()->isEnabled());
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM Variaveis")), variaveis);
}

TEST_F(VariableLoadEditorTest, RunsAgainstPostgreSQL)
{
    LUMETRA_NEED_SERVER("PG");
    const QByteArray host = qgetenv("LUMETRA_TEST_PG_HOST");
    const QString texto = QStringLiteral("Provider=QPSQL;Server=%1;Port=%2;Database=%3;User ID=%4;Password=%5")
                              .arg(QString::fromUtf8(host), QString::fromUtf8(qgetenv("LUMETRA_TEST_PG_PORT")),
                                   QString::fromUtf8(qgetenv("LUMETRA_TEST_PG_DATABASE")),
                                   QString::fromUtf8(qgetenv("LUMETRA_TEST_PG_USER")),
                                   QString::fromUtf8(qgetenv("LUMETRA_TEST_PG_PASSWORD")));
    // The first statement ends with a semicolon, which must not keep it from running; the second
    // names a table that does not exist.
    salvarCarga(QStringLiteral("PG"), texto,
                {QStringLiteral("SELECT 42 AS Resposta, 'abc' AS Texto;"),
                 QStringLiteral("SELECT x FROM tabela_que_nao_existe")});
    executar(1, 0);
    EXPECT_EQ(boxes().last().text, modSistema::ObterTexto(Texto::InstrucaoSQLExecutadaCorretamente));
    // PostgreSQL folds unquoted names to lower case, so the column written as Resposta arrives as
    // resposta.
    EXPECT_EQ(variavel(QStringLiteral("resposta")), QStringLiteral("42"));
    executar(1, 1);
    // The connection works and only the statement fails, so the box names the statement alone;
    // when the connection fails, as below, the text names both.
    EXPECT_TRUE(comMotivo(boxes().last().text, Texto::TesteVerifiqueInstrucaoSQL)) << boxes().last().text.toStdString();
    // A wrong password cannot connect.
    executar(1, 0, QString(texto).replace(QStringLiteral("Password="), QStringLiteral("Password=x")));
    EXPECT_TRUE(comMotivo(boxes().last().text, Texto::TesteVerifiqueConexaoEInstrucaoSQL)) << boxes().last().text.toStdString();
}

// What the statement test takes, a load loads, on each database: a Null (a literal one, or the first row's lag()) is
// an empty value beside the others, and a result without a row says so and leaves the variables as they were. What
// it refuses, it refuses with the source's reason.
TEST_F(VariableLoadEditorTest, ANullLoadsAsAnEmptyValueAndNoRowsLeaveTheVariablesOnEveryDatabase)
{
    const struct {
        const char* banco;
        const char* servidor; // none: the SQLite file of the fixture
    } bancos[] = {{"SQLite", nullptr}, {"PostgreSQL", "PG"}, {"MariaDB", "MARIADB"}};
    // Rows 0 to 3 of the load: a literal Null; a lag() that is Null in the first row, as no row
    // precedes x = 1; a condition that lets no row through; and a table that does not exist.
    const QStringList consultas = {
        QStringLiteral("SELECT 'a' AS k, NULL AS v"),
        QStringLiteral("SELECT x AS atual, lag(x) OVER (ORDER BY x) AS anterior FROM (SELECT 1 AS x UNION ALL SELECT 2 AS x) "
                       "AS t ORDER BY x"),
        QStringLiteral("SELECT k FROM (SELECT 'b' AS k) AS t WHERE 1 = 0"),
        QStringLiteral("SELECT x FROM tabela_que_nao_existe"),
    };
    for (const auto& b : bancos) {
        SCOPED_TRACE(b.banco);
        // Stays the fixture's SQLite file unless the entry names a server.
        QString texto = conexao;
        if (b.servidor) {
            LUMETRA_NEED_SERVER(b.servidor);
            const testing_support::Server servidor = testing_support::Server::named(QString::fromLatin1(b.servidor));
            texto = testing_support::connectionTexts(servidor, servidor.password).first().second;
        }
        run(QStringLiteral("DELETE FROM Carga_Variaveis"));
        run(QStringLiteral("DELETE FROM Variaveis"));
        // v and anterior already hold a value, so finding them empty later proves that the Null
        // replaced it and was not simply skipped.
        run(QStringLiteral("INSERT INTO Variaveis (Nome, Valor, Ind_Gerado) VALUES ('v', 'antes', 0), ('anterior', 'antes', 0)"));
        salvarCarga(QString::fromLatin1(b.banco), texto, consultas);
        services->requests.clear();

        executar(1, 0);
        EXPECT_EQ(boxes().last().text, modSistema::ObterTexto(Texto::InstrucaoSQLExecutadaCorretamente));
        EXPECT_EQ(variavel(QStringLiteral("k")), QStringLiteral("a"));
        // Qt treats a null and an empty QString as equal, so this accepts either form of the empty
        // value.
        EXPECT_EQ(variavel(QStringLiteral("v")), QString());
        executar(1, 1);
        EXPECT_EQ(boxes().last().text, modSistema::ObterTexto(Texto::InstrucaoSQLExecutadaCorretamente));
        EXPECT_EQ(variavel(QStringLiteral("atual")), QStringLiteral("1"));
        EXPECT_EQ(variavel(QStringLiteral("anterior")), QString());
        // No row: nothing is written, and the box says why.
        executar(1, 2);
        EXPECT_EQ(boxes().last().text, modSistema::ObterTexto(Texto::InstrucaoSemRegistrosVariaveisMantidas));
        EXPECT_EQ(boxes().last().title, modSistema::ObterTexto(Texto::Informacao));
        EXPECT_EQ(variavel(QStringLiteral("k")), QStringLiteral("a"));
        // The four are v and anterior from the start, k from the first run and atual from the
        // second; the run without a row adds none and leaves k as it was.
        EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM Variaveis")), 4);
        executar(1, 3);
        EXPECT_TRUE(comMotivo(boxes().last().text, Texto::TesteVerifiqueInstrucaoSQL)) << boxes().last().text.toStdString();
        // A failed statement leaves the same four variables as well.
        EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM Variaveis")), 4);
    }
}
