// Replays the cube-file fuzz corpus (tests/data/pivot/cube_corpus): every input must load or fail cleanly,
// raise LoadCompleted once, and leave a cube that still computes.

#include "PivotTestSupport.h"

#include "common/TestMain.h"
#include "common/TestPaths.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>

#include <sodium.h>
#include <zstd.h>

#include <cstring>

using namespace pivot;

namespace {

// Both sealPayload and the loading cube use it, so a sealed input passes authentication and its
// payload reaches the decoder.
const char* const kPassword = "fuzz-password";

// The fuzz target's odd mode: the input is the payload, compressed and encrypted here under kPassword.
QByteArray sealPayload(const QByteArray& payload)
{
    std::vector<char> frame(ZSTD_compressBound(std::size_t(payload.size())));
    frame.resize(ZSTD_compress(frame.data(), frame.size(), payload.constData(), std::size_t(payload.size()), 1));
    QByteArray out(52, 0);
    std::memcpy(out.data(), "LUMCUBE\x1a", 8);
    // The low flag bit follows the parity of the payload's length, so an input chooses it by its
    // size: 10 bytes give 0, 11 give 1.
    const quint16 version = 1, flags = quint16(payload.size() % 2);
    std::memcpy(out.data() + 8, &version, 2);
    std::memcpy(out.data() + 10, &flags, 2);
    std::memset(out.data() + 12, 7, 16);
    // Sixteen bytes take in the literal's terminating NUL, which keeps the label apart from the
    // password that follows.
    QByteArray msg("lumetra-cube-v1", 16);
    msg += kPassword;
    unsigned char key[32];
    auto* header = reinterpret_cast<unsigned char*>(out.data());
    crypto_generichash(key, 32, reinterpret_cast<const unsigned char*>(msg.constData()), std::size_t(msg.size()),
                       header + 12, 16);
    crypto_secretstream_xchacha20poly1305_state st;
    crypto_secretstream_xchacha20poly1305_init_push(&st, header + 28, key);
    // init_push has just written its 24-byte stream header at offset 28, up to the 52-byte end,
    // and the push below authenticates all 52 bytes. Copied any earlier, the associated data would
    // not match the header in the file.
    const QByteArray ad = out;
    std::vector<unsigned char> c(frame.size() + crypto_secretstream_xchacha20poly1305_ABYTES);
    unsigned long long clen = 0;
    crypto_secretstream_xchacha20poly1305_push(&st, c.data(), &clen, reinterpret_cast<const unsigned char*>(frame.data()),
                                               frame.size(), reinterpret_cast<const unsigned char*>(ad.constData()), 52,
                                               crypto_secretstream_xchacha20poly1305_TAG_FINAL);
    const quint32 len = quint32(clen);
    out.append(reinterpret_cast<const char*>(&len), 4);
    out.append(reinterpret_cast<const char*>(c.data()), qsizetype(clen));
    return out;
}

} // namespace

TEST(PivotCubeCorpus, EveryInputLoadsOrFailsCleanly)
{
    ASSERT_GE(sodium_init(), 0);
    const QDir dir(testing_support::sourcePath(QStringLiteral("tests/data/pivot/cube_corpus")));
    const QStringList files = dir.entryList(QDir::Files);
    ASSERT_FALSE(files.isEmpty());
    const QString path = QDir(testing_support::programFolder()).filePath("corpus.cub");
    for (const QString& name : files) {
        QFile in(dir.filePath(name));
        ASSERT_TRUE(in.open(QIODevice::ReadOnly));
        const QByteArray input = in.readAll();
        // An empty input has no first byte to choose the mode by.
        if (input.isEmpty())
            continue;
        const QByteArray rest = input.mid(1);
        // An odd first byte sends the rest through sealPayload; with an even one the rest is the
        // file itself, header and all.
        const QByteArray file = (input[0] & 1) ? sealPayload(rest) : rest;
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(file);
        out.close();

        PivotCube cube;
        cube.setPassword(kPassword);
        QSignalSpy completed(&cube, &PivotCube::LoadCompleted);
        const bool ok = cube.Load(path);
        EXPECT_EQ(completed.count(), 1) << name.toStdString();
        EXPECT_EQ(ok, cube.lastLoadStatus() == PivotCube::LoadStatus::Ok) << name.toStdString();
        cube.setAutoDataRefresh(true);
        // After a refused load the cube is still empty and the loops do nothing; after a good one,
        // texts of up to 20 by 20 cells are read, which needs computed results.
        for (int r = 0; r < cube.RowCount() && r < 20; ++r)
            for (int c = 0; c < cube.ColCount() && c < 20; ++c)
                (void)cube.TextValue(r, c);
    }
}
