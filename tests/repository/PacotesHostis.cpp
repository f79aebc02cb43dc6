/*
 * Prepares the material for packages that are to be refused and writes such packages as zip
 * archives. casos copies a template repository, alters the copies with SQL through plain SQLite,
 * writes a few loose files and returns descriptions that hold paths, not contents. montarPacote
 * turns a description's entries into an archive, so the work folder and the template must stay in
 * place until it has run.
 */
#include "repository/PacotesHostis.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>

#include <sqlite3.h>
#include <zip.h>

#include <stdexcept>

namespace pacotes_hostis {

namespace {

void gravar(const QString& caminho, const QByteArray& dados)
{
    QFile f(caminho);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(dados) != dados.size())
        throw std::runtime_error("cannot write " + caminho.toStdString());
}

// A copy of the template changed the way someone else's tool could, around our own connection's limits.
QString repositorio(const QString& modelo, const QString& caminho, const char* sql)
{
    // QFile::copy does not overwrite, so a copy left by an earlier run has to go first.
    QFile::remove(caminho);
    if (!QFile::copy(modelo, caminho))
        throw std::runtime_error("cannot copy the template to " + caminho.toStdString());
    alterar(caminho, sql);
    return caminho;
}

} // namespace

void alterar(const QString& caminho, const char* sql)
{
    sqlite3* db = nullptr;
    std::string erro;
    if (sqlite3_open(QFile::encodeName(caminho).constData(), &db) != SQLITE_OK) {
        erro = "cannot open " + caminho.toStdString();
    } else {
        char* texto = nullptr;
        if (sqlite3_exec(db, sql, nullptr, nullptr, &texto) != SQLITE_OK)
            erro = std::string(sql) + ": " + (texto ? texto : "");
        sqlite3_free(texto);
    }
    // sqlite3_open normally hands back a handle even when it fails, so this close serves both
    // branches and the throw waits for it.
    sqlite3_close(db);
    if (!erro.empty())
        throw std::runtime_error(erro);
}

void montarPacote(const QString& destino, const QList<Entrada>& entradas, const QString& senha)
{
    int erro = 0;
    zip_t* z = zip_open(QFile::encodeName(destino).constData(), ZIP_CREATE | ZIP_TRUNCATE, &erro);
    if (!z)
        throw std::runtime_error("cannot create " + destino.toStdString());
    const QByteArray chave = senha.toUtf8();
    for (const Entrada& e : entradas) {
        zip_source_t* fonte = zip_source_file(z, QFile::encodeName(e.arquivo).constData(), 0, 0);
        const zip_int64_t i = fonte ? zip_file_add(z, e.nome.toUtf8().constData(), fonte, ZIP_FL_ENC_UTF_8) : -1;
        if (i < 0) {
            // libzip takes over the source only when zip_file_add succeeds. After a failed add,
            // such as a repeated name, it is still ours to free; freeing null does nothing.
            zip_source_free(fonte);
            zip_discard(z);
            throw std::runtime_error("cannot add " + e.arquivo.toStdString());
        }
        zip_set_file_compression(z, zip_uint64_t(i), e.comprimir ? ZIP_CM_DEFLATE : ZIP_CM_STORE, 0);
        if (e.cifrar)
            zip_file_set_encryption(z, zip_uint64_t(i), ZIP_EM_AES_256, chave.constData());
    }
    // The entries' files are read here, not when they were added. A failed close leaves z open,
    // hence the discard.
    if (zip_close(z) != 0) {
        zip_discard(z);
        throw std::runtime_error("cannot write " + destino.toStdString());
    }
}

QList<Caso> casos(const QString& oficina, const QString& modelo)
{
    const QDir pasta(oficina);
    // The recursion has no end and each row carries a blob of 100,000,000 bytes, so a full read
    // would never finish. Creating the view runs none of it.
    const QString visao = repositorio(modelo, pasta.filePath(QStringLiteral("visao.dat")),
        "DROP TABLE Configuracoes;"
        "CREATE VIEW Configuracoes AS WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r) "
        "SELECT n AS ID_Configuracao, zeroblob(100000000) AS Versao_Arquivo FROM r;");
    const QString gatilho = repositorio(modelo, pasta.filePath(QStringLiteral("gatilho.dat")),
        "CREATE TRIGGER Zerar AFTER UPDATE ON Configuracoes BEGIN DELETE FROM Paineis; DELETE FROM Categorias; END;");
    const QString bolha = repositorio(modelo, pasta.filePath(QStringLiteral("bolha.dat")),
        "UPDATE Configuracoes SET Versao_Arquivo = randomblob(17 * 1024 * 1024) WHERE ID_Configuracao = 1;");
    const QString perfil = pasta.filePath(QStringLiteral(".profile"));
    const QString zeros = pasta.filePath(QStringLiteral("zeros.cub"));
    const QString grande = pasta.filePath(QStringLiteral("grande.cub"));
    gravar(perfil, "echo hi\n");
    // 4 << 20 is 4,194,304 equal bytes, which deflate to a few kilobytes. The 2,097,152 random
    // bytes below do not shrink and exceed the limit of 1 MB their case sets.
    gravar(zeros, QByteArray(4 << 20, '\0'));
    gravar(grande, aoAcaso(2 << 20));

    const QString repositorioDat = QStringLiteral("Repository.dat");
    // The flags after a path are cifrar, then comprimir: "true, false" is encrypted but stored,
    // and a lone false is unencrypted but still deflated.
    return {
        {"a view in place of a table", {{repositorioDat, visao}}, "", 460},
        {"a trigger of its own", {{repositorioDat, gatilho}}, "", 460},
        {"a value larger than any the program writes", {{repositorioDat, bolha, true, false}}, "", 460},
        {"an entry whose name begins with a dot", {{repositorioDat, modelo}, {QStringLiteral(".profile"), perfil}}, "", 460},
        {"an entry that expands a thousand times", {{repositorioDat, modelo}, {QStringLiteral("1.cub"), zeros}}, "", 466},
        {"a total above the limit", {{repositorioDat, modelo}, {QStringLiteral("1.cub"), grande, true, false}}, "1", 466},
        {"an entry without encryption", {{repositorioDat, modelo, false}}, "", 460},
    };
}

QByteArray aoAcaso(qsizetype tamanho)
{
    QByteArray b(tamanho, Qt::Uninitialized);
    // The fixed seed repeats the sequence; 2,097,152 bytes take 524,288 words of 32 bits.
    QRandomGenerator gerador(7);
    gerador.fillRange(reinterpret_cast<quint32*>(b.data()), tamanho / 4);
    return b;
}

} // namespace pacotes_hostis
