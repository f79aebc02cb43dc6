// Opening each dashboard of the shipped demo package by a click on its node of the main window's dashboard tree,
// from the click to the last change: every view computed, every chart filled and the window's last paint done,
// with the event loop run until nothing is left (timers the open started included).
// - "open": nothing of the package's cubes is in memory (no window open, the kept files given back);
// - "reopen": the same dashboard was open and closed just before;
// - "floor": the Load and first recompute of the dashboard's views' cubes, without a window.
// Counters give the stages of an open: the open call itself (objects, layout and hidden items, cube loads, chart
// fills), the paints (time and count) and the recomputes of the window's views.
// The package: build/bench/dist/Repository/Demo.lum beside the program (a bench build makes it), or the path
// given with --package=PATH. Target: every dashboard under 100 ms.

#include "canvas/frmPainel.h"
#include "core/modSistema.h"
#include "pivot/CubeFile.h"
#include "pivot/PivotCube.h"
#include "pivotcontrol/Quadrixtended.h"
#include "platform/RuntimeError.h"
#include "platform/ScriptedServices.h"
#include "platform/ado/Recordset.h"
#include "repository/clsPaineis.h"
#include "repository/clsPaineis_Objetos.h"
#include "repository/modADO.h"
#include "shell/frmBarraLateral.h"
#include "shell/frmPrincipal.h"
#include "shell/modSistema.h"
#include "ui/WindowRegistry.h"
#include "PacoteBenchmark.h"
#include "views/ViewController.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMdiSubWindow>
#include <QPointer>
#include <benchmark/benchmark.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

using pacote_benchmark::Aplicacao;

struct Painel {
    qint32 id = 0;
    QString nome;
    QStringList cubos;   // one cube file per view, in id order
};

std::vector<Painel>& paineis()
{
    static std::vector<Painel> lista;
    return lista;
}

// The package's dashboards and the cube file of each of their views.
void listarPaineis()
{
    auto linhas = clsPaineis::instance().Listar();
    for (; linhas && !linhas->isEOF(); linhas->MoveNext()) {
        Painel p;
        p.id = linhas->value(QStringLiteral("ID_Painel")).toInt();
        p.nome = linhas->value(QStringLiteral("Nome")).toString();
        auto objetos = clsPaineis_Objetos::instance().ListarPorID(p.id);
        for (; objetos && !objetos->isEOF(); objetos->MoveNext())
            if (objetos->value(QStringLiteral("Nome")).toString() == QLatin1String("cubCubo"))
                p.cubos << pacote_benchmark::arquivoTemp(
                    QString::number(objetos->value(QStringLiteral("ID_Fonte_Dados")).toInt()) + QStringLiteral(".cub"));
        paineis().push_back(p);
    }
}

void fecharJanelas()
{
    // As the user closes one: its frame inside the main window, with the window in it.
    for (QWidget* w : shell::WindowRegistry::instance().windowsOfKind(QStringLiteral("frmPainel"))) {
        QWidget* alvo = qobject_cast<QMdiSubWindow*>(w->parentWidget()) ? w->parentWidget() : w;
        QPointer<QWidget> guarda = alvo;
        alvo->close();
        delete guarda.data();
    }
    Aplicacao::instancia().esvaziar(20);
}

struct Etapas {
    qint64 chamada = 0, total = 0, pintura = 0;
    int pinturas = 0, recalculos = 0;
};

// One open, click to last change; its time in ns.
qint64 abrir(const Painel& p, Etapas& etapas)
{
    Aplicacao& app = Aplicacao::instancia();
    app.zerar();
    QElapsedTimer relogio;
    relogio.start();
    frmBarraLateral* arvore = frmBarraLateral::Instancia();
    arvore->tvwBarraLateral_NodeClick(arvore->LocalizarNo(QStringLiteral("P%1").arg(p.id)));
    const qint64 chamada = relogio.nsecsElapsed();
    app.esvaziar();
    const qint64 total = std::max(chamada, app.fimNs());
    if (shell::WindowRegistry::instance().windowsOfKind(QStringLiteral("frmPainel")).isEmpty())
        throw std::runtime_error("the dashboard did not open");
    etapas.chamada += chamada;
    etapas.total += total;
    etapas.pintura += app.pinturaNs();
    etapas.pinturas += app.pinturas();
    for (QWidget* w : shell::WindowRegistry::instance().windowsOfKind(QStringLiteral("frmPainel"))) {
        auto* janela = static_cast<frmPainel*>(w);
        for (QObject* controle : janela->Controles().elements(QStringLiteral("cubCubo")))
            if (pivot::PivotCube* cubo = ViewController::Cubo(static_cast<pivotcontrol::Quadrixtended*>(controle)))
                etapas.recalculos += cubo->recomputeCount();
    }
    return total;
}

void relatar(benchmark::State& state, const Etapas& etapas, const Painel& p)
{
    const double n = double(state.iterations());
    state.counters["call ms"] = double(etapas.chamada) / n / 1e6;
    state.counters["paint ms"] = double(etapas.pintura) / n / 1e6;
    state.counters["paints"] = double(etapas.pinturas) / n;
    state.counters["recomputes"] = double(etapas.recalculos) / n;
    state.counters["views"] = double(p.cubos.size());
}

void medirAbertura(benchmark::State& state, const Painel& p, bool reabrir)
{
    Etapas etapas;
    try {
        if (reabrir) {
            fecharJanelas();
            Etapas nada;
            abrir(p, nada);
        }
        for (auto _ : state) {
            fecharJanelas();
            if (!reabrir)
                pivot::CubeFile::releaseRetained();
            state.SetIterationTime(double(abrir(p, etapas)) / 1e9);
        }
        fecharJanelas();
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
        return;
    }
    relatar(state, etapas, p);
    state.SetLabel(reabrir ? "reopen" : "open");
}

// What any first open has to do once: each view's cube loaded from its file (a file shared by views is read once)
// and computed.
void medirPiso(benchmark::State& state, const Painel& p)
{
    qint64 carga = 0, recalculo = 0;
    for (auto _ : state) {
        pivot::CubeFile::releaseRetained();
        std::vector<std::unique_ptr<pivot::PivotCube>> cubos;
        QElapsedTimer relogio;
        relogio.start();
        for (const QString& arquivo : p.cubos) {
            auto cubo = std::make_unique<pivot::PivotCube>();
            cubo->setPassword(modSistema::SenhaCubo);
            if (!cubo->Load(arquivo))
                state.SkipWithError("a cube did not load");
            cubos.push_back(std::move(cubo));
        }
        const qint64 carregados = relogio.nsecsElapsed();
        for (const auto& cubo : cubos)
            benchmark::DoNotOptimize(cubo->RowCount());
        const qint64 total = relogio.nsecsElapsed();
        carga += carregados;
        recalculo += total - carregados;
        state.SetIterationTime(double(total) / 1e9);
    }
    const double n = double(state.iterations()) * 1e6;
    state.counters["load ms"] = double(carga) / n;
    state.counters["recompute ms"] = double(recalculo) / n;
    state.counters["views"] = double(p.cubos.size());
    state.SetLabel("floor");
}

void registrar()
{
    for (const Painel& p : paineis()) {
        const std::string nome = "BM_DemoDashboard/" + std::to_string(p.id);
        const auto unidade = [](benchmark::internal::Benchmark* b) {
            b->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(0.5);
        };
        unidade(benchmark::RegisterBenchmark((nome + "/floor").c_str(),
                                             [&p](benchmark::State& s) { medirPiso(s, p); }));
        unidade(benchmark::RegisterBenchmark((nome + "/open").c_str(),
                                             [&p](benchmark::State& s) { medirAbertura(s, p, false); }));
        unidade(benchmark::RegisterBenchmark((nome + "/reopen").c_str(),
                                             [&p](benchmark::State& s) { medirAbertura(s, p, true); }));
    }
}

// The package named by --package=PATH, taken out of the arguments; empty for the demo beside the program.
QString pacoteDosArgumentos(int& argc, char** argv)
{
    QString pacote;
    const std::string opcao = "--package=";
    int fim = 1;
    for (int i = 1; i < argc; ++i) {
        const std::string arg(argv[i]);
        if (arg.rfind(opcao, 0) == 0)
            pacote = QString::fromStdString(arg.substr(opcao.size()));
        else
            argv[fim++] = argv[i];
    }
    argc = fim;
    return pacote;
}

QPointer<frmPrincipal>& principal()
{
    static QPointer<frmPrincipal> janela;
    return janela;
}

// No dialog waits for an answer: what one would have said is kept.
platform::ScriptedServices& servicos()
{
    static platform::ScriptedServices scripted;
    return scripted;
}

// The program folder of the benchmark gets the shipped secrets, repository template and skin; the main window
// opens the package from its command line, as at start-up, at 1280 x 800.
void abrirPacote(QString pacote)
{
    const QDir origem(QCoreApplication::applicationDirPath());
    if (pacote.isEmpty())
        pacote = origem.filePath(QStringLiteral("Repository/Demo.lum"));
    const QDir destino(pacote_benchmark::pastaDoPrograma().path());
    destino.mkpath(QStringLiteral("Skins"));
    for (const QString& arquivo : {QString(modSistema::ArquivoSegredos), QStringLiteral("Repository.dat"),
                                   QStringLiteral("Skins/Lumetra.qss")}) {
        QFile::remove(destino.filePath(arquivo));
        if (!QFile::copy(origem.filePath(arquivo), destino.filePath(arquivo)))
            throw std::runtime_error("the program folder lacks " + arquivo.toStdString());
    }
    modSistema::CarregarSegredos();
    modSistema::ConfigSkin = QStringLiteral("Lumetra.qss");
    modSistema::AplicarIdiomaProcesso();
    modSistema::EdicaoNovoArquivo = false;
    modSistema::PastaLocal = QFileInfo(pacote).absolutePath();
    principal() = new frmPrincipal(pacote);
    principal()->setWindowState(Qt::WindowNoState);
    principal()->resize(1280, 800);
    principal()->show();
    principal()->Form_Activate();
    Aplicacao::instancia().esvaziar(20);
    if (modSistema::ArquivoAtual != pacote) {
        const auto mensagens = servicos().requestsOf(QStringLiteral("messageBox"));
        throw std::runtime_error("the package " + pacote.toStdString() + " did not open: "
                                 + (mensagens.isEmpty() ? std::string() : mensagens.last().text.toStdString()));
    }
    listarPaineis();
    registrar();
}

} // namespace

int main(int argc, char** argv)
{
    const QString pacote = pacoteDosArgumentos(argc, argv);
    return pacote_benchmark::executar(argc, argv, [&pacote] {
        try {
            abrirPacote(pacote);
        } catch (const platform::RuntimeError& e) {
            qFatal("%s", qPrintable(e.description()));
        } catch (const std::exception& e) {
            qFatal("%s", e.what());
        }
    }, [] {
        fecharJanelas();
        delete principal().data();
        modADO::Fecha_Conexao_ADO();
        modSistema::LimparPastaTemporaria();
    });
}
