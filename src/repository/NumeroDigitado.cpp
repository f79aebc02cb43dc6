#include "repository/NumeroDigitado.h"

#include "platform/VbCompat.h"

#include <QStringList>

namespace {
const QChar kSeparador = QLatin1Char(';');

std::optional<double> invariante(const QString& texto)
{
    bool ok = false;
    const double d = texto.trimmed().toDouble(&ok); // C form only: no group separators
    return ok ? std::optional<double>(d) : std::nullopt;
}
} // namespace

std::optional<QString> NumeroDigitado::paraGravar(const QString& digitado, const QLocale& locale)
{
    double valor = 0;
    if (!platform::VbCompat::parseNumber(digitado, locale, &valor))
        return std::nullopt;
    return platform::VbCompat::CStr(valor, QLocale::c());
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
    const QString texto = armazenado.toString();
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
