// The hostile packages of the package tests (tests/common/PacotesHostis.h) opened as the program opens them:
// the package open, then the dashboard tree's open of dashboard 1 when the package opened. Each beside a floor,
// the same open without what makes the case costly:
// - a repository with a damaged index: its root page garbled, or emptied (both refused by the integrity check);
// - a repository with an index of its own whose expression would take hours for one row (refused by its schema,
//   before anything computes it);
// - 10,000 tiny entries, each encrypted under a salt of its own (floor: the repository alone);
// - a chain of 300 variables, each quoting the next twice, quoted by one text;
// - 1,000 texts quoting one variable of 1 Mi characters (floor: 1,000 texts without a variable);
// - an AES entry too short to hold its salt, check and code, which says it unpacks to 1 MiB (refused as damaged);
// - a picture of a BMP that says it is 2^31 - 1 pixels square (the dashboard opens, the picture blank);
// - a link text to a ".png" whose content is an SVG with a script (the dashboard opens; the link is refused on click);
// - an honest package of 1,000,000 rows (1,000 dashboards of 1,000 texts and shapes, made as the program makes
//   them), opened and saved, beside its floor: sqlite3 reading those rows to nowhere. Target: open within 10 s.
// Saves ("save/..."): the package opened untimed, then saved to a new file, timed, with the window's longest gap:
// the 10,000 entries and the 1,000,000 rows.
// Counters: "opened" (1 when the package and its dashboard opened, 0 when the package was refused), "open ms"
// (the package open and the dashboard's, to its window shown), "peak MB" (growth of the process's resident peak
// during the open), "gap ms" (the longest time the window's event loop went without running a 5 ms timer,
// during the open or the save), "saved" and "save ms". Targets: open under 5000 ms, peak under 400 MB, gap under
// 200 ms.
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
#include <QFile>
#include <QProcess>
#include <benchmark/benchmark.h>

#include <functional>
#include <utility>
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

// 1,000 dashboards more, of 1,000 texts and shapes each, with the values the program writes.
QByteArray milhaoDeLinhas()
{
    return "WITH RECURSIVE p(i) AS (SELECT 2 UNION ALL SELECT i + 1 FROM p WHERE i < 1001) "
           "INSERT INTO Paineis (ID_Painel, Nome, Descricao, ID_Categoria, Barra_Horizontal, Barra_Vertical, Exibir_Barras, Cor, "
           "Largura, Altura) SELECT i, 'Painel ' || i, 'Vendas da região ' || i, 1, 0, 0, -1, '16777215', 15360, 11520 FROM p;"
           "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 999999) "
           "INSERT INTO Paineis_Objetos (ID_Painel, Nome, Posicao_X, Posicao_Y, Largura, Altura, Texto, Visivel, ID_Marcador, "
           "ID_Meta, ID_Painel_Objeto_Base, Cor, Fonte, Fonte_Tamanho, Fonte_Negrito, Fonte_Italico, Fonte_Sublinhado, "
           "Alinhamento, Borda) SELECT 2 + i / 1000, CASE i % 3 WHEN 2 THEN 'shpForma' ELSE 'lblTexto' END, (i % 40) * 375, "
           "((i % 1000) / 40) * 300, 375, 300, 'Vendas do trimestre ' || i, -1, 1, 1, 0, '0', 'DejaVu Sans', 8, 0, 0, 0, 0, 0 "
           "FROM n;";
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
    else if (caso == QLatin1String("index-slow"))
        caminho = pacote(caso, pacotes_hostis::linhasDeTextos(3, QStringLiteral("texto")), {},
                         [](const QString& repositorio) { pacotes_hostis::alterar(repositorio, pacotes_hostis::kIndiceLento); });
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
    else if (caso == QLatin1String("aes-short")) {
        caminho = naOficina(QStringLiteral("aes-short.lum"));
        pacotes_hostis::pacoteAesCurto(caminho);
    } else if (caso == QLatin1String("picture-bmp"))
        caminho = pacote(caso,
                         pacotes_hostis::linhasDeTextos(1, QStringLiteral("texto"))
                             + "INSERT INTO Paineis_Objetos (ID_Painel, Nome, Posicao_X, Posicao_Y, Largura, Altura, Nome_Imagem, "
                               "Visivel, ID_Marcador, ID_Meta, ID_Painel_Objeto_Base) VALUES (1, 'picImagem', 0, 600, 3000, 3000, "
                               "'grande.bmp', 1, 1, 1, 0);",
                         {{QStringLiteral("grande.bmp"),
                           QStringLiteral(LUMETRA_SOURCE_DIR "/fuzz/corpus/fuzz_picture_header/bmp_size_overflow.bmp")}});
    else if (caso == QLatin1String("link-svg")) {
        oficina_pacotes::gravar(QStringLiteral("grafico.png"),
                                "<svg xmlns=\"http://www.w3.org/2000/svg\"><script>alert(1)</script></svg>\n");
        caminho = pacote(caso,
                         pacotes_hostis::linhasDeTextos(1, QStringLiteral("texto"))
                             + "INSERT INTO Paineis_Objetos (ID_Painel, Nome, Posicao_X, Posicao_Y, Largura, Altura, Texto, "
                               "ID_Painel_Ligacao, Visivel, ID_Marcador, ID_Meta, ID_Painel_Objeto_Base, Cor, Fonte, Fonte_Tamanho) "
                               "VALUES (1, 'lblTextoLigacao', 0, 600, 3000, 300, 'Gráfico', 'grafico.png', 1, 1, 1, 0, '0', "
                               "'DejaVu Sans', 8);",
                         {{QStringLiteral("grafico.png"), naOficina(QStringLiteral("grafico.png"))}});
    } else if (caso == QLatin1String("honest"))
        caminho = pacote(caso, pacotes_hostis::linhasDeTextos(3, QStringLiteral("texto")) + milhaoDeLinhas());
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

// The package opened untimed, then saved to a new file, timed, with the window's longest gap meanwhile.
void salvar(benchmark::State& state, const QString& caso)
{
    platform::ScriptedServices servicos;
    const QString caminho = pacoteDoCaso(caso);
    const QString destino = naOficina(QStringLiteral("saved-") + caso + QStringLiteral(".lum"));
    double lacunaMs = 0;
    qint64 ns = 0;
    bool salvo = false;
    for (auto _ : state) {
        state.PauseTiming();
        if (!ArquivoPacote::AbrirArquivo(caminho)) {
            state.SkipWithError("the package was refused");
            return;
        }
        QFile::remove(destino);
        state.ResumeTiming();
        QElapsedTimer relogio;
        relogio.start();
        oficina_pacotes::Pulsacao pulsacao;
        salvo = ArquivoPacote::SalvarArquivo(destino);
        ns += relogio.nsecsElapsed();
        lacunaMs = std::max(lacunaMs, pulsacao.maiorMs());
        if (!salvo)
            state.SkipWithError("the package was not saved");
        state.PauseTiming();
        modADO::Fecha_Conexao_ADO();
        modSistema::ArquivoAtual.clear();
        state.ResumeTiming();
    }
    state.counters["saved"] = salvo ? 1 : 0;
    state.counters["save ms"] = double(ns) / double(state.iterations()) / 1e6;
    state.counters["gap ms"] = lacunaMs;
}

// The floor of the honest package: sqlite3 reading its rows to nowhere.
void lerComSqlite3(benchmark::State& state)
{
    pacoteDoCaso(QStringLiteral("honest"));
    const QString repositorio = naOficina(QStringLiteral("honest.dat"));
    for (auto _ : state) {
        QProcess sqlite3;
        sqlite3.setStandardOutputFile(QProcess::nullDevice());
        sqlite3.start(QStringLiteral("sqlite3"), {QStringLiteral("-readonly"), repositorio,
                                                  QStringLiteral("SELECT * FROM Paineis; SELECT * FROM Paineis_Objetos;")});
        if (!sqlite3.waitForFinished(-1) || sqlite3.exitCode() != 0)
            state.SkipWithError("sqlite3 could not read the repository");
    }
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
        registrar("index/slow: an index whose one call would take hours, refused", "index-slow", false);
        registrar("floor: the same repository undamaged", "floor", true);
        registrar("entries/10000: 10,000 tiny entries, a salt each", "entries", true);
        registrar("variables/chain: 300 variables each quoting the next twice", "chain", true);
        registrar("variables/labels: 1,000 texts of a 1 Mi-character variable", "labels", true);
        registrar("variables/floor: 1,000 texts without a variable", "labels-floor", true);
        registrar("aes/short: an AES entry too short to be one, refused", "aes-short", false);
        registrar("picture/bmp: a BMP of 2^31 - 1 pixels square, shown blank", "picture-bmp", true);
        registrar("link/svg: a link to a .png that is an SVG with a script", "link-svg", true);
        registrar("honest/1M: 1,000,000 rows of 1,000 dashboards", "honest", true);
        benchmark::RegisterBenchmark("honest/floor: sqlite3 reading the 1,000,000 rows", lerComSqlite3)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->Iterations(3);
        for (const auto& [nome, caso] : {std::pair{"save/entries: 10,000 tiny entries", "entries"},
                                         std::pair{"save/honest: 1,000,000 rows", "honest"}})
            benchmark::RegisterBenchmark(nome, [caso = QString::fromLatin1(caso)](benchmark::State& s) { salvar(s, caso); })
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime()
                ->Iterations(3);
    });
}
