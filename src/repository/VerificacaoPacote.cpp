#include "repository/VerificacaoPacote.h"

#include "core/modSistema.h"
#include "platform/RuntimeError.h"
#include "platform/ado/Connection.h"
#include "repository/EsquemaModelo.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <iterator>

namespace {

const QString kRepositorio = QStringLiteral("Repository.dat");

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

} // namespace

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

platform::ZipArchive::Limits VerificacaoPacote::LimitesArquivo(const Limites& limites)
{
    platform::ZipArchive::Limits zip;
    zip.maxTotalBytes = limites.totalMaximo;
    zip.maxRatio = limites.razaoMaxima;
    zip.freeSpaceMarginBytes = limites.margemLivre;
    zip.encryptedOnly = true;
    return zip;
}

VerificacaoPacote::Recusa VerificacaoPacote::RecusaDe(platform::ZipArchive::Cause causa)
{
    using Cause = platform::ZipArchive::Cause;
    switch (causa) {
    case Cause::None: return Recusa::Nenhuma;
    case Cause::OverLimits: return Recusa::AcimaDosLimites;
    case Cause::NoSpace: return Recusa::SemEspaco;
    case Cause::CannotWrite: return Recusa::TempSemEscrita;
    case Cause::Damaged: break;
    }
    return Recusa::Danificado;
}

bool VerificacaoPacote::EsquemaConfere(platform::ado::Connection& repositorio, QString* motivo)
{
    const QStringList& modelo = EsquemaModelo::Modelo();
    const QStringList pacote = EsquemaModelo::Linhas(repositorio);
    // Rows are compared as they are, twins included: a name seen once in each is not enough.
    QStringList sobra, falta;
    std::set_difference(pacote.cbegin(), pacote.cend(), modelo.cbegin(), modelo.cend(), std::back_inserter(sobra));
    std::set_difference(modelo.cbegin(), modelo.cend(), pacote.cbegin(), pacote.cend(), std::back_inserter(falta));
    const auto nome = [](const QString& linha) { return linha.section(QLatin1Char('|'), 0, 1); };
    if (!sobra.isEmpty()) {
        *motivo = QStringLiteral("The repository's schema holds \"%1\" as the template does not.").arg(nome(sobra.first()));
        return false;
    }
    if (!falta.isEmpty()) {
        *motivo = QStringLiteral("The repository lacks the template's \"%1\".").arg(nome(falta.first()));
        return false;
    }
    return true;
}

VerificacaoPacote::Recusa VerificacaoPacote::Verificar(const QString& pacote, const QString& pasta, const QString& senha,
                                                       const Limites& limites, QString* versaoArquivo, QString* motivo)
{
    platform::ZipArchive::Cause causa = platform::ZipArchive::Cause::None;
    const int resultado = platform::ZipArchive::unpack(pacote, pasta, senha, LimitesArquivo(limites), &causa);
    if (resultado != platform::ZipArchive::Ok) {
        *motivo = platform::ZipArchive::describe(resultado);
        return causa == platform::ZipArchive::Cause::None ? Recusa::Danificado : RecusaDe(causa);
    }
    const QString caminho = QDir(pasta).filePath(kRepositorio);
    if (!QFileInfo(caminho).isFile()) {
        *motivo = QStringLiteral("The package holds no repository.");
        return Recusa::Danificado;
    }
    try {
        auto c = platform::ado::Connection::create();
        platform::ado::Connection::Options opcoes;
        opcoes.statementMilliseconds = limites.milissegundos;
        c->open(caminho, opcoes);
        if (!EsquemaConfere(*c, motivo))
            return Recusa::Danificado;
        auto rs = c->execute(QStringLiteral("SELECT Versao_Arquivo FROM Configuracoes WHERE ID_Configuracao = 1"));
        *versaoArquivo = rs->isEOF() || rs->value(0).isNull() ? QString() : rs->value(0).toString();
        return Recusa::Nenhuma;
    } catch (const platform::RuntimeError& e) {
        *motivo = e.description();
        return Recusa::Danificado;
    }
}
