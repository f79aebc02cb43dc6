#include "refresh/SubstituicaoVariaveis.h"

#include <QHash>
#include <QStringList>

#include <gtest/gtest.h>

namespace {

// Variables held in a table, with a record of what the substitution asked of them.
struct Tabela {
    QList<std::pair<QString, QString>> variaveis;
    QStringList procurados;
    QList<qsizetype> pedidos;

    SubstituicaoVariaveis::Fonte fonte()
    {
        return {[this](const QString& nome) -> std::optional<qint32> {
                    procurados << nome;
                    for (qint32 i = 0; i < variaveis.size(); ++i)
                        if (QString::compare(variaveis.at(i).first, nome, Qt::CaseInsensitive) == 0)
                            return i;
                    return std::nullopt;
                },
                [this](qint32 id, qsizetype maximo) {
                    pedidos << maximo;
                    return variaveis.at(id).second.left(maximo);
                }};
    }
};

// A value is read only as far as a text can take it, and what was read serves the next texts.
TEST(SubstituicaoVariaveis, ReadsEachNameOnceAndEachValueNoFurtherThanATextTakes)
{
    const qsizetype limite = SubstituicaoVariaveis::TextoMaximo;
    Tabela t{{{QStringLiteral("Grande"), QString(1 << 20, QLatin1Char('g'))}, {QStringLiteral("Meta"), QStringLiteral("10")}}, {}, {}};
    SubstituicaoVariaveis s(t.fonte(), 10 * limite);
    EXPECT_EQ(s.Substituir(QStringLiteral("{meta}/{META}/{Outra}/{outra}")), QStringLiteral("10/10/{Outra}/{outra}"));
    EXPECT_EQ(t.procurados, (QStringList{QStringLiteral("meta"), QStringLiteral("Outra")}));
    EXPECT_EQ(t.pedidos.size(), 1);

    // A text of 10 characters before the token: 64 Ki less those, and one to know the value goes on.
    EXPECT_EQ(s.Substituir(QStringLiteral("0123456789{grande}fim")).size(), limite + 1);
    EXPECT_EQ(t.pedidos.last(), limite - 10 + 1);
    const int leituras = int(t.pedidos.size());
    EXPECT_EQ(s.Substituir(QStringLiteral("{GRANDE}")).size(), limite + 1);
    EXPECT_EQ(t.pedidos.size(), leituras + 1);
    // Read as far as a text can take it: the next texts need no read.
    EXPECT_EQ(s.Substituir(QStringLiteral("x{Grande}")).size(), limite + 1);
    EXPECT_EQ(s.Substituir(QStringLiteral("{Meta}")), QStringLiteral("10"));
    EXPECT_EQ(t.pedidos.size(), leituras + 1);
    EXPECT_EQ(t.procurados.size(), 3);
}

TEST(SubstituicaoVariaveis, CutsWithoutSplittingACharacter)
{
    // U+1F600 takes two UTF-16 units: a cut that would fall between them falls before it.
    const QString rosto = QString::fromUcs4(U"\U0001F600");
    Tabela t{{{QStringLiteral("R"), rosto.repeated(40'000)}}, {}, {}};
    SubstituicaoVariaveis s(t.fonte(), 1 << 20);
    const QString cortado = s.Substituir(QStringLiteral("a{r}"));
    EXPECT_EQ(cortado.size(), SubstituicaoVariaveis::TextoMaximo);
    EXPECT_EQ(cortado.chopped(1), QLatin1Char('a') + rosto.repeated(32'767));
    EXPECT_EQ(cortado.back(), QChar(0x2026));
}

} // namespace
