#pragma once

#include <QByteArray>
#include <QtGlobal>

namespace modGeral {

// Sets the word from bytes offset..offset+3, the first of them most significant. When those four
// bytes are not all inside the array the word keeps its value.
void LerPalavra(quint32& palavra, const QByteArray& bytes, qsizetype offset);

} // namespace modGeral
