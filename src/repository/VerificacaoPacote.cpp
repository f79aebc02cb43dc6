#include "repository/VerificacaoPacote.h"

#include "platform/RuntimeError.h"
#include "platform/ZipArchive.h"
#include "platform/ado/Connection.h"
#include "core/modSistema.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QRegularExpression>

namespace {

const QString kRepositorio = QStringLiteral("Repository.dat");

// Name -> "type|table|statement" of every schema object but SQLite's own; blanks in the
// statements are collapsed so that only a real difference counts.
QMap<QString, QString> esquemaDe(platform::ado::Connection& c)
{
    static const QRegularExpression brancos(QStringLiteral("\\s+"));
    QMap<QString, QString> objetos;
    auto rs = c.execute(QStringLiteral("SELECT type, name, tbl_name, sql FROM sqlite_master WHERE name NOT LIKE 'sqlite\\_%' ESCAPE '\\'"));
    for (; !rs->isEOF(); rs->MoveNext()) {
        const QString sql = rs->value(3).isNull() ? QString() : rs->value(3).toString().replace(brancos, QStringLiteral(" ")).trimmed();
        objetos.insert(rs->value(1).toString(),
                       rs->value(0).toString() + QLatin1Char('|') + rs->value(2).toString() + QLatin1Char('|') + sql);
    }
    return objetos;
}

// The template's schema, built once from the schema script the program carries.
const QMap<QString, QString>& esquemaModelo()
{
    static const QMap<QString, QString> modelo = [] {
        QFile script(QStringLiteral(":/repository.sql"));
        if (!script.open(QIODevice::ReadOnly))
            throw platform::RuntimeError(platform::RuntimeError::FileNotFound,
                                         QStringLiteral("The repository template schema is missing from the program."),
                                         QStringLiteral("VerificacaoPacote"));
        auto c = platform::ado::Connection::create();
        platform::ado::Connection::Options opcoes;
        opcoes.create = true;
        c->open(QStringLiteral(":memory:"), opcoes);
        c->executeScript(QString::fromUtf8(script.readAll()));
        return esquemaDe(*c);
    }();
    return modelo;
}

qint64 megabytes(const QString& chave, qint64 padrao)
{
    bool ok = false;
    const qint64 mb = modSistema::LerIni(chave).trimmed().toLongLong(&ok);
    return ok && mb > 0 ? mb << 20 : padrao;
}

} // namespace

VerificacaoPacote::Limites VerificacaoPacote::LimitesConfigurados()
{
    Limites l;
    l.totalMaximo = megabytes(QStringLiteral("Package Size Limit MB"), l.totalMaximo);
    l.margemLivre = megabytes(QStringLiteral("Temp Free Space MB"), l.margemLivre);
    bool ok = false;
    const qint64 razao = modSistema::LerIni(QStringLiteral("Package Ratio Limit")).trimmed().toLongLong(&ok);
    if (ok && razao > 0)
        l.razaoMaxima = razao;
    return l;
}

bool VerificacaoPacote::EsquemaConfere(platform::ado::Connection& repositorio, QString* motivo)
{
    const QMap<QString, QString>& modelo = esquemaModelo();
    const QMap<QString, QString> pacote = esquemaDe(repositorio);
    for (auto it = pacote.cbegin(); it != pacote.cend(); ++it) {
        if (!modelo.contains(it.key())) {
            *motivo = QStringLiteral("The repository holds \"%1\", which the template does not have.").arg(it.key());
            return false;
        }
        if (modelo.value(it.key()) != it.value()) {
            *motivo = QStringLiteral("The repository's \"%1\" differs from the template's.").arg(it.key());
            return false;
        }
    }
    for (auto it = modelo.cbegin(); it != modelo.cend(); ++it) {
        if (!pacote.contains(it.key())) {
            *motivo = QStringLiteral("The repository lacks the template's \"%1\".").arg(it.key());
            return false;
        }
    }
    return true;
}

bool VerificacaoPacote::Verificar(const QString& pacote, const QString& pasta, const QString& senha,
                                  const Limites& limites, QString* versaoArquivo, QString* motivo)
{
    platform::ZipArchive::Limits zip;
    zip.maxTotalBytes = limites.totalMaximo;
    zip.maxRatio = limites.razaoMaxima;
    zip.ratioFloorBytes = limites.razaoAcimaDe;
    zip.freeSpaceMarginBytes = limites.margemLivre;
    zip.encryptedOnly = true;
    const int resultado = platform::ZipArchive::unpack(pacote, pasta, senha, zip);
    if (resultado != platform::ZipArchive::Ok) {
        *motivo = platform::ZipArchive::describe(resultado);
        return false;
    }
    const QString caminho = QDir(pasta).filePath(kRepositorio);
    if (!QFileInfo(caminho).isFile()) {
        *motivo = QStringLiteral("The package holds no repository.");
        return false;
    }
    try {
        auto c = platform::ado::Connection::create();
        c->open(caminho);
        c->setTimeLimit(limites.milissegundos);
        if (!EsquemaConfere(*c, motivo))
            return false;
        auto rs = c->execute(QStringLiteral("SELECT Versao_Arquivo FROM Configuracoes WHERE ID_Configuracao = 1"));
        *versaoArquivo = rs->isEOF() || rs->value(0).isNull() ? QString() : rs->value(0).toString();
        return true;
    } catch (const platform::RuntimeError& e) {
        *motivo = e.description();
        return false;
    }
}
