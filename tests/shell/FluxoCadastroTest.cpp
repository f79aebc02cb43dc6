#include "core/modSistema.h"
#include "platform/ScriptedServices.h"
#include "ui/FluxoCadastro.h"

#include <QLineEdit>
#include <QStringList>

#include <gtest/gtest.h>

namespace {

// Records what the flow asks of a kind of record, with checks that fail as a case says.
class RegistrosDeTeste : public FluxoCadastro::Registros {
public:
    // Filled by the test before the flow runs; each entry holds a failure flag, a text number and
    // the control concerned.
    std::vector<FluxoCadastro::Verificacao> verificacoes;
    QStringList passos;

    std::vector<FluxoCadastro::Verificacao> Verificacoes() override
    {
        passos << QStringLiteral("verificar");
        return verificacoes;
    }
    void Gravar(qint32 id) override { passos << QStringLiteral("gravar %1").arg(id); }
    void Apagar(qint32 id) override { passos << QStringLiteral("apagar %1").arg(id); }
    void Recarregar() override { passos << QStringLiteral("recarregar"); }
};

class FluxoCadastroTest : public ::testing::Test {
protected:
    // The language is a global that outlives a test, so it is set before each one.
    void SetUp() override { modSistema::Idioma = 1; }
    platform::ScriptedServices services;
};

TEST_F(FluxoCadastroTest, SaveWritesOnlyWhenEveryCheckPassesAndNamesTheFirstFailure)
{
    // Declared outside the loop because the checks keep pointers to these fields.
    QLineEdit nome, valor;
    struct Caso {
        const char* nome;
        bool nomeFalha, valorFalha;
        qint32 id;
        QStringList passos;
        // With both checks failing, 307 is expected, the first check's text, and 308 must not
        // follow in a second box.
        int aviso;   // text of the message box; 0: none
    };
    const Caso casos[] = {
        {"new record", false, false, 0, {"verificar", "gravar 0", "recarregar"}, 0},
        {"existing record", false, false, 7, {"verificar", "gravar 7", "recarregar"}, 0},
        {"second check fails", false, true, 7, {"verificar"}, 308},
        {"first failure is told", true, true, 0, {"verificar"}, 307},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // The services are shared by all cases; without this, an earlier case's box would be
        // counted again.
        services.requests.clear();
        RegistrosDeTeste registros;
        registros.verificacoes = {{c.nomeFalha, Texto::InformeNomeLinhaMeta, &nome},
                                  {c.valorFalha, Texto::InformeValorLinhaMeta, &valor}};
        FluxoCadastro::Salvar(registros, c.id);
        EXPECT_EQ(registros.passos, c.passos);
        const auto caixas = services.requestsOf(QStringLiteral("messageBox"));
        if (c.aviso == 0) {
            EXPECT_TRUE(caixas.isEmpty());
            continue;
        }
        // Stops here on a wrong count, before caixas[0] is read.
        ASSERT_EQ(caixas.size(), 1);
        EXPECT_EQ(caixas[0].text, modSistema::ObterTexto(c.aviso));
        EXPECT_EQ(caixas[0].title, modSistema::ObterTexto(Texto::Atencao));
        EXPECT_EQ(caixas[0].style, platform::vbExclamation | platform::vbOKOnly);
    }
}

TEST_F(FluxoCadastroTest, DeleteAsksFirstAndDeletesOnlyOnYes)
{
    const struct {
        int resposta;
        QStringList passos;
    } casos[] = {
        {platform::vbNo, {}},
        {platform::vbYes, {"apagar 4", "recarregar"}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.resposta);
        services.requests.clear();
        // Queued before the call, since the flow asks its question while Excluir runs.
        services.messageBoxAnswers.enqueue(c.resposta);
        RegistrosDeTeste registros;
        FluxoCadastro::Excluir(registros, 4, Texto::ConfirmaExcluirLinhaMeta);
        EXPECT_EQ(registros.passos, c.passos);
        const auto caixas = services.requestsOf(QStringLiteral("messageBox"));
        ASSERT_EQ(caixas.size(), 1);
        EXPECT_EQ(caixas[0].text, modSistema::ObterTexto(Texto::ConfirmaExcluirLinhaMeta));
        EXPECT_EQ(caixas[0].title, modSistema::ObterTexto(Texto::ConfirmacaoExclusao));
        // The second button, No, is the default, so pressing Enter at once deletes nothing.
        EXPECT_EQ(caixas[0].style, platform::vbYesNo | platform::vbQuestion | platform::vbDefaultButton2);
    }
}

} // namespace
