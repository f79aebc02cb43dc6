#pragma once

// What the benchmarks that run the dashboard window share: a program folder of their own, the package's
// Temp with its cube files and working repository, and a main that runs the benchmarks under an offscreen
// QApplication at 15 twips a pixel, in Portuguese.

#include "core/modSistema.h"
#include "pivot/PivotCube.h"
#include "platform/TwipsPerPixel.h"
#include "platform/ado/Connection.h"
#include "repository/modADO.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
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

// The working repository in Temp from the program's schema and the rows of `linhas`, with the repository
// connection open, as after a package was opened.
inline void abrirRepositorio(const QString& linhas)
{
    QFile esquema(QStringLiteral(LUMETRA_SOURCE_DIR "/resources/repository.sql"));
    if (!esquema.open(QIODevice::ReadOnly))
        throw std::runtime_error("resources/repository.sql not found");
    QDir().mkpath(modSistema::PastaTemporaria());
    auto c = platform::ado::Connection::create();
    platform::ado::Connection::Options opcoes;
    opcoes.create = true;
    c->open(arquivoTemp(QStringLiteral("Repository.dat")), opcoes);
    c->executeScript(QString::fromUtf8(esquema.readAll()));
    c->executeScript(linhas);
    c->close();
    modADO::StringConexao = modADO::StringConexaoTemp();
    modADO::Abre_Conexao_ADO();
}

// Runs the benchmarks between `preparar` and `encerrar` (either may be empty), with the application up.
inline int executar(int argc, char** argv, const std::function<void()>& preparar = {},
                    const std::function<void()>& encerrar = {})
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("LUMETRA_HOME", pastaDoPrograma().path().toUtf8());
    QApplication app(argc, argv);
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
