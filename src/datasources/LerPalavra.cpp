/*
 * Reads a big-endian 32-bit word from a byte array.
 */
#include "datasources/LerPalavra.h"

namespace modGeral {

void LerPalavra(quint32& palavra, const QByteArray& bytes, qsizetype offset)
{
    // With fewer than 4 bytes the limit is negative, so no offset passes.
    if (offset < 0 || offset > bytes.size() - 4)
        return;
    const auto* p = reinterpret_cast<const uchar*>(bytes.constData()) + offset;
    palavra = (quint32(p[0]) << 24) | (quint32(p[1]) << 16) | (quint32(p[2]) << 8) | quint32(p[3]);
}

} // namespace modGeral
