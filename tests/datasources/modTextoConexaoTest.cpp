/*
 * Exercises the enciphering of connection texts with modTextoConexao, from a save under one
 * developer password to a read under the same or another one. Key and password are global state in
 * modSistema, so the fixture resets both around each test, and salvarCom leaves the password it
 * saved with in force for whatever reads next. Damaged texts, texts of another key and a missing
 * key must give an empty optional on reading. The last test takes stored texts through a real
 * SQLite file, closed and opened again, before deciphering them.
 */
#include "core/modSistema.h"
#include "datasources/clsBlowfish.h"
#include "datasources/modTextoConexao.h"
#include "common/TestMain.h"
#include "platform/RuntimeError.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <optional>

namespace {

const QString kChave = QStringLiteral("Vm2&kHs7Ld4Qz9");
const QString kConexao = QStringLiteral("Provider=SQLOLEDB;Data Source=srv01;User ID=sa;Password=x");

// Every test starts from a run with the project's key and no developer mode.
class modTextoConexaoTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        modSistema::ChaveTextoConexao = kChave;
        modSistema::SenhaDesenvolvedor.clear();
    }
    void TearDown() override
    {
        // These globals outlive the fixture, so they are cleared here to keep the key and password
        // from reaching other tests of the same process.
        modSistema::ChaveTextoConexao.clear();
        modSistema::SenhaDesenvolvedor.clear();
    }

    // The password is not restored afterwards: a read that follows runs under the same one unless
    // the caller sets another.
    static QString salvarCom(const QString& senha, const QString& conexao)
    {
        modSistema::SenhaDesenvolvedor = senha;
        return modTextoConexao::CifrarTextoConexao(conexao);
    }
};

TEST_F(modTextoConexaoTest, OnlyTheSavingRunsPasswordReadsTheText)
{
    struct Caso {
        const char* senhaAoSalvar;
        const char* senhaAoLer;
        bool legivel;
    };
    // A password must match exactly: a change of case, a trailing space or no password at all
    // makes the text unreadable, while spaces and characters beyond Latin-1 are kept when both
    // sides agree.
    const Caso casos[] = {
        {"", "", true},
        {"", "dev", false},
        {"Dev#2024", "Dev#2024", true},
        {"Dev#2024", "dev#2024", false},
        {"Dev#2024", "", false},
        {"Dev#2024", "Dev#2024 ", false},
        {" ç€ ", " ç€ ", true},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::string(c.senhaAoSalvar) + " / " + c.senhaAoLer);
        const QString armazenado = salvarCom(QString::fromUtf8(c.senhaAoSalvar), kConexao);
        // Has to come after salvarCom, which overwrites the same global with the saving password.
        modSistema::SenhaDesenvolvedor = QString::fromUtf8(c.senhaAoLer);
        const std::optional<QString> lido = modTextoConexao::DecifrarTextoConexao(armazenado);
        ASSERT_EQ(lido.has_value(), c.legivel);
        if (c.legivel) {
            EXPECT_EQ(*lido, kConexao);
        }
    }
}

TEST_F(modTextoConexaoTest, ConnectionTextComesBackAsTypedUpToASeparator)
{
    struct Caso {
        QString conexao;
        QString lido;
    };
    // Five bars end the text that is read back, so "Server=db;Password=a|||||b;Database=x" returns
    // as "Server=db;Password=a"; four bars are ordinary text. Outer spaces and line ends are not
    // trimmed.
    const Caso casos[] = {
        {QString(), QString()},
        {QStringLiteral("  Data Source=C:\\dados\\base.mdb;  \r\n"), QStringLiteral("  Data Source=C:\\dados\\base.mdb;  \r\n")},
        {QStringLiteral("Server=db;Password=a|||||b;Database=x"), QStringLiteral("Server=db;Password=a")},
        {QStringLiteral("|||||resto"), QString()},
        {QStringLiteral("Password=a||||b"), QStringLiteral("Password=a||||b")},
        {QStringLiteral("Usuário=João;Senha=ç€"), QStringLiteral("Usuário=João;Senha=ç€")},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.conexao.toStdString());
        const QString armazenado = salvarCom(QStringLiteral("dev"), c.conexao);
        const std::optional<QString> lido = modTextoConexao::DecifrarTextoConexao(armazenado);
        // An empty connection text must still come back as a value. Only an unreadable text gives
        // an empty optional, so the two cases stay distinct.
        ASSERT_TRUE(lido.has_value());
        EXPECT_EQ(*lido, c.lido);
    }
}

TEST_F(modTextoConexaoTest, DamagedOrForeignTextsAreNotReadable)
{
    clsBlowfish cifra;
    const QString valido = salvarCom(QString(), kConexao);
    modSistema::SenhaDesenvolvedor.clear();
    // Cutting 1 character leaves a partial block, while cutting 8 leaves whole blocks, so a length
    // check alone cannot refuse the latter. The "no separator" text uses the right key and is
    // refused for its content. The character 0x20AC lies above 255 and so cannot stand for a
    // cipher byte.
    const struct {
        const char* nome;
        QString armazenado;
    } casos[] = {
        {"empty", QString()},
        {"five characters", QStringLiteral("abcde")},
        {"one block", valido.left(8)},
        {"not whole blocks", valido.left(valido.size() - 1)},
        {"last block cut", valido.left(valido.size() - 8)},
        {"no separator", cifra.EncryptString(QStringLiteral("Provider=SQLOLEDB"), kChave)},
        {"empty plain text", cifra.EncryptString(QString(), kChave)},
        {"another key", clsBlowfish().EncryptString(QStringLiteral("|||||") + kConexao, QStringLiteral("OutraChave0000"))},
        {"plain text stored", QStringLiteral("|||||") + kConexao},
        {"wide characters", QString(valido).replace(0, 1, QChar(0x20AC))},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        EXPECT_FALSE(modTextoConexao::DecifrarTextoConexao(c.armazenado).has_value());
    }
    // The undamaged text still reads, which shows that the refusals above come from the changes
    // made to it and not from the key or password in force.
    EXPECT_EQ(modTextoConexao::DecifrarTextoConexao(valido), kConexao);
}

TEST_F(modTextoConexaoTest, EverySaveGivesANewStoredText)
{
    const QString primeiro = salvarCom(QStringLiteral("dev"), kConexao);
    const QString segundo = salvarCom(QStringLiteral("dev"), kConexao);
    // Equal input gives different stored texts of equal length, so two saved texts can be compared
    // only after deciphering them.
    EXPECT_NE(primeiro, segundo);
    EXPECT_EQ(primeiro.size(), segundo.size());
    EXPECT_EQ(modTextoConexao::DecifrarTextoConexao(primeiro), kConexao);
    EXPECT_EQ(modTextoConexao::DecifrarTextoConexao(segundo), kConexao);
}

TEST_F(modTextoConexaoTest, OneInstanceServesARunOfTexts)
{
    // The batch run deciphers every text of a run on one instance.
    QStringList armazenados;
    for (int i = 0; i < 5; ++i)
        armazenados << salvarCom(QStringLiteral("dev"), kConexao + QString::number(i));
    // Each text must decipher correctly whatever the instance handled before it, so nothing may
    // carry over from one text to the next.
    clsBlowfish cifra;
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(modTextoConexao::DecifrarTextoConexao(cifra, armazenados.at(i)), kConexao + QString::number(i));

    clsBlowfish escritor;
    // Saved under "dev", the password left by the last salvarCom, and read by the instance that
    // has already deciphered five texts.
    const QString armazenado = modTextoConexao::CifrarTextoConexao(escritor, kConexao);
    EXPECT_EQ(modTextoConexao::DecifrarTextoConexao(cifra, armazenado), kConexao);
}

TEST_F(modTextoConexaoTest, WithoutTheKeyNothingIsStoredOrRead)
{
    const QString armazenado = salvarCom(QString(), kConexao);
    // Removed only after a valid text exists, so that the read below fails for want of the key.
    // Saving throws in that state, whereas reading returns an empty optional.
    modSistema::ChaveTextoConexao.clear();
    EXPECT_THROW(modTextoConexao::CifrarTextoConexao(kConexao), platform::RuntimeError);
    EXPECT_FALSE(modTextoConexao::DecifrarTextoConexao(armazenado).has_value());
    // Nor does a text enciphered with the published tables read as ours.
    modSistema::ChaveTextoConexao = kChave;
    EXPECT_FALSE(modTextoConexao::DecifrarTextoConexao(clsBlowfish().EncryptString(QStringLiteral("|||||x"), QString()))
                     .has_value());
}

// A real SQLite file with the column as the repository declares it; texts are bound with their
// length so that every character, NUL included, is kept.
class BaseSqlite {
public:
    explicit BaseSqlite(const QString& caminho)
    {
        // A constructor cannot use the ASSERT macros, which return from the function, so a failed
        // open is recorded and the test carries on.
        if (sqlite3_open_v2(caminho.toUtf8().constData(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                            nullptr) != SQLITE_OK)
            ADD_FAILURE() << "cannot open " << caminho.toStdString();
    }
    ~BaseSqlite() { sqlite3_close(m_db); }

    void executar(const char* sql)
    {
        char* erro = nullptr;
        if (sqlite3_exec(m_db, sql, nullptr, nullptr, &erro) != SQLITE_OK)
            ADD_FAILURE() << erro;
        // The message is allocated by SQLite and must be released with its own function; after a
        // success the pointer is null and the call does nothing.
        sqlite3_free(erro);
    }

    void gravar(int id, const QString& texto)
    {
        sqlite3_stmt* st = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(m_db, "INSERT INTO Fonte_Dados (ID_Fonte_Dados, Texto_Conexao) VALUES (?, ?)",
                                     -1, &st, nullptr),
                  SQLITE_OK);
        sqlite3_bind_int(st, 1, id);
        // The length is in bytes, two for each UTF-16 unit: 256 characters are bound as 512.
        // SQLITE_TRANSIENT makes SQLite take its own copy.
        sqlite3_bind_text16(st, 2, texto.utf16(), int(texto.size() * sizeof(char16_t)), SQLITE_TRANSIENT);
        // A non-fatal check, so the statement is finalized even when the insert fails, as it would
        // for an id already present.
        EXPECT_EQ(sqlite3_step(st), SQLITE_DONE);
        sqlite3_finalize(st);
    }

    std::optional<QString> ler(int id)
    {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(m_db, "SELECT Texto_Conexao, typeof(Texto_Conexao) FROM Fonte_Dados WHERE ID_Fonte_Dados = ?",
                               -1, &st, nullptr) != SQLITE_OK)
            return std::nullopt;
        sqlite3_bind_int(st, 1, id);
        std::optional<QString> texto;
        if (sqlite3_step(st) == SQLITE_ROW) {
            // typeof tells the stored type apart from the converted one, since a blob could also
            // be fetched as text.
            EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(st, 1)), "text");
            const auto* dados = static_cast<const char16_t*>(sqlite3_column_text16(st, 0));
            // Asked for after the UTF-16 fetch, so the count belongs to that form. The string is
            // then built by length, not up to the first NUL, and copied before sqlite3_finalize
            // invalidates the pointer.
            const int bytes = sqlite3_column_bytes16(st, 0);
            texto = QString::fromUtf16(dados, bytes / qsizetype(sizeof(char16_t)));
        }
        sqlite3_finalize(st);
        return texto;
    }

private:
    sqlite3* m_db = nullptr;
};

TEST_F(modTextoConexaoTest, StoredTextSurvivesASqliteFile)
{
    const QString caminho = QDir(testing_support::programFolder()).filePath(QStringLiteral("Repository.dat"));
    // A file left by an earlier run would make CREATE TABLE fail and the ids collide.
    QFile::remove(caminho);

    // Every character a cipher byte can become, and stored texts until one holds a NUL and a byte above 127.
    QString todos;
    for (int i = 0; i < 256; ++i)
        todos.append(QChar(i));
    QStringList armazenados;
    bool temNulo = false;
    bool temAlto = false;
    // Stops once both kinds of character have turned up and at least three texts are held, or
    // after 200 attempts.
    for (int i = 0; i < 200 && !(temNulo && temAlto && armazenados.size() >= 3); ++i) {
        const QString t = salvarCom(QStringLiteral("dev"), kConexao + QString::number(i));
        temNulo = temNulo || t.contains(QChar(0));
        temAlto = temAlto || std::any_of(t.begin(), t.end(), [](QChar c) { return c.unicode() >= 0x80; });
        armazenados << t;
    }
    // Without both kinds in the sample the round trip would prove too little, so the test ends
    // here.
    ASSERT_TRUE(temNulo && temAlto);

    {
        // The inner scope closes this connection before the file is opened again, so what is read
        // comes through a new one. Id 1 holds the 256 characters, and stored text i goes under i +
        // 2.
        BaseSqlite base(caminho);
        base.executar("CREATE TABLE Fonte_Dados (ID_Fonte_Dados INTEGER PRIMARY KEY, Texto_Conexao TEXT)");
        base.gravar(1, todos);
        for (int i = 0; i < armazenados.size(); ++i)
            base.gravar(i + 2, armazenados.at(i));
    }

    BaseSqlite reaberta(caminho);
    EXPECT_EQ(reaberta.ler(1), todos);
    for (int i = 0; i < armazenados.size(); ++i) {
        const std::optional<QString> lido = reaberta.ler(i + 2);
        // Fatal, so a missing row ends the test before the optional is dereferenced.
        ASSERT_EQ(lido, armazenados.at(i));
        EXPECT_EQ(modTextoConexao::DecifrarTextoConexao(*lido), kConexao + QString::number(i));
    }
}

} // namespace
