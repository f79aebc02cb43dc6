/*
 * Makes repositories, journals and zip packages on disk for tests of what is refused on open, and
 * composes the message expected for each. casos copies a template repository per variant, changes
 * the copy by SQL through alterar or by raw bytes through danificarIndice, writes the journals
 * diarioQuente composes, and returns a table of entries and expected results; montarPacote turns
 * the entries of one row into a package. Canarios has to live while the journal cases run, because
 * one journal names its file relative to the working folder.
 */
#include "common/PacotesHostis.h"

#include "core/modSistema.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QtEndian>

#include <sqlite3.h>
#include <zip.h>

#include <stdexcept>

namespace pacotes_hostis {

namespace {

// Replaces the whole content of the file; a failed open or a short write throws, so that no case
// is built on a missing file.
void gravar(const QString& caminho, const QByteArray& dados)
{
    QFile f(caminho);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(dados) != dados.size())
        throw std::runtime_error("cannot write " + caminho.toStdString());
}

// A copy of the template changed the way someone else's tool could, around our own connection's limits.
QString repositorio(const QString& modelo, const QString& caminho, const char* sql)
{
    // QFile::copy refuses to overwrite, so a copy left by an earlier run has to go first. When
    // there is none, remove just returns false.
    QFile::remove(caminho);
    if (!QFile::copy(modelo, caminho))
        throw std::runtime_error("cannot copy the template to " + caminho.toStdString());
    alterar(caminho, sql);
    return caminho;
}

// A big-endian 32-bit number, as SQLite's journal holds its numbers.
QByteArray be32(quint32 n)
{
    QByteArray b(4, Qt::Uninitialized);
    qToBigEndian(n, b.data());
    return b;
}

QByteArray ler(const QString& caminho)
{
    QFile f(caminho);
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read " + caminho.toStdString());
    return f.readAll();
}

// Eight bytes that diarioQuente writes twice: at the start of the journal and again after the
// super-journal's name.
const QByteArray kMagicoDiario = QByteArray::fromHex("d9d505f920a163d7");

} // namespace

// Composes the journal in memory only; the caller writes it. Its page size is read from banco, so
// that it agrees with the database it will lie beside.
QByteArray diarioQuente(const QString& banco, quint32 paginas, const QByteArray& superDiario)
{
    const QByteArray cabecalho = ler(banco).left(100);
    if (cabecalho.size() < 100)
        throw std::runtime_error("not a database: " + banco.toStdString());
    // The page size is the big-endian 16-bit number at offset 16: bytes 10 00 give 4096. 65536
    // does not fit in 16 bits, so the format writes it as 1.
    const quint32 tamanhoPagina = qFromBigEndian<quint16>(cabecalho.constData() + 16) == 1 ? 65536
                                                                                           : qFromBigEndian<quint16>(cabecalho.constData() + 16);
    // The header: no page records follow it, and its sector is 512 bytes; the file is as long as the
    // largest sector SQLite assumes before it reads the header.
    QByteArray j = kMagicoDiario + be32(0) + be32(0) + be32(paginas) + be32(512) + be32(tamanhoPagina);
    // The magic number and five 32-bit numbers make 28 bytes, so 4068 zeros follow and the
    // super-journal's record begins at offset 4096.
    j.append(QByteArray(4096 - j.size(), '\0'));
    // The super-journal's name closes the journal: the lock page's number, the name, its length, the
    // sum of its bytes and the journal's magic number.
    quint32 soma = 0;
    // The sum is taken modulo 2^32 over char values. Where char is signed, a byte above 0x7F
    // lowers it: 0xC3 counts as -61.
    for (const char c : superDiario)
        soma += quint32(qint32(c));
    // The lock page is the one that holds the byte at 1 GiB: with pages of 4096 bytes, 1073741824
    // / 4096 + 1 = 262145.
    j += be32(0x40000000u / tamanhoPagina + 1) + superDiario + be32(quint32(superDiario.size())) + be32(soma) + kMagicoDiario;
    return j;
}

// Keeps the error text instead of throwing at once, so that the handle and SQLite's message are
// released on every path before the exception leaves.
void alterar(const QString& caminho, const char* sql)
{
    sqlite3* db = nullptr;
    std::string erro;
    if (sqlite3_open(QFile::encodeName(caminho).constData(), &db) != SQLITE_OK) {
        erro = "cannot open " + caminho.toStdString();
    } else {
        char* texto = nullptr;
        // sqlite3_exec runs the statements of sql in order and stops at the first that fails;
        // those before it keep their effect unless sql opened a transaction.
        if (sqlite3_exec(db, sql, nullptr, nullptr, &texto) != SQLITE_OK)
            erro = std::string(sql) + ": " + (texto ? texto : "");
        sqlite3_free(texto);
    }
    // Also needed after a failed open, which usually still hands out a handle; closing a null one
    // does nothing.
    sqlite3_close(db);
    if (!erro.empty())
        throw std::runtime_error(erro);
}

// libzip reads the source files only in zip_close, so each e.arquivo has to stay in place until
// then, and a file that cannot be read may show up as an error only at the end.
void montarPacote(const QString& destino, const QList<Entrada>& entradas, const QString& senha)
{
    int erro = 0;
    zip_t* z = zip_open(QFile::encodeName(destino).constData(), ZIP_CREATE | ZIP_TRUNCATE, &erro);
    if (!z)
        throw std::runtime_error("cannot create " + destino.toStdString());
    const QByteArray chave = senha.toUtf8();
    for (const Entrada& e : entradas) {
        zip_source_t* fonte = zip_source_file(z, QFile::encodeName(e.arquivo).constData(), 0, 0);
        // Without the overwrite flag a name given twice is an error, so two entries of the same
        // name throw.
        const zip_int64_t i = fonte ? zip_file_add(z, e.nome.toUtf8().constData(), fonte, ZIP_FL_ENC_UTF_8) : -1;
        if (i < 0) {
            // The archive owns the source only once zip_file_add succeeds; after a failure it is
            // still ours to free. Freeing null, when the source itself could not be made, does
            // nothing.
            zip_source_free(fonte);
            zip_discard(z);
            throw std::runtime_error("cannot add " + e.arquivo.toStdString());
        }
        zip_set_file_compression(z, zip_uint64_t(i), e.comprimir ? ZIP_CM_DEFLATE : ZIP_CM_STORE, 0);
        if (e.cifrar)
            zip_file_set_encryption(z, zip_uint64_t(i), ZIP_EM_AES_256, chave.constData());
    }
    if (zip_close(z) != 0) {
        // A zip_close that fails leaves the archive open, so it has to be discarded to release it.
        zip_discard(z);
        throw std::runtime_error("cannot write " + destino.toStdString());
    }
}

// Writes all the files first and builds the table last. Rows share files, so a test must not
// change one between cases.
QList<Caso> casos(const QString& oficina, const QString& modelo)
{
    const QDir pasta(oficina);
    // The recursion has no end condition, and each row carries a blob of 100 million bytes:
    // reading the view to its end would never finish.
    const QString visao = repositorio(modelo, pasta.filePath(QStringLiteral("visao.dat")),
        "DROP TABLE Configuracoes;"
        "CREATE VIEW Configuracoes AS WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r) "
        "SELECT n AS ID_Configuracao, zeroblob(100000000) AS Versao_Arquivo FROM r;");
    // With this trigger, a single update of Configuracoes would empty two other tables.
    const QString gatilho = repositorio(modelo, pasta.filePath(QStringLiteral("gatilho.dat")),
        "CREATE TRIGGER Zerar AFTER UPDATE ON Configuracoes BEGIN DELETE FROM Paineis; DELETE FROM Categorias; END;");
    // A blob of 17 MiB in one column. The bytes are random, so they hardly compress, and the case
    // stores the entry without deflating it.
    const QString bolha = repositorio(modelo, pasta.filePath(QStringLiteral("bolha.dat")),
        "UPDATE Configuracoes SET Versao_Arquivo = randomblob(17 * 1024 * 1024) WHERE ID_Configuracao = 1;");
    // Rows that keep to the schema but not to what the program reads.
    const QString nomes = repositorio(modelo, pasta.filePath(QStringLiteral("nomes.dat")),
        "INSERT INTO Categorias (Nome) VALUES (hex(randomblob(8388576)));"
        "INSERT INTO Paineis (Nome, Descricao, ID_Categoria, Barra_Horizontal, Barra_Vertical, Exibir_Barras, Cor, Largura, Altura) "
        "VALUES (hex(randomblob(8388576)), '', 2, 0, 0, -1, '16777215', 15360, 11520);");
    // A dashboard with ordinary values, put before the change in each of the three variants below,
    // which refer to it as ID_Painel 1.
    const char* painel = "INSERT INTO Paineis (Nome, Descricao, ID_Categoria, Barra_Horizontal, Barra_Vertical, Exibir_Barras, Cor, "
                         "Largura, Altura) VALUES ('Painel 1', '', 1, 0, 0, -1, '16777215', 15360, 11520);";
    // SQLite keeps a text that does not convert to a number as text, even in a numeric column,
    // unless the table is strict; the UPDATE therefore succeeds.
    const QString textoEmNumero = repositorio(modelo, pasta.filePath(QStringLiteral("texto.dat")),
        (QByteArray(painel) + "UPDATE Paineis SET Barra_Vertical = 'muito' WHERE ID_Painel = 1;").constData());
    // The width is the largest integer SQLite can hold, so adding any positive position to it
    // overflows 64 bits.
    const QString largura = repositorio(modelo, pasta.filePath(QStringLiteral("largura.dat")),
        (QByteArray(painel) + "INSERT INTO Paineis_Objetos (ID_Painel, Nome, Posicao_X, Posicao_Y, Largura, Altura, Texto) "
                              "VALUES (1, 'lblTexto', 0, 0, 9223372036854775807, 300, 'texto');").constData());
    const QString cor = repositorio(modelo, pasta.filePath(QStringLiteral("cor.dat")),
        (QByteArray(painel) + "UPDATE Paineis SET Cor = 'branco' WHERE ID_Painel = 1;").constData());
    const QString data = repositorio(modelo, pasta.filePath(QStringLiteral("data.dat")),
        "INSERT INTO Variaveis (Nome, Valor, Ind_Gerado, Atualizacao) VALUES ('Meta', '10', 0, 1e300);");

    // Quick to make: the index is built with its cheap expression, and only the schema's text
    // changes afterwards.
    const QString lento = repositorio(modelo, pasta.filePath(QStringLiteral("lento.dat")), kIndiceLento);

    // An index damaged after the rows were written: its root page garbled, or emptied so that the
    // dashboard's objects are found by nothing.
    const QString paginaIlegivel = repositorio(modelo, pasta.filePath(QStringLiteral("pagina.dat")), linhasDeTextos(3, QStringLiteral("texto")).constData());
    danificarIndice(paginaIlegivel, "Paineis_Objetos_ID_Painel", Dano::PaginaIlegivel);
    const QString indiceVazio = repositorio(modelo, pasta.filePath(QStringLiteral("vazio.dat")), linhasDeTextos(3, QStringLiteral("texto")).constData());
    // The table keeps its three rows; only the way to them through the index is lost.
    danificarIndice(indiceVazio, "Paineis_Objetos_ID_Painel", Dano::IndiceVazio);

    const QString perfil = pasta.filePath(QStringLiteral(".profile"));
    const QString zeros = pasta.filePath(QStringLiteral("zeros.cub"));
    const QString grande = pasta.filePath(QStringLiteral("grande.cub"));
    const QString logo = pasta.filePath(QStringLiteral("logo.png"));
    gravar(perfil, "echo hi\n");
    // 4 MiB of zeros deflate to a few KiB, near the limit of about a thousand to one that deflate
    // can reach.
    gravar(zeros, QByteArray(4 << 20, '\0'));
    // 2 MiB that do not compress, stored as they are, against the limit of "1" in their case.
    gravar(grande, aoAcaso(2 << 20));
    gravar(logo, aoAcaso(1000));

    // Journals beside the repository: two name a file outside Temp as their super-journal, by its
    // full path and relative to the working folder; the third says the file held 1 TiB.
    const QString canario = pasta.filePath(QStringLiteral("canario.ini"));
    // intactos compares the file with this very text, so the two have to change together.
    gravar(canario, "[Lumetra]\n");
    const quint32 paginas = qFromBigEndian<quint32>(ler(modelo).constData() + 28); // as many as it holds
    const QString diarioAbsoluto = pasta.filePath(QStringLiteral("absoluto-journal"));
    const QString diarioRelativo = pasta.filePath(QStringLiteral("relativo-journal"));
    const QString diarioEnorme = pasta.filePath(QStringLiteral("enorme-journal"));
    // The journal holds no page records and gives the page count the template already has, so
    // rolling it back would change no page; the visible effect would be the loss of the file it
    // names.
    gravar(diarioAbsoluto, diarioQuente(modelo, paginas, QFile::encodeName(canario)));
    gravar(diarioRelativo, diarioQuente(modelo, paginas, QFile::encodeName(kCanarioRelativo)));
    // 2^40 / 4096 = 268435456 pages, which makes 1 TiB when the template's pages are of 4096
    // bytes.
    gravar(diarioEnorme, diarioQuente(modelo, quint32((qint64(1) << 40) / 4096), QFile::encodeName(canario)));

    const QString repositorioDat = QStringLiteral("Repository.dat");
    const QString diario = QStringLiteral("Repository.dat-journal");
    // 252 letters and ".png" make 256 bytes, one more than the 255 that common Linux file systems
    // allow in a name.
    const QString nomeLongo = QString(252, QLatin1Char('n')) + QStringLiteral(".png");
    const Texto entrada = Texto::CausaEntradaNaoPermitida;
    const Texto irregular = Texto::CausaEntradaIrregular;
    const Texto valor = Texto::CausaValorIlegivel;
    // An entry given only a name and a file is encrypted and deflated; a third value of false
    // leaves it unencrypted, a fourth stores it. Rows with message 466 expect no cause and no
    // object.
    return {
        {"a view in place of a table", {{repositorioDat, visao}}, "", 460, Texto::CausaEsquemaDiferente, QStringLiteral("view Configuracoes")},
        {"a trigger of its own", {{repositorioDat, gatilho}}, "", 460, Texto::CausaEsquemaDiferente, QStringLiteral("trigger Zerar")},
        {"an expression index whose one call is slow", {{repositorioDat, lento}}, "", 460, Texto::CausaEsquemaDiferente,
         QStringLiteral("index Lento")},
        {"a value larger than any the program writes", {{repositorioDat, bolha, true, false}}, "", 460, valor, QStringLiteral("Configuracoes")},
        {"an entry whose name begins with a dot", {{repositorioDat, modelo}, {QStringLiteral(".profile"), perfil}}, "", 460, irregular, {}},
        {"an entry that expands a thousand times", {{repositorioDat, modelo}, {QStringLiteral("1.cub"), zeros}}, "", 466, {}, {}},
        {"a total above the limit", {{repositorioDat, modelo}, {QStringLiteral("1.cub"), grande, true, false}}, "1", 466, {}, {}},
        {"an entry without encryption", {{repositorioDat, modelo, false}}, "", 460, irregular, {}},
        {"an entry with a 256-byte name", {{repositorioDat, modelo}, {nomeLongo, logo}}, "", 460, irregular, {}},
        {"a hot journal naming a file outside Temp by its full path", {{repositorioDat, modelo}, {diario, diarioAbsoluto}}, "", 460, entrada, diario},
        {"a hot journal naming a file outside Temp by a relative name", {{repositorioDat, modelo}, {diario, diarioRelativo}}, "", 460, entrada, diario},
        {"a hot journal of a 1 TiB file", {{repositorioDat, modelo}, {diario, diarioEnorme}}, "", 460, entrada, diario},
        {"a write-ahead log", {{repositorioDat, modelo}, {QStringLiteral("Repository.dat-wal"), logo}}, "", 460, entrada,
         QStringLiteral("Repository.dat-wal")},
        {"a super-journal", {{repositorioDat, modelo}, {QStringLiteral("Repository.dat-mj5A0B1C2D"), canario}}, "", 460, entrada,
         QStringLiteral("Repository.dat-mj5A0B1C2D")},
        {"the repository's name in another case", {{repositorioDat, modelo}, {QStringLiteral("repository.dat"), logo}}, "", 460, entrada,
         QStringLiteral("repository.dat")},
        {"two names of 16 MiB", {{repositorioDat, nomes}}, "", 460, valor, QStringLiteral("Categorias")},
        {"a text in a number column", {{repositorioDat, textoEmNumero}}, "", 460, valor, QStringLiteral("Paineis")},
        {"a width of 2^63-1", {{repositorioDat, largura}}, "", 460, valor, QStringLiteral("Paineis_Objetos")},
        {"a dashboard colour that is no number", {{repositorioDat, cor}}, "", 460, valor, QStringLiteral("Paineis")},
        {"a date beyond the calendar", {{repositorioDat, data}}, "", 460, valor, QStringLiteral("Variaveis")},
        {"an index page that is no page", {{repositorioDat, paginaIlegivel}}, "", 460, Texto::CausaRepositorioDanificado,
         QStringLiteral("index Paineis_Objetos_ID_Painel")},
        {"an index that finds no row", {{repositorioDat, indiceVazio}}, "", 460, Texto::CausaRepositorioDanificado,
         QStringLiteral("index Paineis_Objetos_ID_Painel")},
    };
}

// Finds the index's root page through SQLite, then closes the database and overwrites that page in
// the file directly, since SQLite itself would not write such a page.
void danificarIndice(const QString& caminho, const char* indice, Dano dano)
{
    sqlite3* db = nullptr;
    sqlite3_stmt* consulta = nullptr;
    qint64 raiz = 0;
    if (sqlite3_open(QFile::encodeName(caminho).constData(), &db) == SQLITE_OK &&
        sqlite3_prepare_v2(db, "SELECT rootpage FROM sqlite_schema WHERE type = 'index' AND name = ?", -1, &consulta, nullptr) == SQLITE_OK) {
        sqlite3_bind_text(consulta, 1, indice, -1, SQLITE_STATIC);
        if (sqlite3_step(consulta) == SQLITE_ROW)
            raiz = sqlite3_column_int64(consulta, 0);
    }
    // The statement goes first: sqlite3_close refuses to close a connection that still has one.
    sqlite3_finalize(consulta);
    sqlite3_close(db);
    // raiz stays 0 when the open, the prepare or the lookup fails, so this one check covers them
    // all. Page 1 holds the schema table and is never the root of an index.
    if (raiz < 2)
        throw std::runtime_error(std::string("no index ") + indice + " in " + caminho.toStdString());
    QFile f(caminho);
    if (!f.open(QIODevice::ReadWrite))
        throw std::runtime_error("cannot write " + caminho.toStdString());
    const QByteArray cabecalho = f.read(100);
    const quint16 tamanhoNoArquivo = qFromBigEndian<quint16>(cabecalho.constData() + 16);
    const qint64 tamanho = tamanhoNoArquivo == 1 ? 65536 : tamanhoNoArquivo;
    QByteArray pagina;
    if (dano == Dano::PaginaIlegivel) {
        // The first byte of a b-tree page gives its type, and 0xDE is none of the types SQLite
        // knows.
        pagina = QByteArray(tamanho / 2, '\xde') + QByteArray(tamanho / 2, '\xad');
    } else {
        // A leaf of an index b-tree: no free block, no cell, its cells' area starting at the page's end.
        pagina = QByteArray(tamanho, '\0');
        pagina[0] = '\x0a';
        // Bytes 5 and 6 say where the cells' area starts: 10 00 for pages of 4096 bytes. 65536
        // does not fit in them and is written as 0.
        qToBigEndian<quint16>(quint16(tamanho == 65536 ? 0 : tamanho), pagina.data() + 5);
    }
    // Pages count from 1, so root page 5 of a file with 4096-byte pages starts at byte 16384.
    if (!f.seek((raiz - 1) * tamanho) || f.write(pagina) != pagina.size())
        throw std::runtime_error("cannot write " + caminho.toStdString());
}

// Returns SQL for alterar and runs nothing itself. The recursive query gives its first row before
// it tests the limit, so a quantos of 0 still makes one text.
QByteArray linhasDeTextos(int quantos, const QString& texto, const QList<std::pair<QString, QString>>& variaveis)
{
    // Doubles the quotes inside the text, as SQL wants: d'ouro becomes 'd''ouro'. The parameter is
    // a copy because replace changes it in place.
    const auto literal = [](QString t) { return QLatin1Char('\'') + t.replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\''); };
    QString sql = QStringLiteral("INSERT INTO Paineis (ID_Painel, Nome, Descricao, ID_Categoria, Barra_Horizontal, Barra_Vertical, "
                                 "Exibir_Barras, Cor, Largura, Altura) VALUES (1, 'Painel', '', 1, 0, 0, -1, '16777215', 15360, 11520);");
    // The texts form a grid of 40 columns: i = 41 lands at x = 375, y = 300. The columns take
    // 15000 of the 15360 width; from i = 1520 on, a text reaches below the height of 11520.
    sql += QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ") + QString::number(quantos)
           + QStringLiteral(") INSERT INTO Paineis_Objetos (ID_Painel, Nome, Posicao_X, Posicao_Y, Largura, Altura, Texto, Visivel, "
                            "ID_Marcador, ID_Meta, ID_Painel_Objeto_Base, Cor, Fonte, Fonte_Tamanho) "
                            "SELECT 1, 'lblTexto', (i % 40) * 375, (i / 40) * 300, 375, 300, ")
           + literal(texto) + QStringLiteral(", 1, 1, 1, 0, '0', 'DejaVu Sans', 8 FROM n;");
    // The name is quoted here but the value goes in as SQL, so a text value has to bring its own
    // quotes, as those of cadeiaDeVariaveis do.
    for (const auto& [nome, valor] : variaveis)
        sql += QStringLiteral("INSERT INTO Variaveis (Nome, Valor, Ind_Gerado) VALUES (") + literal(nome) + QStringLiteral(", ") + valor
               + QStringLiteral(", 0);");
    return sql.toUtf8();
}

// For n = 2, V000 is {V001}{V001} and V001 is {V002}{V002}, which makes four mentions of V002. The
// last name quoted, V002 here, is not defined by the chain.
QList<std::pair<QString, QString>> cadeiaDeVariaveis(int n)
{
    const auto nome = [](int i) { return QStringLiteral("V%1").arg(i, 3, 10, QLatin1Char('0')); };
    QList<std::pair<QString, QString>> cadeia;
    for (int i = 0; i < n; ++i)
        cadeia.append({nome(i), QStringLiteral("'{%1}{%1}'").arg(nome(i + 1))});
    return cadeia;
}

// quantos counts the repository too: 3 gives Repository.dat, f00001.txt and f00002.txt, and 1 or
// less gives the repository alone.
QList<Entrada> entradasMiudas(const QString& oficina, const QString& modelo, int quantos)
{
    const QDir pasta(QDir(oficina).filePath(QStringLiteral("miudas")));
    if (!QDir().mkpath(pasta.path()))
        throw std::runtime_error("cannot make " + pasta.path().toStdString());
    QList<Entrada> entradas{{QStringLiteral("Repository.dat"), modelo}};
    for (int i = 1; i < quantos; ++i) {
        const QString nome = QStringLiteral("f%1.txt").arg(i, 5, 10, QLatin1Char('0'));
        gravar(pasta.filePath(nome), QByteArray::number(i));
        entradas.append({nome, pasta.filePath(nome)});
    }
    return entradas;
}

QByteArray aoAcaso(qsizetype tamanho)
{
    QByteArray b(tamanho, Qt::Uninitialized);
    // The fixed seed makes the bytes repeat from run to run.
    QRandomGenerator gerador(7);
    // Fills whole 32-bit words, so tamanho has to be a multiple of four: 20 bytes are five words.
    gerador.fillRange(reinterpret_cast<quint32*>(b.data()), tamanho / 4);
    return b;
}

// Lays out the local header, the raw data, the central directory and the end record in turn; sizes
// and offsets are taken from out as it grows.
void pacoteAesCurto(const QString& destino)
{
    const QByteArray nome = "Repository.dat";
    // An AES-256 entry needs 16 bytes of salt, 2 of password check and 10 of authentication code,
    // 28 in all, before any data.
    const QByteArray cruas = aoAcaso(20);
    QByteArray out;
    // Zip numbers are little-endian: u16(0x9901) writes 01 99, and u32 writes its low half first.
    const auto u16 = [&](quint16 v) { out.append(char(v & 0xFF)).append(char(v >> 8)); };
    const auto u32 = [&](quint32 v) {
        u16(quint16(v & 0xFFFF));
        u16(quint16(v >> 16));
    };
    // The AES extra field: AE-2, AES-256, deflated.
    const auto extra = [&] {
        u16(0x9901);
        // Counts the bytes after this field: 2 + 2 + 1 + 2 = 7. With the four of the tag and this
        // length, the extra field takes the 11 bytes that comum declares.
        u16(7);
        u16(2);
        out.append("AE");
        out.append(char(3));
        u16(8);
    };
    // What the local and the central header share: versions, flags, method 99, time, CRC, sizes, name and extra lengths.
    const auto comum = [&] {
        for (const quint16 v : {quint16(51), quint16(1), quint16(99), quint16(0), quint16(0x21)})
            u16(v);
        // The CRC is zero because AE-2 entries leave it out and rely on the authentication code.
        u32(0);
        u32(quint32(cruas.size()));
        u32(1 << 20);
        u16(quint16(nome.size()));
        u16(11);
    };
    u32(0x04034b50);
    comum();
    out.append(nome);
    extra();
    out.append(cruas);
    // The local header of 30 bytes, the name of 14, the extra field of 11 and the data of 20 put
    // the central directory at offset 75.
    const qsizetype diretorio = out.size();
    u32(0x02014b50);
    // The version that made the entry exists only in the central header, so it is written ahead of
    // the shared fields.
    u16(0x033F);
    comum();
    for (int i = 0; i < 3; ++i)
        u16(0); // comment, disk, internal attributes
    u32(0); // external attributes
    u32(0); // the local header's offset
    out.append(nome);
    extra();
    const qsizetype tamanhoDiretorio = out.size() - diretorio;
    u32(0x06054b50);
    for (const quint16 v : {quint16(0), quint16(0), quint16(1), quint16(1)})
        u16(v);
    u32(quint32(tamanhoDiretorio));
    u32(quint32(diretorio));
    u16(0);
    gravar(destino, out);
}

// For 460, CausaValorIlegivel and "Paineis", gives text 460, two carriage returns, the cause's
// text, a space and Paineis. Without a cause, objeto is ignored.
QString mensagem(int texto, const std::optional<Texto>& causa, const QString& objeto)
{
    QString m = modSistema::ObterTexto(texto);
    if (causa) {
        m += QStringLiteral("\r\r") + modSistema::ObterTexto(*causa);
        if (!objeto.isEmpty())
            m += QLatin1Char(' ') + objeto;
    }
    return m;
}

// Moves the whole process to oficina/trabalho, so relative paths used meanwhile resolve there.
// oficina should be an absolute path, because intactos resolves it again after the move.
Canarios::Canarios(const QString& oficina) : m_oficina(oficina), m_antes(QDir::currentPath())
{
    const QDir trabalho(QDir(oficina).filePath(QStringLiteral("trabalho")));
    if (!QDir().mkpath(trabalho.path()))
        throw std::runtime_error("cannot make " + trabalho.path().toStdString());
    gravar(trabalho.filePath(kCanarioRelativo), "[Lumetra]\n");
    QDir::setCurrent(trabalho.path());
}

Canarios::~Canarios()
{
    QDir::setCurrent(m_antes);
}

// False as well until casos has written canario.ini into the same oficina.
bool Canarios::intactos() const
{
    const QDir oficina(m_oficina);
    const auto conteudo = [](const QString& caminho) {
        QFile f(caminho);
        // A missing or unreadable file gives an empty array, which differs from the expected text
        // and so counts as damaged.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    return conteudo(oficina.filePath(QStringLiteral("canario.ini"))) == "[Lumetra]\n" &&
           conteudo(oficina.filePath(QStringLiteral("trabalho/")) + kCanarioRelativo) == "[Lumetra]\n";
}

} // namespace pacotes_hostis
