// Packages made to hurt, opened as the program opens them (the package open, then the dashboard tree's open of its
// dashboard), each beside a floor: the same dashboard without what makes it hostile. The packages are built here
// with the program's own zip and cipher from the builders the tests use (tests/common/FigurasHostis.h,
// PainelHostil.h), so that a case added there can be opened here too:
// - a 1 x 1 PNG carrying 200 compressed texts that inflate to 4 MiB each (floor: the PNG without them);
// - an 8000 x 4000 progressive JPEG of 20,000 scans (floor: a baseline JPEG of that size);
// - 4,985 views of one small cube, within the default object limit (floor: one view);
// - 30 views of one 1-million-row cube of a million customers (floor: one view).
// Counters: "opened" (1 when the dashboard opened), "open ms" (package and dashboard open to the shown window's first
// paint), "package ms" (the package open alone), "peak MB" (the process's resident peak during the open), "growth
// MB" (that peak over what was resident before), "longest gap ms" (the longest time the event loop did not run from
// the start of the open to the first paint: a timer asks every 5 ms), "views loaded" and "messages" (boxes shown).
// Targets: each open under 5000 ms and 400 MB, the longest gap under 200 ms. Run each case alone for its peak
// (--benchmark_filter), since a case leaves the allocator's pools behind.

#include "bench_pivot_data.h"
#include "common/FigurasHostis.h"
#include "common/MemoriaDoProcesso.h"
#include "common/PainelHostil.h"

#include "canvas/frmPainel.h"
#include "core/modSistema.h"
#include "pivot/CubeFile.h"
#include "pivot/PivotCube.h"
#include "pivotcontrol/Quadrixtended.h"
#include "platform/ProgramFolder.h"
#include "platform/ScriptedServices.h"
#include "platform/ZipArchive.h"
#include "repository/ArquivoPacote.h"
#include "repository/modADO.h"
#include "ui/WindowRegistry.h"
#include "PacoteBenchmark.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <functional>
#include <map>
#include <stdexcept>

namespace {

const QString kSenhaPacote = QStringLiteral("Pk9#zX2!qa");

QString oficina()
{
    static const QString pasta = [] {
        const QString p = QDir(pacote_benchmark::pastaDoPrograma().path()).filePath(QStringLiteral("oficina"));
        QDir().mkpath(p);
        return p;
    }();
    return pasta;
}

QString naOficina(const QString& nome)
{
    return QDir(oficina()).filePath(nome);
}

void gravar(const QString& nome, const QByteArray& bytes)
{
    QFile f(naOficina(nome));
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        throw std::runtime_error("a file of the workshop could not be written");
}

// A package of dashboard 1 with the statements given and the workshop's files named.
QString pacote(const QString& nome, const QString& linhas, const QStringList& arquivos)
{
    const QString repositorio = naOficina(QStringLiteral("Repository.dat"));
    pacote_benchmark::construirRepositorio(
        repositorio, QStringLiteral("INSERT INTO Paineis (ID_Painel, Nome, ID_Categoria, Cor, Exibir_Barras, "
                                    "Barra_Horizontal, Barra_Vertical, Largura, Altura) "
                                    "VALUES (1, 'Painel', 1, '16777215', 1, 0, 0, 15000, 9000);")
            + linhas);
    QStringList entradas{repositorio};
    for (const QString& a : arquivos)
        entradas << naOficina(a);
    const QString destino = naOficina(nome);
    QFile::remove(destino);
    if (platform::ZipArchive::pack(destino, entradas, kSenhaPacote) != platform::ZipArchive::Ok)
        throw std::runtime_error("the package could not be written");
    return destino;
}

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
        if (!QFile::exists(naOficina(QStringLiteral("1.cub"))))
            painel_hostil::gravarCubo(naOficina(QStringLiteral("1.cub")), modSistema::SenhaCubo, 2000);
        caminho = pacote(lum, painel_hostil::visoes(caso.mid(12).toInt(), 1, QStringLiteral("Vendas")), {QStringLiteral("1.cub")});
    } else if (caso.startsWith(QLatin1String("views-large-"))) {
        if (!QFile::exists(naOficina(QStringLiteral("2.cub"))))
            gravarCuboGrande(QStringLiteral("2.cub"));
        caminho = pacote(lum, painel_hostil::visoes(caso.mid(12).toInt(), 2, QStringLiteral("Clientes")), {QStringLiteral("2.cub")});
    }
    feitos[caso] = caminho;
    return caminho;
}

void fecharPaineis()
{
    for (QWidget* w : shell::WindowRegistry::instance().windowsOfKind(QStringLiteral("frmPainel")))
        delete w;
    QApplication::processEvents();
}

frmPainel* painelAberto()
{
    const QList<QWidget*> janelas = shell::WindowRegistry::instance().windowsOfKind(QStringLiteral("frmPainel"));
    return janelas.isEmpty() ? nullptr : static_cast<frmPainel*>(janelas.last());
}

int visoesCarregadas(frmPainel* janela)
{
    int n = 0;
    for (int i = 1; janela && janela->cubCubo(i); ++i)
        n += janela->cubCubo(i)->Fields().Count() > 0;
    return n;
}

// The longest time the event loop did not run while it is alive: a timer asks every few milliseconds.
class Pulsacao {
public:
    Pulsacao()
    {
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { batida(); });
        m_relogio.start();
        m_timer.start();
    }
    // The longest gap, up to now included.
    qint64 maiorMs()
    {
        batida();
        return m_maior / 1'000'000;
    }

private:
    void batida()
    {
        const qint64 agora = m_relogio.nsecsElapsed();
        m_maior = std::max(m_maior, agora - m_ultima);
        m_ultima = agora;
    }
    QTimer m_timer;
    QElapsedTimer m_relogio;
    qint64 m_ultima = 0, m_maior = 0;
};

void abrir(benchmark::State& state, const QString& caso)
{
    platform::ScriptedServices servicos;
    const QString caminho = pacoteDoCaso(caso);
    double picoMb = 0, crescimentoMb = 0, lacunaMs = 0, abertos = 0, visoes = 0;
    qint64 ns = 0, nsPacote = 0;
    int caixas = 0;
    for (auto _ : state) {
        pivot::CubeFile::releaseRetained();
        memoria_do_processo::zerarPicoDeMemoria();
        const qint64 inicioKb = memoria_do_processo::kbDoProcesso("VmRSS:");
        QElapsedTimer relogio;
        relogio.start();
        Pulsacao pulsacao;
        if (!ArquivoPacote::AbrirArquivo(caminho))
            state.SkipWithError("the package was refused");
        nsPacote += relogio.nsecsElapsed();
        const bool aberto = frmPainel::AbrirPainel(QStringLiteral("Painel"), 1);
        QApplication::processEvents();
        QApplication::processEvents();
        ns += relogio.nsecsElapsed();
        lacunaMs = std::max(lacunaMs, double(pulsacao.maiorMs()));
        const qint64 picoKb = memoria_do_processo::kbDoProcesso("VmHWM:");
        picoMb = std::max(picoMb, double(picoKb) / 1024.0);
        crescimentoMb = std::max(crescimentoMb, double(picoKb - inicioKb) / 1024.0);
        abertos += aberto;
        state.PauseTiming();
        visoes = visoesCarregadas(painelAberto());
        caixas = int(servicos.requestsOf(QStringLiteral("messageBox")).size());
        servicos.requests.clear();
        fecharPaineis();
        modADO::Fecha_Conexao_ADO();
        state.ResumeTiming();
    }
    const double n = double(state.iterations());
    state.counters["opened"] = abertos / n;
    state.counters["open ms"] = double(ns) / n / 1e6;
    state.counters["package ms"] = double(nsPacote) / n / 1e6;
    state.counters["peak MB"] = picoMb;
    state.counters["growth MB"] = crescimentoMb;
    state.counters["longest gap ms"] = lacunaMs;
    state.counters["views loaded"] = visoes;
    state.counters["messages"] = caixas;
}

void registrar(const char* nome, const char* caso)
{
    benchmark::RegisterBenchmark(nome, [caso = QString::fromLatin1(caso)](benchmark::State& s) { abrir(s, caso); })
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(2);
}

} // namespace

int main(int argc, char** argv)
{
    return pacote_benchmark::executar(argc, argv, [] {
        modSistema::SenhaPacote = kSenhaPacote;
        modSistema::SenhaCubo = QStringLiteral("senha-do-benchmark");
        modSistema::PastaLocal = naOficina(QStringLiteral("Repository"));
        ArquivoPacote::VersaoPrograma = QStringLiteral("1.0.0");
        pacote_benchmark::construirRepositorio(platform::ProgramFolder::filePath(QStringLiteral("Repository.dat")), QString());
        registrar("png/texts: a 1x1 PNG of 200 compressed texts of 4 MiB", "png-texts");
        registrar("png/floor: the PNG without its texts", "png-floor");
        registrar("jpeg/scans: an 8000x4000 progressive JPEG of 20,000 scans", "jpeg-scans");
        registrar("jpeg/floor: an 8000x4000 baseline JPEG", "jpeg-floor");
        registrar("views/4985: 4,985 views of a 2,000-row cube", "views-small-4985");
        registrar("views/floor: one view of the 2,000-row cube", "views-small-1");
        registrar("views/30-large: 30 views of a 1M-row cube of 1M customers", "views-large-30");
        registrar("views/floor-large: one view of the 1M-row cube", "views-large-1");
    });
}
