#pragma once

#include <QByteArray>
#include <QList>

#include <functional>
#include <memory>

namespace platform {

// The WinZip AES encryption of zip entries (AE-1 and AE-2), as packages hold their entries: an entry's raw
// data is its salt (half the key's length), a 2-byte password check, the cipher text (AES in counter mode,
// a 16-byte little-endian counter from 1) and a 10-byte HMAC-SHA1 of the cipher text; the AES key, the
// HMAC key and the check come from PBKDF2-HMAC-SHA1 of the password and the salt, 1000 rounds. Deriving
// the keys is what an entry costs: every entry has a salt of its own (a salt used twice would give two
// entries one key stream), so the keys of many salts are derived on several threads at once.
class WinZipAes {
public:
    static constexpr int CheckLength = 2;
    static constexpr int MacLength = 10;

    // A salt with the key length it serves (16, 24 or 32 bytes).
    struct Salt {
        QByteArray bytes;
        int keyLength = 32;
        bool operator==(const Salt& other) const { return keyLength == other.keyLength && bytes == other.bytes; }
    };

    struct Keys {
        QByteArray aes;
        QByteArray mac;
        QByteArray check;
    };

    static int saltLength(int keyLength) { return keyLength / 2; }
    static Keys derive(const QByteArray& password, const Salt& salt);
    // The keys of every salt, in order, derived on up to threads threads; done is counted up, from any of
    // them, as each is ready.
    static QList<Keys> deriveAll(const QByteArray& password, const QList<Salt>& salts, int threads,
                                 const std::function<void()>& done = {});

    // A new salt for keys of keyLength bytes, from the system's source of random bytes.
    static Salt newSalt(int keyLength);

    // The cipher of one entry as its data streams through, in place: decrypts the cipher text read, or encrypts
    // the plain text written, and counts the authentication code of the cipher text either way.
    class Cipher {
    public:
        explicit Cipher(const Keys& keys);
        ~Cipher();
        Cipher(const Cipher&) = delete;
        Cipher& operator=(const Cipher&) = delete;

        void decrypt(char* data, qsizetype size);
        void encrypt(char* data, qsizetype size);
        // The authentication code of all the cipher text so far (MacLength bytes); call once, at the end.
        QByteArray code();
        // True when mac is the authentication code of all the cipher text decrypted.
        bool authenticates(const QByteArray& mac);

    private:
        struct State;
        std::unique_ptr<State> m_state;
    };
};

} // namespace platform
