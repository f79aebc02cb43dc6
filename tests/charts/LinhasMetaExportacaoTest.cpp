// Goal lines drawn from the stored goal-line rows, and copying and exporting a chart's picture.

#include "charts/PainelGraficos.h"

#include "canvas/RepositorioTeste.h"
#include "charts/PreenchimentoGrafico.h"
#include "charts/chartcontrol/ChartControl.h"
#include "core/modSistema.h"
#include "repository/clsMetas.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>

namespace charts_test {
namespace {

namespace PG = PreenchimentoGrafico;

// Each test gets its own empty repository, opened in SetUp and closed in TearDown, so goal-line
// rows stored by one test can't be found by another.
class LinhasMetaTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        modSistema::Idioma = 1;
        canvas_test::abrirRepositorioVazio();
    }
    void TearDown() override { modADO::Fecha_Conexao_ADO(); }
};

TEST_F(LinhasMetaTest, EachStoredValueIsALine)
{
    const QLocale ptBR(QStringLiteral("pt_BR"));
    // The first four fields are what is stored and the last three what must be drawn. The axis
    // letter is case-sensitive: "X" gives axis 2, while "x" and "Y" give 0. A stored style of 2
    // gives line style 1, and 1 gives 0. The value text is cut at semicolons and each piece is
    // read on its own, so "10;abc;" leaves just the line at 10: neither "abc" nor the empty piece
    // after the last semicolon counts.
    const struct {
        const char* nome;
        const char* valor;
        const char* eixo;
        qint32 estilo;
        std::vector<double> linhas;
        int eixoLinha;
        int estiloLinha;
    } casos[] = {
        {"two values on the X axis, broken", "100;200", "X", 2, {100, 200}, 2, 1},
        {"a lower-case x is the value axis", "100", "x", 1, {100}, 0, 0},
        {"no value, no line", "", "Y", 1, {}, 0, 0},
        {"a row written in the user's locale", "1500,75", "Y", 1, {1500.75}, 0, 0},
        {"the invariant form", "1500.75;-3", "Y", 2, {1500.75, -3}, 0, 1},
        {"a value that is no number draws nothing", "10;abc;", "Y", 1, {10}, 0, 0},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        const qint32 id = painel::meta(QStringLiteral("Meta"), QString::fromLatin1(c.valor), QString::fromLatin1(c.eixo), c.estilo);
        charts::ChartControl g;
        // Item 0 is set before drawing so the count below also shows that DesenharLinhasMeta
        // replaces what the chart held. The row with no value expects 0 lines, so the old ones
        // must go even when there is nothing to draw.
        g.ConstantLines().item(0).setValue(1.0);
        PG::DesenharLinhasMeta(g, id, ptBR);
        const charts::ChartConstantLines& linhas = g.ConstantLines();
        // This has to be an ASSERT: the loop runs up to the chart's count and indexes c.linhas
        // with it, so a surplus line would read past the end of the vector.
        ASSERT_EQ(linhas.Count(), int(c.linhas.size()));
        for (int i = 0; i < linhas.Count(); ++i) {
            EXPECT_DOUBLE_EQ(linhas.at(i).value(), c.linhas[size_t(i)]);
            EXPECT_EQ(linhas.at(i).axis(), c.eixoLinha);
            EXPECT_EQ(linhas.at(i).Style(), c.estiloLinha);
            EXPECT_EQ(linhas.at(i).Text(), QStringLiteral("Meta"));
            EXPECT_EQ(linhas.at(i).Color(), 0x0000FF);
            EXPECT_EQ(linhas.at(i).Width(), 2);
        }
    }
    // A goal line that is not stored draws none; appending keeps the lines there are.
    charts::ChartControl g;
    PG::DesenharLinhasMeta(g, 999, ptBR);
    EXPECT_EQ(g.ConstantLines().Count(), 0);
    // Axis and style are left to the helper's defaults, as only the number of lines matters here.
    const qint32 duas = painel::meta(QStringLiteral("Duas"), QStringLiteral("1;2"));
    PG::AcrescentarLinhasMeta(g, duas, ptBR);
    // The same goal is appended twice on purpose: two values each time make 2 + 2 = 4 lines, so
    // repeats are kept and not merged.
    PG::AcrescentarLinhasMeta(g, duas, ptBR);
    EXPECT_EQ(g.ConstantLines().Count(), 4);
}

class ExportacaoGraficoTest : public ::testing::Test {
protected:
    // The message texts compared in these tests are Portuguese, so the language is set before each
    // one. The 300 by 200 size is also relied on later, when picture sizes are checked.
    void SetUp() override
    {
        modSistema::Idioma = 1;
        grafico.resize(300, 200);
        bool formato = false;
        // The first row carries the column headings after a corner label, and the next starts with
        // its own label, so the chart gets 7 for Leste and 30 for Norte under 2024.
        QVariantList cabecalho{QStringLiteral("Regiao"), QStringLiteral("Leste"), QStringLiteral("Norte")};
        QVariantList linha{QStringLiteral("2024"), QStringLiteral("7"), QStringLiteral("30")};
        PG::PreencherDados(grafico, QVariantList{QVariant(cabecalho), QVariant(linha)}, 0, formato);
    }

    // Reads just enough for the longest signature compared, four bytes. A file that can't be
    // opened gives an empty array, which starts with none of the signatures, so the check fails
    // instead of passing silently.
    QByteArray inicio(const QString& arquivo) const
    {
        QFile f(arquivo);
        return f.open(QIODevice::ReadOnly) ? f.read(4) : QByteArray();
    }

    platform::ScriptedServices services;
    charts::ChartControl grafico;
    QTemporaryDir pasta;
};

// The name's ending decides the type, whatever filter the dialog was left on, and a bare name takes the type of
// the filter chosen; a name with another ending, or a file that could not be made, is said (naming only the types
// the dialog offers), and only a written file is reported as exported.
TEST_F(ExportacaoGraficoTest, TheNamesEndingChoosesTheTypeAndWhatWasNotWrittenIsSaid)
{
    // Makes an ordinary file called "arquivo". The later case that exports to "arquivo/a.bmp" then
    // treats a file as a folder, so nothing can be created there.
    QFile(pasta.filePath(QStringLiteral("arquivo"))).open(QIODevice::WriteOnly);
    const QByteArray png("\x89PNG", 4), jpeg("\xFF\xD8\xFF", 3), bmp("BM", 2), wmf("\xD7\xCD\xC6\x9A", 4);
    const QString nomeDesconhecido =
        QStringLiteral("O gráfico não foi exportado: o nome do arquivo deve terminar em .png, .bmp ou .wmf.");
    const QString naoGravado = QStringLiteral("Não foi possível gravar o gráfico neste arquivo.");
    // The filter numbers count from 1 in the order PNG, BMP, WMF. An empty formato means no file
    // is expected, and then an empty aviso means no message either, which is the cancelled case.
    const struct {
        const char* nome;
        int filtro;
        QString arquivo; // "" cancels
        QByteArray formato;  // empty: nothing written
        QString aviso;       // the warning when nothing was written
        QString escrito = {}; // the file written, when not the name given
    } casos[] = {
        {"PNG", 1, pasta.filePath(QStringLiteral("a.png")), png, {}},
        {"a JPEG name under the PNG filter", 1, pasta.filePath(QStringLiteral("a.jpg")), jpeg, {}},
        {"a BMP name under the PNG filter", 1, pasta.filePath(QStringLiteral("b.bmp")), bmp, {}},
        {"a WMF name under the PNG filter", 1, pasta.filePath(QStringLiteral("c.WMF")), wmf, {}},
        {"a PNG name under the WMF filter", 3, pasta.filePath(QStringLiteral("d.png")), png, {}},
        {"WMF", 3, pasta.filePath(QStringLiteral("a.wmf")), wmf, {}},
        {"BMP", 2, pasta.filePath(QStringLiteral("e.bmp")), bmp, {}},
        {"no ending under the PNG filter", 1, pasta.filePath(QStringLiteral("sem final")), png, {},
         pasta.filePath(QStringLiteral("sem final.png"))},
        {"no ending under the BMP filter", 2, pasta.filePath(QStringLiteral("b")), bmp, {}, pasta.filePath(QStringLiteral("b.bmp"))},
        {"no ending under the WMF filter", 3, pasta.filePath(QStringLiteral("Vendas 2024")), wmf, {},
         pasta.filePath(QStringLiteral("Vendas 2024.wmf"))},
        {"an unknown ending under the BMP filter", 2, pasta.filePath(QStringLiteral("a.txt")), {}, nomeDesconhecido},
        {"BMP where no file can be made", 2, pasta.filePath(QStringLiteral("arquivo/a.bmp")), {}, naoGravado},
        {"cancelled", 1, QString(), {}, {}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        // The recorded requests pile up across cases, so they are cleared for the counts of one
        // dialog and one message to hold per case. Both answers must be queued before Exportar
        // runs, because it asks for them during the call.
        services.requests.clear();
        services.filterAnswers.enqueue(c.filtro);
        services.fileAnswers.enqueue(c.arquivo);
        PG::Exportar(nullptr, grafico);

        const auto dialogos = services.requestsOf(QStringLiteral("saveFileName"));
        ASSERT_EQ(dialogos.size(), 1);
        const platform::FileDialogRequest& pedido = dialogos.first().fileDialog;
        EXPECT_EQ(pedido.title, QStringLiteral("Exportar gráfico"));
        EXPECT_EQ(pedido.filter.split(QStringLiteral(";;")).size(), 3);
        // The dialog opens on the first filter with no name each time, even after a case that
        // chose filter 3.
        EXPECT_EQ(pedido.filterIndex, 1);
        EXPECT_TRUE(pedido.fileName.isEmpty());

        const auto caixas = services.requestsOf(QStringLiteral("messageBox"));
        if (c.formato.isEmpty()) {
            if (!c.arquivo.isEmpty()) {
                EXPECT_FALSE(QFileInfo(c.arquivo).isFile());
            }
            // Cancelling must be silent: no warning and no success message.
            if (c.aviso.isEmpty()) {
                EXPECT_TRUE(caixas.isEmpty());
                continue;
            }
            ASSERT_EQ(caixas.size(), 1);
            EXPECT_EQ(caixas.first().text, c.aviso + QStringLiteral("\n\n") + c.arquivo);
            EXPECT_EQ(caixas.first().title, QStringLiteral("Atenção"));
            // The mask keeps the icon bits of the message box style, so the check doesn't depend
            // on which buttons are shown.
            EXPECT_EQ(caixas.first().style & 0x70, platform::vbExclamation);
            continue;
        }
        EXPECT_TRUE(inicio(c.escrito.isEmpty() ? c.arquivo : c.escrito).startsWith(c.formato));
        if (!c.escrito.isEmpty()) {
            // With a bare name, only the completed one may exist: "sem final.png" is written and
            // "sem final" is not.
            EXPECT_FALSE(QFileInfo::exists(c.arquivo));
        }
        ASSERT_EQ(caixas.size(), 1);
        EXPECT_EQ(caixas.first().text, QStringLiteral("O gráfico foi exportado com sucesso."));
        EXPECT_EQ(caixas.first().title, QStringLiteral("Informação"));
        EXPECT_EQ(caixas.first().style & 0x70, platform::vbInformation);
    }
    // A PNG is the chart's own picture.
    const QImage imagem(pasta.filePath(QStringLiteral("a.png")));
    EXPECT_EQ(imagem.size(), grafico.size());
}

// The save dialog starts in the folder of the last chart or view exported.
TEST_F(ExportacaoGraficoTest, TheDialogStartsInTheFolderOfTheLastExport)
{
    QTemporaryDir outra;
    // Returns the folder the dialog was opened in, not the one of the file given as its answer.
    // Each call therefore shows what the calls before it left behind.
    auto exportar = [&](const QString& arquivo) {
        services.requests.clear();
        services.fileAnswers.enqueue(arquivo);
        PG::Exportar(nullptr, grafico);
        return services.requestsOf(QStringLiteral("saveFileName")).value(0).fileDialog.folder;
    };
    // The folder is kept in the settings, which outlive a single test, so it is blanked first. The
    // first dialog must then still start in a folder that exists.
    modSistema::GravarIni(QStringLiteral("Export Folder"), QString());
    const QString inicial = exportar(pasta.filePath(QStringLiteral("a.png")));
    EXPECT_TRUE(QFileInfo(inicial).isDir()) << inicial.toStdString();
    // The first export wrote to pasta, so this dialog starts there. Its own answer, a .txt name,
    // is refused, and the next call still sees pasta: a failed export doesn't move the folder.
    // That next call writes b.wmf, so the last one, which is cancelled, starts in outra.
    EXPECT_EQ(exportar(outra.filePath(QStringLiteral("final.txt"))), pasta.path());
    EXPECT_EQ(exportar(outra.filePath(QStringLiteral("b.wmf"))), pasta.path());
    EXPECT_EQ(exportar(QString()), outra.path());
}

TEST_F(ExportacaoGraficoTest, CopyPutsAChartSizedPictureOnTheClipboard)
{
    // Emptied first so that a picture already on the clipboard can't satisfy the checks.
    QApplication::clipboard()->clear();
    ASSERT_TRUE(PG::Copiar(grafico));
    const QImage imagem = QApplication::clipboard()->image();
    EXPECT_EQ(imagem.size(), QSize(300, 200));
    // Images in different pixel formats don't compare equal, and the clipboard may hand back
    // another format than renderImage gives, so both are brought to RGB32 first.
    EXPECT_EQ(imagem.convertToFormat(QImage::Format_RGB32), grafico.renderImage().convertToFormat(QImage::Format_RGB32));
}

} // namespace
} // namespace charts_test
