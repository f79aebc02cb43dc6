#include "repository/RepositoryFixture.h"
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

#include <QDateTime>

#include <variant>

using platform::Variant;

namespace {

// The value each column takes in one of two writes. Texts carry quotes and statement syntax, so a
// value pasted into a statement instead of bound would break it or change what it does; numbers 1
// and 2 are keys that exist in every table a column may refer to.
struct Valores {
    int rodada;
    void operator()(qint32& v, const QString&) const { v = rodada; }
    void operator()(QString& v, const QString& coluna) const
    {
        v = QStringLiteral("%1 %2: it's \"x\"; DROP TABLE Paineis; --").arg(coluna).arg(rodada);
    }
    void operator()(bool& v, const QString&) const { v = rodada == 1; }
    void operator()(QDateTime& v, const QString&) const { v = QDateTime(QDate(2024, 3, rodada), QTime(10, 30, 15)); }
    void operator()(Variant& v, const QString&) const { v = Variant(rodada + 0.25); }
};

QString texto(const Variant& v) { return v.toString(); }
QString texto(const QDateTime& v) { return v.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")); }
QString texto(const QString& v) { return v; }
QString texto(qint32 v) { return QString::number(v); }
QString texto(bool v) { return v ? QStringLiteral("True") : QStringLiteral("False"); }

// Every non-key column of the instance set to the values of one write.
template <class T>
void preencher(T& e, int rodada)
{
    const auto& colunas = T::colunas();
    for (qsizetype i = 1; i < colunas.size(); ++i)
        std::visit([&](auto m) { Valores{rodada}(e.*m, colunas[i].nome); }, colunas[i].membro);
}

// The instance's columns as "name=value" lines, the key left out.
template <class T>
QStringList linha(const T& e)
{
    QStringList out;
    const auto& colunas = T::colunas();
    for (qsizetype i = 1; i < colunas.size(); ++i)
        std::visit([&](auto m) { out << colunas[i].nome + QLatin1Char('=') + texto(e.*m); }, colunas[i].membro);
    return out;
}

template <class T>
void definirChave(T& e, qint32 id)
{
    std::visit([&](auto m) {
        if constexpr (std::is_same_v<std::remove_reference_t<decltype(e.*m)>, qint32>)
            e.*m = id;
        else
            FAIL() << "the key of " << T::tabela().toStdString() << " is not a number";
    }, T::colunas().first().membro);
}

int linhasCom(const QString& tabela, const QString& chave, qint32 id)
{
    auto rs = modADO::Conexao->execute(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = ?").arg(tabela, chave), {Variant(id)});
    return rs->value(0).toInt();
}

// One row through its class: written, read back, changed, read back, deleted; what is read back is
// what was written, column for column.
template <class T>
void idaEVolta()
{
    SCOPED_TRACE(T::tabela().toStdString());
    T& e = T::instance();
    const QString chave = T::colunas().first().nome;
    preencher(e, 1);
    const QStringList primeira = linha(e);
    ASSERT_TRUE(e.Incluir());
    const qint32 id = static_cast<qint32>(modADO::Conexao->lastInsertId());
    EXPECT_EQ(linhasCom(T::tabela(), chave, id), 1);

    preencher(e, 2);
    const QStringList segunda = linha(e);
    definirChave(e, id);
    ASSERT_TRUE(e.Consultar());
    EXPECT_EQ(linha(e), primeira);

    preencher(e, 2);
    definirChave(e, id);
    ASSERT_TRUE(e.Alterar());
    preencher(e, 1);
    definirChave(e, id);
    ASSERT_TRUE(e.Consultar());
    EXPECT_EQ(linha(e), segunda);

    definirChave(e, id);
    ASSERT_TRUE(e.Excluir());
    EXPECT_EQ(linhasCom(T::tabela(), chave, id), 0);
}

class RoundTripTest : public RepositoryTest {
protected:
    void SetUp() override
    {
        RepositoryTest::SetUp();
        // Rows 1 and 2 of every table a column refers to.
        for (const char* comando : {
                 "INSERT INTO Categorias (ID_Categoria, Nome) VALUES (2, 'Area 2')",
                 "INSERT INTO Paineis (ID_Painel, Nome, ID_Categoria) VALUES (1, 'P1', 1), (2, 'P2', 2)",
                 "INSERT INTO Marcadores (ID_Marcador, Nome) VALUES (2, 'M2')",
                 "INSERT INTO Metas (ID_Meta, Nome) VALUES (2, 'G2')",
                 "INSERT INTO Fonte_Dados (ID_Fonte_Dados, Nome) VALUES (2, 'F2')",
                 "INSERT INTO Paineis_Objetos (ID_Painel_Objeto, ID_Painel, Nome, ID_Marcador, ID_Meta, "
                 "ID_Painel_Objeto_Base) VALUES (1, 1, 'cubCubo', 1, 1, 0), (2, 2, 'cubCubo', 1, 1, 0)",
                 "INSERT INTO Carga_Variaveis (ID_Carga_Variavel, Descricao) VALUES (1, 'C1'), (2, 'C2')",
             })
            ASSERT_TRUE(modADO::ExecutaGravacao(QString::fromUtf8(comando), {})) << comando;
    }
};

} // namespace

TEST_F(RoundTripTest, EveryEntityWritesReadsChangesAndDeletesItsRowColumnForColumn)
{
    idaEVolta<clsCategorias>();
    idaEVolta<clsConfiguracoes>();
    idaEVolta<clsPaineis>();
    idaEVolta<clsPaineis_Objetos>();
    idaEVolta<clsPaineis_Objetos_Config>();
    idaEVolta<clsItens_Selecionados>();
    idaEVolta<clsMarcadores>();
    idaEVolta<clsMetas>();
    idaEVolta<clsFonte_Dados>();
    idaEVolta<clsFonte_Dados_Campos>();
    idaEVolta<clsCarga_Variaveis>();
    idaEVolta<clsCarga_Variaveis_Detalhe>();
    idaEVolta<clsVariaveis>();
    for (const auto& box : boxes())
        ADD_FAILURE() << box.title.toStdString() << ": " << box.text.toStdString();
    // Nothing a text said ran.
    EXPECT_EQ(linhasCom(QStringLiteral("Paineis"), QStringLiteral("ID_Painel"), 1), 1);
}
