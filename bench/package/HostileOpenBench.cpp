// The hostile packages of the package tests (tests/common/PacotesHostis.h) opened as the program opens them:
// the package open, then the dashboard tree's open of dashboard 1 when the package opened. Each beside a floor,
// the same open without what makes the case costly:
// - a repository with a damaged index: its root page garbled, or emptied (both refused by the integrity check);
// - 10,000 tiny entries, each encrypted under a salt of its own (floor: the repository alone);
// - a chain of 300 variables, each quoting the next twice, quoted by one text;
// - 1,000 texts quoting one variable of 1 Mi characters (floor: 1,000 texts without a variable).
// Counters: "opened" (1 when the package and its dashboard opened, 0 when the package was refused), "open ms"
// (the package open and the dashboard's, to its window shown), "peak MB" (growth of the process's resident peak
// during the open), "gap ms" (the longest time the window's event loop went without running a 5 ms timer,
// during the open). Targets: open under 5000 ms, peak under 400 MB, gap under 200 ms.
// Run each case alone for the peak (--benchmark_filter), since a case leaves the allocator's pools behind.

#include "canvas/frmPainel.h"
#include "common/MemoriaDoProcesso.h"
#include "common/PacotesHostis.h"
#include "core/modSistema.h"
#include "platform/ScriptedServices.h"
#include "repository/ArquivoPacote.h"
#include "repository/modADO.h"
#include "ui/WindowRegistry.h"
#include "views/OficinaPacotes.h"
#include "views/PacoteBenchmark.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <benchmark/benchmark.h>

#include <functional>
#include <map>

namespace {

using oficina_pacotes::kSenhaPacote;
using oficina_pacotes::naOficina;

// A package of the template's repository with the rows given, and beside it the entries given.
QString pacote(const QString& nome, const QByteArray& linhas, QList<pacotes_hostis::Entrada> outras = {},
               const std::function<void(const QString&)>& estragar = {})
{
    const QString repositorio = naOficina(nome + QStringLiteral(".dat"));
    pacote_benchmark::construirRepositorio(repositorio, QString::fromUtf8(linhas));
    if (estragar)
        estragar(repositorio);
    outras.prepend({QStringLiteral("Repository.dat"), repositorio});
    const QString destino = naOficina(nome + QStringLiteral(".lum"));
    pacotes_hostis::montarPacote(destino, outras, kSenhaPacote);
    return destino;
}

QList<pacotes_hostis::Entrada> miudas(int quantas)
{
    QList<pacotes_hostis::Entrada> entradas = pacotes_hostis::entradasMiudas(naOficina(QStringLiteral("miudas")), QString(), quantas + 1);
    entradas.removeFirst(); // the repository comes from pacote()
    return entradas;
}

QString danificado(const QString& nome, pacotes_hostis::Dano dano)
{
    return pacote(nome, pacotes_hostis::linhasDeTextos(3, QStringLiteral("texto")), {}, [dano](const QString& repositorio) {
        pacotes_hostis::danificarIndice(repositorio, "Paineis_Objetos_ID_Painel", dano);
    });
}

// Each package is built once, on the first run that asks for it.
QString pacoteDoCaso(const QString& caso)
{
    static std::map<QString, QString> feitos;
    if (const auto achado = feitos.find(caso); achado != feitos.end())
        return achado->second;
    const QList<std::pair<QString, QString>> longa{{QStringLiteral("Longa"), QStringLiteral("hex(zeroblob(524288))")}};
    QString caminho;
    if (caso == QLatin1String("index-page"))
        caminho = danificado(caso, pacotes_hostis::Dano::PaginaIlegivel);
    else if (caso == QLatin1String("index-empty"))
        caminho = danificado(caso, pacotes_hostis::Dano::IndiceVazio);
    else if (caso == QLatin1String("floor"))
        caminho = pacote(caso, pacotes_hostis::linhasDeTextos(3, QStringLiteral("texto")));
    else if (caso == QLatin1String("entries"))
        caminho = pacote(caso, pacotes_hostis::linhasDeTextos(3, QStringLiteral("texto")), miudas(9'999));
    else if (caso == QLatin1String("chain"))
        caminho = pacote(caso, pacotes_hostis::linhasDeTextos(1, QStringLiteral("{V000}"), pacotes_hostis::cadeiaDeVariaveis(300)));
    else if (caso == QLatin1String("labels"))
        caminho = pacote(caso, pacotes_hostis::linhasDeTextos(1000, QStringLiteral("{Longa}"), longa));
    else if (caso == QLatin1String("labels-floor"))
        caminho = pacote(caso, pacotes_hostis::linhasDeTextos(1000, QStringLiteral("Longa"), longa));
    feitos[caso] = caminho;
    return caminho;
}

void fecharPaineis()
{
    for (QWidget* w : shell::WindowRegistry::instance().windowsOfKind(QStringLiteral("frmPainel")))
        delete w;
    QApplication::processEvents();
}

void abrir(benchmark::State& state, const QString& caso, bool abre)
{
    platform::ScriptedServices servicos;
    const QString caminho = pacoteDoCaso(caso);
    double picoMb = 0, lacunaMs = 0;
    qint64 ns = 0;
    bool aberto = false;
    for (auto _ : state) {
        memoria_do_processo::zerarPicoDeMemoria();
        const qint64 inicioKb = memoria_do_processo::kbDoProcesso("VmRSS:");
        QElapsedTimer relogio;
        relogio.start();
        oficina_pacotes::Pulsacao pulsacao;
        aberto = ArquivoPacote::AbrirArquivo(caminho) && frmPainel::AbrirPainel(QStringLiteral("Painel"), 1);
        ns += relogio.nsecsElapsed();
        lacunaMs = std::max(lacunaMs, pulsacao.maiorMs());
        picoMb = std::max(picoMb, double(memoria_do_processo::kbDoProcesso("VmHWM:") - inicioKb) / 1024.0);
        if (aberto != abre)
            state.SkipWithError(abre ? "the package or its dashboard was refused" : "the hostile package opened");
        state.PauseTiming();
        servicos.requests.clear();
        fecharPaineis();
        modADO::Fecha_Conexao_ADO();
        modSistema::ArquivoAtual.clear();
        state.ResumeTiming();
    }
    state.counters["opened"] = aberto ? 1 : 0;
    state.counters["open ms"] = double(ns) / double(state.iterations()) / 1e6;
    state.counters["peak MB"] = picoMb;
    state.counters["gap ms"] = lacunaMs;
}

void registrar(const char* nome, const char* caso, bool abre)
{
    benchmark::RegisterBenchmark(nome, [caso = QString::fromLatin1(caso), abre](benchmark::State& s) { abrir(s, caso, abre); })
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(3);
}

} // namespace

int main(int argc, char** argv)
{
    return pacote_benchmark::executar(argc, argv, [] {
        oficina_pacotes::prepararPrograma();
        registrar("index/page: an index page that is no page, refused", "index-page", false);
        registrar("index/empty: an index that finds no row, refused", "index-empty", false);
        registrar("floor: the same repository undamaged", "floor", true);
        registrar("entries/10000: 10,000 tiny entries, a salt each", "entries", true);
        registrar("variables/chain: 300 variables each quoting the next twice", "chain", true);
        registrar("variables/labels: 1,000 texts of a 1 Mi-character variable", "labels", true);
        registrar("variables/floor: 1,000 texts without a variable", "labels-floor", true);
    });
}
