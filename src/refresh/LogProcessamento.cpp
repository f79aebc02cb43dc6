/*
 * Writes log lines through a raw file descriptor, m_arquivo, which is -1 while no log is open.
 * Abrir replaces the old file and takes the descriptor, and Fechar gives it up. Escrever needs an
 * open log; it sends the text through Linha for indentation and quoting, then through Windows1252
 * for the bytes. System failures become platform::RuntimeError through erroSistema.
 */
#include "refresh/LogProcessamento.h"

#include "platform/RuntimeError.h"
#include "platform/UserFile.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace {

const QString kOrigem = QStringLiteral("LogProcessamento");

platform::RuntimeError erroSistema(int numero, const QString& acao, const QString& caminho, int codigo)
{
    return platform::RuntimeError(numero,
                                  QStringLiteral("%1 %2: %3").arg(acao, caminho, QString::fromLocal8Bit(std::strerror(codigo))),
                                  kOrigem);
}

// Bytes 0x80 to 0x9F of Windows-1252; 0 where the code page leaves the byte undefined.
constexpr char32_t kFaixa80[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

// The time format without its time-zone letters and the blanks before them; quoted text stays.
QString semFusoHorario(const QString& formato)
{
    QString saida;
    bool citando = false;
    for (int i = 0; i < formato.size(); ++i) {
        const QChar c = formato.at(i);
        if (c == QLatin1Char('\''))
            citando = !citando;
        // "HH:mm:ss t" becomes "HH:mm:ss": the blank already copied is chopped when the t is met.
        if (!citando && c == QLatin1Char('t')) {
            while (!saida.isEmpty() && saida.back().isSpace())
                saida.chop(1);
            continue;
        }
        saida += c;
    }
    // A format that opens with the zone, such as "t HH:mm", would otherwise keep a leading blank.
    return saida.trimmed();
}

} // namespace

LogProcessamento::LogProcessamento(const QLocale& locale)
    : m_locale(locale)
{
}

LogProcessamento::~LogProcessamento()
{
    Fechar();
}

void LogProcessamento::Abrir(const QString& caminho)
{
    Fechar();
    const QByteArray nome = QFile::encodeName(caminho);
    if (::unlink(nome.constData()) != 0 && errno != ENOENT)
        throw erroSistema(platform::RuntimeError::PathFileAccessError, QStringLiteral("Cannot delete"), caminho, errno);
    const int arquivo = platform::UserFile::createNew(caminho);
    if (arquivo < 0) {
        // Saved at once, because building the message may change errno.
        const int codigo = errno;
        throw erroSistema(codigo == EEXIST ? platform::RuntimeError::FileAlreadyExists
                                           : platform::RuntimeError::PathFileAccessError,
                          QStringLiteral("Cannot create"), caminho, codigo);
    }
    m_arquivo = arquivo;
}

void LogProcessamento::Fechar()
{
    if (m_arquivo >= 0)
        ::close(m_arquivo);
    // Without this, a second call, such as the destructor's, could close a descriptor number since
    // given to another file.
    m_arquivo = -1;
}

void LogProcessamento::Escrever(int nivel, const QString& texto)
{
    if (m_arquivo < 0)
        throw platform::RuntimeError(platform::RuntimeError::PathFileAccessError, QStringLiteral("The log is not open."),
                                     kOrigem);
    const QByteArray linha = Windows1252(Linha(nivel, texto)) + "\r\n";
    qsizetype escrito = 0;
    // write may take part of the line: with 25 of 40 bytes written, the next turn sends the
    // remaining 15.
    while (escrito < linha.size()) {
        const ssize_t n = ::write(m_arquivo, linha.constData() + escrito, size_t(linha.size() - escrito));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // A return of 0 sets no errno, so it is reported as a full disk. The code is saved
            // before Fechar, whose close may change errno.
            const int codigo = n < 0 ? errno : ENOSPC;
            Fechar();
            throw erroSistema(platform::RuntimeError::PathFileAccessError, QStringLiteral("Cannot write"),
                              QStringLiteral("Log.csv"), codigo);
        }
        escrito += n;
    }
}

QString LogProcessamento::Carimbo(const QDateTime& momento) const
{
    return m_locale.toString(momento.date(), QLocale::ShortFormat) + QLatin1Char(' ')
           + m_locale.toString(momento.time(), semFusoHorario(m_locale.timeFormat(QLocale::LongFormat)));
}

QString LogProcessamento::Linha(int nivel, const QString& texto)
{
    QString t = texto;
    // The pair goes first, so that CR LF gives one blank and not two.
    t.replace(QLatin1String("\r\n"), QLatin1String(" "));
    t.replace(QLatin1Char('\r'), QLatin1Char(' '));
    t.replace(QLatin1Char('\n'), QLatin1Char(' '));
    if (t.contains(QLatin1Char(';')) || t.contains(QLatin1Char('"'))) {
        // Inner quotes are doubled before the outer ones are added: at level 2, a;"b" becomes
        // ;;"a;""b""".
        t.replace(QLatin1String("\""), QLatin1String("\"\""));
        t = QLatin1Char('"') + t + QLatin1Char('"');
    }
    return QString(nivel, QLatin1Char(';')) + t;
}

QByteArray LogProcessamento::Windows1252(const QString& texto)
{
    QByteArray saida;
    saida.reserve(texto.size());
    // Whole code points, so a character stored as a surrogate pair gives one "?" and not two.
    for (const char32_t c : texto.toUcs4()) {
        if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
            saida += char(c);
            continue;
        }
        char byte = '?';
        // The index gives the byte: U+20AC is at 0 and becomes 0x80, U+2013 is at 22 and becomes
        // 0x96.
        for (int i = 0; i < 32; ++i)
            if (kFaixa80[i] != 0 && kFaixa80[i] == c)
                byte = char(0x80 + i);
        saida += byte;
    }
    return saida;
}
