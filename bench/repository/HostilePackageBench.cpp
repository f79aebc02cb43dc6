// Opening the hostile packages of the package tests (a view in place of a table, a value of 17 MB, an entry
// that expands a thousandfold, a total above the limit...), each refused, beside the floor of opening the
// template's own package, which succeeds. Target: every refusal well under 5 s, and its counter
// peak_rss_growth_MB (growth of the resident peak during one open) under 200 MB; both near the floor.
// Needs the program folder that scripts/build.sh lays out (the template Repository.dat beside the benchmark).

#include "core/modSistema.h"
#include "platform/ScriptedServices.h"
#include "repository/ArquivoPacote.h"
#include "common/MemoriaDoProcesso.h"
#include "common/PacotesHostis.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>

namespace {

const QString kSenha = QStringLiteral("Pk9#zX2!qa");

void abrir(benchmark::State& state, const QString& pacote, const QString& limiteMb, bool abre)
{
    modSistema::GravarIni(QStringLiteral("Package Size Limit MB"), limiteMb);
    qint64 picoKb = 0;
    for (auto _ : state) {
        bool aberto = false;
        picoKb = std::max(picoKb, memoria_do_processo::crescimentoDoPicoKb([&] { aberto = ArquivoPacote::AbrirArquivo(pacote); }));
        if (aberto != abre)
            state.SkipWithError(abre ? "the package was refused" : "the hostile package opened");
    }
    state.counters["peak_rss_growth_MB"] = double(picoKb) / 1024.0;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir pasta;
    qputenv("LUMETRA_HOME", pasta.path().toUtf8());
    QApplication app(argc, argv);
    platform::ScriptedServices servicos;
    modSistema::Idioma = 1;
    modSistema::SenhaPacote = kSenha;
    modSistema::PastaLocal = pasta.filePath(QStringLiteral("Repository"));
    ArquivoPacote::VersaoPrograma = QStringLiteral("1.0.0");

    // The benchmark lies in the program folder, beside the template.
    const QString modelo = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("Repository.dat"));
    if (!QFile::exists(modelo)) {
        std::fprintf(stderr, "%s is missing: scripts/build.sh lays out the program folder\n", qPrintable(modelo));
        return 2;
    }
    const QString oficina = pasta.filePath(QStringLiteral("oficina"));
    QDir().mkpath(oficina);
    const QString normal = QDir(oficina).filePath(QStringLiteral("normal.lum"));
    pacotes_hostis::montarPacote(normal, {{QStringLiteral("Repository.dat"), modelo}}, kSenha);
    benchmark::RegisterBenchmark("floor: the template's own package", [=](benchmark::State& s) { abrir(s, normal, QString(), true); })
        ->Unit(benchmark::kMillisecond);
    int n = 0;
    for (const pacotes_hostis::Caso& c : pacotes_hostis::casos(oficina, modelo)) {
        const QString hostil = QDir(oficina).filePath(QStringLiteral("hostil%1.lum").arg(++n));
        pacotes_hostis::montarPacote(hostil, c.entradas, kSenha);
        const QString limite = QString::fromLatin1(c.limiteMb);
        benchmark::RegisterBenchmark(c.nome, [=](benchmark::State& s) { abrir(s, hostil, limite, false); })
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
