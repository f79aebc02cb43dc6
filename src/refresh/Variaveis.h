#pragma once

#include "platform/Variant.h"
#include "platform/ado/Recordset.h"

#include <QLocale>
#include <QString>

#include <functional>

namespace sources {
class Recordset;
}

// Variables of the open package: named texts that dashboard texts quote as "{Nome}".
namespace modSistema {

// The text as it shows, with every "{Nome}" of a known variable replaced by its value once, names
// compared without regard to case (SubstituicaoVariaveis: a value is not searched for tokens again,
// and a text is cut at 64 Ki characters), within the budget of the EscopoVariaveis living, if any,
// which counts every text, tokens or not. Unknown tokens stay as they are. A text without "{" reads
// no variable; a failure while reading them is thrown to the caller.
QString SubstituirVariaveis(QString texto);

// A field value as the text a variable holds: text unchanged, numbers with the locale's decimal
// separator, dates as the short date (with the time when there is one), Null as the empty text (a
// source's "no value", which the statement test takes as any other).
QString TextoDoValor(const platform::Variant& valor, const QLocale& locale = QLocale());

// The first row of a data-source result (none when it has no row) as a snapshot that
// AtualizarVariaveis walks; the result is read up to that row.
platform::ado::Recordset PrimeiraLinha(sources::Recordset& resultado);

// Writes one variable per field of the current row of the result, in field order: an existing
// variable (found by name without regard to case) keeps its stored name, a new one is inserted;
// both are marked as generated and stamped with the current time. aviso, when given, is called
// with each field's name after its lookup and before its write. A refused write was reported by
// the entity class and the next field follows. False for a result without a row: it has no values,
// so no variable is written and every variable keeps the value it had.
bool AtualizarVariaveis(const platform::ado::Recordset& resultado,
                        const std::function<void(const QString&)>& aviso = {});

} // namespace modSistema
