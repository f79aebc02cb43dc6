// Texts and variables from packages made elsewhere: substituting never crashes, never makes a text longer
// than its limit or spends more than its budget, asks each name once, reads no value further than a text
// can take, and hands a text without "{" back as it is, or its start when it is cut, asking for no variable.
//
// Input: two bytes of budget (in units of 64 characters), then lines: "name=value" defines a variable,
// "name*N=value" one whose value is value repeated N times (N up to 100,000), and every other line is a
// text to substitute, in order, all within the one budget.
#include "refresh/SubstituicaoVariaveis.h"

#include <QHash>
#include <QSet>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

struct Variavel {
    QString nome;
    QString valor;
};

Variavel ler(const QString& linha, qsizetype igual)
{
    QString nome = linha.left(igual);
    const QString valor = linha.mid(igual + 1);
    const qsizetype vezes = nome.lastIndexOf(QLatin1Char('*'));
    if (vezes > 0) {
        const int n = nome.mid(vezes + 1).toInt();
        if (n > 0 && n <= 100'000)
            return {nome.left(vezes), valor.repeated(n)};
    }
    return {nome, valor};
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const qsizetype orcamento = qsizetype(data[0] | (data[1] << 8)) * 64;
    const QStringList linhas = QString::fromUtf8(reinterpret_cast<const char*>(data + 2), qsizetype(size - 2)).split(QLatin1Char('\n'));
    QList<Variavel> variaveis;
    QStringList textos;
    for (const QString& linha : linhas) {
        const qsizetype igual = linha.indexOf(QLatin1Char('='));
        if (igual > 0 && !linha.startsWith(QLatin1Char('{')))
            variaveis << ler(linha, igual);
        else
            textos << linha;
    }

    QSet<QString> procurados;
    qsizetype maiorPedido = 0;
    SubstituicaoVariaveis::Fonte fonte{
        [&](const QString& nome) -> std::optional<qint32> {
            if (procurados.contains(nome.toCaseFolded()))
                std::abort();
            procurados.insert(nome.toCaseFolded());
            for (qint32 i = 0; i < variaveis.size(); ++i)
                if (QString::compare(variaveis.at(i).nome, nome, Qt::CaseInsensitive) == 0)
                    return i;
            return std::nullopt;
        },
        [&](qint32 id, qsizetype maximo) {
            maiorPedido = qMax(maiorPedido, maximo);
            return variaveis.at(id).valor.left(maximo);
        }};
    SubstituicaoVariaveis s(fonte, orcamento);
    for (const QString& texto : textos) {
        const qsizetype antes = s.Restante();
        const qsizetype limite = qMin(SubstituicaoVariaveis::TextoMaximo, antes);
        maiorPedido = 0;
        const qsizetype nomes = procurados.size();
        const QString saida = s.Substituir(texto);
        // What the budget lost is the text handed back, less the ellipsis of a cut one.
        const qsizetype gasto = antes - s.Restante();
        const bool cortado = saida.size() == gasto + 1 && saida.endsWith(QChar(0x2026));
        if (s.Restante() < 0 || gasto > limite || maiorPedido > limite + 1 || (saida.size() != gasto && !cortado))
            std::abort();
        if (!texto.contains(QLatin1Char('{'))
            && (procurados.size() != nomes || maiorPedido != 0 || cortado == (texto.size() <= limite)
                || !texto.startsWith(saida.left(gasto))))
            std::abort();
    }
    return 0;
}
