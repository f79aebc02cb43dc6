/*
 * Checks a detached libsodium signature over the whole content of a file. A wrong length, an
 * unreadable or oversized file and a signature that does not match all give the same false, so the
 * caller cannot tell them apart.
 */
#include "platform/Signature.h"

#include <QFile>

#include <sodium.h>

namespace platform {

// libsodium reads keys and signatures through bare pointers with fixed lengths, so the build stops
// if the class's sizes differ from the library's.
static_assert(Signature::PublicKeyBytes == crypto_sign_PUBLICKEYBYTES);
static_assert(Signature::SignatureBytes == crypto_sign_BYTES);

bool Signature::verifyFile(const QString& path, const QByteArray& signature, const QByteArray& publicKey,
                           qint64 maxBytes)
{
    // sodium_init() may be called repeatedly: it returns 1 when already done, and only a negative
    // result is a failure.
    if (sodium_init() < 0 || signature.size() != SignatureBytes || publicKey.size() != PublicKeyBytes)
        return false;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly) || f.size() > maxBytes)
        return false;
    const qint64 size = f.size();
    // Mapped rather than read: the file is not copied into memory to be checked.
    const uchar* data = size > 0 ? f.map(0, size) : nullptr;
    if (size > 0 && !data)
        return false;
    // An empty file has nothing to map; it is checked as a message of length 0, with this byte
    // giving a pointer that is not null.
    static const unsigned char empty = 0;
    const bool valid = crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(signature.constData()),
                                                   data ? data : &empty, static_cast<unsigned long long>(size),
                                                   reinterpret_cast<const unsigned char*>(publicKey.constData()))
                       == 0;
    if (data)
        f.unmap(const_cast<uchar*>(data));
    return valid;
}

} // namespace platform
