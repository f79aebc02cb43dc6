/*
 * Converts numbers between the text a user types, the text stored in the repository and the text
 * shown, so that a newly written value reads the same in every locale. Writing goes through a
 * grouping check, the locale's parser and the invariant formatter; reading text tries the
 * invariant form first and the locale second. Both directions use pareceAgrupado, which keeps the
 * one ambiguous shape out of what is written and away from the invariant reader. The list
 * functions apply the same steps to each part.
 */
#include "repository/NumeroDigitado.h"

#include "platform/VbCompat.h"

#include <QRegularExpression>
#include <QStringList>

namespace {
const QChar kSeparador = QLatin1Char(';');

// The one shape an older row typed with thousands grouped by points shares with the invariant form.
bool pareceAgrupado(const QString& texto)
{
    // "1.500" and "-12.345" match; "0.125" and "1500.125" do not, since a grouped number neither
    // starts with zero nor has four digits before its first separator.
    static const QRegularExpression agrupado(QStringLiteral("^[+-]?[1-9]\\d{0,2}\\.\\d{3}$"));
    return agrupado.match(texto).hasMatch();
}

// Typed thousands come in whole groups of three digits ("1.500,75", not "1.5" for 15).
bool gruposInteiros(const QString& digitado, const QLocale& locale)
{
    const QString grupo = locale.groupSeparator();
    QString inteiro = digitado.trimmed();
    if (grupo.isEmpty() || !inteiro.contains(grupo))
        return true;
    // Only the part before the decimal separator is checked: in Portuguese "1.500,75" leaves
    // "1.500", which passes, while "1.5" fails because a single digit follows the point.
    inteiro = inteiro.section(locale.decimalPoint(), 0, 0);
    // Built at each call because the separator depends on the locale, and escaped because a bare
    // "." would match any character.
    const QRegularExpression grupos(QStringLiteral("^[+-]?\\d{1,3}(%1\\d{3})+$").arg(QRegularExpression::escape(grupo)));
    return grupos.match(inteiro).hasMatch();
}

// The invariant form: optional sign, digits, a decimal point, an exponent; no grouping, no comma.
std::optional<double> invariante(const QString& texto)
{
    static const QRegularExpression forma(QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?$"));
    if (pareceAgrupado(texto) || !forma.match(texto).hasMatch())
        return std::nullopt;
    bool ok = false;
    const double d = QLocale::c().toDouble(texto, &ok);
    return ok ? std::optional<double>(d) : std::nullopt;
}
} // namespace

std::optional<QString> NumeroDigitado::paraGravar(const QString& digitado, const QLocale& locale)
{
    double valor = 0;
    if (!gruposInteiros(digitado, locale) || !platform::VbCompat::parseNumber(digitado, locale, &valor))
        return std::nullopt;
    const QString texto = platform::VbCompat::CStr(valor, QLocale::c());
    if (!pareceAgrupado(texto))
        return texto;
    // "1.125" would read back as an older row's 1125: the same number with an exponent.
    QString mantissa = texto;
    // "-12.345" becomes "-12345e-3". The shape has exactly three decimals, so the exponent is the
    // same for each number that gets here.
    mantissa.remove(QLatin1Char('.'));
    return mantissa + QStringLiteral("e-3");
}

std::optional<QString> NumeroDigitado::listaParaGravar(const QString& digitado, const QLocale& locale)
{
    QStringList partes;
    for (const QString& parte : digitado.split(kSeparador)) {
        const auto p = paraGravar(parte, locale);
        if (!p)
            return std::nullopt;
        partes << *p;
    }
    return partes.join(kSeparador);
}

std::optional<double> NumeroDigitado::ler(const platform::Variant& armazenado, const QLocale& locale)
{
    if (armazenado.isNumeric())
        return armazenado.toDouble();
    if (armazenado.type() != platform::Variant::Type::Text)
        return std::nullopt;
    const QString texto = armazenado.toString().trimmed();
    // Tried before the locale: "1.5" is 1.5 even in Portuguese, while "1.500" is turned down here
    // and read below as 1500.
    if (const auto d = invariante(texto))
        return d;
    double valor = 0;
    if (platform::VbCompat::parseNumber(texto, locale, &valor))
        return valor;
    return std::nullopt;
}

QString NumeroDigitado::paraExibir(const platform::Variant& armazenado, const QLocale& locale)
{
    const auto d = ler(armazenado, locale);
    return d ? platform::VbCompat::CStr(*d, locale) : armazenado.toString();
}

QString NumeroDigitado::listaParaExibir(const QString& armazenado, const QLocale& locale)
{
    QStringList partes;
    for (const QString& parte : armazenado.split(kSeparador))
        partes << paraExibir(platform::Variant(parte), locale);
    return partes.join(kSeparador);
}
