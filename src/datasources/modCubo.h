#pragma once

#include <QDateTime>
#include <QString>

#include <functional>

namespace pivot {
class PivotCube;
}
namespace platform {
class RuntimeError;
}

// The building of a data source's cube file Temp/<id>.cub, the file every view of the source loads:
// a fresh engine is set up from the source's row and its field rows, fetches every row when the
// source imports its data, and saves the file. No window: the designer, the tests and the benchmarks
// call it alike; the caller listens to the engine's LoadProgress for notices and cancel.
namespace modCubo {

// The number of a source that cannot be read: no connection text, a connection that cannot be
// opened, a statement or field expression refused or failing at the source.
inline constexpr int FalhaFonte = -2147467259;

// The cube file of a source: Temp/<id>.cub, the id in plain decimal digits.
QString CaminhoCubo(qint32 idFonteDados);

// What the batch run gives a build besides its source: the folder of the package it refreshes, which the source's
// relative file paths are read against (the open package's otherwise), and the seconds its fetch may take (the
// designer's builds take as long as the source needs).
struct Lote {
    QString pastaPacote;
    qint32 limiteSegundos = 0;
};

// Builds the cube of the source on the given engine, which should be new: sets it up (cube
// password, load settings, connection, statement, look), declares one engine field per field row
// of a known area, fetches all rows when the source imports its data and saves the file with or
// without its data. The save replaces the file whole or not at all, so a build that fails keeps the
// older file. A fetch that a listener of LoadProgress cancels saves nothing either: the engine keeps
// the rows read so far, the source keeps its older file (or none), so that no dashboard shows part of
// the rows as the whole. Leaves clsFonte_Dados holding the row as stored.
// With `ceder`, the file is written on a thread of its own while `ceder` lets the caller's window go on
// (platform::BackgroundWork); the engine is touched by nothing else meanwhile. With `lote`, the build is the batch
// run's.
// False: a repository read failed and was reported there. Throws platform::RuntimeError for every
// other failure: FalhaFonte for the source, 75 for a file that cannot be written, others for field
// settings the engine refuses.
bool GerarCubo(qint32 idFonteDados, pivot::PivotCube& cubo, const std::function<void()>& ceder = {},
               const Lote* lote = nullptr);
// True when the cube was built from this statement and connection text: the ones a build gives the engine, which
// its file keeps. A source saved since with others (a Save whose build failed or was cancelled) differs.
bool ConstruidoCom(const pivot::PivotCube& cubo, const QString& instrucao, const QString& textoConexao);

// The whole seconds between two readings of the clock, rounded. A clock whose second reading is
// earlier (a time of day that went past midnight) counts on into the next day.
qint32 SegundosDecorridos(const QDateTime& inicio, const QDateTime& fim);

// What a running build shows: "Processando... 1.234.567 registros lidos (61.728 por segundo)", in the
// program's language; the rate only once some time has passed.
QString TextoProgresso(qint64 registros, qint64 milissegundos);
// What a running build shows until the first row comes: "Aguardando o primeiro registro... 12 s", the whole
// seconds since the build began.
QString TextoEspera(qint64 milissegundos);
// What the designer says after a build that did not finish, whatever stopped it: the source's settings were saved
// and its cube was not built; the source keeps its older cube file or, when it had none, has no cube file yet.
QString TextoNaoGerado(bool cuboAnterior);
// After a cancelled build: that it was cancelled, then TextoNaoGerado.
QString TextoCancelado(bool cuboAnterior);
// The reason a failed build gives: for a source that cannot be read, the request to check it, else that the cube
// could not be built; then the failure's own description.
QString MotivoDaFalha(const platform::RuntimeError& erro);
// After a failed build: its reason (none when another message has given it), then TextoNaoGerado.
QString TextoFalhou(const QString& motivo, bool cuboAnterior);

} // namespace modCubo
