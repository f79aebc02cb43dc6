#pragma once

// What the benchmarks that open packages made elsewhere share: a workshop folder in the program folder where the
// packages are built, with the program's own zip and cipher, around dashboard 1 ("Painel"); the program set up to
// open them as the main window does; and one timed open of a package and its dashboard, as the main window's open
// and the tree's click do it, measured for its time, its memory and how long the event loop waited.

#include "canvas/frmPainel.h"
#include "ui/IDashboardHost.h"
#include "common/MemoriaDoProcesso.h"
#include "core/modSistema.h"
#include "platform/ScriptedServices.h"
#include "repository/modADO.h"
#include "platform/ProgramFolder.h"
#include "platform/ZipArchive.h"
#include "repository/ArquivoPacote.h"
#include "ui/WindowRegistry.h"
#include "PacoteBenchmark.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTimer>
#include <QWidget>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <functional>
#include <stdexcept>

namespace oficina_pacotes {

inline const QString kSenhaPacote = QStringLiteral("Pk9#zX2!qa");

inline QString oficina()
{
    static const QString pasta = [] {
        const QString p = QDir(pacote_benchmark::pastaDoPrograma().path()).filePath(QStringLiteral("oficina"));
        QDir().mkpath(p);
        return p;
    }();
    return pasta;
}

inline QString naOficina(const QString& nome)
{
    return QDir(oficina()).filePath(nome);
}

inline void gravar(const QString& nome, const QByteArray& bytes)
{
    QFile f(naOficina(nome));
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        throw std::runtime_error("a file of the workshop could not be written");
}

// A package of dashboard 1 with the statements given and the workshop's files named.
inline QString pacote(const QString& nome, const QString& linhas, const QStringList& arquivos = {})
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

// The program's secrets, folders and version as the package open needs them.
inline void prepararPrograma()
{
    modSistema::SenhaPacote = kSenhaPacote;
    modSistema::SenhaCubo = QStringLiteral("senha-do-benchmark");
    modSistema::PastaLocal = naOficina(QStringLiteral("Repository"));
    ArquivoPacote::VersaoPrograma = QStringLiteral("1.0.0");
    pacote_benchmark::construirRepositorio(platform::ProgramFolder::filePath(QStringLiteral("Repository.dat")), QString());
}

// The longest time the event loop did not run while this lives: a timer asks every 5 ms.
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
    double maiorMs()
    {
        batida();
        return double(m_maior) / 1e6;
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

// What the opens of one benchmark measured: the last open's outcome, sums of times and the largest peaks.
struct Aberturas {
    int vezes = 0, abertos = 0, caixas = 0;
    qint64 ns = 0, nsPacote = 0;
    double picoMb = 0, crescimentoMb = 0, retidoMb = 0, lacunaMs = 0;

    // Counters "opened" (the share of the opens that opened the dashboard), "open ms" (package and dashboard open to
    // the shown window's first paint), "package ms" (the package open alone), "peak MB" (the process's resident peak
    // during the open), "growth MB" (that peak over what was resident before it), "held MB" (what was resident once
    // the window showed, over what was before), "longest gap ms" (the longest time
    // the event loop did not run from the start of the open to the first paint) and "messages" (boxes shown).
    void relatar(benchmark::State& state) const
    {
        const double n = std::max(vezes, 1);
        state.counters["opened"] = abertos / n;
        state.counters["open ms"] = double(ns) / n / 1e6;
        state.counters["package ms"] = double(nsPacote) / n / 1e6;
        state.counters["peak MB"] = picoMb;
        state.counters["growth MB"] = crescimentoMb;
        state.counters["held MB"] = retidoMb;
        state.counters["longest gap ms"] = lacunaMs;
        state.counters["messages"] = caixas;
    }
};

// One open being measured, from its making: its time, the event loop's longest gap and the process's memory.
class Medicao {
public:
    Medicao()
    {
        memoria_do_processo::zerarPicoDeMemoria();
        m_inicioKb = memoria_do_processo::kbDoProcesso("VmRSS:");
        m_relogio.start();
    }
    qint64 ns() const { return m_relogio.nsecsElapsed(); }
    // The open has ended: its time, its longest gap and the peaks of the process go into medidas; what stays resident
    // over what was before is its return.
    double concluir(Aberturas& medidas)
    {
        medidas.ns += m_relogio.nsecsElapsed();
        medidas.lacunaMs = std::max(medidas.lacunaMs, m_pulsacao.maiorMs());
        const qint64 picoKb = memoria_do_processo::kbDoProcesso("VmHWM:");
        medidas.picoMb = std::max(medidas.picoMb, double(picoKb) / 1024.0);
        medidas.crescimentoMb = std::max(medidas.crescimentoMb, double(picoKb - m_inicioKb) / 1024.0);
        ++medidas.vezes;
        return double(memoria_do_processo::kbDoProcesso("VmRSS:") - m_inicioKb) / 1024.0;
    }

private:
    qint64 m_inicioKb = 0;
    QElapsedTimer m_relogio;
    Pulsacao m_pulsacao;
};

// Opens the package and its dashboard to the shown window's first paint, timed, then (untimed) hands the open
// window to `olhar` (null when the dashboard did not open) and closes every dashboard and the repository.
inline void abrir(benchmark::State& state, const QString& caminho, Aberturas& medidas,
                  const std::function<void(frmPainel*)>& olhar = {})
{
    platform::ScriptedServices servicos;
    Medicao medicao;
    if (!ArquivoPacote::AbrirArquivo(caminho)) {
        const auto caixas = servicos.requestsOf(QStringLiteral("messageBox"));
        const QByteArray porque = "the package was refused: " + (caixas.isEmpty() ? QByteArray() : caixas.first().text.toUtf8());
        state.SkipWithError(porque.constData());
        return;
    }
    medidas.nsPacote += medicao.ns();
    // Without a main window the dashboard shows on its own; it gets the size the main window's area would give it
    // (a window left to size itself would take the size of all its objects).
    const bool aberto = frmPainel::AbrirPainel(QStringLiteral("Painel"), 1,
                                               [](IDashboardHost& painel) { painel.Janela()->resize(1280, 800); });
    QApplication::processEvents();
    QApplication::processEvents();
    medidas.retidoMb = std::max(medidas.retidoMb, medicao.concluir(medidas));
    medidas.abertos += aberto;
    state.PauseTiming();
    const QList<QWidget*> janelas = shell::WindowRegistry::instance().windowsOfKind(QStringLiteral("frmPainel"));
    if (olhar)
        olhar(aberto && !janelas.isEmpty() ? static_cast<frmPainel*>(janelas.last()) : nullptr);
    medidas.caixas = int(servicos.requestsOf(QStringLiteral("messageBox")).size());
    for (QWidget* w : janelas)
        delete w;
    QApplication::processEvents();
    modADO::Fecha_Conexao_ADO();
    state.ResumeTiming();
}

} // namespace oficina_pacotes
