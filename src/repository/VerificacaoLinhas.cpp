/*
 * Reads the repository's tables through their entity classes and stops at the first value that
 * cannot be read or exceeds a limit. Verificar walks a fixed list of tables twice, first to count
 * the rows and then to read them, with each value passing through conferir. Errors travel as
 * RuntimeError up to Verificar, which turns them into a Falha naming the table; other exceptions
 * pass through to the caller. The optional Contagem is the only state shared with another thread,
 * hence its atomic counters.
 */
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

#include <QLocale>
#include <QSet>

namespace {

using platform::RuntimeError;
using platform::Variant;

// The columns that hold long texts; every other text is a name, a code or a number kept as text.
const QSet<QString>& colunasLongas()
{
    // Each key is "table.column", spelt as lerTabela joins the two names. A column not found here
    // gets the shorter limit for names, so a new long text column must be added.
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
bool lidaComoCor(const QString& tabela, const QString& coluna)
{
    return tabela == clsPaineis::tabela() && coluna == QLatin1String("Cor");
}

// Returns quietly for an acceptable value and throws otherwise, which ends the reading of the
// table.
void conferir(int limite, bool cor, const Variant& valor)
{
    if (valor.type() == Variant::Type::Text) {
        // The size is in UTF-16 units, so a character outside the basic plane counts twice. A name
        // of 32767 units passes and one of 32768 throws.
        const qsizetype tamanho = valor.toString().size();
        if (tamanho > limite)
            throw RuntimeError(RuntimeError::Overflow,
                               QStringLiteral("%1 characters, more than the %2 the program shows").arg(tamanho).arg(limite));
    } else if (valor.type() == Variant::Type::Date && !valor.toDateTime().isValid()) {
        throw RuntimeError(RuntimeError::Overflow, QStringLiteral("a date beyond the program's calendar"));
    }
    // The converted number is dropped; the call is made for the conversion itself.
    if (cor)
        platform::VbCompat::CLng(valor, QLocale::c());
}

// Every row of T's table, each column checked against what was found of it once for the table.
template <class T>
void lerTabela(platform::ado::Connection& c, VerificacaoLinhas::Contagem* contagem)
{
    const auto& colunas = T::colunas();
    // Both lists run parallel to colunas, so the callback looks a column up by position instead of
    // building and hashing its name for each value.
    QList<int> limites;
    QList<bool> cores;
    for (const auto& col : colunas) {
        limites << (colunasLongas().contains(T::tabela() + QLatin1Char('.') + col.nome) ? VerificacaoLinhas::CaracteresTexto
                                                                                       : VerificacaoLinhas::CaracteresNome);
        cores << lidaComoCor(T::tabela(), col.nome);
    }
    const qsizetype ultima = colunas.size() - 1;
    T::LerLinhas(c, [&](qsizetype coluna, const Variant& valor) {
        conferir(limites.at(coluna), cores.at(coluna), valor);
        // Counted at the last column and after conferir, so a row whose last value is refused is
        // not counted as read.
        if (contagem && coluna == ultima)
            ++contagem->lidas;
    });
}

template <class T>
qint64 contarLinhas(platform::ado::Connection& c)
{
    // The count passes through a double, which is exact up to 2^53.
    return qint64(c.execute(QStringLiteral("SELECT count(*) FROM ") + T::tabela())->value(0).toDouble());
}

struct Tabela {
    QString nome;
    // Plain function pointers hide the entity class, so that tables of different classes fit in
    // one array and one loop.
    void (*ler)(platform::ado::Connection&, VerificacaoLinhas::Contagem*);
    qint64 (*contar)(platform::ado::Connection&);
};

template <class T>
Tabela tabelaDe()
{
    return {T::tabela(), &lerTabela<T>, &contarLinhas<T>};
}

} // namespace

std::optional<VerificacaoLinhas::Falha> VerificacaoLinhas::Verificar(platform::ado::Connection& c, Contagem* contagem)
{
    const Tabela tabelas[] = {
        tabelaDe<clsCategorias>(),
        tabelaDe<clsConfiguracoes>(),
        tabelaDe<clsPaineis>(),
        tabelaDe<clsMarcadores>(),
        tabelaDe<clsMetas>(),
        tabelaDe<clsFonte_Dados>(),
        tabelaDe<clsPaineis_Objetos>(),
        tabelaDe<clsFonte_Dados_Campos>(),
        tabelaDe<clsPaineis_Objetos_Config>(),
        tabelaDe<clsItens_Selecionados>(),
        tabelaDe<clsCarga_Variaveis>(),
        tabelaDe<clsCarga_Variaveis_Detalhe>(),
        tabelaDe<clsVariaveis>(),
    };
    // All tables are counted before any is read, because Porcento divides lidas by total: 300 of
    // 1200 rows give a quarter of the 25 points for rows. A total growing table by table would
    // make the progress fall back. Without a Contagem no count is run.
    for (const Tabela& t : tabelas) {
        try {
            if (contagem)
                contagem->total += t.contar(c);
        } catch (const RuntimeError& e) {
            return Falha{t.nome, e.description(), e.number()};
        }
    }
    for (const Tabela& t : tabelas) {
        try {
            t.ler(c, contagem);
        } catch (const RuntimeError& e) {
            // The error number is kept because falhaDeLeitura uses it to tell a statement past its
            // time from a value that cannot be read.
            return Falha{t.nome, e.description(), e.number()};
        }
    }
    return std::nullopt;
}
