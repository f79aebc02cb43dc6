/*
 * Gathers the helpers the rest of the program shares: settings, texts, secrets, the Temp folder,
 * display formats and temporary recordsets. Settings, secrets and Temp are all located through
 * platform::ProgramFolder. Texts depend on the current Idioma, read at each call, and
 * CarregarSegredos fills shared strings that must be loaded before they are used. Failures travel
 * as platform::RuntimeError, which MostrarErroInicio turns into a message box.
 */
#include "core/modSistema.h"

#include "core/TextTable.h"
#include "platform/IniFile.h"
#include "platform/ProgramFolder.h"
#include "platform/RuntimeError.h"
#include "platform/SecretsFile.h"
#include "platform/Services.h"
#include "platform/VbCompat.h"
#include "platform/ado/Connection.h"
#include "platform/ado/UpdatableRecordset.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>

#include <cerrno>
#include <cmath>

#include <sys/stat.h>

namespace modSistema {

namespace {

#ifndef LUMETRA_VERSION_MAJOR
#error "the build gives the program version"
#endif

platform::IniFile settingsFile()
{
    return platform::IniFile(platform::ProgramFolder::filePath(ArquivoIni));
}

// Creates one folder level. A missing parent, a file in the way or no right to write is a path error.
void criarPasta(const QString& pasta, mode_t modo)
{
    if (QFileInfo(pasta).isDir())
        return;
    if (::mkdir(QFile::encodeName(pasta).constData(), modo) == 0)
        return;
    // Copied at once, since building the error's strings may make system calls that overwrite
    // errno.
    const int err = errno;
    if (err == ENOENT || err == ENOTDIR) {
        throw platform::RuntimeError(platform::RuntimeError::PathNotFound,
                                     QStringLiteral("Path not found: '%1'").arg(pasta),
                                     QStringLiteral("modSistema.CriarPastas"));
    }
    throw platform::RuntimeError(platform::RuntimeError::PathFileAccessError,
                                 QStringLiteral("Path/File access error: '%1'").arg(pasta),
                                 QStringLiteral("modSistema.CriarPastas"));
}

// Lets a start error be shown even when the text table cannot supply its captions: the lookup's
// own error is swallowed and the English reserve is used.
QString textoOu(Texto t, const char* reserva)
{
    try {
        return ObterTexto(t);
    } catch (const platform::RuntimeError&) {
        return QString::fromUtf8(reserva);
    }
}

} // namespace

int VersaoMaior() { return LUMETRA_VERSION_MAJOR; }
int VersaoMenor() { return LUMETRA_VERSION_MINOR; }
int VersaoRevisao() { return LUMETRA_VERSION_PATCH; }

QString VersaoPrograma()
{
    return QStringLiteral("%1.%2.%3").arg(VersaoMaior()).arg(VersaoMenor()).arg(VersaoRevisao());
}

void MostrarErroInicio(const platform::RuntimeError& erro)
{
    auto& services = platform::Services::instance();
    if (erro.number() == platform::RuntimeError::InterfaceNotSupported) {
        services.messageBox(textoOu(Texto::InstalePacoteAcessoDados, "Please install the data access package."),
                            platform::vbExclamation + platform::vbOKOnly, textoOu(Texto::Atencao, "Warning"));
    } else {
        services.messageBox(erro.description(), platform::vbCritical + platform::vbOKOnly,
                            textoOu(Texto::Erro, "Error") + QLatin1Char(' ') + QString::number(erro.number()));
    }
}

QString PastaTemporaria()
{
    return platform::ProgramFolder::filePath(PastaTemp);
}

void CriarPastas()
{
    // Throws when the parent is missing, and Temp is then not reached; LimparPastaTemporaria makes
    // up for that. The umask still narrows the 0777.
    criarPasta(PastaLocal, 0777);
    // The unpacked package lives in Temp: for the owner only, also when it was made otherwise.
    criarPasta(PastaTemporaria(), 0700);
    ::chmod(QFile::encodeName(PastaTemporaria()).constData(), 0700);
}

// Each file's absolute path goes to remover when one is given, and its result is ignored; without
// one the file is deleted directly. A file that cannot be removed does not stop the rest. When
// Temp cannot be made, nothing is cleared and no error comes out.
void LimparPastaTemporaria(const std::function<bool(const QString&)>& remover)
{
    try {
        CriarPastas();
    } catch (const platform::RuntimeError&) {
        // A bad Local Folder must not leave Temp missing.
        try {
            criarPasta(PastaTemporaria(), 0700);
        } catch (const platform::RuntimeError&) {
            return;
        }
    }
    // Needed as a step of its own, because the loop below takes files only and would leave these
    // folders behind.
    RemoverPastasAbertura();
    // Regular visible files only: no dot-files, links, sockets, pipes or devices, no sub-folders.
    const QFileInfoList files = QDir(PastaTemporaria()).entryInfoList(QDir::Files | QDir::NoSymLinks, QDir::Name);
    for (const QFileInfo& file : files) {
        if (!file.isFile() || file.isSymLink() || file.fileName().startsWith(QLatin1Char('.')))
            continue;
        if (remover)
            remover(file.absoluteFilePath());
        else
            QFile::remove(file.absoluteFilePath());
    }
}

// Removes the folders in Temp whose names begin with PrefixoPastaAbertura, with all they hold.
// Hidden is in the filter so that a prefix starting with a point is matched too, and links are
// left out so that only real folders are emptied.
void RemoverPastasAbertura()
{
    const QDir temp(PastaTemporaria());
    for (const QFileInfo& pasta : temp.entryInfoList({PrefixoPastaAbertura + QLatin1Char('*')},
                                                      QDir::Dirs | QDir::NoSymLinks | QDir::Hidden | QDir::NoDotAndDotDot))
        if (pasta.isDir() && !pasta.isSymLink())
            QDir(pasta.absoluteFilePath()).removeRecursively();
}

QString LerIni(const QString& chave)
{
    return settingsFile().read(Secao, chave);
}

void GravarIni(const QString& chave, const QString& valor)
{
    settingsFile().write(Secao, chave, valor);
}

QString ObterTexto(int n)
{
    return core::TextTable::instance().text(Idioma, n);
}

void CarregarSegredos()
{
    // Loaded in full before the first assignment, so if load throws, the strings keep their
    // earlier values.
    const auto secrets = platform::SecretsFile::load(platform::ProgramFolder::filePath(ArquivoSegredos),
                                                     {{QStringLiteral("SenhaBancoSistema"), 10},
                                                      {QStringLiteral("SenhaRepositorio"), 13},
                                                      {QStringLiteral("SenhaPacote"), 10},
                                                      {QStringLiteral("SenhaCubo"), 12},
                                                      {QStringLiteral("ChaveTextoConexao"), 14}});
    SenhaBancoSistema = secrets.value(QStringLiteral("SenhaBancoSistema"));
    SenhaRepositorio = secrets.value(QStringLiteral("SenhaRepositorio"));
    SenhaPacote = secrets.value(QStringLiteral("SenhaPacote"));
    SenhaCubo = secrets.value(QStringLiteral("SenhaCubo"));
    // Not among the names read from the file; each load empties it.
    SenhaDesenvolvedor.clear();
    ChaveTextoConexao = secrets.value(QStringLiteral("ChaveTextoConexao"));
}

// Keeps both "," and "." without deciding which is the decimal one: "R$ 1.234,50" gives
// "1.234,50". A minus sign is dropped, and a text with none of these characters gives "".
QString ExtrairNumero(const QString& texto)
{
    QString kept;
    for (const QChar c : texto) {
        if ((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char(',') || c == QLatin1Char('.'))
            kept += c;
    }
    return kept;
}

namespace {
// A number with a fixed count of decimals, as a "0.00" format writes it: ties away from zero,
// no group separators, the locale's decimal separator.
QString formatFixed(double value, int decimals, const QLocale& locale)
{
    const double scale = std::pow(10.0, decimals);
    const double rounded = std::round(value * scale) / scale;
    // QString::number writes a point whatever the locale, which is why the separator is replaced
    // afterwards.
    QString s = QString::number(rounded, 'f', decimals);
    if (decimals > 0)
        s.replace(QLatin1Char('.'), locale.decimalPoint());
    return s;
}
} // namespace

// Accepts Int32 and Double; any other type gives "". Values below 1024, negative ones included,
// are shown as they are, in bytes.
QString FormatarTamanho(const platform::Variant& valor, const QLocale& locale)
{
    double v = 0.0;
    QString plain;
    switch (valor.type()) {
    case platform::Variant::Type::Int32:
        v = valor.toInt();
        plain = QString::number(valor.toInt());
        break;
    case platform::Variant::Type::Double:
        v = valor.toDouble();
        plain = platform::VbCompat::CStr(v, locale);
        break;
    default:
        return QString();
    }
    if (v < 1024)
        return plain + QStringLiteral(" bytes");
    static const char* const units[] = {" KB", " MB", " GB", " TB", " PB", " EB", " ZB", " YB"};
    // At each turn v is still in the unit below the one named, hence the division by 1024 on
    // return. The limits are 10, 100 and 1000 of the named unit, giving 2, 1 and 0 decimals: 15360
    // gives 15.0 KB, while 1024000 moves on and gives 0.98 MB. A value too large for YB leaves the
    // loop and gives "".
    for (const char* unit : units) {
        int decimals = -1;
        if (v < 10240)
            decimals = 2;
        else if (v < 102400)
            decimals = 1;
        else if (v < 1024000)
            decimals = 0;
        if (decimals >= 0)
            return formatFixed(v / 1024, decimals, locale) + QLatin1String(unit);
        v /= 1024;
    }
    return QString();
}

// Red is the lowest byte and green the next; blue does not count. 0x5EDAFA has red 250 and green
// 218, so black goes on it; 0x2B30C4 has red 196 but green 48, so white does.
qint32 CorContraste(qint32 cor)
{
    const qint32 red = cor & 0xFF;
    const qint32 green = (cor & 0xFF00) / 256;
    return (red > 128 && green > 128) ? 0 : 0xFFFFFF;
}

// The order decides: a number is a panel before anything else is tried, and whatever is neither a
// number nor starts with one of the two lower-case prefixes counts as a file, without a look at
// the disk.
QString TipoLigacao(const QString& destino, const QLocale& locale)
{
    if (platform::VbCompat::IsNumeric(platform::Variant(destino), locale))
        return QStringLiteral("Painel");
    if (destino.startsWith(QLatin1String("http://")) || destino.startsWith(QLatin1String("https://")))
        return QStringLiteral("URL");
    if (!destino.isEmpty())
        return QStringLiteral("Arquivo");
    return QStringLiteral("Vazio");
}

// 3725 gives "01:02:05". Two digits are the least, not the most, so 360000 gives "100:00:00".
// Division truncates toward zero, so in a negative time each part that is not zero carries its own
// sign: -3725 gives "-01:-02:-05".
QString FormatarTempo(qint32 segundos)
{
    const qint64 s = segundos;
    const qint64 hours = s / 3600;
    const qint64 minutes = (s - hours * 3600) / 60;
    const qint64 rest = s - hours * 3600 - minutes * 60;
    auto part = [](qint64 n) {
        return (n < 0 ? QStringLiteral("-") : QString()) + QStringLiteral("%1").arg(qAbs(n), 2, 10, QLatin1Char('0'));
    };
    return part(hours) + QLatin1Char(':') + part(minutes) + QLatin1Char(':') + part(rest);
}

// Splits at both kinds of slash. Without the extension the name is cut at its first point, so
// "a/b.c.txt" gives "b". A path ending in a slash gives "" with the extension and throws without
// it; an empty path throws either way.
QString ObterNomeArquivo(const QString& caminho, bool semExtensao)
{
    const QString last = caminho.section(QRegularExpression(QStringLiteral("[\\\\/]")), -1);
    if (caminho.isEmpty() || (semExtensao && last.isEmpty())) {
        throw platform::RuntimeError(platform::RuntimeError::SubscriptOutOfRange,
                                     QStringLiteral("Subscript out of range"),
                                     QStringLiteral("modSistema.ObterNomeArquivo"));
    }
    return semExtensao ? last.section(QLatin1Char('.'), 0, 0) : last;
}

std::shared_ptr<platform::ado::UpdatableRecordset> CriarRecordsetTemporario(const QString& layout)
{
    struct Campo {
        const char* nome;
        int tamanho;
    };
    static const QHash<QString, QList<Campo>> layouts = {
        {QStringLiteral("FTP"), {{"Arquivo", 200}, {"Tamanho", 100}}},
        {QStringLiteral("ListaArquivos"), {{"Arquivo", 200}}},
        {QStringLiteral("Cubo"), {{"Serie", 500}, {"Base", 500}, {"Valor", 500}}},
        {QStringLiteral("Arquivos"), {{"Pasta", 1000}, {"Arquivo", 500}, {"Data", 8}, {"NomeOriginal", 500}}},
    };
    const auto it = layouts.constFind(layout);
    if (it == layouts.constEnd()) {
        throw platform::RuntimeError(platform::RuntimeError::InvalidProcedureCall,
                                     QStringLiteral("A recordset without fields cannot be opened (layout '%1').").arg(layout),
                                     QStringLiteral("modSistema.CriarRecordsetTemporario"));
    }
    QStringList colunas;
    for (const Campo& c : *it) {
        // SQLite does not enforce the length in NVARCHAR(200), so the CHECK does: a longer text
        // makes the write fail.
        colunas << QStringLiteral("\"%1\" NVARCHAR(%2) CHECK (length(\"%1\") <= %2)")
                       .arg(QLatin1String(c.nome))
                       .arg(c.tamanho);
    }
    // The recordset lives on a private in-memory database that it keeps alive while it is held.
    struct Temporario {
        // Declared before registros so that it is destroyed after it: members go in reverse order,
        // and the recordset is released while its connection still exists.
        std::shared_ptr<platform::ado::Connection> conexao;
        std::shared_ptr<platform::ado::UpdatableRecordset> registros;
    };
    auto t = std::make_shared<Temporario>();
    t->conexao = platform::ado::Connection::create();
    t->conexao->open(QStringLiteral(":memory:"), {true, true});
    t->conexao->executeScript(QStringLiteral("CREATE TABLE Registros (%1);").arg(colunas.join(QLatin1String(", "))));
    t->registros = t->conexao->openUpdatable(QStringLiteral("SELECT * FROM Registros"));
    // Points at the recordset but shares ownership of the whole Temporario, so the connection, and
    // with it the in-memory table, lasts until the caller drops the last copy.
    return std::shared_ptr<platform::ado::UpdatableRecordset>(t, t->registros.get());
}

} // namespace modSistema
