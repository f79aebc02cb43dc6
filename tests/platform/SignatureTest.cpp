/*
 * Checks that a file verifies only with a detached libsodium signature of its exact bytes and the
 * matching public key. KeyPair makes fresh keys and signs in memory, writeFile puts the data on
 * disk, and the table passes both to Signature::verifyFile. Each refused case differs from the
 * accepted one in a single respect, so a failure points to the check that is missing.
 */
#include "platform/Signature.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sodium.h>

using platform::Signature;

namespace {

// A fresh key pair for each object, so two objects stand for two unrelated signers. Both arrays
// must have their full size before the constructor body runs, because libsodium writes into them
// through raw pointers.
struct KeyPair {
    QByteArray publicKey{Signature::PublicKeyBytes, '\0'};
    QByteArray secretKey{crypto_sign_SECRETKEYBYTES, '\0'};
    KeyPair()
    {
        // sodium_init returns 0 the first time and 1 when it has already run, as for the second
        // pair; only a negative result is a failure.
        EXPECT_GE(sodium_init(), 0);
        crypto_sign_keypair(reinterpret_cast<unsigned char*>(publicKey.data()),
                            reinterpret_cast<unsigned char*>(secretKey.data()));
    }
    QByteArray sign(const QByteArray& data) const
    {
        QByteArray sig(Signature::SignatureBytes, '\0');
        // The length output may be null because a detached signature has a fixed size, the one sig
        // was given above.
        crypto_sign_detached(reinterpret_cast<unsigned char*>(sig.data()), nullptr,
                             reinterpret_cast<const unsigned char*>(data.constData()), quint64(data.size()),
                             reinterpret_cast<const unsigned char*>(secretKey.constData()));
        return sig;
    }
};

QString writeFile(const QTemporaryDir& dir, const QString& name, const QByteArray& data)
{
    const QString path = dir.filePath(name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
    return path;
}

TEST(Signature, OnlyTheSignedBytesUnderTheRightKeyVerify)
{
    QTemporaryDir dir;
    const KeyPair maker, other;
    const QByteArray setup = QByteArray("#!/bin/sh\necho setup\n").repeated(1000);
    const QString path = writeFile(dir, QStringLiteral("Lumetra_Setup.zip"), setup);
    const QByteArray good = maker.sign(setup);

    QByteArray tampered = setup;
    // Flips the lowest bit of one byte, so the length stays the same and only the content can give
    // the change away.
    tampered[500] = char(tampered[500] ^ 1);
    const QString tamperedPath = writeFile(dir, QStringLiteral("tampered.zip"), tampered);
    const QString emptyPath = writeFile(dir, QStringLiteral("empty.zip"), QByteArray());

    // The signature of 63 bytes and the key of 31 are each one byte short and must be refused, not
    // read past their end. The setup data has 21 * 1000 = 21000 bytes, so a limit of 20999 refuses
    // the file although its signature is right. An empty file is valid when its empty content was
    // signed.
    const struct {
        const char* name;
        QString path;
        QByteArray signature;
        QByteArray key;
        qint64 maxBytes;
        bool valid;
    } cases[] = {
        {"signed file", path, good, maker.publicKey, 1 << 20, true},
        {"empty file signed", emptyPath, maker.sign(QByteArray()), maker.publicKey, 1 << 20, true},
        {"one bit changed", tamperedPath, good, maker.publicKey, 1 << 20, false},
        {"another key", path, good, other.publicKey, 1 << 20, false},
        {"another key's signature", path, other.sign(setup), maker.publicKey, 1 << 20, false},
        {"short signature", path, good.left(63), maker.publicKey, 1 << 20, false},
        {"short key", path, good, maker.publicKey.left(31), 1 << 20, false},
        {"missing file", dir.filePath(QStringLiteral("none.zip")), good, maker.publicKey, 1 << 20, false},
        {"file over the limit", path, good, maker.publicKey, setup.size() - 1, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Signature::verifyFile(c.path, c.signature, c.key, c.maxBytes), c.valid) << c.name;
}

} // namespace
