// A package after unpacking holds whatever its sender put in it: files of any name beside a repository
// of any content. Checking it must neither crash nor change anything outside its folder (the files that
// a journal may name as its super-journal, by full path or relative to the working folder), must leave
// the folder as it found it, and may pass only a package of names the program writes.
//
// Input: records of one byte of name length, the name, four bytes of data length (little-endian) and the
// data, as many as the input holds. Names that are not plain, visible file names are passed over.

#include "platform/ZipArchive.h"
#include "repository/VerificacaoPacote.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QTemporaryDir>

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace {

// The absolute name the journals of the corpus give as their super-journal; the relative one lies in
// the working folder.
const QString kCanario = QStringLiteral("/tmp/lumetra-fuzz-canario.ini");
const QString kCanarioRelativo = QStringLiteral("canario-relativo.ini");
const QByteArray kConteudo = "[Lumetra]\n";
constexpr qint64 kTotalMaximo = 32 << 20;

bool gravar(const QString& caminho, const QByteArray& dados)
{
    QFile f(caminho);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(dados) == dados.size();
}

QByteArray ler(const QString& caminho)
{
    QFile f(caminho);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("missing");
}

// Every entry of the folder, hidden ones and sub-folders included, with a digest of its bytes.
QMap<QString, QByteArray> retrato(const QDir& pasta)
{
    QMap<QString, QByteArray> r;
    for (const QFileInfo& f : pasta.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
        r.insert(f.fileName(), f.isDir() ? QByteArray("folder") : QCryptographicHash::hash(ler(f.absoluteFilePath()), QCryptographicHash::Sha1));
    return r;
}

// Writes the input's files into pasta.
void desempacotar(const uint8_t* data, size_t size, const QDir& pasta)
{
    size_t p = 0;
    qint64 total = 0;
    while (p < size) {
        const size_t tamanhoNome = data[p++];
        if (tamanhoNome == 0 || p + tamanhoNome + 4 > size)
            return;
        const QString nome = QString::fromUtf8(reinterpret_cast<const char*>(data + p), qsizetype(tamanhoNome));
        p += tamanhoNome;
        const size_t declarado = size_t(data[p]) | size_t(data[p + 1]) << 8 | size_t(data[p + 2]) << 16 | size_t(data[p + 3]) << 24;
        p += 4;
        const size_t tamanho = std::min(declarado, size - p);
        const QByteArray dados(reinterpret_cast<const char*>(data + p), qsizetype(tamanho));
        p += tamanho;
        total += qint64(tamanho);
        if (total > kTotalMaximo || !platform::ZipArchive::isBareFileName(nome) || nome.startsWith(QLatin1Char('.')) ||
            QFileInfo::exists(pasta.filePath(nome)))
            continue;
        gravar(pasta.filePath(nome), dados);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QTemporaryDir dir;
    if (!dir.isValid() || !QDir::setCurrent(dir.path()))
        return 0;
    const QDir pasta(dir.filePath(QStringLiteral("pacote")));
    if (!QDir().mkpath(pasta.path()) || !gravar(kCanario, kConteudo) || !gravar(dir.filePath(kCanarioRelativo), kConteudo))
        return 0;
    desempacotar(data, size, pasta);
    const QMap<QString, QByteArray> antes = retrato(pasta);

    VerificacaoPacote::Limites limites;
    limites.totalMaximo = kTotalMaximo;
    limites.milissegundos = 2000;
    const VerificacaoPacote::Resultado r = VerificacaoPacote::VerificarPasta(pasta.path(), limites);

    if (retrato(pasta) != antes || ler(kCanario) != kConteudo || ler(dir.filePath(kCanarioRelativo)) != kConteudo)
        __builtin_trap();
    if (r.recusa == VerificacaoPacote::Recusa::Nenhuma)
        for (const QString& nome : antes.keys())
            if (!VerificacaoPacote::EntradaPermitida(nome))
                __builtin_trap();
    QDir::setCurrent(QDir::tempPath());
    return 0;
}
