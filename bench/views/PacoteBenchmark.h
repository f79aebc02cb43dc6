#pragma once

// What the benchmarks that run the dashboard window share: a program folder of their own, the package's
// Temp with its cube files and working repository, and a main that runs the benchmarks under an offscreen
// QApplication at 15 twips a pixel, in Portuguese. The application times the events it delivers: paints, and
// when the last event that could change something ended.

#include "core/modSistema.h"
#include "pivot/PivotCube.h"
#include "platform/TwipsPerPixel.h"
#include "platform/ado/Connection.h"
#include "repository/modADO.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <benchmark/benchmark.h>

#include <functional>
#include <stdexcept>

namespace pacote_benchmark {

inline QTemporaryDir& pastaDoPrograma()
{
    static QTemporaryDir pasta;
    return pasta;
}

inline QString arquivoTemp(const QString& nome)
{
    return QDir(modSistema::PastaTemporaria()).filePath(nome);
}

// Writes the cube as the package's cube file `nome` in Temp, under the package's password.
inline void gravarCubo(pivot::PivotCube& cubo, const QString& nome)
{
    modSistema::SenhaCubo = QStringLiteral("senha-do-benchmark");
    QDir().mkpath(modSistema::PastaTemporaria());
    cubo.setPassword(modSistema::SenhaCubo);
    int opcoes = 3;
    if (!cubo.Save(arquivoTemp(nome), &opcoes))
        throw std::runtime_error("the benchmark cube could not be written");
}

// A repository at caminho, afresh from the program's schema, holding the rows of `linhas`.
inline void construirRepositorio(const QString& caminho, const QString& linhas)
{
    QFile esquema(QStringLiteral(LUMETRA_SOURCE_DIR "/resources/repository.sql"));
    if (!esquema.open(QIODevice::ReadOnly))
        throw std::runtime_error("resources/repository.sql not found");
    QFile::remove(caminho);
    auto c = platform::ado::Connection::create();
    platform::ado::Connection::Options opcoes;
    opcoes.create = true;
    c->open(caminho, opcoes);
    c->executeScript(QString::fromUtf8(esquema.readAll()));
    if (!linhas.isEmpty())
        c->executeScript(linhas);
    c->close();
}

// The working repository in Temp from the program's schema and the rows of `linhas`, with the repository
// connection open, as after a package was opened.
inline void abrirRepositorio(const QString& linhas)
{
    QDir().mkpath(modSistema::PastaTemporaria());
    construirRepositorio(arquivoTemp(QStringLiteral("Repository.dat")), linhas);
    modADO::StringConexao = modADO::StringConexaoTemp();
    modADO::Abre_Conexao_ADO();
}

// The application of the benchmarks: it times the paints it delivers (a window's update request or a paint
// outside one) and notes when the last event that could change what the user sees ended.
class Aplicacao : public QApplication {
public:
    using QApplication::QApplication;

    static Aplicacao& instancia() { return *static_cast<Aplicacao*>(QCoreApplication::instance()); }

    // The clock that the ends are read from, started at zero.
    void zerar()
    {
        m_relogio.start();
        m_fim = 0;
        m_pintura = 0;
        m_pinturas = 0;
    }
    qint64 fimNs() const { return m_fim; }
    qint64 pinturaNs() const { return m_pintura; }
    int pinturas() const { return m_pinturas; }

    // Runs the event loop until nothing was delivered for `calma` ms (timers an action started included).
    void esvaziar(int calma = 100)
    {
        QElapsedTimer quieto;
        quieto.start();
        for (qint64 ultimo = m_fim; quieto.elapsed() < calma;) {
            QCoreApplication::processEvents(QEventLoop::AllEvents);
            if (m_fim != ultimo) {
                ultimo = m_fim;
                quieto.restart();
            }
            QThread::usleep(200);
        }
    }

    bool notify(QObject* alvo, QEvent* evento) override
    {
        if (!m_relogio.isValid())
            return QApplication::notify(alvo, evento);
        const QEvent::Type tipo = evento->type();
        const bool pintura = m_profundidade == 0 && (tipo == QEvent::UpdateRequest || tipo == QEvent::Paint);
        const bool mudanca = pintura || tipo == QEvent::Timer || tipo == QEvent::MetaCall
            || tipo == QEvent::LayoutRequest || tipo == QEvent::DeferredDelete;
        const qint64 inicio = m_relogio.nsecsElapsed();
        ++m_profundidade;
        const bool feito = QApplication::notify(alvo, evento);
        --m_profundidade;
        const qint64 fim = m_relogio.nsecsElapsed();
        if (pintura) {
            m_pintura += fim - inicio;
            ++m_pinturas;
        }
        if (mudanca)
            m_fim = fim;
        return feito;
    }

private:
    QElapsedTimer m_relogio;
    qint64 m_fim = 0, m_pintura = 0;
    int m_pinturas = 0, m_profundidade = 0;
};

// Runs the benchmarks between `preparar` and `encerrar` (either may be empty), with the application up.
inline int executar(int argc, char** argv, const std::function<void()>& preparar = {},
                    const std::function<void()>& encerrar = {})
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("LUMETRA_HOME", pastaDoPrograma().path().toUtf8());
    Aplicacao app(argc, argv);
    platform::TwipsPerPixel::setOverride(15);
    modSistema::Idioma = 1;
    if (preparar)
        preparar();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (encerrar)
        encerrar();
    return 0;
}

} // namespace pacote_benchmark
