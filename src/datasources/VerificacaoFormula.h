#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

// What a formula of a data source's field may name: the VarNames of that source's fields, matched
// as the engine matches them (case aside). A name that no field carries would show "#NAME?" in every
// cell of the cube, so the field dialog refuses it before it is stored.
namespace VerificacaoFormula {

// The first name the formula refers to (in the order written) that is none of nomesCampos; empty
// when every name is known. grupos: a total-row expression, where group functions name measures too.
// A formula that does not parse is judged by the names read before the fault.
QString NomeDesconhecido(const QString& formula, bool grupos, const QStringList& nomesCampos);

// The first name the formula of the calculated field `campo` refers to that leads back to that field: the
// field itself, or a calculated field whose formula names it, directly or through others. Empty when none
// does. formulas: the formulas of the source's other calculated fields, by VarName. A field that leads back
// to itself has no value (the engine shows a circular reference in every cell).
QString NomeCircular(const QString& campo, const QString& formula, const QHash<QString, QString>& formulas);

} // namespace VerificacaoFormula
