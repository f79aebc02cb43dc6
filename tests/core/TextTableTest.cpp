#include "core/TextTable.h"
#include "core/modSistema.h"
#include "platform/RuntimeError.h"

#include <gtest/gtest.h>

namespace {

struct LanguageScope {
    explicit LanguageScope(int idioma) : m_saved(modSistema::Idioma) { modSistema::Idioma = idioma; }
    ~LanguageScope() { modSistema::Idioma = m_saved; }
    int m_saved;
};

// The table by number, as its rows and the look-up's refusals are listed.
QString text(int idioma, int n)
{
    return core::TextTable::instance().text(idioma, n);
}

TEST(ObterTexto, FindsTextsByLanguageAndNumber)
{
    const struct {
        int idioma;
        int n;
        const char* expected;
    } cases[] = {
        {1, 7, "Versão"},
        {2, 7, "Version"},
        {1, 1, "Você realmente deseja sair?"},
        {2, 458, "ERROR"},
        {1, 66, "Área de negócio"},
        {2, 66, "Business area"},
        {2, 102, "Percent\u00a0of row"},
        {2, 103, "Percent\u00a0of column"},
        {1, 434, "Exemplo: web\\arquivos"},
        {2, 434, "Example: web\\files"},
        {2, 312, "For best viewing we recommend a resolution of 1024x768 pixels with small fonts or a higher resolution to run"},
        {1, 266, "Erro"},
        {2, 268, "Information"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(text(c.idioma, c.n), QString::fromUtf8(c.expected)) << c.idioma << "/" << c.n;
}

// The generated names stand for the numbers of the table's rows: first, last, and texts that repeat
// another's words under a number of their own.
TEST(ObterTexto, NamesFindTheirRowsText)
{
    const struct {
        Texto texto;
        int idioma;
        const char* expected;
    } cases[] = {
        {Texto::ConfirmaSair, 1, "Você realmente deseja sair?"},
        {Texto::PorSegundo, 2, "per second"},
        {Texto::TelaCheia, 1, "Tela cheia"},
        {Texto::TelaCheiaPainel, 2, "Full screen"},
        {Texto::RotuloPacote, 2, "Package:"},
        {Texto::Pacote, 2, "Package"},
        {Texto::RegistroErro, 2, "ERROR"},
        {Texto::ExemploWebArquivos, 1, "Exemplo: web\\arquivos"},
    };
    for (const auto& c : cases) {
        LanguageScope scope(c.idioma);
        EXPECT_EQ(modSistema::ObterTexto(c.texto), QString::fromUtf8(c.expected)) << static_cast<int>(c.texto);
        // The table by name, in a language given whatever the current one.
        LanguageScope outra(3 - c.idioma);
        EXPECT_EQ(core::TextTable::instance().text(c.idioma, c.texto), QString::fromUtf8(c.expected)) << static_cast<int>(c.texto);
    }
}

TEST(ObterTexto, EveryListedNumberExistsInBothLanguages)
{
    for (int n : {1, 5, 6, 66, 458}) {
        EXPECT_FALSE(text(1, n).isEmpty()) << n;
        EXPECT_FALSE(text(2, n).isEmpty()) << n;
        EXPECT_NE(text(1, n), text(2, n)) << n;
    }
}

// English requests read as English does ("Please enter ...", no comma after "Please"), and the refusal
// that the designer's Test and Save both give is worded alike, in each language.
TEST(ObterTexto, RequestsReadAsTheLanguageWritesThemAndOneRefusalHasOneWording)
{
    for (int n = 1; n <= 999; ++n) {
        QString ingles;
        try {
            ingles = text(2, n);
        } catch (const platform::RuntimeError&) {
            continue;
        }
        EXPECT_FALSE(ingles.contains(QStringLiteral("Please,"))) << n << ": " << ingles.toStdString();
        EXPECT_FALSE(ingles.contains(QStringLiteral("Please type"))) << n << ": " << ingles.toStdString();
    }
    EXPECT_EQ(text(2, 269), QStringLiteral("Please enter a text."));
    for (const auto& [salvar, testar] : {std::pair{315, 326}, std::pair{316, 327}}) {
        for (int idioma : {1, 2})
            EXPECT_EQ(text(idioma, salvar), text(idioma, testar)) << salvar << "/" << testar << " in " << idioma;
    }
    EXPECT_EQ(text(1, 315), QStringLiteral("Por favor, verifique se a instrução SQL está correta."));
}

TEST(ObterTexto, UnknownNumberOrLanguageRaises)
{
    const struct {
        int idioma;
        int n;
        int number;
    } cases[] = {
        {1, 0, platform::RuntimeError::ResourceNotFound},
        {2, 999, platform::RuntimeError::ResourceNotFound},
        {1, 8, platform::RuntimeError::ResourceNotFound},   // absent from the list
        {2, 115, platform::RuntimeError::ResourceNotFound}, // absent from the list
        {1, 1000, platform::RuntimeError::ResourceNotFound},
        {3, 7, platform::RuntimeError::ResourceNotFound},
        {0, 7, platform::RuntimeError::ResourceNotFound},
        {1, -1, platform::RuntimeError::TypeMismatch},
    };
    for (const auto& c : cases) {
        try {
            const QString t = text(c.idioma, c.n);
            ADD_FAILURE() << c.idioma << "/" << c.n << " gave " << t.toStdString();
        } catch (const platform::RuntimeError& e) {
            EXPECT_EQ(e.number(), c.number) << c.idioma << "/" << c.n;
        }
    }
}

} // namespace
