#include "repository/VerificacaoPacote.h"

#include "core/modSistema.h"
#include "platform/RuntimeError.h"
#include "platform/ado/Connection.h"
#include "platform/ado/ErrorNumbers.h"
#include "platform/ado/StatementWatch.h"
#include "repository/EsquemaModelo.h"
#include "repository/VerificacaoLinhas.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <functional>
#include <iterator>
#include <limits>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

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

// How each statement of a check runs: within the time the repository's size gives it (each row of a table read,
// within it too), watched from the thread that waits for the check.
struct Tempo {
    int milissegundos = 0;
    std::shared_ptr<platform::ado::StatementWatch> vigia;
};

// The repository at caminho opened read-only and immutable, each statement within its time, and no value longer than
// the row check allows read.
std::shared_ptr<platform::ado::Connection> abrirImutavel(const QString& caminho, const Tempo& tempo)
{
    auto c = platform::ado::Connection::create();
    platform::ado::Connection::Options opcoes;
    opcoes.immutable = true;
    opcoes.statementMilliseconds = tempo.milissegundos;
    opcoes.watch = tempo.vigia;
    opcoes.maxValueBytes = VerificacaoLinhas::BytesValor;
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

// The schema version of the repository open on c, from its header, and its schema rows, which SQLite reads and
// evaluates nothing of: a mark that is no version is damage, a newer version is refused, an older one is one only
// where it may be brought up to the program's (podeAtualizar), and the schema must be exactly its version's. The
// version found goes to versao.
std::optional<Resultado> conferirEsquema(platform::ado::Connection& c, const AtualizacaoEsquema& esquema, bool podeAtualizar,
                                         int* versao)
{
    const int marca = AtualizacaoEsquema::Marca(c);
    const std::optional<int> lida = AtualizacaoEsquema::VersaoDaMarca(marca);
    if (!lida || (*lida < esquema.Atual() && !podeAtualizar))
        return danificado(Texto::CausaMarcaVersaoInvalida, QString::number(marca),
                          QStringLiteral("The repository's schema version mark %1 is no version the program reads here.").arg(marca));
    if (*lida > esquema.Atual())
        return versaoMaisNova(*lida, esquema.Atual());
    QString objeto, motivo;
    if (!VerificacaoPacote::EsquemaConfere(c, esquema.Esquema(*lida), &objeto, &motivo))
        return danificado(Texto::CausaEsquemaDiferente, objeto, motivo);
    *versao = *lida;
    return std::nullopt;
}

// SQLite's integrity check of the repository at caminho (every page, index and row): none when it passes, else the
// damage (naming the table or index found damaged) or, for a file that is no database, an unreadable one.
std::optional<Resultado> conferirIntegridade(const QString& caminho, const Tempo& tempo)
{
    std::shared_ptr<platform::ado::Connection> c;
    try {
        c = abrirImutavel(caminho, tempo);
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

// Reads every row of the repository at caminho, of the program's schema, without changing anything there.
Resultado lerRepositorio(const QString& caminho, const Tempo& tempo, VerificacaoPacote::Andamento& andamento)
{
    try {
        const auto c = abrirImutavel(caminho, tempo);
        QString objeto, motivo;
        if (!VerificacaoPacote::EsquemaConfere(*c, EsquemaModelo::Modelo(), &objeto, &motivo))
            return danificado(Texto::CausaEsquemaDiferente, objeto, motivo);
        if (const auto falha = VerificacaoLinhas::Verificar(*c, &andamento.linhas)) {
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

// The check of the repository at caminho, in an order that evaluates nothing it holds before its schema is known to
// be the program's: its version mark and schema rows first, any other schema refused at once; then SQLite's
// integrity check (which computes what every index holds) before anything reads a row; then, where podeAtualizar,
// the upgrade of an older version (the repository lies alone in its folder); then every row.
Resultado verificarRepositorio(const QString& caminho, const Tempo& tempo, const AtualizacaoEsquema& esquema, bool podeAtualizar,
                               VerificacaoPacote::Andamento& andamento)
{
    int versao = esquema.Atual();
    try {
        if (const auto recusa = conferirEsquema(*abrirImutavel(caminho, tempo), esquema, podeAtualizar, &versao))
            return *recusa;
    } catch (const platform::RuntimeError& e) {
        return falhaDeLeitura(e, Texto::CausaRepositorioIlegivel);
    }
    if (const auto dano = conferirIntegridade(caminho, tempo))
        return *dano;
    andamento.integridade = true;
    if (versao < esquema.Atual()) {
        try {
            esquema.Atualizar(caminho, versao, tempo.milissegundos, tempo.vigia);
        } catch (const platform::RuntimeError& e) {
            return falhaDeLeitura(e, Texto::CausaAtualizacaoEstrutura, QString::number(versao));
        }
    }
    // Reading changes nothing: SQLite neither rolls anything back nor writes beside a file it takes as immutable.
    const QFileInfo antes(caminho);
    const qint64 tamanho = antes.size();
    const QDateTime alterado = antes.lastModified();
    Resultado r = lerRepositorio(caminho, tempo, andamento);
    const QFileInfo depois(caminho);
    if (r.recusa == Recusa::Nenhuma && (depois.size() != tamanho || depois.lastModified() != alterado))
        r = danificado(Texto::CausaRepositorioIlegivel, QString(), QStringLiteral("Reading the repository changed it."));
    return r;
}

// How far a check on its own thread has come, as the caller's progress shows it.
void copiarAndamento(const VerificacaoPacote::Andamento& de, VerificacaoPacote::Andamento* para)
{
    if (!para)
        return;
    para->integridade = de.integridade.load();
    para->linhas.total = de.linhas.total.load();
    para->linhas.lidas = de.linhas.lidas.load();
}

// Runs verificar on a thread of its own and waits for it until one of its statements runs past its time: a step
// SQLite cannot stop from within (its check of every page of a file, one call of a slow function, a wait for a lock)
// then holds this thread no longer. The check given up on stops its statement at its next step and starts no other,
// and its result is dropped; it shares only its own state with this thread. When no thread can be started the check
// runs here, each statement still stopped at its next step past its time.
Resultado comVigia(const Tempo& tempo, VerificacaoPacote::Andamento* andamento,
                   const std::function<Resultado(VerificacaoPacote::Andamento&)>& verificar)
{
    struct Estado {
        std::mutex mutex;
        std::condition_variable fim;
        bool pronto = false;
        Resultado resultado;
        std::exception_ptr erro;
        VerificacaoPacote::Andamento andamento;
    };
    const auto estado = std::make_shared<Estado>();
    try {
        // A copy of verificar: it still runs here when no thread can take it.
        std::thread([estado, verificar] {
            Resultado r;
            std::exception_ptr erro;
            try {
                r = verificar(estado->andamento);
            } catch (...) {
                erro = std::current_exception();
            }
            const std::lock_guard<std::mutex> trava(estado->mutex);
            estado->resultado = std::move(r);
            estado->erro = erro;
            estado->pronto = true;
            estado->fim.notify_all();
        }).detach();
    } catch (const std::system_error&) {
        VerificacaoPacote::Andamento local;
        return verificar(andamento ? *andamento : local);
    }
    std::unique_lock<std::mutex> trava(estado->mutex);
    while (!estado->pronto && !tempo.vigia->overdue()) {
        estado->fim.wait_for(trava, std::chrono::milliseconds(20));
        copiarAndamento(estado->andamento, andamento);
    }
    if (!estado->pronto) {
        tempo.vigia->giveUp();
        return recusado(Recusa::Demorada, QStringLiteral("The repository could not be checked in time: a step of its check was still "
                                                         "running when its time was up."));
    }
    copiarAndamento(estado->andamento, andamento);
    if (estado->erro)
        std::rethrow_exception(estado->erro);
    return estado->resultado;
}

// The time each statement of the check of the repository at caminho may take, and the watch of its statements.
Tempo tempoDe(const QString& caminho, const VerificacaoPacote::Limites& limites)
{
    return {VerificacaoPacote::LimiteVerificacao(limites, QFileInfo(caminho).size()), std::make_shared<platform::ado::StatementWatch>()};
}

// The repository checked (verificarRepositorio) from a folder that holds it alone, where an older version may be
// brought up to the program's; afterwards the folder must hold it alone, as it was read, and it goes back beside the
// other files.
Resultado lerRepositorioSozinho(const QDir& pasta, const VerificacaoPacote::Limites& limites, const AtualizacaoEsquema& esquema,
                                VerificacaoPacote::Andamento* andamento)
{
    const QString sozinha = pasta.filePath(kPastaRepositorio);
    const QString caminho = QDir(sozinha).filePath(kRepositorio);
    if (!pasta.mkdir(kPastaRepositorio) || !QFile::rename(pasta.filePath(kRepositorio), caminho)) {
        QDir(sozinha).removeRecursively();
        return recusado(Recusa::TempSemEscrita, QStringLiteral("The repository could not be set apart in %1.").arg(sozinha));
    }
    const Tempo tempo = tempoDe(caminho, limites);
    Resultado r = comVigia(tempo, andamento, [caminho, tempo, esquema](VerificacaoPacote::Andamento& a) {
        return verificarRepositorio(caminho, tempo, esquema, true, a);
    });
    if (r.recusa == Recusa::Nenhuma &&
        QDir(sozinha).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot) != QStringList{kRepositorio})
        r = danificado(Texto::CausaRepositorioIlegivel, QString(), QStringLiteral("Reading the repository changed its folder."));
    if (!QFile::rename(caminho, pasta.filePath(kRepositorio)) && r.recusa == Recusa::Nenhuma)
        r = recusado(Recusa::TempSemEscrita, QStringLiteral("The repository could not be put back in %1.").arg(pasta.path()));
    QDir(sozinha).removeRecursively();
    return r;
}

} // namespace

std::optional<VerificacaoPacote::Resultado> VerificacaoPacote::VerificarRepositorio(const QString& caminho, const Limites& limites,
                                                                                   Andamento* andamento)
{
    const Tempo tempo = tempoDe(caminho, limites);
    const Resultado r = comVigia(tempo, andamento, [caminho, tempo](Andamento& a) {
        return verificarRepositorio(caminho, tempo, AtualizacaoEsquema::Programa(), false, a);
    });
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

VerificacaoPacote::Limites VerificacaoPacote::LimitesSalvar(Limites limites)
{
    limites.milissegundos /= 2;
    limites.bytesPorSegundo = limites.bytesPorSegundo > std::numeric_limits<qint64>::max() / 2 ? std::numeric_limits<qint64>::max()
                                                                                                : limites.bytesPorSegundo * 2;
    return limites;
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
