#include "views/PainelVendas.h"

#include "canvas/RepositorioTeste.h"
#include "canvas/frmPainel.h"
#include "core/modSistema.h"
#include "pivot/PivotCube.h"
#include "pivotcontrol/Quadrixtended.h"
#include "pivotgrid/PivotGrid.h"
#include "platform/TwipsPerPixel.h"

#include <QApplication>
#include <QDir>
#include <QMouseEvent>

using platform::Variant;

namespace views_test {

namespace painel {

platform::ado::RecordsetPtr sql(const QString& comando, const modADO::Valores& valores)
{
    return modADO::ExecutaComando(comando, valores);
}

void gravarCubos(const QString& pasta)
{
    canvas_test::gravarCuboTeste(pasta, 7,
                                 {{"Regiao", "Região", pivot::RowArea},
                                  {"Produto", "Produto", pivot::ColumnArea},
                                  {"Ano", "Ano", pivot::PageArea},
                                  {"Valor", "Valor", pivot::DataArea},
                                  {"Qtd", "Quantidade", pivot::DataArea}},
                                 {{"Norte", "A", "2023", 10, 1},
                                  {"Norte", "B", "2024", 20, 2},
                                  {"Nordeste", "A", "2023", 30, 3},
                                  {"Nordeste", "<b>&", "2024", 40, 4},
                                  {"Sul", "B", "2023", 50, 5},
                                  {"Sul", "<b>&", "2024", 60, 6},
                                  {"Leste", "A", "2024", 70, 7}});
    canvas_test::gravarCuboTeste(pasta, 8,
                                 {{"Regiao", "Região do cliente", pivot::RowArea},
                                  {"Ano", "Ano", pivot::PageArea},
                                  {"Valor", "Valor", pivot::DataArea}},
                                 {{"NORTE", "2023", 5}, {"Centro", "2024", 7}, {"NORTE", "2024", 9}});
}

void gravarPainel()
{
    sql(QStringLiteral("INSERT INTO Paineis (ID_Painel, Nome, ID_Categoria, Barra_Horizontal, Barra_Vertical, "
                       "Exibir_Barras, Cor, Largura, Altura) VALUES (1, 'Vendas', 1, 0, 0, 0, '16777215', 18000, 12000)"));
    sql(QStringLiteral("INSERT INTO Fonte_Dados (ID_Fonte_Dados, Nome, Ativo) VALUES (7, 'Vendas', 1), (8, 'Clientes', 1)"));
    const std::pair<int, const char*> campos[] = {
        {7, "Regiao"}, {7, "Produto"}, {7, "Ano"}, {7, "Valor"}, {7, "Qtd"}, {8, "Regiao"}, {8, "Ano"}, {8, "Valor"},
    };
    for (const auto& [fonte, nome] : campos)
        sql(QStringLiteral("INSERT INTO Fonte_Dados_Campos (ID_Fonte_Dados, Nome, Caption, VarName) VALUES (?, ?, ?, ?)"),
            {Variant(fonte), Variant(QString::fromLatin1(nome)), Variant(QString::fromLatin1(nome)),
             Variant(QStringLiteral("ID%1_%2").arg(fonte).arg(QLatin1String(nome)))});
    const struct {
        qint32 id;
        int x, y, fonte;
        bool aplica, ignora;
    } visoes[] = {
        {A, 150, 150, 7, true, false},
        {B, 8400, 150, 7, true, false},
        {C, 150, 5400, 7, false, true},
        {D, 8400, 5400, 8, false, false},
    };
    for (const auto& v : visoes)
        sql(QStringLiteral("INSERT INTO Paineis_Objetos (ID_Painel_Objeto, ID_Painel, Nome, Posicao_X, Posicao_Y, Largura, "
                           "Altura, ID_Fonte_Dados, Aplicar_Filtros, Ignorar_Filtros_Externos, Ocultar_Totais, "
                           "ID_Marcador, ID_Meta, ID_Painel_Objeto_Base, Visivel, Cor) "
                           "VALUES (?, 1, 'cubCubo', ?, ?, 8000, 5000, ?, ?, ?, 0, 1, 1, 0, 1, '0')"),
            {Variant(v.id), Variant(v.x), Variant(v.y), Variant(v.fonte), Variant(v.aplica), Variant(v.ignora)});
    const std::tuple<qint32, const char*, const char*> itens[] = {
        {C, "ID7_Regiao", "Sul"},
        {D, "ID8_Regiao", "Centro"},
    };
    for (const auto& [id, varName, texto] : itens)
        sql(QStringLiteral("INSERT INTO Itens_Selecionados (ID_Painel_Objeto, Caption, Texto_Item, Selecionado) "
                           "VALUES (?, ?, ?, 0)"),
            {Variant(id), Variant(QString::fromLatin1(varName)), Variant(QString::fromLatin1(texto))});
}

QStringList ocultos(qint32 idObjeto)
{
    QStringList linhas;
    auto rs = sql(QStringLiteral("SELECT Caption, Texto_Item FROM Itens_Selecionados WHERE ID_Painel_Objeto = ? "
                                 "ORDER BY ID_Item_Selecionado"),
                  {Variant(idObjeto)});
    for (; rs && !rs->isEOF(); rs->MoveNext())
        linhas << rs->value(0).toString() + QLatin1Char('=') + rs->value(1).toString();
    return linhas;
}

} // namespace painel

void PainelVendasTest::SetUp()
{
    platform::TwipsPerPixel::setOverride(15);
    modSistema::Idioma = 1;
    modSistema::SenhaCubo = QStringLiteral("senha-dos-cubos");
    canvas_test::abrirRepositorioVazio();
    painel::gravarCubos(modSistema::PastaTemporaria());
    painel::gravarPainel();
    abrir();
}

void PainelVendasTest::TearDown()
{
    delete janela.data();
    QApplication::processEvents();
    modADO::Fecha_Conexao_ADO();
    platform::TwipsPerPixel::setOverride(0);
    modSistema::SenhaCubo.clear();
}

frmPainel* PainelVendasTest::abrir()
{
    delete janela.data();
    janela = new frmPainel();
    janela->setCaption(QStringLiteral("Vendas"));
    janela->CarregarObjetos(1);
    janela->resize(1200, 800);
    janela->show();
    QApplication::processEvents();
    return janela;
}

pivotcontrol::Quadrixtended* PainelVendasTest::visao(char letra) const
{
    return janela->cubCubo(letra - 'A' + 1);
}

pivotgrid::PivotGrid* PainelVendasTest::grade(pivotcontrol::Quadrixtended* visao)
{
    return qobject_cast<pivotgrid::PivotGrid*>(visao->cubCubo());
}

void PainelVendasTest::mostrar(pivotcontrol::Quadrixtended* visao, const char* campo, const char* item, bool visivel)
{
    visao->GetFieldbyName(QString::fromLatin1(campo)).DataItems().Item(QString::fromUtf8(item)).setVisible(visivel);
}

bool PainelVendasTest::visivel(pivotcontrol::Quadrixtended* visao, const char* campo, const char* item)
{
    return visao->GetFieldbyName(QString::fromLatin1(campo)).DataItems().Item(QString::fromUtf8(item)).Visible();
}

void PainelVendasTest::clicar(pivotcontrol::Quadrixtended* visao, Qt::MouseButton botao, QPoint ponto)
{
    // A view without data hides its grid; the press then lands on the frame around it.
    QWidget* alvo = grade(visao)->isVisible() ? grade(visao)->viewport() : visao->picCubo();
    const QPointF global = alvo->mapToGlobal(QPointF(ponto));
    QMouseEvent pressionar(QEvent::MouseButtonPress, QPointF(ponto), global, botao, botao, Qt::NoModifier);
    QApplication::sendEvent(alvo, &pressionar);
    QMouseEvent soltar(QEvent::MouseButtonRelease, QPointF(ponto), global, botao, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(alvo, &soltar);
}

QList<platform::ScriptedServices::Request> PainelVendasTest::caixas() const
{
    return services.requestsOf(QStringLiteral("messageBox"));
}

} // namespace views_test
