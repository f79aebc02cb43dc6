/*
 * Sets up the state a batch-run test starts from and builds the data it works on: rows in the
 * system database, a SQLite sales source and complete package files. SetUp fills process-wide
 * settings and then opens the system database, so the helpers that insert or query rows work only
 * until TearDown closes it. fazerPacote drives the program's own singletons to create, fill and
 * save a package whose connection text points at the file criarFonte writes, so call criarFonte
 * before building cubes that import data. The other helpers read results back from tables, files
 * or an unpacked package.
 */
#include "common/RepositorioModelo.h"
#include "common/TestPaths.h"
#include "refresh/LoteFixture.h"

#include "common/TestMain.h"
#include "core/modSistema.h"
#include "datasources/modTextoConexao.h"
#include "pivot/PivotCube.h"
#include "platform/ProgramFolder.h"
#include "platform/TwipsPerPixel.h"
#include "platform/ZipArchive.h"
#include "refresh/RefreshFixture.h"
#include "refresh/modBancoSistema.h"
#include "repository/ArquivoPacote.h"
#include "repository/clsCarga_Variaveis.h"
#include "repository/clsCarga_Variaveis_Detalhe.h"
#include "repository/clsErro.h"
#include "repository/clsFonte_Dados.h"
#include "repository/modADO.h"

#include <QDir>
#include <QFile>

using platform::Variant;

namespace {

// One fixed name in the program folder, so calling criarFonte again replaces the data behind every
// connection text already handed out by textoConexaoFonte.
QString arquivoFonte()
{
    return QDir(testing_support::programFolder()).filePath(QStringLiteral("fonte-vendas.db"));
}

} // namespace

void LoteTest::SetUp()
{
    // A fatal failure here leaves SetUp at once and skips the test body, but GoogleTest still runs
    // TearDown, which is why TearDown checks banco for null.
    ASSERT_TRUE(pasta.isValid());
    services = std::make_unique<platform::ScriptedServices>();
    services->clock = kRelogio;
    platform::TwipsPerPixel::setOverride(15);
    modSistema::Idioma = 1;
    modSistema::SenhaPacote = kSenhaPacote;
    modSistema::SenhaCubo = kSenhaCubo;
    modSistema::ChaveTextoConexao = kChave;
    modSistema::SenhaRepositorio = QStringLiteral("Rp5%tY7&uI9*o");
    modSistema::SenhaDesenvolvedor.clear();
    modSistema::ArquivoAtual.clear();
    modSistema::PastaLocal = QDir(testing_support::programFolder()).filePath(QStringLiteral("Repository"));
    ArquivoPacote::VersaoPrograma.clear();
    // Both callbacks capture this and sit in static members, so they must be cleared before the
    // fixture object dies; TearDown does that.
    ArquivoPacote::FecharPaineis = [this] { ++paineisFechados; };
    ArquivoPacote::LimparArvore = [this] { ++arvoresLimpas; };
    clsErro::instance().setUltimoErro(0);

    // The repository template that new packages start from.
    const QString modelo = platform::ProgramFolder::filePath(QStringLiteral("Repository.dat"));
    // Built only when absent, so later tests sharing the program folder reuse the same template.
    if (!QFile::exists(modelo))
        testing_support::construirRepositorio(modelo);
    modADO::Fecha_Conexao_ADO();
    modSistema::LimparPastaTemporaria();
    QFile::remove(platform::ProgramFolder::filePath(QStringLiteral("Log.csv")));
    construirBancoSistema();
    // Comes after construirBancoSistema because it opens the database built there.
    banco = modBancoSistema::AbrirBancoSistema();
}

void LoteTest::TearDown()
{
    if (banco)
        banco->close();
    modADO::Fecha_Conexao_ADO();
    modSistema::LimparPastaTemporaria();
    modSistema::ArquivoAtual.clear();
    ArquivoPacote::FecharPaineis = nullptr;
    ArquivoPacote::LimparArvore = nullptr;
    platform::TwipsPerPixel::setOverride(0);
    services.reset();
}

qint32 LoteTest::pacote(const QString& descricao, const QList<std::tuple<int, QString, QString>>& pares)
{
    banco->execute(QStringLiteral("INSERT INTO Pacotes (Descricao) VALUES (?)"), {Variant(descricao)});
    // The key is read before the pairs go in; after the loop, lastInsertId would give the key of a
    // Pacotes_Arquivos row instead.
    const qint32 id = static_cast<qint32>(banco->lastInsertId());
    for (const auto& [ordem, origem, destino] : pares)
        banco->execute(QStringLiteral("INSERT INTO Pacotes_Arquivos (ID_Pacote, Ordem, Arquivo_Origem, Arquivo_Destino) "
                                      "VALUES (?, ?, ?, ?)"),
                       {Variant(id), Variant(ordem), Variant(origem), Variant(destino)});
    return id;
}

qint32 LoteTest::processamento(const QString& descricao, const QList<qint32>& pacotes)
{
    banco->execute(QStringLiteral("INSERT INTO Processamento (Descricao) VALUES (?)"), {Variant(descricao)});
    const qint32 id = static_cast<qint32>(banco->lastInsertId());
    // The list order becomes the stored order: packages {7, 4} give the details (7, 1) and (4, 2).
    for (int i = 0; i < pacotes.size(); ++i)
        banco->execute(
            QStringLiteral("INSERT INTO Processamento_Detalhe (ID_Processamento, ID_Pacote, Ordem) VALUES (?, ?, ?)"),
            {Variant(id), Variant(pacotes[i]), Variant(i + 1)});
    return id;
}

int LoteTest::contar(const QString& sql) const
{
    return banco->execute(sql)->value(0).toInt();
}

// Takes the first column of each row in result order, so a test that compares sequences needs an
// ORDER BY in its query. No rows give an empty list.
QList<Variant> LoteTest::coluna(const QString& sql) const
{
    QList<Variant> valores;
    for (auto rs = banco->execute(sql); !rs->isEOF(); rs->MoveNext())
        valores << rs->value(0);
    return valores;
}

// A file that can't be opened gives a marker text, so a comparison tells it apart from an empty
// file.
QByteArray LoteTest::ler(const QString& arquivo)
{
    QFile f(arquivo);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// A failed ASSERT returns from this helper only and the caller goes on. The QFile destructor
// closes the file, so the bytes are written out once the call returns.
void LoteTest::gravar(const QString& arquivo, const QByteArray& bytes)
{
    QFile f(arquivo);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// Hidden and system files are listed too, so leftovers of those kinds show up; subfolders are not.
// Sorting by name lets a test compare with a fixed list.
QStringList LoteTest::arquivosTemp()
{
    return QDir(modSistema::PastaTemporaria()).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

void LoteTest::criarFonte(const QList<std::pair<QString, double>>& linhas)
{
    // The old file has to go first, or CREATE TABLE would fail on the existing Vendas table.
    QFile::remove(arquivoFonte());
    auto c = platform::ado::Connection::create();
    platform::ado::Connection::Options opcoes;
    opcoes.create = true;
    c->open(arquivoFonte(), opcoes);
    c->executeScript(QStringLiteral("CREATE TABLE Vendas (Regiao TEXT, Valor REAL)"));
    for (const auto& [regiao, valor] : linhas)
        c->execute(QStringLiteral("INSERT INTO Vendas (Regiao, Valor) VALUES (?, ?)"), {Variant(regiao), Variant(valor)});
    c->close();
}

QString LoteTest::textoConexaoFonte() const
{
    return QStringLiteral("Provider=QSQLITE;Data Source=%1").arg(arquivoFonte());
}

QMap<QString, double> LoteTest::somasPorRegiao() const
{
    QMap<QString, double> somas;
    auto c = platform::ado::Connection::create();
    c->open(arquivoFonte());
    for (auto rs = c->execute(QStringLiteral("SELECT Regiao, SUM(Valor) FROM Vendas GROUP BY Regiao")); !rs->isEOF();
         rs->MoveNext())
        somas.insert(rs->value(0).toString(), rs->value(1).toDouble());
    c->close();
    return somas;
}

// The checks are EXPECT, since ASSERT can't be used in a function that returns a value. A failed
// step is therefore reported while the building goes on, and the result may be incomplete.
LoteTest::PacoteFeito LoteTest::fazerPacote(const QString& arquivo, const Conteudo& conteudo)
{
    PacoteFeito feito;
    // An older program saved it, so the run's own stamp shows.
    const QString versao = ArquivoPacote::VersaoPrograma;
    ArquivoPacote::VersaoPrograma = QStringLiteral("0.0.1");
    modSistema::ArquivoAtual.clear();
    EXPECT_TRUE(ArquivoPacote::CriarArquivo());
    const QString senha = modSistema::SenhaDesenvolvedor;
    for (const Fonte& f : conteudo.fontes) {
        // The password is global state read while the connection text is encrypted, so it is set
        // for each source before that call. The earlier value returns after the loop and applies
        // to the variable load.
        modSistema::SenhaDesenvolvedor = f.senhaDesenvolvedor;
        auto& fonte = clsFonte_Dados::instance();
        fonte.Nome = f.nome;
        fonte.Descricao = f.nome;
        fonte.Fonte_Dados_Origem = 2;
        fonte.Texto_Conexao = modTextoConexao::CifrarTextoConexao(textoConexaoFonte());
        fonte.Instrucao_SQL = QStringLiteral("SELECT Regiao, Valor FROM Vendas");
        fonte.Importar_Dados = f.importar;
        fonte.Ativo = f.ativo;
        fonte.Atualizacao = kRelogio;
        EXPECT_TRUE(fonte.Incluir());
        const qint32 id = fonte.ID_Fonte_Dados;
        feito.ids << id;
        // An unbuilt source still has its id in ids but gets no entry in cubos.
        if (!f.construida)
            continue;

        pivot::PivotCube cubo;
        cubo.setPassword(kSenhaCubo);
        cubo.setDCConnectType(5);
        cubo.setDCConnect(textoConexaoFonte());
        cubo.setDCRecordSource(fonte.Instrucao_SQL);
        cubo.Fields().Add(QStringLiteral("Regiao"), QStringLiteral("Região"), pivot::RowArea);
        cubo.Fields().Add(QStringLiteral("Valor"), QStringLiteral("Valor"), pivot::DataArea);
        if (f.importar)
            cubo.RefreshData();
        // Has to follow RefreshData: the cube keeps the rows of the first statement while the cube
        // and the stored source both name the new one.
        if (!f.instrucao.isEmpty()) {
            cubo.setDCRecordSource(f.instrucao);
            fonte.ID_Fonte_Dados = id;
            fonte.Instrucao_SQL = f.instrucao;
            EXPECT_TRUE(fonte.Alterar());
        }
        int opcao = f.importar ? 3 : 2;
        // The cube file is named after the source key, so source 3 gives 3.cub.
        const QString nome = QStringLiteral("%1.cub").arg(id);
        const QString cub = QDir(modSistema::PastaTemporaria()).filePath(nome);
        EXPECT_TRUE(cubo.Save(cub, &opcao));
        feito.cubos.insert(nome, ler(cub));
    }
    modSistema::SenhaDesenvolvedor = senha;
    if (!conteudo.consultas.isEmpty()) {
        auto& carga = clsCarga_Variaveis::instance();
        carga.Descricao = QStringLiteral("Totais");
        carga.Texto_Conexao = modTextoConexao::CifrarTextoConexao(textoConexaoFonte());
        carga.Ativo = true;
        EXPECT_TRUE(carga.Incluir());
        for (const QString& consulta : conteudo.consultas) {
            auto& detalhe = clsCarga_Variaveis_Detalhe::instance();
            detalhe.ID_Carga_Variavel = carga.ID_Carga_Variavel;
            detalhe.Instrucao_SQL = consulta;
            EXPECT_TRUE(detalhe.Incluir());
        }
    }
    // Written after the cubes, so a given name such as 1.cub overwrites the built cube, while
    // cubos still holds the earlier bytes.
    for (const auto& [nome, bytes] : conteudo.arquivosTemp)
        gravar(QDir(modSistema::PastaTemporaria()).filePath(nome), bytes);
    // The path must be queued before the save, which takes its destination from the scripted file
    // dialog.
    services->fileAnswers.enqueue(arquivo);
    EXPECT_TRUE(ArquivoPacote::SalvarArquivo());
    ArquivoPacote::VersaoPrograma = versao;
    return feito;
}

QString LoteTest::desempacotar(const QString& arquivo)
{
    // The counter is static and keeps growing, so unpacking the same package twice gives two
    // folders that can be compared.
    static int contador = 0;
    const QString destino = pasta.filePath(QStringLiteral("aberto-%1").arg(++contador));
    QDir().mkpath(destino);
    EXPECT_EQ(platform::ZipArchive::unpack(arquivo, destino, kSenhaPacote), platform::ZipArchive::Ok) << arquivo.toStdString();
    return destino;
}
