/*
 * Translates between a connection text and the flat set of inputs a form can edit, leaving the
 * knowledge of each provider to ProviderRegistry. Ler goes from text to Dados, Montar goes back
 * through a ConnectionForm, and CampoRecusado inspects the same Dados for values a driver would
 * misread. Everything is static and keeps no state between calls. Montar does not run the
 * CampoRecusado check itself, so a caller that wants it has to ask separately.
 */
#include "datasources/AssistenteConexao.h"

#include "core/modSistema.h"
#include "platform/RuntimeError.h"
#include "sources/ConnectionString.h"
#include "sources/ProviderRegistry.h"

using sources::ConnectionForm;
using sources::ConnectionString;
using sources::ProviderRegistry;

namespace {

// In an ODBC connection string ";" ends a value and braces quote one, so either inside an input
// can change how the rest is read.
bool temChaves(const QString& valor)
{
    return valor.contains(QLatin1Char(';')) || valor.contains(QLatin1Char('{')) || valor.contains(QLatin1Char('}'));
}

ConnectionForm formulario(const AssistenteConexao::Dados& dados)
{
    ConnectionForm form;
    // value(0) gives an empty id instead of failing when no kind is registered.
    form.kind = dados.tipo.isEmpty() ? AssistenteConexao::Tipos().value(0) : dados.tipo;
    form.server = dados.servidor;
    form.port = dados.porta;
    form.database = dados.banco;
    form.user = dados.usuario;
    form.password = dados.senha;
    form.file = dados.arquivo;
    return form;
}

} // namespace

QStringList AssistenteConexao::Tipos()
{
    QStringList tipos;
    for (const ConnectionForm::Kind& k : ProviderRegistry::formKinds())
        tipos << k.id;
    return tipos;
}

ConnectionForm::Kind AssistenteConexao::Tipo(const QString& tipo)
{
    return ProviderRegistry::formKind(tipo).value_or(ConnectionForm::Kind());
}

QString AssistenteConexao::NomeTipo(const QString& tipo)
{
    const ConnectionForm::Kind k = Tipo(tipo);
    // The kinds the providers leave unnamed take the program's own texts.
    if (!k.name.isEmpty())
        return k.name;
    // Reached only for unnamed kinds; the folder test comes first, so it wins if both flags are
    // set.
    if (k.fileIsFolder)
        return modSistema::ObterTexto(Texto::ArquivoTextoDelimitado);
    if (k.serverIsDataSource)
        return modSistema::ObterTexto(Texto::FonteDadosNomeada);
    return QString();
}

int AssistenteConexao::CamposDe(const QString& tipo) { return Tipo(tipo).fields; }

AssistenteConexao::Leitura AssistenteConexao::Ler(const QString& texto, Dados& dados)
{
    ConnectionForm form;
    try {
        const ConnectionString cs = ConnectionString::parse(texto);
        // Tested before readForm, so that Desconhecida is left for a text that does name a
        // provider.
        if (cs.value(QStringLiteral("Provider")).trimmed().isEmpty())
            return Leitura::Invalida;
        if (!ProviderRegistry::readForm(cs, form))
            return Leitura::Desconhecida;
    } catch (const platform::RuntimeError&) {
        return Leitura::Invalida;
    }
    // The only write to dados: on the other two outcomes the caller's inputs stay as they were.
    // The values are positional and must follow the order of the fields in Dados.
    dados = Dados{form.kind, form.server, form.port, form.database, form.user, form.password, form.file};
    return Leitura::Lida;
}

QString AssistenteConexao::Montar(const Dados& dados, const QString& original)
{
    return ProviderRegistry::writeForm(formulario(dados), original);
}

int AssistenteConexao::CampoRecusado(const Dados& dados)
{
    // Going through formulario turns an empty tipo into the first kind, the same one Montar would
    // write.
    const ConnectionForm::Kind k = Tipo(formulario(dados).kind);
    if (!k.viaDriverManager)
        return 0;
    const std::pair<int, const QString*> valores[] = {{Servidor, &dados.servidor}, {Porta, &dados.porta},
                                                      {Banco, &dados.banco},       {Usuario, &dados.usuario},
                                                      {Senha, &dados.senha},       {Arquivo, &dados.arquivo}};
    // The first offending input in this order is returned. With "a;b" as server and "{x" as
    // password the answer is Servidor; an input whose bit the kind lacks is passed over, whatever
    // it holds.
    for (const auto& [campo, valor] : valores) {
        if ((k.fields & campo) && temChaves(*valor))
            return campo;
    }
    return 0;
}
