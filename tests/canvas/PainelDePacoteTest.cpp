// Dashboards of packages made elsewhere, opened as the program opens them: the package built here with
// the program's own zip and cipher, opened by the package open, then the dashboard by the tree's open.
// What such a dashboard may cost is bounded: pictures by the open's pixel budget, objects by their
// number, a chart by what it draws, and a cube the load refuses is said once. The program goes on,
// each refusal names its cause, and nothing outside Temp changes.

#include "canvas/PictureControl.h"
#include "canvas/PictureHeader.h"
#include "canvas/FigurasTeste.h"
#include "canvas/frmPainel.h"
#include "charts/PreenchimentoGrafico.h"
#include "charts/chartcontrol/ChartControl.h"
#include "common/FigurasHostis.h"
#include "common/HeapDoPrograma.h"
#include "common/PainelHostil.h"
#include "common/RepositorioModelo.h"
#include "common/TestMain.h"
#include "core/modSistema.h"
#include "pivot/CubeFile.h"
#include "pivot/LargeBlocks.h"
#include "pivot/PivotCube.h"
#include "pivotcontrol/Quadrixtended.h"
#include "pivotgrid/GridGeometry.h"
#include "pivotgrid/PivotGrid.h"
#include "platform/ProgramFolder.h"
#include "platform/ScriptedServices.h"
#include "platform/TwipsPerPixel.h"
#include "platform/ZipArchive.h"
#include "platform/ado/Connection.h"
#include "repository/ArquivoPacote.h"
#include "repository/modADO.h"
#include "ui/TiposObjeto.h"
#include "ui/WindowRegistry.h"
#include "ui/frmProcessando.h"
#include "views/CuboVisao.h"
#include "views/CubosRecusados.h"
#include "views/MemoriaPainel.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace {

using platform::TwipsPerPixel;

const QString kSenhaPacote = QStringLiteral("Pk9#zX2!qa");
const QString kSenhaCubo = QStringLiteral("Cb7$kd1@xw3q");

class PainelDePacoteTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TwipsPerPixel::setOverride(15);
        modSistema::Idioma = 1;
        modSistema::EdicaoNovoArquivo = false;
        modSistema::SenhaPacote = kSenhaPacote;
        modSistema::SenhaCubo = kSenhaCubo;
        modSistema::ArquivoAtual.clear();
        modSistema::PastaLocal = QDir(testing_support::programFolder()).filePath(QStringLiteral("Repository"));
        ArquivoPacote::VersaoPrograma = QStringLiteral("1.0.0");
        testing_support::construirRepositorio(platform::ProgramFolder::filePath(QStringLiteral("Repository.dat")));
        // The test build decodes many times slower than the program, and time is not what these tests judge.
        modSistema::GravarIni(QStringLiteral("Picture Time Limit"), QStringLiteral("600000"));
        ASSERT_TRUE(oficina.isValid());
    }
    void TearDown() override
    {
        for (QWidget* w : shell::WindowRegistry::instance().windowsOfKind(QStringLiteral("frmPainel")))
            delete w;
        QApplication::processEvents();
        modADO::Fecha_Conexao_ADO();
        modSistema::ArquivoAtual.clear();
        for (const char* chave : {"Picture Pixel Limit", "Dashboard Object Limit", "Picture Time Limit", "Dashboard Memory Limit MB",
                                  "Dashboard Variable Limit"})
            modSistema::GravarIni(QString::fromLatin1(chave), QString());
        TwipsPerPixel::setOverride(0);
        modSistema::SenhaCubo.clear();
    }

    QString naOficina(const QString& nome) const { return QDir(oficina.path()).filePath(nome); }

    // A package of a repository holding dashboard 1 ("Painel") and the statements given, and of the files
    // of the workshop named.
    QString pacote(const QString& nome, const QString& linhas, const QStringList& arquivos = {})
    {
        const QString repositorio = naOficina(QStringLiteral("Repository.dat"));
        testing_support::construirRepositorio(repositorio);
        auto c = platform::ado::Connection::create();
        c->open(repositorio);
        c->executeScript(QStringLiteral("INSERT INTO Paineis (ID_Painel, Nome, ID_Categoria, Cor, Exibir_Barras, "
                                        "Barra_Horizontal, Barra_Vertical, Largura, Altura) "
                                        "VALUES (1, 'Painel', 1, '16777215', 1, 0, 0, 15000, 9000);")
                         + linhas);
        c->close();
        QStringList entradas{repositorio};
        for (const QString& a : arquivos)
            entradas << naOficina(a);
        const QString destino = naOficina(nome);
        EXPECT_EQ(platform::ZipArchive::pack(destino, entradas, kSenhaPacote), platform::ZipArchive::Ok);
        return destino;
    }

    qint64 CrescimentoDaAbertura(const QString& caminho, const std::function<void(frmPainel*)>& olhar = {});

    // Opens the package and then its dashboard; false when the dashboard was refused.
    bool abrir(const QString& caminho)
    {
        EXPECT_TRUE(ArquivoPacote::AbrirArquivo(caminho)) << caixas().join(QLatin1Char('|')).toStdString();
        services.requests.clear();
        return frmPainel::AbrirPainel(QStringLiteral("Painel"), 1);
    }

    frmPainel* aberto() const
    {
        const QList<QWidget*> janelas = shell::WindowRegistry::instance().windowsOfKind(QStringLiteral("frmPainel"));
        return janelas.isEmpty() ? nullptr : static_cast<frmPainel*>(janelas.last());
    }

    QStringList caixas() const
    {
        QStringList textos;
        for (const auto& r : services.requestsOf(QStringLiteral("messageBox")))
            textos << r.text;
        return textos;
    }

    // Every file of the program folder outside Temp, with its size and time.
    static QStringList foraDoTemp()
    {
        const QDir programa(platform::ProgramFolder::path());
        const QString temp = QDir(modSistema::PastaTemporaria()).absolutePath();
        QStringList arquivos;
        QDirIterator it(programa.path(), QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QFileInfo f(it.next());
            if (f.absoluteFilePath().startsWith(temp + QLatin1Char('/')))
                continue;
            arquivos << programa.relativeFilePath(f.filePath()) + QLatin1Char(' ') + QString::number(f.size())
                    + QLatin1Char(' ') + QString::number(f.lastModified().toMSecsSinceEpoch());
        }
        arquivos.sort();
        return arquivos;
    }

    // n pictures of one file on a row of 1500 x 1500 twips (100 x 100 pixels) places.
    static QString imagens(int n, const QString& arquivo)
    {
        QString linhas;
        for (int i = 0; i < n; ++i)
            linhas += QStringLiteral("INSERT INTO Paineis_Objetos (ID_Painel, Nome, Posicao_X, Posicao_Y, Largura, "
                                     "Altura, Nome_Imagem, Visivel, ID_Marcador, ID_Meta, ID_Painel_Objeto_Base) "
                                     "VALUES (1, 'picImagem', %1, 0, 1500, 1500, '%2', 1, 1, 1, 0);")
                          .arg(i * 1500)
                          .arg(arquivo);
        return linhas;
    }

    void gravarNaOficina(const QString& nome, const QByteArray& bytes) const
    {
        QFile f(naOficina(nome));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

    platform::ScriptedServices services;
    QTemporaryDir oficina;
};

// 16 pictures of one 5700 x 5700 PNG and 8 of a 35-byte GIF whose screen is 5700 x 5700: each file is
// decoded once and kept at the size shown; with a budget below one of them, every picture is blank and
// names its file, and nothing is decoded.
TEST_F(PainelDePacoteTest, PicturesOfLargeFilesAreDecodedOnceOrShowBlankPastTheBudget)
{
    QImage grande(5700, 5700, QImage::Format_Grayscale8);
    grande.fill(200);
    ASSERT_TRUE(grande.save(naOficina(QStringLiteral("grande.png")), "PNG"));
    QFile gif(naOficina(QStringLiteral("tela.gif")));
    ASSERT_TRUE(gif.open(QIODevice::WriteOnly));
    gif.write(canvas_test::gifDeTela(5700, 5700));
    gif.close();
    ASSERT_LE(gif.size(), 35);
    const struct {
        const char* arquivo;
        int objetos;
    } casos[] = {{"grande.png", 16}, {"tela.gif", 8}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.arquivo);
        const QString nome = QString::fromLatin1(c.arquivo);
        const QString caminho = pacote(nome + QStringLiteral(".lum"), imagens(c.objetos, nome), {nome});
        for (const char* limite : {"", "20"}) {
            SCOPED_TRACE(limite);
            modSistema::GravarIni(QStringLiteral("Picture Pixel Limit"), QString::fromLatin1(limite));
            const QStringList antes = foraDoTemp();
            ASSERT_TRUE(abrir(caminho));
            frmPainel* j = aberto();
            ASSERT_NE(j, nullptr);
            const bool mostra = *limite == '\0';
            for (int i = 1; i <= c.objetos; ++i) {
                const PictureControl* p = j->picImagem(i);
                ASSERT_NE(p, nullptr);
                if (mostra) {
                    EXPECT_EQ(p->Picture().size(), QSize(100, 100)) << i;
                    EXPECT_EQ(p->Picture().cacheKey(), j->picImagem(1)->Picture().cacheKey()) << i;
                    EXPECT_TRUE(p->ToolTipText().isEmpty()) << i;
                } else {
                    EXPECT_TRUE(p->Picture().isNull()) << i;
                    EXPECT_EQ(p->ToolTipText(),
                              nome + QLatin1Char('\n') + modSistema::ObterTexto(Texto::ImagemNaoExibidaLimitePixels));
                }
            }
            EXPECT_TRUE(caixas().isEmpty());
            delete j;
            QApplication::processEvents();
            EXPECT_EQ(foraDoTemp(), antes);
        }
    }
}

// 50,000 texts: refused before any is built, saying how many there are; the package stays open.
TEST_F(PainelDePacoteTest, FiftyThousandObjectsAreRefusedSayingHowMany)
{
    const QString caminho = pacote(
        QStringLiteral("textos.lum"),
        QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 50000) "
                       "INSERT INTO Paineis_Objetos (ID_Painel, Nome, Posicao_X, Posicao_Y, Largura, Altura, Texto, "
                       "Visivel, ID_Marcador, ID_Meta, ID_Painel_Objeto_Base, Cor, Fonte, Fonte_Tamanho) "
                       "SELECT 1, 'lblTexto', (i % 100) * 150, (i / 100) * 150, 150, 150, 'T', 1, 1, 1, 0, '0', "
                       "'DejaVu Sans', 8 FROM n;"));
    const QLocale antes = QLocale();
    QLocale::setDefault(QLocale(QStringLiteral("pt_BR")));
    const QStringList arquivos = foraDoTemp();
    EXPECT_FALSE(abrir(caminho));
    QLocale::setDefault(antes);
    QApplication::processEvents();
    EXPECT_EQ(aberto(), nullptr);
    EXPECT_EQ(modSistema::ArquivoAtual, caminho);
    ASSERT_EQ(caixas().size(), 1);
    EXPECT_TRUE(caixas().first().startsWith(modSistema::ObterTexto(Texto::PainelObjetosDemais)));
    EXPECT_TRUE(caixas().first().contains(QStringLiteral(" 50.000\n")));
    EXPECT_EQ(foraDoTemp(), arquivos);
}

// Objects whose read fails (here their table is gone from the working copy): the failure is shown and the
// dashboard stays closed rather than opening empty.
TEST_F(PainelDePacoteTest, ADashboardWhoseObjectsCannotBeReadDoesNotOpen)
{
    const QString caminho = pacote(QStringLiteral("sem-objetos.lum"), QString());
    ASSERT_TRUE(ArquivoPacote::AbrirArquivo(caminho));
    ASSERT_TRUE(modADO::ExecutaGravacao(QStringLiteral("ALTER TABLE Paineis_Objetos RENAME TO Outros"), {}));
    services.requests.clear();
    EXPECT_FALSE(frmPainel::AbrirPainel(QStringLiteral("Painel"), 1));
    QApplication::processEvents();
    EXPECT_EQ(aberto(), nullptr);
    EXPECT_FALSE(caixas().isEmpty());
}

// A chart over a view of 1500 x 1500 items draws what its bounds let it, without the whole grid; a cube
// that the load refuses leaves its view empty and is named once, with why.
TEST_F(PainelDePacoteTest, AChartOverALargeViewAndACubeTheLoadRefuses)
{
    {
        pivot::PivotCube cubo;
        cubo.Fields().Add(QStringLiteral("Linha"), QStringLiteral("Linha"), pivot::RowArea).setVarName(QStringLiteral("ID2_Linha"));
        cubo.Fields().Add(QStringLiteral("Coluna"), QStringLiteral("Coluna"), pivot::ColumnArea).setVarName(QStringLiteral("ID2_Coluna"));
        cubo.Fields().Add(QStringLiteral("Valor"), QStringLiteral("Valor"), pivot::DataArea).setVarName(QStringLiteral("ID2_Valor"));
        QVariantList linhas;
        for (int i = 0; i < 1500; ++i)
            linhas << QVariant(QVariantList{QStringLiteral("L%1").arg(i, 4, 10, QLatin1Char('0')),
                                            QStringLiteral("C%1").arg(i, 4, 10, QLatin1Char('0')), i});
        cubo.AddRowEx(linhas);
        cubo.setPassword(kSenhaCubo);
        int opcoes = 3;
        ASSERT_TRUE(cubo.Save(naOficina(QStringLiteral("2.cub")), &opcoes));
    }
    QFile danificado(naOficina(QStringLiteral("3.cub")));
    ASSERT_TRUE(danificado.open(QIODevice::WriteOnly));
    danificado.write(QByteArray(4096, 'x'));
    danificado.close();
    const QString objetos = QStringLiteral(
        "INSERT INTO Fonte_Dados (ID_Fonte_Dados, Nome, Ativo) VALUES (2, 'Grande', 1), (3, 'Danificada', 1);"
        "INSERT INTO Paineis_Objetos (ID_Painel_Objeto, ID_Painel, Nome, Posicao_X, Posicao_Y, Largura, Altura, "
        "ID_Fonte_Dados, Visivel, ID_Marcador, ID_Meta, ID_Painel_Objeto_Base, Aplicar_Filtros, Cor) VALUES "
        "(10, 1, 'cubCubo', 0, 0, 6000, 4000, 2, 0, 1, 1, 0, 1, '0'), "
        "(11, 1, 'cubCubo', 6000, 0, 6000, 4000, 3, 1, 1, 1, 0, 1, '0'), "
        "(12, 1, 'cubCubo', 6000, 4500, 6000, 4000, 3, 1, 1, 1, 0, 1, '0');"
        "INSERT INTO Paineis_Objetos (ID_Painel_Objeto, ID_Painel, Nome, Posicao_X, Posicao_Y, Largura, Altura, "
        "Visivel, ID_Marcador, ID_Meta, ID_Painel_Objeto_Base, Tipo_Grafico, Paleta_Grafico, TopMaximo, Legenda, Cor) "
        "VALUES (20, 1, 'crtGrafico', 0, 0, 6000, 4000, 1, 1, 1, 10, 2, 1, 0, 1, '16777215');");
    const QString caminho = pacote(QStringLiteral("cubos.lum"), objetos, {QStringLiteral("2.cub"), QStringLiteral("3.cub")});
    const QStringList antes = foraDoTemp();
    ASSERT_TRUE(abrir(caminho));
    frmPainel* j = aberto();
    ASSERT_NE(j, nullptr);

    pivotcontrol::Quadrixtended* base = j->cubCubo(1);
    ASSERT_NE(base, nullptr);
    ASSERT_GE(base->RowCount(), 1500);
    const charts::ChartControl* g = j->crtGrafico(1);
    ASSERT_NE(g, nullptr);
    const PreenchimentoGrafico::Tomada tomada = PreenchimentoGrafico::TomadaDoGrafico(0);
    EXPECT_GT(g->NSeries(), 1);
    EXPECT_LE(g->NSeries(), tomada.segundo);
    EXPECT_EQ(g->NValues(), tomada.primeiro);

    for (int i : {2, 3}) {
        ASSERT_NE(j->cubCubo(i), nullptr);
        EXPECT_EQ(j->cubCubo(i)->Fields().Count(), 0);
    }
    EXPECT_EQ(caixas(), QStringList{modSistema::ObterTexto(Texto::FalhaCarregarCubos) + QStringLiteral("\n\n3.cub: ")
                                    + modSistema::ObterTexto(Texto::CuboDanificado)});
    delete j;
    QApplication::processEvents();
    EXPECT_EQ(foraDoTemp(), antes);
}

// A PNG of 200 compressed texts and a progressive JPEG of more scans than allowed: the PNG shows, carrying no text
// (the chunks were never expanded), the JPEG is never decoded and shows blank with its name and why.
TEST_F(PainelDePacoteTest, APicturesTextsAreNotExpandedAndAJpegOfTooManyScansShowsBlank)
{
    gravarNaOficina(QStringLiteral("textos.png"), figuras_hostis::pngComTextos(200, 64 << 10, 100, 100));
    gravarNaOficina(QStringLiteral("varreduras.jpg"), figuras_hostis::jpegProgressivo(800, 400, PictureHeader::ScanLimit + 1));
    const QString caminho = pacote(QStringLiteral("figuras.lum"),
                                   painel_hostil::imagem(QStringLiteral("textos.png"))
                                       + painel_hostil::imagem(QStringLiteral("varreduras.jpg"), 1500),
                                   {QStringLiteral("textos.png"), QStringLiteral("varreduras.jpg")});
    ASSERT_TRUE(abrir(caminho));
    frmPainel* j = aberto();
    ASSERT_NE(j, nullptr);
    const PictureControl* png = j->picImagem(1);
    ASSERT_EQ(png->Picture().size(), QSize(100, 100));
    EXPECT_TRUE(png->Picture().textKeys().isEmpty());
    EXPECT_TRUE(png->ToolTipText().isEmpty());
    const PictureControl* jpeg = j->picImagem(2);
    EXPECT_TRUE(jpeg->Picture().isNull());
    EXPECT_EQ(jpeg->ToolTipText(),
              QStringLiteral("varreduras.jpg\n") + modSistema::ObterTexto(Texto::ImagemNaoExibidaDecodificacao));
    EXPECT_TRUE(caixas().isEmpty());
}

// Views of one cube file count its data once and each view's own results; a second file whose load would pass
// the dashboard's memory limit is not loaded: the dashboard opens, its views empty, and one message names them.
TEST_F(PainelDePacoteTest, ViewsPastTheDashboardsMemoryLimitAreNotLoadedAndNamed)
{
    painel_hostil::gravarCubo(naOficina(QStringLiteral("5.cub")), kSenhaCubo, 20000);
    painel_hostil::gravarCubo(naOficina(QStringLiteral("6.cub")), kSenhaCubo, 20000);
    const QString caminho = pacote(QStringLiteral("memoria.lum"),
                                   painel_hostil::visoes(2, 5, QStringLiteral("Vendas"))
                                       + painel_hostil::visoes(2, 6, QStringLiteral("Metas"), 3),
                                   {QStringLiteral("5.cub"), QStringLiteral("6.cub")});
    // Room for the load of one file and what it then takes, with the four views' own controls, not for the load of a
    // second.
    const quint64 carga = pivot::PivotCube::loadBudget(quint64(QFileInfo(naOficina(QStringLiteral("6.cub"))).size()))
        + 4 * quint64(MemoriaPainel::CustoObjeto(TiposObjeto::kVisao));
    modSistema::GravarIni(QStringLiteral("Dashboard Memory Limit MB"), QString::number((carga + (1 << 20) - 1) >> 20));
    ASSERT_TRUE(abrir(caminho));
    frmPainel* j = aberto();
    ASSERT_NE(j, nullptr);
    for (int i = 1; i <= 4; ++i) {
        ASSERT_NE(j->cubCubo(i), nullptr) << i;
        EXPECT_EQ(j->cubCubo(i)->Fields().Count() > 0, i <= 2) << i;
    }
    const QLocale local;
    EXPECT_EQ(caixas(), QStringList{modSistema::ObterTexto(Texto::ObjetosAcimaMemoriaPainel) + QStringLiteral("\nMetas (")
                                    + modSistema::ObterTexto(Texto::RotuloVisao) + QStringLiteral(" 3)\nMetas (")
                                    + modSistema::ObterTexto(Texto::RotuloVisao) + QStringLiteral(" 4)")});
}

// Views whose results are large, two charts and a picture, under a memory limit that holds the cube's data and only a
// few of those results: each view is admitted before it computes, with what its result may take, so the first views
// show and the others stay empty; the picture and at least one chart, past what is left, draw nothing, and one
// message names the views and charts left out; what the shown views may take stays within the limit.
TEST_F(PainelDePacoteTest, ViewsChartsAndPicturesShareTheDashboardsMemoryLimit)
{
    painel_hostil::gravarCuboClientes(naOficina(QStringLiteral("9.cub")), kSenhaCubo, 20000, 5000);
    QImage figura(3000, 3000, QImage::Format_RGB32);
    figura.fill(Qt::darkCyan);
    ASSERT_TRUE(figura.save(naOficina(QStringLiteral("grande.png")), "PNG"));
    constexpr int kVisoes = 12;
    const auto grafico = [](int id) {
        return QStringLiteral("INSERT INTO Paineis_Objetos (ID_Painel_Objeto, ID_Painel, Nome, Posicao_X, Posicao_Y, Largura, "
                              "Altura, Visivel, ID_Marcador, ID_Meta, ID_Painel_Objeto_Base, Tipo_Grafico, Paleta_Grafico, "
                              "TopMaximo, Legenda, Cor) VALUES (%1, 1, 'crtGrafico', 0, 0, 6000, 4000, 1, 1, 1, 1, 2, 1, 0, 1, "
                              "'16777215');")
            .arg(id);
    };
    const QString caminho = pacote(QStringLiteral("resultados.lum"),
                                   painel_hostil::visoes(kVisoes, 9, QStringLiteral("Clientes")) + grafico(20)
                                       + painel_hostil::imagem(QStringLiteral("grande.png"), 0, 3000) + grafico(22),
                                   {QStringLiteral("9.cub"), QStringLiteral("grande.png")});
    modSistema::GravarIni(QStringLiteral("Dashboard Memory Limit MB"), QStringLiteral("65"));
    ASSERT_TRUE(abrir(caminho));
    frmPainel* j = aberto();
    ASSERT_NE(j, nullptr);

    int mostradas = 0;
    qint64 custos = 0;
    QStringList vazios;
    for (int i = 1; i <= kVisoes; ++i) {
        ASSERT_NE(j->cubCubo(i), nullptr) << i;
        pivot::PivotCube* cubo = CuboVisao::Cubo(j->cubCubo(i));
        if (cubo->Fields().Count() == 0) {
            vazios << QStringLiteral("Clientes (") + modSistema::ObterTexto(Texto::RotuloVisao) + QLatin1Char(' ')
                    + QString::number(i) + QLatin1Char(')');
            continue;
        }
        // The views that show are the first ones.
        EXPECT_EQ(mostradas, i - 1);
        ++mostradas;
        custos += MemoriaPainel::CustoVisao(*cubo);
        if (i == 1)
            custos += qint64(cubo->dataMemoryBytes());
    }
    EXPECT_GE(mostradas, 1);
    EXPECT_LT(mostradas, kVisoes);
    EXPECT_LE(custos, qint64(65) << 20);

    const PictureControl* imagem = j->picImagem(1);
    ASSERT_NE(imagem, nullptr);
    EXPECT_TRUE(imagem->Picture().isNull());
    EXPECT_EQ(imagem->ToolTipText(), QStringLiteral("grande.png\n") + modSistema::ObterTexto(Texto::ImagemNaoExibidaLimiteMemoria));
    int graficosVazios = 0;
    for (const auto& [indice, id] : {std::pair{1, 20}, std::pair{2, 22}}) {
        ASSERT_NE(j->crtGrafico(indice), nullptr);
        if (j->crtGrafico(indice)->NValues() == 0) {
            ++graficosVazios;
            vazios << modSistema::ObterTexto(Texto::RotuloGrafico) + QLatin1Char(' ') + QString::number(id);
        }
    }
    EXPECT_GE(graficosVazios, 1);
    EXPECT_EQ(caixas(), QStringList{modSistema::ObterTexto(Texto::ObjetosAcimaMemoriaPainel) + QLatin1Char('\n')
                                    + vazios.join(QLatin1Char('\n'))});
}

// Views over cubes of long items: the grid measures and paints no more of a heading than its widest place shows. The
// items of the second cube begin with 5,000 characters that take no room, so that a heading measured past its first
// few thousand characters would be as wide as those of the first: its columns are only as wide as the start of their
// items makes them, while the first cube's are as wide as a column grows.
TEST_F(PainelDePacoteTest, LongItemsAreMeasuredAndPaintedNoFurtherThanTheGridShowsThem)
{
    constexpr int kItens = 60;
    painel_hostil::gravarCuboItensLongos(naOficina(QStringLiteral("5.cub")), kSenhaCubo, kItens, 8000);
    painel_hostil::gravarCuboItensLongos(naOficina(QStringLiteral("6.cub")), kSenhaCubo, kItens, 8000, 5000);
    const QString caminho = pacote(QStringLiteral("itens-longos.lum"),
                                   painel_hostil::visoes(2, 5, QStringLiteral("Longos"))
                                       + painel_hostil::visoes(2, 6, QStringLiteral("Vazios"), 3),
                                   {QStringLiteral("5.cub"), QStringLiteral("6.cub")});
    ASSERT_TRUE(abrir(caminho));
    frmPainel* j = aberto();
    ASSERT_NE(j, nullptr);
    j->resize(1280, 800);
    j->show();
    struct Larguras {
        int cabecalhos = 0; // the row headings' column
        int coluna = 0;     // the first data column
    };
    const auto larguras = [&](int i) {
        pivotcontrol::Quadrixtended* visao = j->cubCubo(i);
        EXPECT_NE(visao, nullptr) << i;
        if (!visao)
            return Larguras{};
        EXPECT_EQ(visao->RowCount(), kItens + 1) << i;
        visao->grab();
        const pivotgrid::GridGeometry& g = qobject_cast<pivotgrid::PivotGrid*>(visao->cubCubo())->geometry();
        return Larguras{g.dataLeft(), g.columnWidth(0)};
    };
    const Larguras longos = larguras(1);
    const Larguras vazios = larguras(3);
    for (int i : {2, 4}) {
        const Larguras l = larguras(i);
        EXPECT_EQ(l.cabecalhos, (i < 3 ? longos : vazios).cabecalhos) << i;
        EXPECT_EQ(l.coluna, (i < 3 ? longos : vazios).coluna) << i;
    }
    // What the first thousands of characters of a heading hold decide its width: nothing after them.
    EXPECT_LT(vazios.cabecalhos, longos.cabecalhos);
    EXPECT_LT(vazios.coluna, longos.coluna);
    EXPECT_TRUE(caixas().isEmpty());
}

// A view over a large cube file: the file is read while the window keeps its event loop going, before the view holds
// anything (a timer finds the view made and still without fields), and the view then shows the whole cube.
TEST_F(PainelDePacoteTest, ALargeCubeFileIsReadWhileTheWindowGoesOn)
{
    constexpr int kItens = 400;
    painel_hostil::gravarCuboItensLongos(naOficina(QStringLiteral("5.cub")), kSenhaCubo, kItens, 32000);
    ASSERT_GT(QFileInfo(naOficina(QStringLiteral("5.cub"))).size(), qint64(1) << 20);
    const QString caminho = pacote(QStringLiteral("cubo-grande.lum"), painel_hostil::visoes(1, 5, QStringLiteral("Longos")),
                                   {QStringLiteral("5.cub")});
    bool duranteALeitura = false;
    QTimer batida;
    batida.setInterval(0);
    QObject::connect(&batida, &QTimer::timeout, [&] {
        const frmPainel* j = aberto();
        if (j && j->cubCubo(1) && CuboVisao::Cubo(j->cubCubo(1))->Fields().Count() == 0)
            duranteALeitura = true;
    });
    batida.start();
    ASSERT_TRUE(abrir(caminho));
    batida.stop();
    EXPECT_TRUE(duranteALeitura);
    frmPainel* j = aberto();
    ASSERT_NE(j, nullptr);
    ASSERT_NE(j->cubCubo(1), nullptr);
    EXPECT_EQ(j->cubCubo(1)->RowCount(), kItens + 1);
    EXPECT_TRUE(caixas().isEmpty());
}

// What opening the package's dashboard adds to the program's heap, its window shown and painted; the window is then
// handed to `olhar` and closed.
qint64 PainelDePacoteTest::CrescimentoDaAbertura(const QString& caminho, const std::function<void(frmPainel*)>& olhar)
{
    EXPECT_TRUE(ArquivoPacote::AbrirArquivo(caminho)) << caixas().join(QLatin1Char('|')).toStdString();
    services.requests.clear();
    QApplication::processEvents();
    // What earlier opens left for their next load or computation is given back first: it is not this open's.
    pivot::CubeFile::releaseRetained();
    pivot::LargeBlocks::release();
    const qint64 antes = testing_support::bytesNoHeap();
    EXPECT_TRUE(frmPainel::AbrirPainel(QStringLiteral("Painel"), 1));
    if (frmPainel* j = aberto()) {
        j->resize(1280, 800);
        j->show();
        j->grab();
    }
    QApplication::processEvents();
    const qint64 crescimento = testing_support::bytesNoHeap() - antes;
    if (olhar)
        olhar(aberto());
    for (QWidget* w : shell::WindowRegistry::instance().windowsOfKind(QStringLiteral("frmPainel")))
        delete w;
    QApplication::processEvents();
    modADO::Fecha_Conexao_ADO();
    return crescimento;
}

// The program's skin, whose style sheet keeps what it works out for each widget, while this lives.
class PeleDoPrograma {
public:
    PeleDoPrograma()
    {
        QFile pele(QDir(testing_support::programFolder()).filePath(QStringLiteral("Skins/Lumetra.qss")));
        EXPECT_TRUE(pele.open(QIODevice::ReadOnly));
        qApp->setStyleSheet(QString::fromUtf8(pele.readAll()));
    }
    ~PeleDoPrograma() { qApp->setStyleSheet(QString()); }
    PeleDoPrograma(const PeleDoPrograma&) = delete;
    PeleDoPrograma& operator=(const PeleDoPrograma&) = delete;
};

// Under the program's skin, each kind of object, built by the dozen on a dashboard without anything to show (views
// and charts without a cube, pictures without a file), holds no more than the memory limit counts for it before it
// is built, and not many times less either.
TEST_F(PainelDePacoteTest, EachObjectHoldsNoMoreThanItsOwnCost)
{
    const PeleDoPrograma pele;
    constexpr int kObjetos = 40;
    const struct {
        const QString& tipo;
        std::function<QString(int)> linhas;
    } casos[] = {
        {TiposObjeto::kVisao, [](int n) { return painel_hostil::visoes(n, 9, QStringLiteral("Sem cubo")); }},
        {TiposObjeto::kGrafico, [](int n) { return painel_hostil::graficos(n, 1, 100000); }},
        {TiposObjeto::kTexto, [](int n) { return painel_hostil::rotulos(n, TiposObjeto::kTexto); }},
        {TiposObjeto::kTextoLigacao, [](int n) { return painel_hostil::rotulos(n, TiposObjeto::kTextoLigacao); }},
        {TiposObjeto::kForma, [](int n) { return painel_hostil::rotulos(n, TiposObjeto::kForma); }},
        {TiposObjeto::kImagem, [](int n) { return painel_hostil::imagens(n, QStringLiteral("nenhuma.png")); }},
    };
    // What a first object of a kind sets up for all of its kind (fonts, the style sheet's rules) is left out: the
    // cost of one more object is what kObjetos more add.
    for (const auto& c : casos) {
        SCOPED_TRACE(c.tipo.toStdString());
        CrescimentoDaAbertura(pacote(QStringLiteral("antes.lum"), c.linhas(kObjetos)));
        const qint64 poucos = CrescimentoDaAbertura(pacote(QStringLiteral("poucos.lum"), c.linhas(kObjetos)));
        const qint64 muitos = CrescimentoDaAbertura(pacote(QStringLiteral("muitos.lum"), c.linhas(2 * kObjetos)));
        const qint64 umMais = (muitos - poucos) / kObjetos;
        const qint64 custo = MemoriaPainel::CustoObjeto(c.tipo);
        EXPECT_LE(umMais, custo);
        EXPECT_GE(2 * umMais, custo);
    }
}

// A thousand views of a tiny cube and a thousand texts and shapes under the program's skin and a memory limit they
// pass: each object counts what it holds whatever it shows, so what the open adds to the program stays within the
// limit and what an empty dashboard adds, and the objects past it are not built and are named.
TEST_F(PainelDePacoteTest, ManySmallObjectsStayWithinTheDashboardsMemoryLimit)
{
    const PeleDoPrograma pele;
    constexpr int kVisoes = 1000;
    constexpr int kRotulos = 500;
    constexpr qint64 kLimiteMb = 96;
    painel_hostil::gravarCubo(naOficina(QStringLiteral("3.cub")), kSenhaCubo, 20);
    const qint64 vazio = CrescimentoDaAbertura(pacote(QStringLiteral("vazio.lum"), QString()));
    const QString caminho = pacote(QStringLiteral("pequenos.lum"),
                                   painel_hostil::visoes(kVisoes, 3, QStringLiteral("Vendas"))
                                       + painel_hostil::rotulos(kRotulos, TiposObjeto::kTexto, kVisoes + 1)
                                       + painel_hostil::rotulos(kRotulos, TiposObjeto::kForma, kVisoes + kRotulos + 1),
                                   {QStringLiteral("3.cub")});
    modSistema::GravarIni(QStringLiteral("Dashboard Memory Limit MB"), QString::number(kLimiteMb));
    int construidas = 0;
    int objetos = 0;
    const qint64 crescimento = CrescimentoDaAbertura(caminho, [&](frmPainel* j) {
        ASSERT_NE(j, nullptr);
        while (j->cubCubo(construidas + 1))
            ++construidas;
        for (const QString& tipo : {TiposObjeto::kVisao, TiposObjeto::kTexto, TiposObjeto::kForma})
            objetos += j->Controles().upperBound(tipo);
    });
    EXPECT_LE(crescimento, (kLimiteMb << 20) + vazio);
    // The first views are built, the others are named; past them, neither texts nor shapes.
    EXPECT_GT(construidas, 0);
    EXPECT_LT(construidas, kVisoes);
    ASSERT_EQ(caixas().size(), 1);
    EXPECT_TRUE(caixas().first().startsWith(modSistema::ObterTexto(Texto::ObjetosAcimaMemoriaPainel)
                                            + QStringLiteral("\nVendas (") + modSistema::ObterTexto(Texto::RotuloVisao)
                                            + QLatin1Char(' ') + QString::number(construidas + 1) + QLatin1Char(')')));
    EXPECT_TRUE(caixas().first().endsWith(
        modSistema::ObterTexto(Texto::MaisVisoes).arg(QLocale().toString(kVisoes + 2 * kRotulos - objetos - CubosRecusados::VisoesNomeadas))));
}

// Under a limit of 1 MB: 64 texts take what it holds, whatever they show; the objects past them, of every kind, are not
// built and are named by their kind and number.
TEST_F(PainelDePacoteTest, ObjectsPastTheLimitAreNotBuiltAndNamedByKind)
{
    ASSERT_EQ((qint64(1) << 20) % MemoriaPainel::CustoObjeto(TiposObjeto::kTexto), 0);
    const int cabem = int((qint64(1) << 20) / MemoriaPainel::CustoObjeto(TiposObjeto::kTexto));
    const int textos = cabem + 3;
    const QString caminho = pacote(QStringLiteral("de-fora.lum"),
                                   painel_hostil::rotulos(textos, TiposObjeto::kTexto)
                                       + painel_hostil::graficos(1, textos + 1, textos + 2)
                                       + painel_hostil::visoes(1, 8, QStringLiteral("Metas"), textos + 2)
                                       + painel_hostil::rotulos(1, TiposObjeto::kForma, textos + 3)
                                       + painel_hostil::imagens(1, QStringLiteral("nenhuma.png"), textos + 4));
    modSistema::GravarIni(QStringLiteral("Dashboard Memory Limit MB"), QStringLiteral("1"));
    ASSERT_TRUE(abrir(caminho));
    frmPainel* j = aberto();
    ASSERT_NE(j, nullptr);
    EXPECT_EQ(j->Controles().upperBound(TiposObjeto::kTexto), cabem);
    for (const QString& tipo : {TiposObjeto::kGrafico, TiposObjeto::kVisao, TiposObjeto::kForma, TiposObjeto::kImagem})
        EXPECT_EQ(j->Controles().upperBound(tipo), 0) << tipo.toStdString();
    QString esperado = modSistema::ObterTexto(Texto::ObjetosAcimaMemoriaPainel);
    for (int id = cabem + 1; id <= textos; ++id)
        esperado += QLatin1Char('\n') + modSistema::ObterTexto(Texto::RotuloObjeto) + QLatin1Char(' ') + QString::number(id);
    esperado += QLatin1Char('\n') + modSistema::ObterTexto(Texto::RotuloGrafico) + QLatin1Char(' ') + QString::number(textos + 1);
    esperado += QStringLiteral("\nMetas (") + modSistema::ObterTexto(Texto::RotuloVisao) + QLatin1Char(' ')
        + QString::number(textos + 2) + QLatin1Char(')');
    for (int id : {textos + 3, textos + 4})
        esperado += QLatin1Char('\n') + modSistema::ObterTexto(Texto::RotuloObjeto) + QLatin1Char(' ') + QString::number(id);
    EXPECT_EQ(caixas(), QStringList{esperado});
}

// Views of more pairs of headings than a dense matrix of cells may hold, of which few hold a row, and a chart over
// each: the engine lays their cells out sparsely, and the memory limit counts what it lays out, so a dashboard that
// fits shows every view and every chart draws.
TEST_F(PainelDePacoteTest, ViewsLaidOutSparselyCountTheirSparseCells)
{
    constexpr int kVisoes = 4;
    painel_hostil::gravarCuboEsparso(naOficina(QStringLiteral("7.cub")), kSenhaCubo, 20000, 1000);
    const QString caminho = pacote(QStringLiteral("esparsas.lum"),
                                   painel_hostil::visoes(kVisoes, 7, QStringLiteral("Clientes"))
                                       + painel_hostil::graficos(kVisoes, 100, 1),
                                   {QStringLiteral("7.cub")});
    modSistema::GravarIni(QStringLiteral("Dashboard Memory Limit MB"), QStringLiteral("200"));
    ASSERT_TRUE(abrir(caminho));
    frmPainel* j = aberto();
    ASSERT_NE(j, nullptr);
    for (int i = 1; i <= kVisoes; ++i) {
        ASSERT_NE(j->cubCubo(i), nullptr) << i;
        pivot::PivotCube* cubo = CuboVisao::Cubo(j->cubCubo(i));
        ASSERT_GT(cubo->Fields().Count(), 0) << i;
        // More pairs than any dense matrix holds: what was counted is what the engine laid out.
        EXPECT_GT(qint64(cubo->RowCount()) * cubo->ColCount(), qint64(1) << 24) << i;
        ASSERT_NE(j->crtGrafico(i), nullptr) << i;
        EXPECT_GT(j->crtGrafico(i)->NValues(), 0) << i;
    }
    EXPECT_TRUE(caixas().isEmpty()) << caixas().join(QLatin1Char('|')).toStdString();
}

// 20 texts and link texts of 80 Ki characters each, no token among them: each shows at most 64 Ki characters, all
// of them together the dashboard's text budget, and the dashboard opens with the texts past it cut and says so once,
// naming the limit.
TEST_F(PainelDePacoteTest, PlainTextsShareTheDashboardsTextBudget)
{
    constexpr qsizetype kMaximo = 64 * 1024;
    ASSERT_TRUE(ArquivoPacote::AbrirArquivo(pacote(QStringLiteral("textos-longos.lum"), painel_hostil::textosLongos(20, 80 * 1024))));
    for (const qsizetype orcamento : {qsizetype(1) << 20, qsizetype(100'000)}) {
        SCOPED_TRACE(orcamento);
        modSistema::GravarIni(QStringLiteral("Dashboard Variable Limit"),
                              orcamento == (1 << 20) ? QString() : QString::number(orcamento));
        services.requests.clear();
        ASSERT_TRUE(frmPainel::AbrirPainel(QStringLiteral("Painel"), 1));
        frmPainel* j = aberto();
        ASSERT_NE(j, nullptr);
        qsizetype mostrados = 0;
        for (int i = 1; i <= 10; ++i) {
            for (const QLabel* rotulo : {static_cast<const QLabel*>(j->lblTexto(i)), static_cast<const QLabel*>(j->lblTextoLigacao(i))}) {
                ASSERT_NE(rotulo, nullptr) << i;
                const QString texto = rotulo->text();
                ASSERT_LE(texto.size(), kMaximo + 1) << i;
                EXPECT_TRUE(texto.endsWith(QChar(0x2026))) << i;
                mostrados += texto.size() - 1;
            }
        }
        EXPECT_EQ(j->lblTexto(1)->text().size(), qMin(orcamento, kMaximo) + 1);
        EXPECT_EQ(j->lblTextoLigacao(10)->text(), QString(QChar(0x2026)));
        EXPECT_EQ(mostrados, orcamento);
        EXPECT_EQ(caixas(), QStringList{modSistema::ObterTexto(Texto::TextosCortadosLimitePainel).arg(QLocale().toString(orcamento))});
        delete j;
        QApplication::processEvents();
    }
}

// The open lets the event loop run while it builds the objects, however many there are, and a window closed in
// the middle of it (as the header's Open closes every dashboard) stops it: nothing of the window is touched again,
// the busy window goes and the dashboard is not opened. The texts never yield by themselves, the views do, the
// picture while it decodes.
TEST_F(PainelDePacoteTest, TheOpenLetsEventsRunAndStopsWhenItsWindowCloses)
{
    painel_hostil::gravarCubo(naOficina(QStringLiteral("7.cub")), kSenhaCubo, 2000);
    QImage grande(3000, 3000, QImage::Format_RGB32);
    grande.fill(Qt::darkCyan);
    ASSERT_TRUE(grande.save(naOficina(QStringLiteral("grande.png")), "PNG"));
    const struct {
        const char* caso;
        QString linhas;
        QStringList arquivos;
    } casos[] = {
        {"texts", painel_hostil::textos(1000), {}},
        {"views", painel_hostil::visoes(40, 7, QStringLiteral("Vendas")), {QStringLiteral("7.cub")}},
        {"picture", painel_hostil::imagem(QStringLiteral("grande.png")) + painel_hostil::textos(5), {QStringLiteral("grande.png")}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        const QString caminho = pacote(QString::fromLatin1(c.caso) + QStringLiteral(".lum"), c.linhas, c.arquivos);
        ASSERT_TRUE(ArquivoPacote::AbrirArquivo(caminho));
        services.requests.clear();
        for (const bool fechar : {false, true}) {
            SCOPED_TRACE(fechar ? "closed while it opens" : "left to open");
            // Each run of the event loop during the open notes how many controls the hidden window holds; the
            // first is before the walk (the busy window's), the window then holds its templates and menus alone.
            QList<int> vistos;
            QTimer batida;
            batida.setInterval(0);
            QObject::connect(&batida, &QTimer::timeout, [&] {
                const QList<QWidget*> janelas = shell::WindowRegistry::instance().windowsOfKind(QStringLiteral("frmPainel"));
                if (janelas.isEmpty())
                    return;
                auto* j = static_cast<frmPainel*>(janelas.last());
                vistos << j->Controles().count();
                if (fechar && vistos.last() > vistos.first()) {
                    j->close();
                    delete j;
                }
            });
            batida.start();
            const bool abriu = frmPainel::AbrirPainel(QStringLiteral("Painel"), 1);
            batida.stop();
            QApplication::processEvents();
            EXPECT_EQ(abriu, !fechar);
            EXPECT_EQ(aberto() != nullptr, !fechar);
            EXPECT_FALSE(frmProcessando::Visivel());
            EXPECT_FALSE(vistos.isEmpty());
            if (!fechar && aberto()) {
                // The loop ran between the first object and the last.
                const int todos = aberto()->Controles().count();
                EXPECT_TRUE(std::any_of(vistos.begin(), vistos.end(), [&](int n) { return n > vistos.first() && n < todos; }))
                    << vistos.size();
            }
            EXPECT_TRUE(caixas().isEmpty()) << caixas().join(QLatin1Char('|')).toStdString();
            for (QWidget* w : shell::WindowRegistry::instance().windowsOfKind(QStringLiteral("frmPainel")))
                delete w;
            QApplication::processEvents();
        }
        modADO::Fecha_Conexao_ADO();
    }
}

} // namespace
