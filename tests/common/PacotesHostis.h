#pragma once

#include <lumetra/Texto.h>

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

// Packages made by hand the way another tool could make them, each refused on open for a reason of its
// own. The package and batch-run tests check the refusal; bench/repository measures what a refusal costs.
namespace pacotes_hostis {

// One entry of a package: a file under a name, encrypted or not, deflated or stored.
struct Entrada {
    QString nome;
    QString arquivo;
    bool cifrar = true;
    bool comprimir = true;
};

struct Caso {
    const char* nome;
    QList<Entrada> entradas;
    const char* limiteMb;          // "Package Size Limit MB" for this case
    int texto;                     // the message that names the refusal
    std::optional<Texto> causa;    // what the package was found to be, under text 460
    QString objeto;                // the file, table or schema object the cause names
};

// The name a hot journal of the cases gives as its super-journal relative to the working folder: a
// test that runs them makes a file of this name there, which must survive every case.
inline const QString kCanarioRelativo = QStringLiteral("canario-relativo.ini");

// What gives a repository of the template an index of its own on Categorias whose expression would take hours to
// compute for one row (one call of instr over texts of 16 and 8 million characters, which no progress check of a
// statement can stop): made on a cheap expression, then given that one in the schema table, as another tool could.
// A check that evaluated it before it knew the schema would not end.
inline constexpr char kIndiceLento[] =
    "CREATE INDEX Lento ON Categorias (instr(Nome, 'x'));"
    "PRAGMA writable_schema = ON;"
    "UPDATE sqlite_schema SET sql = 'CREATE INDEX Lento ON Categorias (instr(printf(''%.*c'', 16000000, ''a''), "
    "printf(''%.*c'', 8000000, ''a'') || ''b''))' WHERE name = 'Lento';"
    "PRAGMA writable_schema = OFF;";

// Runs sql on the SQLite file at caminho, as another tool could; throws std::runtime_error.
void alterar(const QString& caminho, const char* sql);

// Writes a zip package of the entries, encrypted under senha; throws std::runtime_error.
void montarPacote(const QString& destino, const QList<Entrada>& entradas, const QString& senha);

// The rollback journal that a crash in the middle of a change leaves beside the SQLite file banco (a
// "hot" one, which SQLite rolls back when it next reads the file): its header says the file held
// paginas pages before the change, and it names superDiario as the super-journal of the change,
// which SQLite deletes once the rollback is done.
QByteArray diarioQuente(const QString& banco, quint32 paginas, const QByteArray& superDiario);

// Writes into oficina the repositories and files the cases are made of, from the template repository
// modelo, and returns the cases; the file oficina/canario.ini, which a journal of the cases names by its
// full path, must survive every case. Throws std::runtime_error.
QList<Caso> casos(const QString& oficina, const QString& modelo);

// How an index of a repository is damaged: its root page overwritten with bytes that are no page, or
// made a leaf that holds nothing, so that a lookup through it finds no row and reports nothing.
enum class Dano { PaginaIlegivel, IndiceVazio };

// Damages the index named indice of the SQLite file at caminho, as a disk or another tool could.
// Throws std::runtime_error.
void danificarIndice(const QString& caminho, const char* indice, Dano dano);

// The rows of a dashboard 1 with texts, for a repository of the template: `quantos` texts each holding
// `texto`, and the variables given as a name and an SQL expression of the value.
QByteArray linhasDeTextos(int quantos, const QString& texto, const QList<std::pair<QString, QString>>& variaveis = {});
// A chain of n variables, V000 quoting V001 twice, V001 quoting V002 twice and so on: text {V000},
// taken in turn, would be 2^n tokens. As variables for linhasDeTextos.
QList<std::pair<QString, QString>> cadeiaDeVariaveis(int n);

// `quantos` tiny files written into oficina, as entries of a package beside the repository modelo:
// a package of more entries than any a user makes. Throws std::runtime_error.
QList<Entrada> entradasMiudas(const QString& oficina, const QString& modelo, int quantos);

// Bytes that do not compress, the same on every run.
QByteArray aoAcaso(qsizetype tamanho);

// A package written byte by byte, as another tool could: its one entry, Repository.dat, an AES-256 entry whose 20
// bytes of raw data cannot hold its salt, check and code, though it says it unpacks to 1 MiB.
void pacoteAesCurto(const QString& destino);

// The message of a refusal: text texto, then what the package was found to be and what it names.
QString mensagem(int texto, const std::optional<Texto>& causa = std::nullopt, const QString& objeto = QString());

// The files the journals of the cases name as their super-journal: oficina/canario.ini, which casos
// writes, and kCanarioRelativo in a folder of oficina that is the working folder while this lives.
class Canarios {
public:
    explicit Canarios(const QString& oficina);
    ~Canarios();
    Canarios(const Canarios&) = delete;
    Canarios& operator=(const Canarios&) = delete;

    // Both files are there as they were written.
    bool intactos() const;

private:
    QString m_oficina;
    QString m_antes;
};

} // namespace pacotes_hostis
