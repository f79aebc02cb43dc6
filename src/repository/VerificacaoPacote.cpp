#include "repository/VerificacaoPacote.h"

#include "core/modSistema.h"
#include "platform/RuntimeError.h"
#include "platform/ado/Connection.h"
#include "platform/ado/ErrorNumbers.h"
#include "repository/EsquemaModelo.h"
#include "repository/VerificacaoLinhas.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <sys/stat.h>

#include <algorithm>
#include <iterator>
#include <limits>

namespace {

using Resultado = VerificacaoPacote::Resultado;
using Recusa = VerificacaoPacote::Recusa;

const QString kRepositorio = QStringLiteral("Repository.dat");
// Where the repository lies alone while it is read; a name no entry can take (entries beginning
// with a dot are refused when unpacking).
const QString kPastaRepositorio = QStringLiteral(".repositorio");

// The settings key as a positive whole number, or 0.
qint64 numeroPositivo(const QString& chave)
{
    bool ok = false;
    const qint64 n = modSistema::LerIni(chave).trimmed().toLongLong(&ok);
    return ok && n > 0 ? n : 0;
}

qint64 megabytes(const QString& chave, qint64 padrao)
{
    const qint64 mb = numeroPositivo(chave);
    return mb > 0 && mb < (qint64(1) << 43) ? mb << 20 : padrao;
}

Resultado danificado(Texto causa, const QString& objeto, const QString& detalhe)
{
    Resultado r;
    r.recusa = Recusa::Danificado;
    r.causa = causa;
    r.objeto = objeto;
    r.detalhe = detalhe;
    return r;
}

Resultado recusado(Recusa recusa, const QString& detalhe)
{
    Resultado r;
    r.recusa = recusa;
    r.detalhe = detalhe;
    return r;
}

// A statement past its time limit: the repository is too large to check in time. Any other failure is the cause
// given.
Resultado falhaDeLeitura(const platform::RuntimeError& e, Texto causa, const QString& objeto = QString())
{
    if (e.number() == platform::ado::ErrorNumbers::Timeout)
        return recusado(Recusa::Demorada, QStringLiteral("The repository could not be checked in time: ") + e.description());
    return danificado(causa, objeto, e.description());
}

Recusa recusaDe(platform::ZipArchive::Cause causa)
{
    using Cause = platform::ZipArchive::Cause;
    switch (causa) {
    case Cause::OverLimits: return Recusa::AcimaDosLimites;
    case Cause::NoSpace: return Recusa::SemEspaco;
    case Cause::CannotWrite: return Recusa::TempSemEscrita;
    case Cause::None:
    case Cause::Damaged: break;
    }
    return Recusa::Danificado;
}

// What a file takes on disk: its length, or the blocks it holds when they are more.
qint64 ocupado(const QFileInfo& arquivo)
{
    struct stat st {};
    if (::lstat(QFile::encodeName(arquivo.absoluteFilePath()).constData(), &st) != 0)
        return arquivo.size();
    return std::max<qint64>(st.st_size, qint64(st.st_blocks) * 512);
}

// The files of the unpacked package: each an allowed name of a regular file, together within the
// size limit. Nothing has opened any of them yet.
std::optional<Resultado> conferirEntradas(const QDir& pasta, const VerificacaoPacote::Limites& limites)
{
    qint64 total = 0;
    for (const QFileInfo& f : pasta.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name)) {
        if (f.isSymLink() || !f.isFile() || !VerificacaoPacote::EntradaPermitida(f.fileName()))
            return danificado(Texto::CausaEntradaNaoPermitida, f.fileName(),
                              QStringLiteral("The package holds %1, which the program never writes into a package.").arg(f.fileName()));
        total += ocupado(f);
        if (total > limites.totalMaximo)
            return recusado(Recusa::AcimaDosLimites, QStringLiteral("The unpacked package takes more than %1 bytes.").arg(limites.totalMaximo));
    }
    if (!QFileInfo(pasta.filePath(kRepositorio)).isFile())
        return danificado(Texto::CausaSemRepositorio, QString(), QStringLiteral("The package holds no repository."));
    return std::nullopt;
}

// The repository at caminho opened read-only and immutable, each statement within the time its size gives it.
std::shared_ptr<platform::ado::Connection> abrirImutavel(const QString& caminho, const VerificacaoPacote::Limites& limites)
{
    auto c = platform::ado::Connection::create();
    platform::ado::Connection::Options opcoes;
    opcoes.immutable = true;
    opcoes.statementMilliseconds = VerificacaoPacote::LimiteVerificacao(limites, QFileInfo(caminho).size());
    c->open(caminho, opcoes);
    return c;
}

Resultado versaoMaisNova(int versao, int versaoPrograma)
{
    Resultado r = recusado(Recusa::VersaoMaisNova, QStringLiteral("The repository's schema is version %1; the program reads up to version %2.")
                                                        .arg(QString::number(versao), QString::number(versaoPrograma)));
    r.versaoEsquema = versao;
    r.versaoEsquemaPrograma = versaoPrograma;
    return r;
}

// What an integrity finding names: the table or index whose root page or name it gives, else the
// finding itself.
QString objetoDanificado(platform::ado::Connection& c, const QString& achado)
{
    static const QRegularExpression indice(QStringLiteral("\\bindex (\\S+)"));
    if (const QRegularExpressionMatch m = indice.match(achado); m.hasMatch())
        return QStringLiteral("index ") + m.captured(1);
    static const QRegularExpression pagina(QStringLiteral("\\b(?:Tree|Page) (\\d+)"));
    if (const QRegularExpressionMatch m = pagina.match(achado); m.hasMatch()) {
        try {
            const auto rs = c.execute(QStringLiteral("SELECT type || ' ' || name FROM sqlite_schema WHERE rootpage = ?"),
                                      {platform::Variant(m.captured(1).toInt())});
            if (!rs->isEOF())
                return rs->value(0).toString();
        } catch (const platform::RuntimeError&) {
            // The finding itself names the place.
        }
    }
    return achado.section(QLatin1Char('\n'), -1).left(200);
}

// The schema version of the repository at caminho, which lies alone in its folder, read before
// anything else of it: a mark that is no version is damage, a newer version is refused, and an older
// one is brought up to the program's there once its schema is found to be exactly its version's.
Resultado conferirVersao(const QString& caminho, const VerificacaoPacote::Limites& limites, const AtualizacaoEsquema& esquema)
{
    int marca = 0;
    try {
        marca = AtualizacaoEsquema::Marca(*abrirImutavel(caminho, limites));
    } catch (const platform::RuntimeError& e) {
        return falhaDeLeitura(e, Texto::CausaRepositorioIlegivel);
    }
    const std::optional<int> versao = AtualizacaoEsquema::VersaoDaMarca(marca);
    if (!versao)
        return danificado(Texto::CausaMarcaVersaoInvalida, QString::number(marca),
                          QStringLiteral("The repository's schema version mark %1 is no version.").arg(marca));
    if (*versao > esquema.Atual())
        return versaoMaisNova(*versao, esquema.Atual());
    if (*versao < esquema.Atual()) {
        QString objeto, motivo;
        try {
            if (!VerificacaoPacote::EsquemaConfere(*abrirImutavel(caminho, limites), esquema.Esquema(*versao), &objeto, &motivo))
                return danificado(Texto::CausaEsquemaDiferente, objeto, motivo);
        } catch (const platform::RuntimeError& e) {
            return falhaDeLeitura(e, Texto::CausaRepositorioIlegivel);
        }
        try {
            esquema.Atualizar(caminho, *versao, VerificacaoPacote::LimiteVerificacao(limites, QFileInfo(caminho).size()));
        } catch (const platform::RuntimeError& e) {
            return falhaDeLeitura(e, Texto::CausaAtualizacaoEstrutura, QString::number(*versao));
        }
    }
    return Resultado();
}

// Reads the repository at caminho, which lies alone in its folder, without changing anything there.
Resultado lerRepositorio(const QString& caminho, const VerificacaoPacote::Limites& limites, VerificacaoPacote::Andamento* andamento)
{
    try {
        const auto c = abrirImutavel(caminho, limites);
        QString objeto, motivo;
        if (!VerificacaoPacote::EsquemaConfere(*c, EsquemaModelo::Modelo(), &objeto, &motivo))
            return danificado(Texto::CausaEsquemaDiferente, objeto, motivo);
        if (const auto falha = VerificacaoLinhas::Verificar(*c, andamento ? &andamento->linhas : nullptr)) {
            const QString detalhe = falha->tabela + QStringLiteral(": ") + falha->detalhe;
            return falhaDeLeitura(platform::RuntimeError(falha->numero, detalhe), Texto::CausaValorIlegivel, falha->tabela);
        }
        auto rs = c->execute(QStringLiteral("SELECT Versao_Arquivo FROM Configuracoes WHERE ID_Configuracao = 1"));
        Resultado r;
        r.versaoArquivo = rs->isEOF() || rs->value(0).isNull() ? QString() : rs->value(0).toString();
        return r;
    } catch (const platform::RuntimeError& e) {
        return falhaDeLeitura(e, Texto::CausaRepositorioIlegivel);
    }
}

// The integrity check, counted as done once it passes.
std::optional<Resultado> conferirIntegridade(const QString& caminho, const VerificacaoPacote::Limites& limites,
                                             VerificacaoPacote::Andamento* andamento)
{
    std::optional<Resultado> dano = VerificacaoPacote::ConferirIntegridade(caminho, limites);
    if (!dano && andamento)
        andamento->integridade = true;
    return dano;
}

// The repository read from a folder that holds it alone, once its version is the program's;
// afterwards the folder must hold it alone, as it was read, and it goes back beside the other files.
Resultado lerRepositorioSozinho(const QDir& pasta, const VerificacaoPacote::Limites& limites, const AtualizacaoEsquema& esquema,
                                VerificacaoPacote::Andamento* andamento)
{
    const QString sozinha = pasta.filePath(kPastaRepositorio);
    const QString caminho = QDir(sozinha).filePath(kRepositorio);
    if (!pasta.mkdir(kPastaRepositorio) || !QFile::rename(pasta.filePath(kRepositorio), caminho)) {
        QDir(sozinha).removeRecursively();
        return recusado(Recusa::TempSemEscrita, QStringLiteral("The repository could not be set apart in %1.").arg(sozinha));
    }
    // Nothing reads a row, nor upgrades anything, of a repository the database finds damaged.
    Resultado r = conferirIntegridade(caminho, limites, andamento).value_or(Resultado());
    if (r.recusa == Recusa::Nenhuma)
        r = conferirVersao(caminho, limites, esquema);
    if (r.recusa == Recusa::Nenhuma) {
        const QFileInfo antes(caminho);
        const qint64 tamanho = antes.size();
        const QDateTime alterado = antes.lastModified();
        r = lerRepositorio(caminho, limites, andamento);
        const QFileInfo depois(caminho);
        if (r.recusa == Recusa::Nenhuma &&
            (QDir(sozinha).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot) != QStringList{kRepositorio} ||
             depois.size() != tamanho || depois.lastModified() != alterado))
            r = danificado(Texto::CausaRepositorioIlegivel, QString(), QStringLiteral("Reading the repository changed its folder."));
    }
    if (!QFile::rename(caminho, pasta.filePath(kRepositorio)) && r.recusa == Recusa::Nenhuma)
        r = recusado(Recusa::TempSemEscrita, QStringLiteral("The repository could not be put back in %1.").arg(pasta.path()));
    QDir(sozinha).removeRecursively();
    return r;
}

} // namespace

std::optional<VerificacaoPacote::Resultado> VerificacaoPacote::ConferirIntegridade(const QString& caminho, const Limites& limites)
{
    std::shared_ptr<platform::ado::Connection> c;
    try {
        c = abrirImutavel(caminho, limites);
    } catch (const platform::RuntimeError& e) {
        return falhaDeLeitura(e, Texto::CausaRepositorioIlegivel);
    }
    QString achado;
    try {
        // The first finding is enough; a page the check cannot even read stops it with the damage as its error.
        const auto rs = c->execute(QStringLiteral("PRAGMA integrity_check(1)"));
        achado = rs->isEOF() ? QStringLiteral("no answer") : rs->value(0).toString();
    } catch (const platform::RuntimeError& e) {
        if (e.number() == platform::ado::ErrorNumbers::Timeout)
            return falhaDeLeitura(e, Texto::CausaRepositorioDanificado);
        achado = e.description();
    }
    if (achado == QLatin1String("ok"))
        return std::nullopt;
    return danificado(Texto::CausaRepositorioDanificado, objetoDanificado(*c, achado),
                      QStringLiteral("The database's integrity check found: ") + achado);
}

std::optional<VerificacaoPacote::Resultado> VerificacaoPacote::VerificarRepositorio(const QString& caminho, const Limites& limites,
                                                                                   Andamento* andamento)
{
    if (auto dano = conferirIntegridade(caminho, limites, andamento))
        return dano;
    const Resultado r = lerRepositorio(caminho, limites, andamento);
    if (r.recusa != Recusa::Nenhuma)
        return r;
    return std::nullopt;
}

VerificacaoPacote::Limites VerificacaoPacote::LimitesConfigurados()
{
    Limites l;
    l.totalMaximo = megabytes(QStringLiteral("Package Size Limit MB"), l.totalMaximo);
    l.margemLivre = megabytes(QStringLiteral("Temp Free Space MB"), l.margemLivre);
    if (const qint64 razao = numeroPositivo(QStringLiteral("Package Ratio Limit")))
        l.razaoMaxima = razao;
    l.memoriaCubo = megabytes(QStringLiteral("Cube Memory Limit MB"), l.memoriaCubo);
    l.razaoCubo = numeroPositivo(QStringLiteral("Cube Ratio Limit"));
    return l;
}

int VerificacaoPacote::LimiteVerificacao(const Limites& limites, qint64 bytes)
{
    const qint64 ms = qint64(limites.milissegundos) + 1000 * (std::max<qint64>(bytes, 0) / std::max<qint64>(limites.bytesPorSegundo, 1));
    return int(std::min<qint64>(ms, std::numeric_limits<int>::max()));
}

int VerificacaoPacote::Andamento::Porcento() const
{
    const auto parte = [](qint64 feito, qint64 total) { return total > 0 ? std::clamp(double(feito) / double(total), 0.0, 1.0) : 0.0; };
    return int(50 * parte(arquivo.done, arquivo.total) + (integridade ? 25 : 0) + 25 * parte(linhas.lidas, linhas.total));
}

platform::ZipArchive::Limits VerificacaoPacote::LimitesArquivo(const Limites& limites)
{
    platform::ZipArchive::Limits zip;
    zip.maxTotalBytes = limites.totalMaximo;
    zip.maxRatio = limites.razaoMaxima;
    zip.freeSpaceMarginBytes = limites.margemLivre;
    zip.encryptedOnly = true;
    return zip;
}

bool VerificacaoPacote::EntradaPermitida(const QString& nome)
{
    // The cube builder names a cube by its data source's number, a positive 32-bit key written
    // without leading zeros.
    static const QRegularExpression cubo(QStringLiteral("^([1-9][0-9]{0,9})\\.cub$"));
    if (const QRegularExpressionMatch numero = cubo.match(nome); numero.hasMatch()) {
        bool cabe = false;
        numero.captured(1).toInt(&cabe);
        return cabe;
    }
    return nome == kRepositorio || NomeDeCopia(nome);
}

bool VerificacaoPacote::NomeDeCopia(const QString& nome)
{
    // A copy never takes one of the package's own names (in any case, for file systems that fold
    // it) nor one beginning with the repository's name, which is how SQLite names every file it
    // keeps beside a database.
    static const QRegularExpression proprio(QStringLiteral("^(Repository\\.dat.*|[0-9]+\\.cub)$"),
                                            QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    return platform::ZipArchive::isBareFileName(nome) && !nome.startsWith(QLatin1Char('.')) && !proprio.match(nome).hasMatch();
}

bool VerificacaoPacote::EsquemaConfere(platform::ado::Connection& repositorio, const QStringList& modelo, QString* objeto,
                                       QString* motivo)
{
    const QStringList pacote = EsquemaModelo::Linhas(repositorio);
    // Rows are compared as they are, twins included: a name seen once in each is not enough.
    QStringList sobra, falta;
    std::set_difference(pacote.cbegin(), pacote.cend(), modelo.cbegin(), modelo.cend(), std::back_inserter(sobra));
    std::set_difference(modelo.cbegin(), modelo.cend(), pacote.cbegin(), pacote.cend(), std::back_inserter(falta));
    const auto nome = [](const QString& linha) { return linha.section(QLatin1Char('|'), 0, 1).replace(QLatin1Char('|'), QLatin1Char(' ')); };
    if (!sobra.isEmpty()) {
        *objeto = nome(sobra.first());
        *motivo = QStringLiteral("The repository's schema holds \"%1\" as the template does not.").arg(*objeto);
        return false;
    }
    if (!falta.isEmpty()) {
        *objeto = nome(falta.first());
        *motivo = QStringLiteral("The repository lacks the template's \"%1\".").arg(*objeto);
        return false;
    }
    return true;
}

VerificacaoPacote::Resultado VerificacaoPacote::Verificar(const QString& pacote, const QString& pasta, const QString& senha,
                                                          const Limites& limites, const AtualizacaoEsquema& esquema,
                                                          Andamento* andamento)
{
    platform::ZipArchive::Cause causa = platform::ZipArchive::Cause::None;
    const int resultado = platform::ZipArchive::unpack(pacote, pasta, senha, LimitesArquivo(limites), &causa,
                                                       andamento ? &andamento->arquivo : nullptr);
    if (resultado == platform::ZipArchive::Ok)
        return VerificarPasta(pasta, limites, esquema, andamento);
    const QString detalhe = platform::ZipArchive::describe(resultado);
    if (recusaDe(causa) != Recusa::Danificado)
        return recusado(recusaDe(causa), detalhe);
    return danificado(resultado == platform::ZipArchive::UnsafeEntry ? Texto::CausaEntradaIrregular : Texto::CausaArquivoCompactado,
                      QString(), detalhe);
}

VerificacaoPacote::Resultado VerificacaoPacote::VerificarPasta(const QString& pasta, const Limites& limites,
                                                               const AtualizacaoEsquema& esquema, Andamento* andamento)
{
    const QDir dir(pasta);
    if (const auto recusa = conferirEntradas(dir, limites))
        return *recusa;
    return lerRepositorioSozinho(dir, limites, esquema, andamento);
}

QString VerificacaoPacote::Achado(const Resultado& resultado)
{
    if (resultado.recusa == Recusa::VersaoMaisNova)
        return modSistema::ObterTexto(Texto::VersoesEstruturaRepositorio)
            .arg(QString::number(resultado.versaoEsquema), QString::number(resultado.versaoEsquemaPrograma));
    if (!resultado.causa)
        return QString();
    QString achado = modSistema::ObterTexto(*resultado.causa);
    if (!resultado.objeto.isEmpty())
        achado += QLatin1Char(' ') + resultado.objeto;
    return achado;
}

QString VerificacaoPacote::Mensagem(const Resultado& resultado)
{
    const Texto texto = resultado.recusa == Recusa::AcimaDosLimites  ? Texto::FalhaAbrirPacoteGrandeDemais
                        : resultado.recusa == Recusa::SemEspaco      ? Texto::FalhaAbrirPacoteSemEspaco
                        : resultado.recusa == Recusa::TempSemEscrita ? Texto::FalhaAbrirPacoteTempSomenteLeitura
                        : resultado.recusa == Recusa::VersaoMaisNova ? Texto::FalhaAbrirPacoteVersaoMaisNova
                        : resultado.recusa == Recusa::Demorada       ? Texto::FalhaAbrirPacoteVerificacaoDemorada
                                                                     : Texto::FalhaAbrirPacoteDanificado;
    // What the package was found to be, after a blank line.
    const QString achado = Achado(resultado);
    const QString mensagem = modSistema::ObterTexto(texto);
    return achado.isEmpty() ? mensagem : mensagem + QStringLiteral("\r\r") + achado;
}
