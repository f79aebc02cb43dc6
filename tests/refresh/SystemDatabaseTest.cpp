/*
 * Checks the system database through the four entity singletons that read and write it: packages,
 * their file pairs, processings and processing details. SetUp builds the database, opens one
 * connection and hands it to all four, so a test can write through an entity and count the rows
 * with plain SQL on the same connection. The tests cover opening, the initial contents, writing
 * and reading back, and the rows that the database rules refuse.
 */
#include "refresh/RefreshFixture.h"
#include "platform/RuntimeError.h"
#include "platform/ScriptedServices.h"
#include "platform/ado/Connection.h"
#include "platform/ado/ErrorNumbers.h"
#include "refresh/modBancoSistema.h"
#include "repository/clsErro.h"
#include "repository/clsPacotes.h"
#include "repository/clsPacotes_Arquivos.h"
#include "repository/clsProcessamento.h"
#include "repository/clsProcessamento_Detalhe.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>

using platform::Variant;


class BancoSistemaTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        services = std::make_unique<platform::ScriptedServices>();
        clsErro::instance().setUltimoErro(0);
        // Must come before the opening, which refuses a missing file instead of creating one.
        construirBancoSistema();
        conexao = modBancoSistema::AbrirBancoSistema();
        for (auto* c : {&clsPacotes::instance().Conexao, &clsPacotes_Arquivos::instance().Conexao,
                        &clsProcessamento::instance().Conexao, &clsProcessamento_Detalhe::instance().Conexao})
            *c = conexao;
    }
    void TearDown() override
    {
        // The singletons outlive the test, so their shared pointers are dropped here; otherwise
        // they would hold on to a closed connection.
        for (auto* c : {&clsPacotes::instance().Conexao, &clsPacotes_Arquivos::instance().Conexao,
                        &clsProcessamento::instance().Conexao, &clsProcessamento_Detalhe::instance().Conexao})
            c->reset();
        conexao->close();
    }
    // Reads the first column of the first row without checking that there is one, so it suits
    // queries that surely return a row, such as COUNT(*).
    int contar(const QString& sql) { return conexao->execute(sql)->value(0).toInt(); }
    qint32 novoPacote(const QString& descricao)
    {
        // Uses the shared package singleton, so a call replaces the Descricao and ID_Pacote that a
        // test may have left there.
        auto& p = clsPacotes::instance();
        p.Descricao = descricao;
        EXPECT_TRUE(p.Incluir());
        return p.ID_Pacote;
    }

    std::unique_ptr<platform::ScriptedServices> services;
    std::shared_ptr<platform::ado::Connection> conexao;
};

TEST_F(BancoSistemaTest, OpensOnlyAnExistingSystemDatabase)
{
    conexao->close();
    QFile::remove(modBancoSistema::CaminhoBancoSistema());
    try {
        modBancoSistema::AbrirBancoSistema();
        FAIL() << "a missing file must not be created";
    } catch (const platform::RuntimeError& e) {
        EXPECT_TRUE(e.description().contains(QStringLiteral("Lumetra.dat")));
    }
    EXPECT_FALSE(QFile::exists(modBancoSistema::CaminhoBancoSistema()));

    // A file that exists but holds 4096 letters instead of a database must be refused as well.
    QFile lixo(modBancoSistema::CaminhoBancoSistema());
    ASSERT_TRUE(lixo.open(QIODevice::WriteOnly));
    lixo.write(QByteArray(4096, 'x'));
    lixo.close();
    EXPECT_THROW(modBancoSistema::AbrirBancoSistema(), platform::RuntimeError);
    // Builds the database again so that TearDown has an open connection to close.
    construirBancoSistema();
    conexao = modBancoSistema::AbrirBancoSistema();
}

TEST_F(BancoSistemaTest, ShipsTheReservedProcessingRowOnly)
{
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM Pacotes")), 0);
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM Pacotes_Arquivos")), 0);
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM Processamento_Detalhe")), 0);
    // Reads the key itself, not a count: the reserved row has key 1.
    EXPECT_EQ(contar(QStringLiteral("SELECT ID_Processamento FROM Processamento")), 1);
}

TEST_F(BancoSistemaTest, EntityClassesWriteAndReadBack)
{
    const qint32 id = novoPacote(QStringLiteral(" Diário "));
    EXPECT_GT(id, 0);
    auto& a = clsPacotes_Arquivos::instance();
    a.ID_Pacote = id;
    a.Ordem = 2;
    a.Arquivo_Origem = QStringLiteral("/a/origem.lum");
    a.Arquivo_Destino = QStringLiteral("/b/destino.lum");
    EXPECT_TRUE(a.Incluir());
    // The package key is still set from the first insert. Order 1 goes in second, so finding it
    // first below shows that the list follows Ordem and not the order of insertion.
    a.Ordem = 1;
    a.Arquivo_Origem = QStringLiteral("/a/primeiro.lum");
    EXPECT_TRUE(a.Incluir());
    auto rs = a.ListarPorID(id);
    ASSERT_TRUE(rs);
    ASSERT_EQ(rs->RecordCount(), 2);
    EXPECT_EQ(rs->value(QStringLiteral("Arquivo_Origem")).toString(), QStringLiteral("/a/primeiro.lum"));

    auto& p = clsPacotes::instance();
    p.ID_Pacote = id;
    ASSERT_TRUE(p.Consultar());
    EXPECT_EQ(p.Descricao, QStringLiteral(" Diário "));
    p.Descricao = QStringLiteral("Semanal");
    EXPECT_TRUE(p.Alterar());
    // A key without a row is no failure: Consultar still returns true, and the cleared ID_Pacote
    // is what tells the caller that nothing was found.
    p.ID_Pacote = 999;
    ASSERT_TRUE(p.Consultar());
    EXPECT_EQ(p.ID_Pacote, 0);
    EXPECT_TRUE(p.Descricao.isEmpty());

    auto& proc = clsProcessamento::instance();
    proc.Descricao = QStringLiteral("Noite");
    ASSERT_TRUE(proc.Incluir());
    EXPECT_GT(proc.ID_Processamento, 1);
    auto& d = clsProcessamento_Detalhe::instance();
    d.ID_Processamento = proc.ID_Processamento;
    d.ID_Pacote = id;
    d.Ordem = 1;
    EXPECT_TRUE(d.Incluir());
    EXPECT_EQ(d.ListarPorID(proc.ID_Processamento)->RecordCount(), 1);
    EXPECT_TRUE(services->requestsOf(QStringLiteral("messageBox")).isEmpty());
}

TEST_F(BancoSistemaTest, DatabaseRulesRefuseBrokenRows)
{
    const qint32 id = novoPacote(QStringLiteral("P"));
    auto& a = clsPacotes_Arquivos::instance();
    a.ID_Pacote = id;
    a.Ordem = 1;
    ASSERT_TRUE(a.Incluir());
    // The same Ordem twice in one package is refused, in another package it is fine.
    EXPECT_FALSE(a.Incluir());
    const qint32 outro = novoPacote(QStringLiteral("Q"));
    a.ID_Pacote = outro;
    EXPECT_TRUE(a.Incluir());
    // A file pair of a package that does not exist is refused.
    a.ID_Pacote = 12345;
    EXPECT_FALSE(a.Incluir());
    // A refused insert is reported by the return value alone: no last error is kept and no exit is
    // requested.
    EXPECT_EQ(clsErro::instance().UltimoErro(), 0);
    EXPECT_FALSE(services->exitCode.has_value());

    // Deleting a package takes its pairs along; a package a processing names is kept.
    auto& d = clsProcessamento_Detalhe::instance();
    // Uses the reserved processing, so the detail has a parent row without one being added.
    d.ID_Processamento = 1;
    d.ID_Pacote = outro;
    d.Ordem = 1;
    ASSERT_TRUE(d.Incluir());
    auto& p = clsPacotes::instance();
    p.ID_Pacote = id;
    EXPECT_TRUE(p.Excluir());
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM Pacotes_Arquivos WHERE ID_Pacote = %1").arg(id)), 0);
    p.ID_Pacote = outro;
    EXPECT_FALSE(p.Excluir());
    // Of the two packages only the one named by the detail is left.
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM Pacotes")), 1);
}
