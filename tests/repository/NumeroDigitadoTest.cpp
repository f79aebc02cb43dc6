#include "repository/NumeroDigitado.h"

#include <gtest/gtest.h>

#include <optional>

using platform::Variant;

namespace {
const QLocale ptBR(QLocale::Portuguese, QLocale::Brazil);
const QLocale enUS(QLocale::English, QLocale::UnitedStates);
} // namespace

// What a user types in the program's language, what is stored, and what it reads back as in
// either language: the stored form is the same for both.
TEST(TypedNumber, IsReadInTheProgramsLanguageAndStoredInvariant)
{
    const struct {
        const char* digitado;
        QLocale idioma;
        std::optional<QString> gravado;
        double valor;
    } casos[] = {
        {"100,5", ptBR, QStringLiteral("100.5"), 100.5},
        {"100.5", enUS, QStringLiteral("100.5"), 100.5},
        {"1.500", ptBR, QStringLiteral("1500"), 1500},
        {"1,500", enUS, QStringLiteral("1500"), 1500},
        {"1.500,75", ptBR, QStringLiteral("1500.75"), 1500.75},
        {"1,500.75", enUS, QStringLiteral("1500.75"), 1500.75},
        {" -2,25 ", ptBR, QStringLiteral("-2.25"), -2.25},
        {"1.234.567", ptBR, QStringLiteral("1234567"), 1234567},
        // Three decimals would look like an older row's grouped thousands: stored with an exponent.
        {"1,125", ptBR, QStringLiteral("1125e-3"), 1.125},
        {"-1.125", enUS, QStringLiteral("-1125e-3"), -1.125},
        {"0,001", ptBR, QStringLiteral("0.001"), 0.001},
        // Not numbers in that language: refused, nothing stored.
        {"1.5", ptBR, std::nullopt, 0},
        {"1,5", enUS, std::nullopt, 0},
        {"12.34,5", ptBR, std::nullopt, 0},
        {"dez", ptBR, std::nullopt, 0},
        {"", enUS, std::nullopt, 0},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(std::string(c.digitado) + " in " + c.idioma.name().toStdString());
        const std::optional<QString> gravado = NumeroDigitado::paraGravar(QString::fromUtf8(c.digitado), c.idioma);
        ASSERT_EQ(gravado.has_value(), c.gravado.has_value());
        if (!gravado)
            continue;
        EXPECT_EQ(*gravado, *c.gravado);
        for (const QLocale& leitor : {ptBR, enUS})
            EXPECT_EQ(NumeroDigitado::ler(Variant(*gravado), leitor), c.valor) << leitor.name().toStdString();
        EXPECT_EQ(NumeroDigitado::ler(Variant(NumeroDigitado::paraExibir(Variant(*gravado), c.idioma)), c.idioma),
                  c.valor);
    }
}

// Rows written by older versions hold what was typed, in the writer's language, which is the
// program's language of the package's users: they read as that language meant them.
TEST(TypedNumber, OlderRowsReadAsTheyWereMeant)
{
    const struct {
        Variant armazenado;
        QLocale idioma;
        std::optional<double> valor;
    } casos[] = {
        {Variant(QStringLiteral("1.500")), ptBR, 1500},
        {Variant(QStringLiteral("1.500")), enUS, 1.5},
        {Variant(QStringLiteral("1,500")), enUS, 1500},
        {Variant(QStringLiteral("10,5")), ptBR, 10.5},
        {Variant(QStringLiteral("1.500,75")), ptBR, 1500.75},
        {Variant(QStringLiteral("1,500.75")), enUS, 1500.75},
        {Variant(QStringLiteral("-3")), enUS, -3},
        {Variant(QStringLiteral(" 10.5 ")), ptBR, 10.5},
        {Variant(12.25), ptBR, 12.25},
        {Variant(QStringLiteral("abc")), ptBR, std::nullopt},
        {Variant(QString()), enUS, std::nullopt},
        {Variant(), ptBR, std::nullopt},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.armazenado.toString().toStdString() + " in " + c.idioma.name().toStdString());
        EXPECT_EQ(NumeroDigitado::ler(c.armazenado, c.idioma), c.valor);
    }
    EXPECT_EQ(NumeroDigitado::listaParaExibir(QStringLiteral("1125e-3;20;abc"), ptBR), QStringLiteral("1,125;20;abc"));
    EXPECT_EQ(NumeroDigitado::listaParaGravar(QStringLiteral("10,5;1.500"), ptBR), QStringLiteral("10.5;1500"));
    EXPECT_FALSE(NumeroDigitado::listaParaGravar(QStringLiteral("1;;2"), ptBR).has_value());
}
