#pragma once

#include <QByteArray>
#include <QString>

namespace platform {

// Detached Ed25519 signatures (libsodium) over whole files: what downloaded code must carry
// before anything of it is unpacked or started.
class Signature {
public:
    static constexpr int PublicKeyBytes = 32;
    static constexpr int SignatureBytes = 64;

    // True when signature is the detached signature of the file's bytes under publicKey. A missing
    // or unreadable file, a file over maxBytes, or a key or signature of the wrong size is false.
    static bool verifyFile(const QString& path, const QByteArray& signature, const QByteArray& publicKey,
                           qint64 maxBytes);
};

} // namespace platform
