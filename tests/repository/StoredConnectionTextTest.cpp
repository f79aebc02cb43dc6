#include "core/modSistema.h"
#include "datasources/modTextoConexao.h"
#include "repository/RepositoryFixture.h"
#include "repository/clsFonte_Dados.h"

#include <gtest/gtest.h>

// The enciphered connection text is stored as one character per byte; the repository must give
// back every one of them, NULs and bytes above 127 included, so that it deciphers again.
TEST_F(RepositoryTest, StoredConnectionTextsSurviveTheRepository)
{
    modSistema::ChaveTextoConexao = QStringLiteral("Vm2&kHs7Ld4Qz9");
    const QString conexao = QStringLiteral("Provider=QPSQL;Server=db;Database=vendas;User=ana;Password='p;á\"x'");
    for (const QString& senha : {QString(), QStringLiteral("dev-123")}) {
        SCOPED_TRACE(senha.toStdString());
        modSistema::SenhaDesenvolvedor = senha;
        const QString armazenado = modTextoConexao::CifrarTextoConexao(conexao);

        auto& fonte = clsFonte_Dados::instance();
        fonte.Nome = QStringLiteral("Vendas ") + senha;
        fonte.Texto_Conexao = armazenado;
        fonte.Instrucao_SQL = QStringLiteral("SELECT 1");
        ASSERT_TRUE(fonte.Incluir());
        const qint32 id = fonte.ID_Fonte_Dados;
        fonte.Texto_Conexao.clear();
        fonte.ID_Fonte_Dados = id;
        ASSERT_TRUE(fonte.Consultar());
        EXPECT_EQ(fonte.Texto_Conexao, armazenado);
        EXPECT_EQ(modTextoConexao::DecifrarTextoConexao(fonte.Texto_Conexao), std::optional<QString>(conexao));

        // Another developer password reads nothing.
        modSistema::SenhaDesenvolvedor = senha + QStringLiteral("x");
        EXPECT_FALSE(modTextoConexao::DecifrarTextoConexao(fonte.Texto_Conexao).has_value());
    }
    modSistema::SenhaDesenvolvedor.clear();
}
