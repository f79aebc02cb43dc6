/*
 * Compares two dotted version texts number by number, so that 1.10.0 counts as newer than 1.9.0,
 * which a comparison of text would get wrong.
 */
#include "repository/VersaoArquivo.h"

#include "platform/RuntimeError.h"

#include <QStringList>

namespace {

qint64 parteInteira(const QStringList& partes, int posicao)
{
    if (posicao >= partes.size())
        throw platform::RuntimeError(platform::RuntimeError::TypeMismatch, QStringLiteral("Type mismatch"));
    const QString parte = partes[posicao].trimmed();
    // Digits are checked first because toLongLong alone would take a sign, as in "-1"; a number
    // too long for qint64 still fails in the conversion below.
    bool ok = !parte.isEmpty();
    for (const QChar c : parte)
        ok = ok && c.isDigit() && c.unicode() < 0x80;
    const qint64 n = ok ? parte.toLongLong(&ok) : 0;
    if (!ok)
        throw platform::RuntimeError(platform::RuntimeError::TypeMismatch, QStringLiteral("Type mismatch"));
    return n;
}

} // namespace

namespace modSistema {

bool VersaoArquivoMaisNova(const QString& pVersaoPrograma, const QString& pVersaoArquivo)
{
    if (pVersaoArquivo.isEmpty())
        return false;
    const QStringList arquivo = pVersaoArquivo.split(QLatin1Char('.'));
    const QStringList programa = pVersaoPrograma.split(QLatin1Char('.'));
    bool maisNova = false;
    for (int posicao = 0; posicao < 3; ++posicao) {
        const qint64 a = parteInteira(arquivo, posicao);
        const qint64 p = parteInteira(programa, posicao);
        // A larger part settles the answer but the loop goes on, so later parts must still be
        // numbers: "2.0.0" against 1.5.0 stays true when 0 < 5 ends it.
        if (a > p)
            maisNova = true;
        else if (a < p)
            break;
    }
    return maisNova;
}

} // namespace modSistema

namespace modGeral {

void AtualizarVersaoArquivo(const QString&, const QString&)
{
}

} // namespace modGeral
