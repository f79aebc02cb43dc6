/*
 * Builds cubes from saved sources and checks what ends up on disk. Most cases follow one path:
 * incluirFonte stores a source with its field rows, modCubo::GerarCubo fills the cube it is given
 * and writes the file, and carregarCubo reads that file back for the assertions. Expected figures
 * come from consultarOrigem, which queries the source database directly and so does not depend on
 * the cube code. The failure cases first put marker bytes where the file goes, then check that
 * they survive. The last tests cover the elapsed time and the progress and failure texts, and need
 * no source, only the program language set beforehand.
 */
#include "datasources/CuboFixture.h"

#include "common/TestMain.h"
#include "core/IdiomaPrograma.h"
#include "datasources/modCubo.h"
#include "pivot/DataItem.h"
#include "pivot/PivotCube.h"
#include "platform/RuntimeError.h"
#include "repository/clsFonte_Dados.h"
#include "repository/modADO.h"
#include "shell/modSistema.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cmath>

using platform::Variant;

namespace {

// The outer spaces, the line break and the closing semicolon matter. The tests compare
// DCRecordSource with this exact text, and the import must still read its 1000 rows, so tidying
// the literal would weaken both checks.
const QString kInstrucao = QStringLiteral("  SELECT Regiao, Loja, Canal, Valor, Qtd\n  FROM Vendas ;  ");

// Two row fields (places 1 and 3), a column, a filter, the value and a calculated half of it, and a
// row of an area code in the wrong case.
QList<CampoGuardado> camposCompletos()
{
    // Later rows refer to earlier ones by varName: agregarPor and the calculated expression both
    // point at ID5_Valor. Renaming that field means changing each of these strings and the
    // expectations in the first test.
    return {
        {.posicao = QStringLiteral("1L"), .ordem = 1, .nome = QStringLiteral("Regiao"), .caption = QStringLiteral("Regi\u00e3o"),
         .varName = QStringLiteral("ID1_Regiao"), .agregarPor = QStringLiteral("ID5_Valor"),
         .expressaoTotal = QStringLiteral("groupsum(ID5_Valor)")},
        {.posicao = QStringLiteral("1L"), .ordem = 3, .nome = QStringLiteral("Loja"), .caption = QStringLiteral("Loja"),
         .varName = QStringLiteral("ID2_Loja"), .classificacao = 2, .ordenacao = 1, .tipoTotal = 4,
         .agregarPor = QStringLiteral("ID5_Valor"), .expressaoTotal = QStringLiteral("groupsum(ID5_Valor) / 2"),
         .tituloTotal = QStringLiteral("Subtotal")},
        {.posicao = QStringLiteral("1l"), .ordem = 2, .nome = QStringLiteral("Canal"), .caption = QStringLiteral("Perdido"),
         .varName = QStringLiteral("ID7_Canal")},
        {.posicao = QStringLiteral("2C"), .ordem = 1, .nome = QStringLiteral("Canal"), .caption = QStringLiteral("Canal"),
         .varName = QStringLiteral("ID3_Canal"), .ordenacao = 1},
        {.posicao = QStringLiteral("3F"), .ordem = 1, .nome = QStringLiteral("Qtd"), .caption = QStringLiteral("Quantidade"),
         .varName = QStringLiteral("ID4_Qtd"), .dataType = 2},
        {.posicao = QStringLiteral("4D"), .ordem = 1, .nome = QStringLiteral("Valor"), .caption = QStringLiteral("Valor"),
         .varName = QStringLiteral("ID5_Valor"), .dataType = 2, .agregacao = 0, .formato = QStringLiteral("#,##0.00")},
        {.posicao = QStringLiteral("4D"), .ordem = 2, .nome = QStringLiteral("ID5_Valor / 2"), .caption = QStringLiteral("Metade"),
         .varName = QStringLiteral("ID6_Metade"), .dataType = 2, .agregacao = 0, .formato = QStringLiteral("#,##0"),
         .exibirComo = 3, .calculado = true},
    };
}

} // namespace

class modCuboTest : public CuboTest {};

TEST_F(modCuboTest, TheFileCarriesTheSettingsLookAndEveryFieldRowOfAKnownArea)
{
    // The true asks for the data to be imported; the same statement and fields are stored with
    // false further down, and there the cube stays without rows.
    const qint32 id = incluirFonte(QStringLiteral("Completa"), kInstrucao, true, camposCompletos());
    pivot::PivotCube gerado;
    ASSERT_TRUE(modCubo::GerarCubo(id, gerado));
    // The shared source row is left as stored.
    EXPECT_EQ(clsFonte_Dados::instance().ID_Fonte_Dados, id);
    EXPECT_EQ(clsFonte_Dados::instance().Nome, QStringLiteral("Completa"));
    // The file is named after the source's id, so a source with id 7 is expected at 7.cub in the
    // temporary folder.
    EXPECT_EQ(arquivoCubo(id), QDir(modSistema::PastaTemporaria()).filePath(QStringLiteral("%1.cub").arg(id)));

    // From here on the checks read the cube loaded from disk, not gerado. A setting that was
    // applied in memory but not written to the file would therefore show up as a difference.
    const std::unique_ptr<pivot::PivotCube> cubo = carregarCubo(id);
    EXPECT_EQ(cubo->factRowCount(), 1000);
    // Each pair holds the value read and the value expected. The failure message gives only the
    // index, counted from 0, so "setting 2" is FieldsBackColor and "setting 15" is DCConnectType;
    // a pair inserted in the middle shifts the later numbers.
    const std::pair<qint32, qint32> numeros[] = {
        {cubo->BackColor(), 16777215},        {cubo->CubeBackColor(), 16777215},   {cubo->FieldsBackColor(), 10910312},
        {cubo->FieldsForeColor(), 16777215},  {cubo->HeadingsBackColor(), 12153171}, {cubo->HeadingsForeColor(), 16777215},
        {cubo->GridColor(), 14737632},        {cubo->TotalsBackColor(), 15724527}, {cubo->FilteredFieldBackColor(), 10910312},
        {cubo->FilteredFieldForeColor(), 16777215}, {cubo->GridStyle(), 1},      {cubo->ColStyle(), 0},
        {cubo->RowStyle(), 0},                {cubo->BorderStyle(), 0},            {cubo->CursorStyle(), 0},
        {cubo->DCConnectType(), 5},           {cubo->LoadProgressNotifyDelay(), 50}, {cubo->DCQueryTimeOut(), 0},
        {cubo->NumericSettingB(), 0},
    };
    for (std::size_t i = 0; i < std::size(numeros); ++i)
        EXPECT_EQ(numeros[i].first, numeros[i].second) << "setting " << i;
    EXPECT_EQ(cubo->DCConnect(), conexaoOrigem());
    // The statement is kept in the file exactly as it was stored, with its spaces and semicolon.
    EXPECT_EQ(cubo->DCRecordSource(), kInstrucao);

    // The expected weights differ between the entries. If several of these properties shared one
    // font object, making the totals bold would make the others bold too, and this table would
    // catch it.
    const struct {
        const char* nome;
        QSharedPointer<pivot::PivotFont> fonte;
        bool negrito;
        bool italico;
    } fontes[] = {
        {"Font", cubo->Font(), false, false},         {"TotalsFont", cubo->TotalsFont(), true, false},
        {"FooterFont", cubo->FooterFont(), false, false}, {"FieldFont", cubo->FieldFont(), false, false},
        {"HeadingsFont", cubo->HeadingsFont(), false, false}, {"FilteredFieldFont", cubo->FilteredFieldFont(), true, true},
    };
    for (const auto& f : fontes) {
        SCOPED_TRACE(f.nome);
        EXPECT_EQ(f.fonte->Name(), QStringLiteral("Segoe UI"));
        EXPECT_DOUBLE_EQ(f.fonte->Size(), 9);
        EXPECT_EQ(f.fonte->Bold(), f.negrito);
        EXPECT_EQ(f.fonte->Italic(), f.italico);
    }
    // The header font is the one checked here that must not receive the common typeface.
    EXPECT_NE(cubo->HeaderFont()->Name(), QStringLiteral("Segoe UI"));

    // Rows, columns, filters, values, each by place; the row of an unknown area code added nothing.
    const struct {
        const char* nome;
        const char* caption;
        const char* varName;
        int orientacao;
        // Positions start at 0 and restart in each area. Regiao and Loja are stored at places 1
        // and 3 and come out as 0 and 1, so gaps in the stored order close up; Valor and its half
        // are likewise 0 and 1 among the values.
        int posicao;
    } esperados[] = {
        {"Regiao", "Regi\u00e3o", "ID1_Regiao", pivot::RowArea, 0}, {"Loja", "Loja", "ID2_Loja", pivot::RowArea, 1},
        {"Canal", "Canal", "ID3_Canal", pivot::ColumnArea, 0},       {"Qtd", "Quantidade", "ID4_Qtd", pivot::PageArea, 0},
        {"Valor", "Valor", "ID5_Valor", pivot::DataArea, 0},         {"ID5_Valor / 2", "Metade", "ID6_Metade", pivot::DataArea, 1},
    };
    const pivot::FieldCollection campos = cubo->Fields();
    // This has to be an ASSERT: the loop below indexes esperados with the cube's own field count,
    // and a seventh field would read past the end of the array.
    ASSERT_EQ(campos.Count(), int(std::size(esperados)));
    for (int i = 0; i < campos.Count(); ++i) {
        SCOPED_TRACE(esperados[i].nome);
        const pivot::Field campo = campos.Item(i);
        EXPECT_EQ(campo.Name(), QString::fromUtf8(esperados[i].nome));
        EXPECT_EQ(campo.Caption(), QString::fromUtf8(esperados[i].caption));
        EXPECT_EQ(campo.VarName(), QString::fromUtf8(esperados[i].varName));
        EXPECT_EQ(campo.Orientation(), esperados[i].orientacao);
        EXPECT_EQ(campo.Position(), esperados[i].posicao);
    }
    const pivot::Field regiao = campos.Item(0);
    const pivot::Field loja = campos.Item(1);
    // A total type of 0 sets nothing, not even the expression stored with it.
    EXPECT_EQ(regiao.GroupFooterType(QStringLiteral("ID5_Valor")), 0);
    EXPECT_EQ(regiao.GroupFooterExpression(QStringLiteral("ID5_Valor")), QString());
    EXPECT_EQ(loja.GroupFooterType(QStringLiteral("ID5_Valor")), 4);
    EXPECT_EQ(loja.GroupFooterExpression(QStringLiteral("ID5_Valor")), QStringLiteral("groupsum(ID5_Valor) / 2"));
    // A group total belongs to one value field, the one named in agregarPor. The Loja row names
    // ID5_Valor, so the total for ID6_Metade stays unset.
    EXPECT_EQ(loja.GroupFooterType(QStringLiteral("ID6_Metade")), 0);
    // Unlike the type and the expression, the caption is read without naming a value field, so
    // there is one for the whole group.
    EXPECT_EQ(loja.GroupFooterCaption(), QStringLiteral("Subtotal"));
    // The stored classificacao of 2 arrives as RankStyle and the stored ordenacao of 1 as
    // SortType. The two numbers differ, so swapping the two columns would be noticed.
    EXPECT_EQ(loja.RankStyle(), 2);
    EXPECT_EQ(loja.SortType(), 1);
    EXPECT_EQ(campos.Item(2).SortType(), 1);
    EXPECT_EQ(campos.Item(3).DataType(), 2);
    const pivot::Field valor = campos.Item(4);
    const pivot::Field metade = campos.Item(5);
    EXPECT_FALSE(valor.Calculated());
    EXPECT_EQ(valor.NumberFormat(), QStringLiteral("#,##0.00"));
    EXPECT_EQ(valor.AggregateFunc(), 0);
    EXPECT_TRUE(metade.Calculated());
    // The stored exibirComo of 3 arrives as DisplayAs.
    EXPECT_EQ(metade.DisplayAs(), 3);
    EXPECT_EQ(metade.NumberFormat(), QStringLiteral("#,##0"));
}

TEST_F(modCuboTest, EveryShopsSumAndCountAndTheGrandTotalEqualTheSource)
{
    // The statement returns all columns of the table while only three fields are laid out. Valor
    // is stored with agregacao 0 and compared with SUM, Qtd with agregacao 1 and compared with
    // COUNT.
    const qint32 id = incluirFonte(
        QStringLiteral("Lojas"), QStringLiteral("SELECT * FROM Vendas"), true,
        {{.posicao = QStringLiteral("1L"), .nome = QStringLiteral("Loja"), .caption = QStringLiteral("Loja"),
          .varName = QStringLiteral("ID1_Loja")},
         {.posicao = QStringLiteral("4D"), .nome = QStringLiteral("Valor"), .caption = QStringLiteral("Valor"),
          .varName = QStringLiteral("ID2_Valor"), .dataType = 2, .agregacao = 0},
         {.posicao = QStringLiteral("4D"), .ordem = 2, .nome = QStringLiteral("Qtd"), .caption = QStringLiteral("Qtd"),
          .varName = QStringLiteral("ID3_Qtd"), .dataType = 2, .agregacao = 1}});
    pivot::PivotCube gerado;
    ASSERT_TRUE(modCubo::GerarCubo(id, gerado));
    const std::unique_ptr<pivot::PivotCube> cubo = carregarCubo(id);
    // The loaded cube is recalculated before its row count, headings or values are read.
    cubo->RecalcData();

    QHash<QString, std::pair<double, double>> esperado;
    for (const auto& linha : consultarOrigem(QStringLiteral("SELECT Loja, SUM(Valor), COUNT(Qtd) FROM Vendas GROUP BY Loja")))
        esperado.insert(linha[0].toString(), {linha[1].toDouble(), linha[2].toDouble()});
    // An aggregate query without GROUP BY yields exactly one row, so taking element 0 needs no
    // check of its own.
    const QList<Variant> totais = consultarOrigem(QStringLiteral("SELECT SUM(Valor), COUNT(Qtd) FROM Vendas")).at(0);
    ASSERT_EQ(esperado.size(), 7);
    ASSERT_EQ(cubo->ColCount(), 2);
    // Seven shops plus the grand total make 8 rows. The 2 columns are the two value fields, as no
    // field lies in the column area.
    ASSERT_EQ(cubo->RowCount(), 8);
    QStringList vistas;
    for (int r = 0; r < cubo->RowCount(); ++r) {
        // Depth 0 marks the grand total. It is recognised by depth and not by index, so the test
        // does not depend on whether the total comes first or last.
        if (cubo->GetRowDepth(r) == 0) {
            // The sums get a tolerance because adding doubles in a different order can change the
            // last digits; the counts are whole numbers and are compared without that allowance.
            EXPECT_NEAR(cubo->DataValue(r, 0), totais[0].toDouble(), 1e-6);
            EXPECT_DOUBLE_EQ(cubo->DataValue(r, 1), totais[1].toDouble());
            continue;
        }
        const QString loja = cubo->RowHeading(r, 1).toString();
        vistas << loja;
        // The key must be known before it is used below: operator[] on a non-const QHash inserts a
        // zero pair for a missing key, which would turn an unexpected shop into a confusing
        // difference from 0.
        ASSERT_TRUE(esperado.contains(loja)) << loja.toStdString();
        EXPECT_NEAR(cubo->DataValue(r, 0), esperado[loja].first, 1e-6) << loja.toStdString();
        EXPECT_DOUBLE_EQ(cubo->DataValue(r, 1), esperado[loja].second) << loja.toStdString();
    }
    // With 8 rows in the cube, seven shop entries leave exactly one row of depth 0, which proves
    // that the grand total was compared and not skipped.
    EXPECT_EQ(vistas.size(), 7);
}

TEST_F(modCuboTest, ASourceThatDoesNotImportKeepsItsDefinitionWithoutData)
{
    const qint32 id = incluirFonte(QStringLiteral("Dinamica"), kInstrucao, false, camposCompletos());
    pivot::PivotCube gerado;
    int avisos = 0;
    // The listener is connected before the build, and its count must stay 0: a source that does
    // not import sends no progress notice at all.
    pivot::connectDirect(&gerado, &pivot::PivotCube::LoadProgress, [&](qint32, pivot::CancelFlag*) { ++avisos; });
    ASSERT_TRUE(modCubo::GerarCubo(id, gerado));
    EXPECT_EQ(avisos, 0);
    EXPECT_EQ(gerado.factRowCount(), 0);
    const std::unique_ptr<pivot::PivotCube> cubo = carregarCubo(id);
    EXPECT_TRUE(cubo->isDynamic());
    EXPECT_EQ(cubo->factRowCount(), 0);
    // Seven field rows are stored and six arrive, the same as with an import; leaving out the data
    // does not change how the fields are laid out.
    EXPECT_EQ(cubo->Fields().Count(), 6);
    EXPECT_EQ(cubo->DCRecordSource(), kInstrucao);
}

TEST_F(modCuboTest, FailuresThrowAndKeepTheOlderFile)
{
    // The lambda runs once for each case that needs the two fields, so each list takes its names
    // from its own calls of novoVarName.
    const auto lojaValor = [this] {
        return QList<CampoGuardado>{
            {.posicao = QStringLiteral("1L"), .nome = QStringLiteral("Loja"), .caption = QStringLiteral("Loja"),
             .varName = novoVarName(QStringLiteral("Loja"))},
            {.posicao = QStringLiteral("4D"), .nome = QStringLiteral("Valor"), .caption = QStringLiteral("Valor"),
             .varName = novoVarName(QStringLiteral("Valor")), .dataType = 2, .agregacao = 0}};
    };
    const struct {
        const char* caso;
        QString instrucao;
        QString conexao;
        QList<CampoGuardado> campos;
        // The number that RuntimeError must carry. What the source refuses gives FalhaFonte; the
        // place 40000 lies above 32767, the largest signed 16-bit value, and gives Overflow; the
        // formula with an unclosed bracket has its own number.
        int numero;
    } casos[] = {
        {"unknown column", QStringLiteral("SELECT Nada FROM Vendas"), QString(), lojaValor(), modCubo::FalhaFonte},
        {"missing file", QStringLiteral("SELECT * FROM Vendas"),
         QStringLiteral("Provider=QSQLITE;Data Source=%1/faltando.db").arg(testing_support::programFolder()), lojaValor(),
         modCubo::FalhaFonte},
        {"statement that writes", QStringLiteral("DELETE FROM Vendas"), QString(), lojaValor(), modCubo::FalhaFonte},
        // With no field laid out the statement still runs on the source.
        {"syntax error, no field", QStringLiteral("SELECT * FRM Vendas"), QString(), {}, modCubo::FalhaFonte},
        {"missing file, no field", QStringLiteral("SELECT * FROM Vendas"),
         QStringLiteral("Provider=QSQLITE;Data Source=%1/faltando.db").arg(testing_support::programFolder()), {},
         modCubo::FalhaFonte},
        {"two statements", QStringLiteral("SELECT * FROM Vendas; DROP TABLE Vendas"), QString(), lojaValor(), modCubo::FalhaFonte},
        {"place out of a 16-bit range", QStringLiteral("SELECT * FROM Vendas"), QString(),
         {{.posicao = QStringLiteral("1L"), .ordem = 40000, .nome = QStringLiteral("Loja"), .varName = QStringLiteral("ID8_Loja")}},
         platform::RuntimeError::Overflow},
        {"formula that does not parse", QStringLiteral("SELECT * FROM Vendas"), QString(),
         {{.posicao = QStringLiteral("4D"), .nome = QStringLiteral("ID2_Valor / (2"), .varName = QStringLiteral("ID3_X"),
           .dataType = 2, .agregacao = 0, .calculado = true}},
         1020},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        const qint32 id = incluirFonte(QString::fromUtf8(c.caso), c.instrucao, true, c.campos, c.conexao);
        // These bytes are no cube, only a marker. Any write to the file during a failed build
        // would change them.
        gravar(arquivoCubo(id), "cubo antigo");
        pivot::PivotCube cubo;
        // Starting from 0 makes a build that throws nothing fail the comparison below, since no
        // case expects 0.
        int numero = 0;
        try {
            modCubo::GerarCubo(id, cubo);
        } catch (const platform::RuntimeError& e) {
            numero = e.number();
        }
        EXPECT_EQ(numero, c.numero);
        EXPECT_EQ(conteudo(arquivoCubo(id)), QByteArray("cubo antigo"));
    }
    // Checked after all the cases: neither the DELETE nor the DROP placed behind a SELECT may have
    // touched the table.
    EXPECT_EQ(consultarOrigem(QStringLiteral("SELECT COUNT(*) FROM Vendas")).at(0).at(0).toInt(), 1000);

    // A folder where the file goes cannot be replaced: 75, and the folder stays.
    const qint32 id = incluirFonte(QStringLiteral("Pasta"), QStringLiteral("SELECT * FROM Vendas"), true, lojaValor());
    // A folder is created under the file's own name, so the build itself can succeed and only
    // putting the file in place goes wrong.
    ASSERT_TRUE(QDir().mkpath(arquivoCubo(id)));
    pivot::PivotCube cubo;
    int numero = 0;
    try {
        modCubo::GerarCubo(id, cubo);
    } catch (const platform::RuntimeError& e) {
        numero = e.number();
    }
    EXPECT_EQ(numero, 75);
    EXPECT_TRUE(QFileInfo(arquivoCubo(id)).isDir());
}

// A fetch that a listener of LoadProgress stops holds part of the rows: nothing is saved, so the source keeps the
// file of its last complete build, or stays without one.
TEST_F(modCuboTest, AFetchStoppedByAListenerSavesNothing)
{
    const QList<CampoGuardado> campos = {
        {.posicao = QStringLiteral("1L"), .nome = QStringLiteral("Loja"), .caption = QStringLiteral("Loja"),
         .varName = QStringLiteral("ID1_Loja")},
        {.posicao = QStringLiteral("4D"), .nome = QStringLiteral("Valor"), .caption = QStringLiteral("Valor"),
         .varName = QStringLiteral("ID2_Valor"), .dataType = 2, .agregacao = 0}};
    // A million rows, so the fetch is far from done at its first notice with rows.
    const qint32 id = incluirFonte(QStringLiteral("Grande"), QStringLiteral("SELECT a.Loja, a.Valor FROM Vendas a, Vendas b"),
                                   true, campos);
    for (const bool anterior : {true, false}) {
        SCOPED_TRACE(anterior);
        // Both rounds use the same source and therefore the same path. Without this, the file
        // written in the first round would still be there in the round that expects none.
        QFile::remove(arquivoCubo(id));
        if (anterior)
            gravar(arquivoCubo(id), "cubo completo");
        pivot::PivotCube cubo;
        // Each reading of this clock moves it on by 3000, giving 3000, 6000, 9000 and so on.
        // Notices then depend on how often the clock is read and not on the speed of the machine.
        // It must be set before the build starts.
        cubo.setFetchClock([agora = qint64(0)]() mutable { return agora += 3000; });
        // Notices that still report 0 rows are let through. Cancelling at one of them would leave
        // the cube empty, and the case of a partly filled cube would not be tested.
        pivot::connectDirect(&cubo, &pivot::PivotCube::LoadProgress, [](qint32 registros, pivot::CancelFlag* cancelar) {
            if (registros > 0)
                cancelar->Value = true;
        });
        // A stopped fetch still returns true and leaves its partial rows in the caller's cube, so
        // the return value alone does not tell a caller that a file was written.
        EXPECT_TRUE(modCubo::GerarCubo(id, cubo));
        EXPECT_GT(cubo.factRowCount(), 0);
        EXPECT_LT(cubo.factRowCount(), 1000000);
        EXPECT_EQ(QFile::exists(arquivoCubo(id)), anterior);
        if (anterior) {
            EXPECT_EQ(conteudo(arquivoCubo(id)), QByteArray("cubo completo"));
        }
    }
}

TEST_F(modCuboTest, ASourceWithoutFieldRowsStillGetsItsFile)
{
    for (const bool importar : {true, false}) {
        SCOPED_TRACE(importar);
        // A valid statement with no fields is not an error, unlike the cases without fields above,
        // where the statement or the connection itself is bad.
        const qint32 id = incluirFonte(QStringLiteral("Vazia"), QStringLiteral("SELECT * FROM Vendas"), importar, {});
        pivot::PivotCube cubo;
        ASSERT_TRUE(modCubo::GerarCubo(id, cubo));
        EXPECT_EQ(carregarCubo(id)->Fields().Count(), 0);
    }
}

TEST(modCuboTempo, ElapsedSecondsAreRoundedAndCountOnPastMidnight)
{
    const QDate dia(2024, 6, 30);
    // From 10:00:00 to 11:02:05 is 3600 + 125 = 3725 seconds. An end earlier than its start on the
    // same date counts as the next day: -86385 + 86400 = 15. A remainder of 0.6 s rounds up to 1,
    // but exactly 0.5 s gives 0, so a rounding such as qRound, which gives 1, would not fit.
    const struct {
        QDateTime inicio;
        QDateTime fim;
        qint32 segundos;
    } casos[] = {
        {QDateTime(dia, QTime(10, 0)), QDateTime(dia, QTime(11, 2, 5)), 3725},
        {QDateTime(dia, QTime(23, 59, 50)), QDateTime(dia.addDays(1), QTime(0, 0, 5)), 15},
        // A clock that gives only the time of day.
        {QDateTime(dia, QTime(23, 59, 50)), QDateTime(dia, QTime(0, 0, 5)), 15},
        {QDateTime(dia, QTime(10, 0, 0, 400)), QDateTime(dia, QTime(10, 0, 1)), 1},
        {QDateTime(dia, QTime(10, 0, 0, 500)), QDateTime(dia, QTime(10, 0, 1)), 0},
        {QDateTime(dia, QTime(10, 0)), QDateTime(dia, QTime(10, 0)), 0},
    };
    for (const auto& c : casos) {
        // The trace includes milliseconds, as the cases starting at .400 and .500 would otherwise
        // print the same.
        SCOPED_TRACE(c.inicio.toString(Qt::ISODateWithMs).toStdString() + " " + c.fim.toString(Qt::ISODateWithMs).toStdString());
        EXPECT_EQ(modCubo::SegundosDecorridos(c.inicio, c.fim), c.segundos);
    }
}

TEST(modCuboProgresso, ARunningBuildShowsItsRowsAndRateInTheProgramsLanguage)
{
    const struct {
        int idioma;
        // The rate is rows per second: 1234567 rows in 20000 ms is 61728.35, shown as 61,728. With
        // 0 ms there is nothing to divide by, and the part in brackets is left out.
        qint64 registros, ms;
        const char* texto;
    } casos[] = {
        {1, 1234567, 20000, "Processando... 1.234.567 registros lidos (61.728 por segundo)"},
        {2, 1234567, 20000, "Processing... 1,234,567 rows read (61,728 per second)"},
        {1, 500, 0, "Processando... 500 registros lidos"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.texto);
        // Both calls are needed to switch language in a test: the variable holds the chosen
        // language and Aplicar puts it into effect. The expected texts differ in wording and also
        // in the thousands separator.
        modSistema::Idioma = c.idioma;
        IdiomaPrograma::Aplicar(c.idioma);
        EXPECT_EQ(modCubo::TextoProgresso(c.registros, c.ms), QString::fromUtf8(c.texto));
    }
    // The language and the default locale are shared by the whole process, so they are put back
    // for later tests. The loop uses only EXPECT, which does not leave the function; a failing
    // ASSERT there would skip this.
    modSistema::Idioma = 1;
    QLocale::setDefault(QLocale::system());
}

// A build that does not finish, cancelled or failed, says the same after its own words: the source was saved, and
// which cube it keeps.
TEST(modCuboProgresso, ABuildWaitingForItsFirstRowAndOneThatDoesNotFinishSayItInTheProgramsLanguage)
{
    const struct {
        int idioma;
        // Waiting time is cut to whole seconds, not rounded: 12999 ms shows as 12 s. It is not
        // turned into minutes or hours either, so 3600000 ms shows as 3,600 s with the language's
        // separator.
        qint64 ms;
        const char* espera;
        // Chooses the closing sentence: whether the dashboards go on with the earlier cube or have
        // none to show yet.
        bool cuboAnterior;
        const char* naoGerado;
        const char* cancelado;
    } casos[] = {
        {1, 12999, "Aguardando o primeiro registro... 12 s", true,
         "As informações da fonte foram salvas, mas o seu cubo não foi gerado. O cubo anterior da fonte foi mantido: os "
         "painéis continuam a mostrar os dados da última atualização completa.",
         "O processamento foi cancelado."},
        {2, 3600000, "Waiting for the first row... 3,600 s", false,
         "The source's settings were saved, but its cube was not built. No cube was written for this source: the "
         "dashboards show it only after a complete build.",
         "Processing has been canceled."},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.idioma);
        modSistema::Idioma = c.idioma;
        IdiomaPrograma::Aplicar(c.idioma);
        EXPECT_EQ(modCubo::TextoEspera(c.ms), QString::fromUtf8(c.espera));
        const QString naoGerado = QString::fromUtf8(c.naoGerado);
        EXPECT_EQ(modCubo::TextoNaoGerado(c.cuboAnterior), naoGerado);
        // The cancelled text is its own sentence, two carriage returns and then the full text of
        // TextoNaoGerado, so a change to that shared text shows in both.
        EXPECT_EQ(modCubo::TextoCancelado(c.cuboAnterior), QString::fromUtf8(c.cancelado) + QStringLiteral("\r\r") + naoGerado);
        EXPECT_EQ(modCubo::TextoFalhou(QStringLiteral("Motivo."), c.cuboAnterior), QStringLiteral("Motivo.\r\r") + naoGerado);
        // With an empty reason the separator goes too; the message must not begin with blank
        // lines.
        EXPECT_EQ(modCubo::TextoFalhou(QString(), c.cuboAnterior), naoGerado);
    }
    modSistema::Idioma = 1;
    QLocale::setDefault(QLocale::system());
}
