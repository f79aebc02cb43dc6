/*
 * Derives key sets from a password and salts, then runs an entry's bytes through AES and HMAC-SHA1
 * with nettle. A Cipher is built from one Keys value, and its State carries the counter, the
 * unspent key stream and the running HMAC from call to call. An entry's bytes must therefore be
 * passed in order, though in pieces of any size. The code is taken last, because producing the
 * digest resets the HMAC.
 */
#include "platform/WinZipAes.h"

#include <QRandomGenerator>

#include <nettle/aes.h>
#include <nettle/hmac.h>
#include <nettle/pbkdf2.h>

#include <atomic>
#include <cstring>
#include <system_error>
#include <thread>
#include <vector>

namespace platform {

namespace {

constexpr unsigned kRounds = 1000;
constexpr int kBlock = 16;
// Key stream is made this many bytes at a time, in one call of the cipher.
constexpr int kStream = 256 * kBlock;

const uint8_t* bytes(const QByteArray& b)
{
    return reinterpret_cast<const uint8_t*>(b.constData());
}

} // namespace

WinZipAes::Keys WinZipAes::derive(const QByteArray& password, const Salt& salt)
{
    const int n = salt.keyLength;
    QByteArray material(2 * n + CheckLength, Qt::Uninitialized);
    pbkdf2_hmac_sha1(size_t(password.size()), bytes(password), kRounds, size_t(salt.bytes.size()), bytes(salt.bytes),
                     size_t(material.size()), reinterpret_cast<uint8_t*>(material.data()));
    // With a 32-byte key the 66 bytes split into 0-31 for AES, 32-63 for the HMAC and 64-65 for
    // the check.
    return {material.left(n), material.mid(n, n), material.mid(2 * n)};
}

QList<WinZipAes::Keys> WinZipAes::deriveAll(const QByteArray& password, const QList<Salt>& salts, int threads,
                                            const std::function<void()>& done)
{
    // Sized up front, so threads write to separate elements without a lock and the results keep
    // the order of the salts.
    std::vector<Keys> keys(size_t(salts.size()));
    std::atomic<qsizetype> next{0};
    const auto work = [&] {
        // The atomic increment gives each index to one thread only.
        for (qsizetype i = next++; i < salts.size(); i = next++) {
            keys[size_t(i)] = derive(password, salts.at(i));
            if (done)
                done();
        }
    };
    std::vector<std::thread> helpers;
    // Counts from 1 because the calling thread works too: 8 threads and 3 salts start 2 helpers.
    for (int t = 1; t < threads && qsizetype(t) < salts.size(); ++t) {
        try {
            helpers.emplace_back(work);
        } catch (const std::system_error&) {
            break; // this thread does the rest
        }
    }
    work();
    for (std::thread& h : helpers)
        h.join();
    return QList<Keys>(keys.begin(), keys.end());
}

WinZipAes::Salt WinZipAes::newSalt(int keyLength)
{
    Salt salt{QByteArray(saltLength(keyLength), Qt::Uninitialized), keyLength};
    // Salts of 8, 12 or 16 bytes are filled as 2, 3 or 4 whole words, with no tail left
    // uninitialized.
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(salt.bytes.data()), salt.bytes.size() / 4);
    return salt;
}

struct WinZipAes::Cipher::State {
    union {
        aes128_ctx k128;
        aes192_ctx k192;
        aes256_ctx k256;
    } aes{};
    int keyLength = 0;
    hmac_sha1_ctx mac{};
    uint8_t counter[kBlock] = {};
    uint8_t counters[kStream] = {};
    uint8_t stream[kStream] = {};
    int used = kStream; // bytes of stream already spent

    // XORs the key stream into the bytes, making more of it as it runs out.
    void apply(uint8_t* p, qsizetype size);

    void refill()
    {
        for (int b = 0; b < kStream; b += kBlock) {
            // Incremented before use, so the first block takes counter 1; a byte that wraps to 0
            // carries into the next, FF 00 becoming 00 01.
            for (uint8_t& c : counter)
                if (++c != 0)
                    break;
            std::memcpy(counters + b, counter, kBlock);
        }
        switch (keyLength) {
        case 16: aes128_encrypt(&aes.k128, kStream, stream, counters); break;
        case 24: aes192_encrypt(&aes.k192, kStream, stream, counters); break;
        default: aes256_encrypt(&aes.k256, kStream, stream, counters); break;
        }
        used = 0;
    }
};

WinZipAes::Cipher::Cipher(const Keys& keys) : m_state(std::make_unique<State>())
{
    State& s = *m_state;
    s.keyLength = int(keys.aes.size());
    // The key length picks the union member here and again in refill(), so both switches must
    // agree.
    switch (s.keyLength) {
    case 16: aes128_set_encrypt_key(&s.aes.k128, bytes(keys.aes)); break;
    case 24: aes192_set_encrypt_key(&s.aes.k192, bytes(keys.aes)); break;
    default: aes256_set_encrypt_key(&s.aes.k256, bytes(keys.aes)); break;
    }
    hmac_sha1_set_key(&s.mac, size_t(keys.mac.size()), bytes(keys.mac));
}

WinZipAes::Cipher::~Cipher() = default;

void WinZipAes::Cipher::State::apply(uint8_t* p, qsizetype size)
{
    while (size > 0) {
        // True on the first call as well, since used starts at kStream.
        if (used == kStream)
            refill();
        const qsizetype n = qMin<qsizetype>(size, kStream - used);
        for (qsizetype i = 0; i < n; ++i)
            p[i] ^= stream[used + i];
        used += int(n);
        p += n;
        size -= n;
    }
}

void WinZipAes::Cipher::decrypt(char* data, qsizetype size)
{
    auto* p = reinterpret_cast<uint8_t*>(data);
    // The HMAC covers cipher text, so it must run before the bytes are decrypted in place.
    hmac_sha1_update(&m_state->mac, size_t(size), p);
    m_state->apply(p, size);
}

void WinZipAes::Cipher::encrypt(char* data, qsizetype size)
{
    auto* p = reinterpret_cast<uint8_t*>(data);
    m_state->apply(p, size);
    // Here the cipher text exists only after apply().
    hmac_sha1_update(&m_state->mac, size_t(size), p);
}

QByteArray WinZipAes::Cipher::code()
{
    uint8_t digest[SHA1_DIGEST_SIZE];
    hmac_sha1_digest(&m_state->mac, SHA1_DIGEST_SIZE, digest);
    // Keeps the first 10 of the digest's 20 bytes.
    return QByteArray(reinterpret_cast<const char*>(digest), MacLength);
}

bool WinZipAes::Cipher::authenticates(const QByteArray& mac)
{
    const QByteArray expected = code();
    // The length is compared first, so memcmp cannot read past a shorter mac.
    return mac.size() == MacLength && std::memcmp(expected.constData(), mac.constData(), MacLength) == 0;
}

} // namespace platform
