#include "datasources/AssistenteConexao.h"

#include "core/modSistema.h"
#include "platform/RuntimeError.h"
#include "sources/ConnectionKinds.h"
#include "sources/ConnectionString.h"

#include <QStringList>

using sources::ConnectionKind;
using sources::ConnectionKinds;
using sources::ConnectionString;

namespace {

const QStringList kServidor = {QStringLiteral("Server"), QStringLiteral("Host"), QStringLiteral("Data Source")};
const QStringList kBanco = {QStringLiteral("Database"), QStringLiteral("Initial Catalog")};
const QStringList kUsuario = {QStringLiteral("User ID"), QStringLiteral("UID"), QStringLiteral("User"),
                              QStringLiteral("User Name"), QStringLiteral("Username")};
const QStringList kSenha = {QStringLiteral("Password"), QStringLiteral("PWD")};
const QString kSenhaAccess = QStringLiteral("Jet OLEDB:Database Password");
const QString kExtendidas = QStringLiteral("Extended Properties");

QString primeiro(const ConnectionString& cs, const QStringList& chaves)
{
    for (const QString& chave : chaves) {
        if (cs.contains(chave))
            return cs.value(chave);
    }
    return QString();
}

// Writes the value under the first of the keys the text already has, else (when there is a
// value) under the first key.
void definir(ConnectionString& cs, const QStringList& chaves, const QString& valor)
{
    for (const QString& chave : chaves) {
        if (cs.contains(chave)) {
            cs.set(chave, valor);
            return;
        }
    }
    if (!valor.isEmpty())
        cs.set(chaves.first(), valor);
}

QString modelo(int codigo)
{
    return ConnectionKinds::find(codigo)->templateText;
}

bool terminaEm(const QString& arquivo, const QString& final)
{
    return arquivo.trimmed().endsWith(final, Qt::CaseInsensitive);
}

// The stored kind whose template serves a file kind, by the file's ending.
int codigoDoArquivo(int tipo, const QString& arquivo)
{
    if (tipo == AssistenteConexao::Access)
        return terminaEm(arquivo, QStringLiteral(".mdb")) ? ConnectionKind::Access97 : ConnectionKind::Access2007;
    return terminaEm(arquivo, QStringLiteral(".xls")) ? ConnectionKind::Excel97 : ConnectionKind::Excel2007;
}

// "host,port" of the SQL Server texts.
void separarPorta(const QString& endereco, QString& servidor, QString& porta)
{
    const qsizetype virgula = endereco.lastIndexOf(QLatin1Char(','));
    servidor = virgula < 0 ? endereco : endereco.left(virgula).trimmed();
    porta = virgula < 0 ? QString() : endereco.mid(virgula + 1).trimmed();
}

QString formatoDe(const ConnectionString& cs)
{
    const ConnectionString ext = ConnectionString::parse(cs.value(kExtendidas));
    return ext.pairs().isEmpty() ? QString() : ext.pairs().first().key.toLower();
}

bool temChaves(const QString& valor)
{
    return valor.contains(QLatin1Char(';')) || valor.contains(QLatin1Char('{')) || valor.contains(QLatin1Char('}'));
}

} // namespace

QString AssistenteConexao::NomeTipo(int tipo)
{
    switch (tipo) {
    case SQLite: return QStringLiteral("SQLite");
    case PostgreSQL: return QStringLiteral("PostgreSQL");
    case MariaDB: return QStringLiteral("MariaDB / MySQL");
    case SqlServer: return QStringLiteral("Microsoft SQL Server");
    case Oracle: return QStringLiteral("Oracle");
    case Access: return QStringLiteral("Microsoft Access (*.mdb, *.accdb)");
    case Excel: return QStringLiteral("Microsoft Excel (*.xls, *.xlsx)");
    case PastaTexto: return modSistema::ObterTexto(Texto::ArquivoTextoDelimitado);
    case OdbcDsn: return modSistema::ObterTexto(Texto::FonteDadosOdbc);
    default: return QString();
    }
}

int AssistenteConexao::CamposDe(int tipo)
{
    switch (tipo) {
    case SQLite:
    case Excel:
    case PastaTexto: return Arquivo;
    case PostgreSQL:
    case MariaDB:
    case SqlServer: return Servidor | Porta | Banco | Usuario | Senha;
    case Oracle: return Banco | Usuario | Senha;
    case Access: return Arquivo | Senha;
    case OdbcDsn: return Servidor | Banco | Usuario | Senha;
    default: return 0;
    }
}

AssistenteConexao::Leitura AssistenteConexao::Ler(const QString& texto, Dados& dados)
{
    ConnectionString cs;
    try {
        cs = ConnectionString::parse(texto);
    } catch (const platform::RuntimeError&) {
        return Leitura::Invalida;
    }
    const QString provedor = cs.value(QStringLiteral("Provider")).trimmed().toLower();
    if (provedor.isEmpty())
        return Leitura::Invalida;
    Dados lidos;
    if (provedor == QLatin1String("qsqlite")) {
        lidos.tipo = SQLite;
        lidos.arquivo = primeiro(cs, {QStringLiteral("Data Source"), QStringLiteral("Database")});
    } else if (provedor == QLatin1String("qpsql") || provedor == QLatin1String("qmariadb")
               || provedor == QLatin1String("qmysql")) {
        lidos.tipo = provedor == QLatin1String("qpsql") ? PostgreSQL : MariaDB;
        lidos.servidor = primeiro(cs, kServidor);
        lidos.porta = cs.value(QStringLiteral("Port"));
        lidos.banco = primeiro(cs, kBanco);
        lidos.usuario = primeiro(cs, kUsuario);
        lidos.senha = primeiro(cs, kSenha);
    } else if (provedor.startsWith(QLatin1String("sqloledb")) || provedor.startsWith(QLatin1String("sqlncli"))
               || provedor.startsWith(QLatin1String("msoledbsql"))) {
        lidos.tipo = SqlServer;
        separarPorta(primeiro(cs, {QStringLiteral("Data Source"), QStringLiteral("Server"), QStringLiteral("Address")}),
                     lidos.servidor, lidos.porta);
        lidos.banco = primeiro(cs, {QStringLiteral("Initial Catalog"), QStringLiteral("Database")});
        lidos.usuario = primeiro(cs, kUsuario);
        lidos.senha = primeiro(cs, kSenha);
    } else if (provedor.startsWith(QLatin1String("oraoledb")) || provedor.startsWith(QLatin1String("msdaora"))) {
        lidos.tipo = Oracle;
        lidos.banco = cs.value(QStringLiteral("Data Source"));
        lidos.usuario = primeiro(cs, kUsuario);
        lidos.senha = primeiro(cs, kSenha);
    } else if (provedor.startsWith(QLatin1String("microsoft.jet.oledb"))
               || provedor.startsWith(QLatin1String("microsoft.ace.oledb"))) {
        QString formato;
        try {
            formato = formatoDe(cs);
        } catch (const platform::RuntimeError&) {
            return Leitura::Invalida;
        }
        // SharePoint lists have no kind here.
        if (cs.contains(QStringLiteral("WSS")))
            return Leitura::Desconhecida;
        if (formato == QLatin1String("text"))
            lidos.tipo = PastaTexto;
        else if (formato.startsWith(QLatin1String("excel")))
            lidos.tipo = Excel;
        else if (formato.isEmpty())
            lidos.tipo = Access;
        else
            return Leitura::Desconhecida;
        lidos.arquivo = cs.value(QStringLiteral("Data Source"));
        lidos.senha = cs.value(kSenhaAccess);
    } else if (provedor.startsWith(QLatin1String("msdasql"))) {
        ConnectionString odbc;
        try {
            odbc = ConnectionString::parse(cs.value(kExtendidas));
        } catch (const platform::RuntimeError&) {
            return Leitura::Invalida;
        }
        lidos.tipo = OdbcDsn;
        lidos.servidor = odbc.contains(QStringLiteral("DSN")) ? odbc.value(QStringLiteral("DSN"))
                                                              : primeiro(cs, {QStringLiteral("DSN"), QStringLiteral("Data Source")});
        lidos.banco = cs.contains(QStringLiteral("Initial Catalog")) ? cs.value(QStringLiteral("Initial Catalog"))
                                                                     : primeiro(odbc, {QStringLiteral("Database"), QStringLiteral("DB")});
        lidos.usuario = cs.contains(QStringLiteral("User ID")) || cs.contains(QStringLiteral("UID"))
            ? primeiro(cs, {QStringLiteral("User ID"), QStringLiteral("UID")})
            : primeiro(odbc, {QStringLiteral("UID"), QStringLiteral("User")});
        lidos.senha = cs.contains(QStringLiteral("Password")) || cs.contains(QStringLiteral("PWD"))
            ? primeiro(cs, kSenha)
            : primeiro(odbc, {QStringLiteral("PWD"), QStringLiteral("Password")});
    } else {
        return Leitura::Desconhecida;
    }
    dados = lidos;
    return Leitura::Lida;
}

QString AssistenteConexao::Montar(const Dados& dados, const QString& original)
{
    Dados anteriores;
    const bool mesmoTipo = !original.isEmpty() && Ler(original, anteriores) == Leitura::Lida && anteriores.tipo == dados.tipo;
    ConnectionString cs;
    if (mesmoTipo)
        cs = ConnectionString::parse(original);

    switch (dados.tipo) {
    case SQLite:
        if (!mesmoTipo)
            cs.set(QStringLiteral("Provider"), QStringLiteral("QSQLITE"));
        definir(cs, {QStringLiteral("Data Source"), QStringLiteral("Database")}, dados.arquivo);
        break;
    case PostgreSQL:
    case MariaDB:
        if (!mesmoTipo)
            cs.set(QStringLiteral("Provider"), dados.tipo == PostgreSQL ? QStringLiteral("QPSQL") : QStringLiteral("QMARIADB"));
        definir(cs, kServidor, dados.servidor);
        if (dados.porta.trimmed().isEmpty())
            cs.remove(QStringLiteral("Port"));
        else
            cs.set(QStringLiteral("Port"), dados.porta.trimmed());
        definir(cs, kBanco, dados.banco);
        definir(cs, kUsuario, dados.usuario);
        definir(cs, kSenha, dados.senha);
        break;
    case SqlServer: {
        if (!mesmoTipo)
            cs = ConnectionString::parse(modelo(ConnectionKind::SqlServer2005));
        const QString porta = dados.porta.trimmed();
        definir(cs, {QStringLiteral("Data Source"), QStringLiteral("Server"), QStringLiteral("Address")},
                porta.isEmpty() ? dados.servidor : dados.servidor + QLatin1Char(',') + porta);
        definir(cs, {QStringLiteral("Initial Catalog"), QStringLiteral("Database")}, dados.banco);
        definir(cs, kUsuario, dados.usuario);
        definir(cs, kSenha, dados.senha);
        break;
    }
    case Oracle:
        if (!mesmoTipo)
            cs = ConnectionString::parse(modelo(ConnectionKind::Oracle));
        cs.set(QStringLiteral("Data Source"), dados.banco);
        definir(cs, {QStringLiteral("User Id"), QStringLiteral("User ID"), QStringLiteral("UID")}, dados.usuario);
        definir(cs, kSenha, dados.senha);
        break;
    case Access:
    case Excel: {
        // Another file family (.xls against .xlsx, .mdb against .accdb) takes its own template.
        const int codigo = codigoDoArquivo(dados.tipo, dados.arquivo);
        if (!mesmoTipo || codigoDoArquivo(dados.tipo, anteriores.arquivo) != codigo) {
            const ConnectionString base = ConnectionString::parse(modelo(codigo));
            for (const ConnectionString::Pair& par : base.pairs()) {
                if (par.key.compare(QLatin1String("Provider"), Qt::CaseInsensitive) == 0
                    || par.key.compare(kExtendidas, Qt::CaseInsensitive) == 0 || !mesmoTipo)
                    cs.set(par.key, par.value, par.quote);
            }
        }
        cs.set(QStringLiteral("Data Source"), dados.arquivo);
        if (dados.tipo == Access)
            cs.set(kSenhaAccess, dados.senha);
        break;
    }
    case PastaTexto:
        if (!mesmoTipo)
            cs = ConnectionString::parse(modelo(ConnectionKind::TextFile));
        cs.set(QStringLiteral("Data Source"), dados.arquivo);
        break;
    case OdbcDsn: {
        if (!mesmoTipo) {
            // The shape of the ODBC template whose user and password stand outside the driver's part.
            cs.set(QStringLiteral("Provider"), QStringLiteral("MSDASQL"));
            cs.set(QStringLiteral("Password"), QString());
            cs.set(QStringLiteral("Persist Security Info"), QStringLiteral("True"));
            cs.set(QStringLiteral("User ID"), QString());
            cs.set(kExtendidas, QString(), QLatin1Char('\''));
            cs.set(QStringLiteral("Initial Catalog"), QString());
        }
        ConnectionString odbc = ConnectionString::parse(cs.value(kExtendidas));
        if (!dados.servidor.isEmpty() || odbc.contains(QStringLiteral("DSN")))
            odbc.set(QStringLiteral("DSN"), dados.servidor);
        // Each value goes where the text keeps it: outside the driver's part or inside it.
        const auto colocar = [&](const QStringList& fora, const QStringList& dentro, const QString& valor) {
            bool posto = false;
            for (const QString& chave : fora) {
                if (!posto && cs.contains(chave)) {
                    cs.set(chave, valor);
                    posto = true;
                }
            }
            for (const QString& chave : dentro) {
                if (!posto && odbc.contains(chave)) {
                    odbc.set(chave, valor);
                    posto = true;
                }
            }
            if (!posto && !valor.isEmpty())
                cs.set(fora.first(), valor);
        };
        colocar({QStringLiteral("Initial Catalog")}, {QStringLiteral("Database"), QStringLiteral("DB")}, dados.banco);
        colocar({QStringLiteral("User ID"), QStringLiteral("UID")}, {QStringLiteral("UID"), QStringLiteral("User")}, dados.usuario);
        colocar({QStringLiteral("Password"), QStringLiteral("PWD")}, {QStringLiteral("PWD"), QStringLiteral("Password")}, dados.senha);
        cs.set(kExtendidas, odbc.toString(), QLatin1Char('\''));
        break;
    }
    default:
        return QString();
    }
    return cs.toString();
}

int AssistenteConexao::CampoRecusado(const Dados& dados)
{
    // These kinds reach their database through an ODBC driver.
    if (dados.tipo != SqlServer && dados.tipo != Oracle && dados.tipo != Access && dados.tipo != OdbcDsn)
        return 0;
    const int campos = CamposDe(dados.tipo);
    const std::pair<int, const QString*> valores[] = {{Servidor, &dados.servidor}, {Porta, &dados.porta},
                                                      {Banco, &dados.banco},       {Usuario, &dados.usuario},
                                                      {Senha, &dados.senha},       {Arquivo, &dados.arquivo}};
    for (const auto& [campo, valor] : valores) {
        if ((campos & campo) && temChaves(*valor))
            return campo;
    }
    return 0;
}
