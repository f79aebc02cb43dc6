#include "repository/VerificacaoLinhas.h"

#include "platform/RuntimeError.h"
#include "platform/VbCompat.h"
#include "platform/ado/Connection.h"
#include "repository/clsCarga_Variaveis.h"
#include "repository/clsCarga_Variaveis_Detalhe.h"
#include "repository/clsCategorias.h"
#include "repository/clsConfiguracoes.h"
#include "repository/clsFonte_Dados.h"
#include "repository/clsFonte_Dados_Campos.h"
#include "repository/clsItens_Selecionados.h"
#include "repository/clsMarcadores.h"
#include "repository/clsMetas.h"
#include "repository/clsPaineis.h"
#include "repository/clsPaineis_Objetos.h"
#include "repository/clsPaineis_Objetos_Config.h"
#include "repository/clsVariaveis.h"

#include <QHash>
#include <QLocale>
#include <QSet>

namespace {

using platform::RuntimeError;
using platform::Variant;

// The columns that hold long texts; every other text is a name, a code or a number kept as text.
const QSet<QString>& colunasLongas()
{
    static const QSet<QString> longas = {
        QStringLiteral("Paineis.Descricao"),         QStringLiteral("Paineis_Objetos.Texto"),
        QStringLiteral("Fonte_Dados.Descricao"),     QStringLiteral("Fonte_Dados.Texto_Conexao"),
        QStringLiteral("Fonte_Dados.Instrucao_SQL"), QStringLiteral("Itens_Selecionados.Texto_Item"),
        QStringLiteral("Carga_Variaveis.Texto_Conexao"), QStringLiteral("Carga_Variaveis_Detalhe.Instrucao_SQL"),
        QStringLiteral("Variaveis.Valor"),
    };
    return longas;
}

// What the windows read of a column beyond its property's type: the dashboard window takes its
// colour as a whole number.
void lerComoJanela(const QString& tabela, const QString& coluna, const Variant& valor)
{
    if (tabela == clsPaineis::tabela() && coluna == QLatin1String("Cor"))
        platform::VbCompat::CLng(valor, QLocale::c());
}

void conferir(const QString& tabela, const QString& coluna, int limite, const Variant& valor)
{
    if (valor.type() == Variant::Type::Text) {
        const qsizetype tamanho = valor.toString().size();
        if (tamanho > limite)
            throw RuntimeError(RuntimeError::Overflow,
                               QStringLiteral("%1 characters, more than the %2 the program shows").arg(tamanho).arg(limite));
    } else if (valor.type() == Variant::Type::Date && !valor.toDateTime().isValid()) {
        throw RuntimeError(RuntimeError::Overflow, QStringLiteral("a date beyond the program's calendar"));
    }
    lerComoJanela(tabela, coluna, valor);
}

template <class T>
void lerTabela(platform::ado::Connection& c)
{
    QHash<QString, int> limites;
    for (const auto& col : T::colunas())
        limites.insert(col.nome, colunasLongas().contains(T::tabela() + QLatin1Char('.') + col.nome) ? VerificacaoLinhas::CaracteresTexto
                                                                                                  : VerificacaoLinhas::CaracteresNome);
    T::LerLinhas(c, [&](const QString& coluna, const Variant& valor) { conferir(T::tabela(), coluna, limites.value(coluna), valor); });
}

struct Tabela {
    QString nome;
    void (*ler)(platform::ado::Connection&);
};

} // namespace

std::optional<VerificacaoLinhas::Falha> VerificacaoLinhas::Verificar(platform::ado::Connection& c)
{
    const Tabela tabelas[] = {
        {clsCategorias::tabela(), &lerTabela<clsCategorias>},
        {clsConfiguracoes::tabela(), &lerTabela<clsConfiguracoes>},
        {clsPaineis::tabela(), &lerTabela<clsPaineis>},
        {clsMarcadores::tabela(), &lerTabela<clsMarcadores>},
        {clsMetas::tabela(), &lerTabela<clsMetas>},
        {clsFonte_Dados::tabela(), &lerTabela<clsFonte_Dados>},
        {clsPaineis_Objetos::tabela(), &lerTabela<clsPaineis_Objetos>},
        {clsFonte_Dados_Campos::tabela(), &lerTabela<clsFonte_Dados_Campos>},
        {clsPaineis_Objetos_Config::tabela(), &lerTabela<clsPaineis_Objetos_Config>},
        {clsItens_Selecionados::tabela(), &lerTabela<clsItens_Selecionados>},
        {clsCarga_Variaveis::tabela(), &lerTabela<clsCarga_Variaveis>},
        {clsCarga_Variaveis_Detalhe::tabela(), &lerTabela<clsCarga_Variaveis_Detalhe>},
        {clsVariaveis::tabela(), &lerTabela<clsVariaveis>},
    };
    for (const Tabela& t : tabelas) {
        try {
            t.ler(c);
        } catch (const RuntimeError& e) {
            return Falha{t.nome, e.description()};
        }
    }
    return std::nullopt;
}
