// Fuzzes PivotCube::Load. The first input byte picks the mode:
//  even: the rest is the file as it is (header, chunk framing, authentication);
//  odd:  the rest is the decrypted payload, which this target compresses and encrypts under the cube's password
//        so that the decompressor and the section parser see it.

#include "pivot/PivotCube.h"

#include <QCoreApplication>
#include <QString>

#include <sodium.h>
#include <zstd.h>

#include <cstdint>
#include <cstring>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

namespace {

const char* const kPassword = "fuzz-password";

std::vector<unsigned char> sealPayload(const std::uint8_t* data, std::size_t size)
{
    std::vector<unsigned char> frame(ZSTD_compressBound(size));
    frame.resize(ZSTD_compress(frame.data(), frame.size(), data, size, 1));

    std::vector<unsigned char> out(52);
    const unsigned char magic[8] = {0x4C, 0x55, 0x4D, 0x43, 0x55, 0x42, 0x45, 0x1A};
    std::memcpy(out.data(), magic, 8);
    const std::uint16_t version = 1, flags = size % 2;   // with or without data, as the size decides
    std::memcpy(out.data() + 8, &version, 2);
    std::memcpy(out.data() + 10, &flags, 2);
    std::memset(out.data() + 12, 7, 16);
    // The key's input, sized once: the domain text with its terminating zero, then the password. (Appended to a
    // vector of 16, the password trips GCC 12's -Warray-bounds on the inlined copy.)
    const std::size_t passwordSize = std::strlen(kPassword);
    std::vector<unsigned char> msg(16 + passwordSize, 0);
    std::memcpy(msg.data(), "lumetra-cube-v1", 15);
    std::memcpy(msg.data() + 16, kPassword, passwordSize);
    unsigned char key[32];
    crypto_generichash(key, 32, msg.data(), msg.size(), out.data() + 12, 16);
    crypto_secretstream_xchacha20poly1305_state st;
    crypto_secretstream_xchacha20poly1305_init_push(&st, out.data() + 28, key);
    const std::size_t chunk = std::size_t(1) << 20;
    std::size_t at = 0;
    do {
        const std::size_t n = std::min(chunk, frame.size() - at);
        const bool final = at + n == frame.size();
        std::vector<unsigned char> c(n + crypto_secretstream_xchacha20poly1305_ABYTES);
        unsigned long long clen = 0;
        crypto_secretstream_xchacha20poly1305_push(&st, c.data(), &clen, frame.data() + at, n, out.data(), 52,
                                                   final ? crypto_secretstream_xchacha20poly1305_TAG_FINAL : 0);
        const std::uint32_t len = std::uint32_t(clen);
        out.insert(out.end(), reinterpret_cast<const unsigned char*>(&len), reinterpret_cast<const unsigned char*>(&len) + 4);
        out.insert(out.end(), c.begin(), c.begin() + std::ptrdiff_t(clen));
        at += n;
    } while (at < frame.size());
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static int argc = 1;
    static char name[] = "fuzz";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* app = new QCoreApplication(argc, argv);
    Q_UNUSED(app);
    if (size == 0)
        return 0;
    std::vector<unsigned char> file;
    if (data[0] & 1)
        file = sealPayload(data + 1, size - 1);
    else
        file.assign(data + 1, data + size);

    const int fd = memfd_create("cube", MFD_CLOEXEC);
    if (fd < 0)
        return 0;
    if (!file.empty() && write(fd, file.data(), file.size()) != ssize_t(file.size())) {
        close(fd);
        return 0;
    }
    pivot::PivotCube cube;
    cube.setPassword(QString::fromLatin1(kPassword));
    if (cube.Load(QStringLiteral("/proc/self/fd/%1").arg(fd))) {
        // A file that loads must also compute.
        cube.setAutoDataRefresh(true);
        for (int r = 0; r < cube.RowCount() && r < 50; ++r)
            for (int c = 0; c < cube.ColCount() && c < 50; ++c)
                (void)cube.TextValue(r, c);
    }
    close(fd);
    return 0;
}
