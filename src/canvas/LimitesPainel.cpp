#include "canvas/LimitesPainel.h"

#include "core/modSistema.h"

namespace {

// The key as a positive whole number below `acima`; 0 when it is absent or anything else.
qint64 positivo(const QString& chave, qint64 acima = std::numeric_limits<qint64>::max())
{
    bool ok = false;
    const qint64 n = modSistema::LerIni(chave).trimmed().toLongLong(&ok);
    return ok && n > 0 && n < acima ? n : 0;
}

} // namespace

LimitesPainel LimitesPainel::Configurados()
{
    LimitesPainel l;
    // Past a million megapixels (or megabytes, or seconds) the product would not mean anything a machine could hold.
    if (const qint64 mega = positivo(QStringLiteral("Picture Pixel Limit"), 1'000'000))
        l.pixels = mega * 1'000'000;
    if (const qint64 objetos = positivo(QStringLiteral("Dashboard Object Limit")))
        l.objetos = objetos;
    if (const qint64 ms = positivo(QStringLiteral("Picture Time Limit"), 1'000'000'000))
        l.tempoImagemMs = ms;
    if (const qint64 mb = positivo(QStringLiteral("Dashboard Memory Limit MB"), qint64(1) << 30))
        l.memoria = mb << 20;
    return l;
}
