#include "datasources/VerificacaoFormula.h"

#include "pivot/Formula.h"

#include <QSet>

namespace VerificacaoFormula {

namespace {

// Names are matched as the engine matches them.
QString chave(const QString& nome)
{
    return nome.toCaseFolded();
}

// The first name of the formula that is `alvo` or whose calculated field's formula comes back to it. A field
// already looked at (in `vistos`) did not lead there and is passed over, so a cycle among others ends.
QString primeiroQueVolta(const QString& formula, const QString& alvo, const QHash<QString, QString>& formulas,
                         QSet<QString>& vistos)
{
    const pivot::Formula lida = pivot::Formula::parse(formula, false);
    for (const QString& nome : lida.names()) {
        const QString k = chave(nome);
        if (k == alvo)
            return nome;
        if (vistos.contains(k))
            continue;
        vistos.insert(k);
        const auto outra = formulas.constFind(k);
        if (outra != formulas.cend() && !primeiroQueVolta(*outra, alvo, formulas, vistos).isEmpty())
            return nome;
    }
    return {};
}

} // namespace

QString NomeDesconhecido(const QString& formula, bool grupos, const QStringList& nomesCampos)
{
    const pivot::Formula f = pivot::Formula::parse(formula, grupos);
    for (const QString& nome : f.names()) {
        if (!nomesCampos.contains(nome, Qt::CaseInsensitive))
            return nome;
    }
    return {};
}

QString NomeCircular(const QString& campo, const QString& formula, const QHash<QString, QString>& formulas)
{
    QHash<QString, QString> porChave;
    for (auto it = formulas.cbegin(); it != formulas.cend(); ++it)
        porChave.insert(chave(it.key()), it.value());
    QSet<QString> vistos;
    return primeiroQueVolta(formula, chave(campo), porChave, vistos);
}

} // namespace VerificacaoFormula
