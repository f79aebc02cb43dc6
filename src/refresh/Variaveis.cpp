/*
 * Connects the stored variables with texts and query results in both directions. One way, it
 * replaces tokens in a text through the current scope; the other way, it turns the first row of a
 * query into variables. For the latter, PrimeiraLinha takes a snapshot of the row, and
 * AtualizarVariaveis formats each field with TextoDoValor and writes it through the single shared
 * clsVariaveis entity. That entity is overwritten field by field, so its contents must not be
 * relied on across a call.
 */
#include "refresh/Variaveis.h"

#include "platform/Services.h"
#include "platform/ado/UpdatableRecordset.h"
#include "refresh/EscopoVariaveis.h"
#include "repository/clsVariaveis.h"
#include "sources/Recordset.h"

#include <cmath>

namespace modSistema {

using platform::Variant;

QString SubstituirVariaveis(QString texto)
{
    // A text without a token reads no variable, but counts against the budget and is cut as the others.
    if (EscopoVariaveis* escopo = EscopoVariaveis::Atual())
        return escopo->Substituir(texto);
    // With no scope alive, a temporary one gives this text alone the full per-text budget; what it
    // read is dropped on return.
    EscopoVariaveis sozinho(SubstituicaoVariaveis::TextoMaximo);
    return sozinho.Substituir(texto);
}

QString TextoDoValor(const Variant& valor, const QLocale& locale)
{
    switch (valor.type()) {
    case Variant::Type::Null:
    case Variant::Type::Empty:
        return QString();
    case Variant::Type::Bool:
        return valor.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case Variant::Type::Int32:
        return QString::number(valor.toInt());
    case Variant::Type::Double: {
        const double d = valor.toDouble();
        // Whole numbers are written without decimals or exponent: 3.0 gives "3". The 1e15 bound
        // also keeps the cast inside the range of qint64; larger values, infinities and NaN take
        // the general format below.
        if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 1e15)
            return QString::number(static_cast<qint64>(d));
        // Fifteen significant digits hide binary rounding, so 0.1 + 0.2 gives "0.3". The number is
        // formatted with a point, which is then replaced: 2.5 becomes "2,5" where the locale uses
        // a comma.
        QString s = QString::number(d, 'g', 15);
        s.replace(QLatin1Char('.'), locale.decimalPoint());
        return s;
    }
    case Variant::Type::Date: {
        const QDateTime t = valor.toDateTime();
        QString s = locale.toString(t.date(), QLocale::ShortFormat);
        // A time of exactly midnight counts as a date without a time and is left out.
        if (t.time() != QTime(0, 0))
            s += QLatin1Char(' ') + locale.toString(t.time(), QStringLiteral("HH:mm:ss"));
        return s;
    }
    case Variant::Type::Text:
        break;
    }
    return valor.toString();
}

platform::ado::Recordset PrimeiraLinha(sources::Recordset& resultado)
{
    QStringList nomes;
    QList<int> tipos;
    for (const sources::Field& f : resultado.fields()) {
        nomes << f.name;
        tipos << f.type;
    }
    QList<QList<Variant>> linhas;
    // Advances the caller's result by one row, so it must still stand before its first. Without a
    // row the snapshot keeps its fields and is at EOF, which AtualizarVariaveis answers with
    // false.
    if (resultado.next()) {
        QList<Variant> valores;
        for (int i = 0; i < nomes.size(); ++i)
            valores << resultado.value(i);
        linhas << valores;
    }
    return platform::ado::Recordset(nomes, tipos, linhas);
}

bool AtualizarVariaveis(const platform::ado::Recordset& resultado, const std::function<void(const QString&)>& aviso)
{
    if (resultado.isEOF())
        return false;
    clsVariaveis& variavel = clsVariaveis::instance();
    for (int i = 0; i < resultado.fieldCount(); ++i) {
        const QString nome = resultado.fieldNames().at(i);
        variavel.Nome = nome;
        // The lookup changes the shared entity, so the value, mark and time must be assigned after
        // it. An ID_Variavel of 0 afterwards means that no variable has this name, and decides
        // between insert and update below.
        variavel.ConsultarPorNome();
        if (aviso)
            aviso(nome);
        const QString valor = TextoDoValor(resultado.value(i));
        if (variavel.ID_Variavel == 0)
            variavel.Nome = nome; // the lookup cleared it
        variavel.Valor = valor;
        variavel.Ind_Gerado = true;
        variavel.Atualizacao = platform::Services::instance().now();
        if (variavel.ID_Variavel != 0)
            variavel.Alterar();
        else
            variavel.Incluir();
    }
    return true;
}

} // namespace modSistema
