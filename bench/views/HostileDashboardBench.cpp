// Packages made to hurt, opened as the program opens them (the package open, then the dashboard tree's open of its
// dashboard, under the program's skin), each beside a floor: the same dashboard without what makes it hostile. The packages are built here
// with the program's own zip and cipher from the builders the tests use (tests/common/FigurasHostis.h,
// PainelHostil.h), so that a case added there can be opened here too:
// - a 1 x 1 PNG carrying 200 compressed texts that inflate to 4 MiB each (floor: the PNG without them);
// - an 8000 x 4000 progressive JPEG of 20,000 scans (floor: a baseline JPEG of that size);
// - 4,985 views of one small cube, within the default object limit (floor: one view);
// - 30 views of one 1-million-row cube of a million customers, under the default limit and under a limit of 400 MB
//   (floor: one view), and 3 of them beside 40 MP of pictures under that limit;
// - 4,985 views of the small cube under a limit of 400 MB;
// - 100 texts and link texts of a million characters each, without a token (floor: 100 of 10 characters);
// - 30 views over a cube of 600 + 600 items of 32,000 characters (floor: items of 10 characters);
// - 60 views whose cells are laid out sparsely (20,000 customers by 1,000 products), each with a chart over it, with
//   no key (floor: 60 charts over views of the small cube);
// - 1,000 and 4,000 dashboards named with 32,767 characters in the main window's tree: filled, its middle dashboard
//   clicked open and its last one scrolled to (floor: 1,000 names of 10 characters).
// Counters: "opened" (1 when the dashboard opened), "open ms" (package and dashboard open to the shown window's first
// paint), "package ms" (the package open alone), "peak MB" (the process's resident peak during the open), "growth
// MB" (that peak over what was resident before), "longest gap ms" (the longest time the event loop did not run from
// the start of the open to the first paint: a timer asks every 5 ms), "views loaded", "charts drawn" and "messages"
// (boxes shown).
// Targets: each opened or refused within 10 s, the process's peak within the case's dashboard limit (400 MB where it
// sets one) and what the program holds with its floor open, the longest gap under 200 ms. Run each case alone for
// its peak (--benchmark_filter), since a case leaves the allocator's pools behind.

#include "bench_pivot_data.h"
#include "common/FigurasHostis.h"
#include "common/PainelHostil.h"

#include "canvas/frmPainel.h"
#include "charts/chartcontrol/ChartControl.h"
#include "platform/ScriptedServices.h"
#include "repository/ArquivoPacote.h"
#include "repository/modADO.h"
#include "shell/frmBarraLateral.h"
#include "shell/frmPrincipal.h"
#include "ui/WindowRegistry.h"
#include "core/modSistema.h"
#include "pivot/CubeFile.h"
#include "pivot/PivotCube.h"
#include "pivotcontrol/Quadrixtended.h"
#include "OficinaPacotes.h"
#include "PacoteBenchmark.h"

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QPointer>
#include <QTreeWidget>
#include <QImage>
#include <QImageWriter>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>
#include <string>
#include <stdexcept>

namespace {

using namespace oficina_pacotes;

QByteArray jpegComum(int largura, int altura)
{
    QImage figura(largura, altura, QImage::Format_RGB32);
    figura.fill(qRgb(13, 165, 223));
    QByteArray bytes;
    QBuffer saida(&bytes);
    saida.open(QIODevice::WriteOnly);
    QImageWriter(&saida, "JPEG").write(figura);
    return bytes;
}

// The 1-million-row cube of a million customers, as cube file `nome` of the workshop.
void gravarCuboGrande(const QString& nome)
{
    pivot::PivotCube cubo;
    const bench_pivot::Shape forma(bench_pivot::Kind::HighCardinality);
    forma.declare(cubo);
    forma.fill(cubo, 1'000'000);
    cubo.setPassword(modSistema::SenhaCubo);
    int opcoes = 3;
    if (!cubo.Save(naOficina(nome), &opcoes))
        throw std::runtime_error("the cube could not be written");
}

// Each package is built once, on the first run that asks for it.
QString pacoteDoCaso(const QString& caso)
{
    static std::map<QString, QString> feitos;
    if (const auto achado = feitos.find(caso); achado != feitos.end())
        return achado->second;
    const QString lum = caso + QStringLiteral(".lum");
    const auto umaFigura = [&lum](const QString& arquivo, const QByteArray& bytes) {
        gravar(arquivo, bytes);
        return pacote(lum, painel_hostil::imagem(arquivo, 0, 6000), {arquivo});
    };
    QString caminho;
    if (caso == QLatin1String("png-texts")) {
        caminho = umaFigura(QStringLiteral("textos.png"), figuras_hostis::pngComTextos(200, 4 << 20));
    } else if (caso == QLatin1String("png-floor")) {
        caminho = umaFigura(QStringLiteral("simples.png"), figuras_hostis::pngComTextos(0, 0));
    } else if (caso == QLatin1String("jpeg-scans")) {
        caminho = umaFigura(QStringLiteral("varreduras.jpg"), figuras_hostis::jpegProgressivo(8000, 4000, 20'000));
    } else if (caso == QLatin1String("jpeg-floor")) {
        caminho = umaFigura(QStringLiteral("comum.jpg"), jpegComum(8000, 4000));
    } else if (caso.startsWith(QLatin1String("views-small-"))) {
        // Data source 1 is the repository's reserved row: the cube is source 3's.
        if (!QFile::exists(naOficina(QStringLiteral("3.cub"))))
            painel_hostil::gravarCubo(naOficina(QStringLiteral("3.cub")), modSistema::SenhaCubo, 2000);
        caminho = pacote(lum, painel_hostil::visoes(caso.mid(12).toInt(), 3, QStringLiteral("Vendas")), {QStringLiteral("3.cub")});
    } else if (caso.startsWith(QLatin1String("views-large-"))) {
        if (!QFile::exists(naOficina(QStringLiteral("2.cub"))))
            gravarCuboGrande(QStringLiteral("2.cub"));
        caminho = pacote(lum, painel_hostil::visoes(caso.mid(12).toInt(), 2, QStringLiteral("Clientes")), {QStringLiteral("2.cub")});
    } else if (caso == QLatin1String("views-pictures")) {
        if (!QFile::exists(naOficina(QStringLiteral("2.cub"))))
            gravarCuboGrande(QStringLiteral("2.cub"));
        // Four pictures of 10 MP each, on places of 6000 x 6000 twips after the views.
        QString linhas = painel_hostil::visoes(3, 2, QStringLiteral("Clientes"));
        QStringList arquivos{QStringLiteral("2.cub")};
        QImage figura(4000, 2500, QImage::Format_RGB32);
        figura.fill(qRgb(13, 165, 223));
        for (int i = 1; i <= 4; ++i) {
            const QString nome = QStringLiteral("figura%1.png").arg(i);
            if (!figura.save(naOficina(nome), "PNG"))
                throw std::runtime_error("a picture of the workshop could not be written");
            linhas += painel_hostil::imagem(nome, i * 6000, 6000);
            arquivos << nome;
        }
        caminho = pacote(lum, linhas, arquivos);
    } else if (caso.startsWith(QLatin1String("items-"))) {
        // 600 + 600 items of 32,000 characters, or of 10 for the floor.
        const bool longos = caso == QLatin1String("items-long");
        const QString cubo = longos ? QStringLiteral("4.cub") : QStringLiteral("5.cub");
        if (!QFile::exists(naOficina(cubo)))
            painel_hostil::gravarCuboItensLongos(naOficina(cubo), modSistema::SenhaCubo, 600, longos ? 32000 : 10);
        caminho = pacote(lum, painel_hostil::visoes(30, longos ? 4 : 5, QStringLiteral("Itens")), {cubo});
    } else if (caso == QLatin1String("charts-sparse")) {
        if (!QFile::exists(naOficina(QStringLiteral("6.cub"))))
            painel_hostil::gravarCuboEsparso(naOficina(QStringLiteral("6.cub")), modSistema::SenhaCubo, 20'000, 1000);
        caminho = pacote(lum, painel_hostil::visoes(60, 6, QStringLiteral("Clientes")) + painel_hostil::graficos(60, 100, 1),
                         {QStringLiteral("6.cub")});
    } else if (caso == QLatin1String("charts-floor")) {
        if (!QFile::exists(naOficina(QStringLiteral("3.cub"))))
            painel_hostil::gravarCubo(naOficina(QStringLiteral("3.cub")), modSistema::SenhaCubo, 2000);
        caminho = pacote(lum, painel_hostil::visoes(60, 3, QStringLiteral("Vendas")) + painel_hostil::graficos(60, 100, 1),
                         {QStringLiteral("3.cub")});
    } else if (caso.startsWith(QLatin1String("tree-"))) {
        // tree-<dashboards>-<characters of each name>
        const QStringList partes = caso.split(QLatin1Char('-'));
        caminho = pacote(lum, painel_hostil::paineisLongos(partes.value(1).toInt(), partes.value(2).toInt()));
    } else if (caso == QLatin1String("texts-long")) {
        caminho = pacote(lum, painel_hostil::textosLongos(100, 1 << 20));
    } else if (caso == QLatin1String("texts-floor")) {
        caminho = pacote(lum, painel_hostil::textosLongos(100, 10));
    }
    feitos[caso] = caminho;
    return caminho;
}

int visoesCarregadas(frmPainel* janela)
{
    int n = 0;
    for (int i = 1; janela && janela->cubCubo(i); ++i)
        n += janela->cubCubo(i)->Fields().Count() > 0;
    return n;
}

int graficosDesenhados(frmPainel* janela)
{
    int n = 0;
    for (int i = 1; janela && janela->crtGrafico(i); ++i)
        n += janela->crtGrafico(i)->NValues() > 0;
    return n;
}

// limiteMb: Dashboard Memory Limit MB for the case, empty for its default. A picture of one flat colour, or of texts
// that inflate a thousand times, packs so well that the package open would refuse it for its ratio before any picture
// is read: those cases raise the package's ratio limit, so that their pictures reach the dashboard.
void abrirCaso(benchmark::State& state, const QString& caso, const QString& limiteMb)
{
    const QString caminho = pacoteDoCaso(caso);
    modSistema::GravarIni(QStringLiteral("Dashboard Memory Limit MB"), limiteMb);
    const bool figura = caso.startsWith(QLatin1String("png-")) || caso.startsWith(QLatin1String("jpeg-"));
    modSistema::GravarIni(QStringLiteral("Package Ratio Limit"), figura ? QStringLiteral("1000000") : QString());
    Aberturas medidas;
    int visoes = 0, graficos = 0;
    for (auto _ : state) {
        pivot::CubeFile::releaseRetained();
        abrir(state, caminho, medidas, [&](frmPainel* janela) {
            visoes = visoesCarregadas(janela);
            graficos = graficosDesenhados(janela);
        });
    }
    medidas.relatar(state);
    state.counters["views loaded"] = visoes;
    state.counters["charts drawn"] = graficos;
    modSistema::GravarIni(QStringLiteral("Dashboard Memory Limit MB"), QString());
    modSistema::GravarIni(QStringLiteral("Package Ratio Limit"), QString());
}

// The main window whose tree the tree cases fill; it opens no package of its own.
frmPrincipal* principal()
{
    static QPointer<frmPrincipal> janela;
    if (!janela) {
        janela = new frmPrincipal(QString());
        janela->hide();
    }
    return janela;
}

// The package opened and the main window's tree filled from it and shown, its middle dashboard clicked open and the
// tree scrolled to its last one, each paint done. "open ms": all of it; "package ms": the package open alone.
void abrirArvore(benchmark::State& state, const QString& caso)
{
    const QString caminho = pacoteDoCaso(caso);
    const int paineis = caso.split(QLatin1Char('-')).value(1).toInt();
    Aberturas medidas;
    int abertos = 0;
    for (auto _ : state) {
        platform::ScriptedServices servicos;
        Medicao medicao;
        if (!ArquivoPacote::AbrirArquivo(caminho)) {
            state.SkipWithError("the package was refused");
            return;
        }
        medidas.nsPacote += medicao.ns();
        principal()->CriarArvore();
        frmBarraLateral* barra = frmBarraLateral::Instancia();
        barra->resize(300, 800);
        barra->show();
        QApplication::processEvents();
        QTreeWidget* arvore = barra->tvwBarraLateral();
        QTreeWidgetItem* meio = barra->LocalizarNo(QStringLiteral("P%1").arg(1 + paineis / 2));
        arvore->scrollToItem(meio);
        QApplication::processEvents();
        barra->tvwBarraLateral_NodeClick(meio);
        QApplication::processEvents();
        arvore->scrollToItem(barra->LocalizarNo(QStringLiteral("P%1").arg(1 + paineis)));
        QApplication::processEvents();
        QApplication::processEvents();
        medicao.concluir(medidas);
        state.PauseTiming();
        const QList<QWidget*> janelas = shell::WindowRegistry::instance().windowsOfKind(QStringLiteral("frmPainel"));
        abertos = int(janelas.size());
        medidas.abertos += abertos == 1;
        medidas.caixas = int(servicos.requestsOf(QStringLiteral("messageBox")).size());
        for (QWidget* w : janelas)
            delete w;
        arvore->clear();
        barra->hide();
        QApplication::processEvents();
        modADO::Fecha_Conexao_ADO();
        state.ResumeTiming();
    }
    medidas.relatar(state);
}

void registrar(const char* nome, const char* caso, const char* limiteMb = "")
{
    benchmark::RegisterBenchmark(nome, [caso = QString::fromLatin1(caso), limite = QString::fromLatin1(limiteMb)](
                                           benchmark::State& s) { abrirCaso(s, caso, limite); })
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(2);
}

} // namespace

int main(int argc, char** argv)
{
    return pacote_benchmark::executar(argc, argv, [] {
        prepararPrograma();
        // The program's skin, as the main window applies it: its style sheet keeps what it works out for each widget.
        QFile pele(QStringLiteral(LUMETRA_SOURCE_DIR "/resources/skins/Lumetra.qss"));
        if (!pele.open(QIODevice::ReadOnly))
            throw std::runtime_error("resources/skins/Lumetra.qss not found");
        qApp->setStyleSheet(QString::fromUtf8(pele.readAll()));
        registrar("png/texts: a 1x1 PNG of 200 compressed texts of 4 MiB", "png-texts");
        registrar("png/floor: the PNG without its texts", "png-floor");
        registrar("jpeg/scans: an 8000x4000 progressive JPEG of 20,000 scans", "jpeg-scans");
        registrar("jpeg/floor: an 8000x4000 baseline JPEG", "jpeg-floor");
        registrar("views/4985: 4,985 views of a 2,000-row cube", "views-small-4985");
        registrar("views/floor: one view of the 2,000-row cube", "views-small-1");
        registrar("views/30-large: 30 views of a 1M-row cube of 1M customers", "views-large-30");
        registrar("views/30-large-400MB: the same, Dashboard Memory Limit MB=400", "views-large-30", "400");
        registrar("views/floor-large: one view of the 1M-row cube", "views-large-1");
        registrar("views/3-large-pictures-400MB: 3 views of the 1M-row cube and 40 MP of pictures, limit 400 MB",
                  "views-pictures", "400");
        registrar("views/4985-400MB: 4,985 views of the 2,000-row cube, Dashboard Memory Limit MB=400", "views-small-4985", "400");
        registrar("texts/100-long: 100 texts and link texts of 1 Mi characters, no token", "texts-long", "400");
        registrar("texts/floor: 100 texts and link texts of 10 characters", "texts-floor", "400");
        registrar("items/30-long: 30 views of a cube of 600 + 600 items of 32,000 characters", "items-long");
        registrar("items/floor: 30 views of a cube of 600 + 600 items of 10 characters", "items-floor");
        registrar("charts/60-sparse: 60 views laid out sparsely (20,000 customers by 1,000 products) and a chart on each",
                  "charts-sparse");
        registrar("charts/floor: 60 views of the 2,000-row cube and a chart on each", "charts-floor");
        for (const char* caso : {"tree-1000-32767", "tree-4000-32767", "tree-1000-10"}) {
            const std::string nome = std::string("tree/") + (caso + 5) + ": dashboards and characters of each name";
            benchmark::RegisterBenchmark(nome.c_str(), [caso = QString::fromLatin1(caso)](benchmark::State& s) {
                abrirArvore(s, caso);
            })->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
        }
    });
}
