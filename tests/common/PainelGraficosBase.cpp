/*
 * Fills an empty repository with two dashboards and their cube files, and gives chart tests the
 * helpers to change rows, send mouse releases and read the results back. Rows go in through the
 * shared clsPaineis_Objetos instance, which incluir and linha both overwrite. SetUp opens the
 * repository before gravarPaineis, because sql runs on the connection open at that time.
 */
#include "common/PainelGraficosBase.h"

#include "canvas/RepositorioTeste.h"
#include "charts/chartcontrol/ChartControl.h"
#include "core/modSistema.h"
#include "pivot/PivotCube.h"
#include "pivotcontrol/Quadrixtended.h"
#include "platform/TwipsPerPixel.h"
#include "repository/clsMetas.h"
#include "repository/clsPaineis_Objetos.h"
#include "ui/IDashboardRegistry.h"
#include "ui/clsObjetos.h"

#include <QApplication>
#include <QDir>

using platform::Variant;

namespace charts_test {

namespace painel {

platform::ado::RecordsetPtr sql(const QString& comando, const modADO::Valores& valores)
{
    return modADO::ExecutaComando(comando, valores);
}

void alterarGrafico(const QString& coluna, const Variant& valor)
{
    // A bound parameter can stand for a value but not for a column name, so the name goes into the
    // text and the rest is bound.
    sql(QStringLiteral("UPDATE Paineis_Objetos SET %1 = ? WHERE ID_Painel_Objeto = ?").arg(coluna), {valor, Variant(Grafico)});
}

void gravarCubos(const QString& pasta)
{
    using canvas_test::gravarCuboTeste;
    gravarCuboTeste(pasta, 7,
                    {{"Regiao", "Regiao", pivot::RowArea}, {"Ano", "Ano", pivot::ColumnArea}, {"Vendas", "Vendas", pivot::DataArea}},
                    {{"Leste", "2024", 7}, {"Norte", "2024", 30}, {"Sul", "2024", 35}});
    // Sul has its only row in 2023, so choosing 2024 on the page leaves Leste and Norte.
    gravarCuboTeste(pasta, 8,
                    {{"Regiao", "REGIAO", pivot::RowArea}, {"Ano", "Ano", pivot::PageArea}, {"Vendas", "Vendas", pivot::DataArea}},
                    {{"Leste", "2024", 1}, {"Norte", "2024", 2}, {"Sul", "2023", 3}});
}

qint32 incluir(const QString& tipo, QRect lugar, const std::function<void(clsPaineis_Objetos&)>& preencher, qint32 id,
               qint32 idPainel)
{
    auto& o = clsPaineis_Objetos::instance();
    // The instance is shared, so without this reset the properties of the last object would be
    // stored with the new one, such as the chart's Tipo_Grafico in the view after it.
    o.ID_Painel_Objeto = 0;
    o.Consultar(); // no row: every property emptied
    o.ID_Painel = idPainel;
    o.Nome = tipo;
    o.Posicao_X = lugar.x();
    o.Posicao_Y = lugar.y();
    o.Largura = lugar.width();
    o.Altura = lugar.height();
    o.Visivel = true;
    o.ID_Marcador = 1;
    o.ID_Meta = 1;
    o.Cor = QStringLiteral("16777215");
    // Runs after the defaults so that it can replace them, as the views do with Cor "0" in place
    // of "16777215".
    if (preencher)
        preencher(o);
    // An ASSERT macro needs a function returning void; EXPECT records the failure and goes on.
    EXPECT_TRUE(o.Incluir());
    if (id == 0)
        return o.ID_Painel_Objeto;
    // Incluir gives the row an id of its own, so a fixed id is set by renumbering the row
    // afterwards. The shared instance is not touched here and keeps the id from Incluir.
    sql(QStringLiteral("UPDATE Paineis_Objetos SET ID_Painel_Objeto = ? WHERE ID_Painel_Objeto = ?"),
        {Variant(id), Variant(o.ID_Painel_Objeto)});
    return id;
}

void gravarPaineis()
{
    sql(QStringLiteral("INSERT INTO Paineis (ID_Painel, Nome, ID_Categoria, Barra_Horizontal, Barra_Vertical, "
                       "Exibir_Barras, Cor, Largura, Altura) VALUES (1, 'Vendas', 1, 0, 0, 1, '16777215', 18000, 12000), "
                       "(2, 'Regioes', 1, 0, 0, 0, '16777215', 18000, 12000)"));
    sql(QStringLiteral("INSERT INTO Fonte_Dados (ID_Fonte_Dados, Nome, Ativo) VALUES (7, 'Vendas', 1), (8, 'Regioes', 1)"));
    const std::pair<int, const char*> campos[] = {
        {7, "Regiao"}, {7, "Ano"}, {7, "Vendas"}, {8, "Regiao"}, {8, "Ano"}, {8, "Vendas"},
    };
    for (const auto& [fonte, nome] : campos)
        sql(QStringLiteral("INSERT INTO Fonte_Dados_Campos (ID_Fonte_Dados, Nome, Caption, VarName) VALUES (?, ?, ?, ?)"),
            {Variant(fonte), Variant(QString::fromLatin1(nome)), Variant(QString::fromLatin1(nome)),
             Variant(QStringLiteral("ID%1_%2").arg(fonte).arg(QLatin1String(nome)))});
    const auto visao = [](qint32 fonte, bool aplica, bool ignora) {
        // Captures by copy, because the returned function is called after visao has returned and
        // its parameters are gone.
        return [=](clsPaineis_Objetos& o) {
            o.ID_Fonte_Dados = fonte;
            o.Aplicar_Filtros = aplica;
            o.Ignorar_Filtros_Externos = ignora;
            o.Cor = QStringLiteral("0");
        };
    };
    // The ids are fixed so that the chart can name its view: object 20 is stored with object 10 as
    // its base.
    incluir(QStringLiteral("cubCubo"), {600, 600, 6000, 3000}, visao(7, true, false), Visao);
    incluir(QStringLiteral("crtGrafico"), {600, 4200, 9000, 4500},
            [](clsPaineis_Objetos& o) {
                o.ID_Painel_Objeto_Base = Visao;
                o.Tipo_Grafico = 2;
                o.Paleta_Grafico = 1;
                o.Gradiente = true;
                o.Exibir_Valores = true;
                o.Etiqueta_Horizontal = true;
                o.Interacao = true;
                o.Legenda = true;
            },
            Grafico);
    incluir(QStringLiteral("cubCubo"), {600, 600, 6000, 3000}, visao(8, false, false), VisaoRegioes, 2);
    incluir(QStringLiteral("cubCubo"), {6900, 600, 6000, 3000}, visao(8, false, true), VisaoIgnora, 2);
}

QStringList ocultos(qint32 idObjeto)
{
    QStringList itens;
    auto rs = sql(QStringLiteral("SELECT Texto_Item FROM Itens_Selecionados WHERE ID_Painel_Objeto = ? ORDER BY Texto_Item"),
                  {Variant(idObjeto)});
    // A null recordset gives an empty list, the same as an object with no rows.
    for (; rs && !rs->isEOF(); rs->MoveNext())
        itens << rs->value(0).toString();
    return itens;
}

qint32 meta(const QString& nome, const QString& valor, const QString& eixo, qint32 estilo)
{
    auto& m = clsMetas::instance();
    m.Nome = nome;
    m.Valor = valor;
    m.Cor = 0x0000FF;
    m.Espessura = 2;
    m.Estilo = estilo;
    m.Eixo = eixo;
    EXPECT_TRUE(m.Incluir());
    // Takes the highest id as the new one, which holds as long as ids rise with each goal stored.
    return sql(QStringLiteral("SELECT MAX(ID_Meta) FROM Metas"))->value(0).toInt();
}

} // namespace painel

const QStringList Todas{QStringLiteral("Leste"), QStringLiteral("Norte"), QStringLiteral("Sul")};

void soltar(charts::ChartControl* grafico, int botao, int hit, int ponto, int serie)
{
    charts::ChartMouseArgs args;
    args.Button = botao;
    args.HitType = hit;
    args.PointIndex = ponto;
    args.SeriesIndex = serie;
    // The arguments live on this stack frame, so slots must be connected directly; a queued one
    // would read them after they are gone.
    emit grafico->MouseUp(&args);
}

QStringList visiveis(pivotcontrol::Quadrixtended* visao, const char* campo)
{
    const pivot::ItemCollection itens = visao->GetFieldbyName(QString::fromLatin1(campo)).VisibleItems();
    QStringList nomes;
    for (int i = 0; i < itens.Count(); ++i)
        nomes << itens.Item(i).Name();
    // Sorted so that a test can compare with Todas whatever order the field keeps its items in.
    nomes.sort();
    return nomes;
}

QStringList rotulos(const charts::ChartControl* grafico)
{
    QStringList saida;
    for (int p = 0; p < grafico->NValues(); ++p)
        saida << grafico->Legend(p);
    return saida;
}

void PainelGraficosBase::SetUp()
{
    // Fixes the scale whatever the screen: at 15 twips a pixel, the view of 6000 x 3000 twips
    // takes 400 x 200 pixels.
    platform::TwipsPerPixel::setOverride(15);
    modSistema::Idioma = 1;
    modSistema::EdicaoNovoArquivo = false;
    modSistema::SenhaCubo = QStringLiteral("senha-dos-cubos");
    canvas_test::abrirRepositorioVazio();
    painel::gravarCubos(modSistema::PastaTemporaria());
    painel::gravarPaineis();
}

void PainelGraficosBase::TearDown()
{
    // Lets pending events run while the connection is still open, since their handlers may read
    // the repository.
    QApplication::processEvents();
    modADO::Fecha_Conexao_ADO();
    platform::TwipsPerPixel::setOverride(0);
    // The settings are global and outlive the fixture, so the password is emptied here.
    modSistema::SenhaCubo.clear();
}

pivotcontrol::Quadrixtended* PainelGraficosBase::visao() const
{
    // The 1 is the control's index in the registry, not its object id, which is 10 on dashboard 1.
    return Registro().cubCubo(1);
}

charts::ChartControl* PainelGraficosBase::grafico() const
{
    return Registro().crtGrafico(1);
}

clsObjetos& PainelGraficosBase::slot(qint32 id) const
{
    // Goes from object id to slot index, then to the slot. The reference is into the registry's
    // own data, so a change made through it reaches the dashboard.
    return Registro().PosicaoInicial(Registro().IndicePosicaoInicial(id, false));
}

// Each call returns the same object: after linha(10) and then linha(20), both references show row
// 20. Copy out what is needed before the next call.
clsPaineis_Objetos& PainelGraficosBase::linha(qint32 id)
{
    auto& o = clsPaineis_Objetos::instance();
    o.ID_Painel_Objeto = id;
    o.Consultar();
    return o;
}

QList<platform::ScriptedServices::Request> PainelGraficosBase::caixas() const
{
    return services.requestsOf(QStringLiteral("messageBox"));
}

} // namespace charts_test
