#include "datasources/VerificacaoFormula.h"

#include "pivot/Formula.h"

namespace VerificacaoFormula {

QString NomeDesconhecido(const QString& formula, bool grupos, const QStringList& nomesCampos)
{
    const pivot::Formula f = pivot::Formula::parse(formula, grupos);
    for (const QString& nome : f.names()) {
        if (!nomesCampos.contains(nome, Qt::CaseInsensitive))
            return nome;
    }
    return {};
}

} // namespace VerificacaoFormula
