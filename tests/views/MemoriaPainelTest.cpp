// What one dashboard open may hold, all its objects together: the data of a cube file counts once, however many views
// show it; each view counts, before it computes, what its result may take with its layout, and that is a bound on
// what the view then holds; a file whose load would pass the limit is refused before it is read.

#include "common/HeapDoPrograma.h"
#include "common/PainelHostil.h"
#include "pivot/LargeBlocks.h"
#include "pivot/MeasureStates.h"
#include "pivot/PivotCube.h"
#include "pivotcontrol/Quadrixtended.h"
#include "views/CuboVisao.h"
#include "ui/TiposObjeto.h"
#include "views/MemoriaPainel.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstddef>
#include <functional>

namespace {

const QString kSenha = QStringLiteral("Cb7$kd1@xw3q");

using testing_support::bytesNoHeap;

TEST(MemoriaPainelTest, ViewsOfOneFileCountItsDataOnceAndEachItsResult)
{
    QTemporaryDir pasta;
    const QString arquivo = QDir(pasta.path()).filePath(QStringLiteral("5.cub"));
    painel_hostil::gravarCubo(arquivo, kSenha, 20000);
    const QString copia = QDir(pasta.path()).filePath(QStringLiteral("6.cub"));
    ASSERT_TRUE(QFile::copy(arquivo, copia));
    pivot::PivotCube cubo;
    cubo.setPassword(kSenha);
    ASSERT_TRUE(cubo.Load(arquivo));
    const qint64 carga = qint64(pivot::PivotCube::loadBudget(quint64(QFileInfo(arquivo).size())));
    const qint64 dados = qint64(cubo.dataMemoryBytes());
    const qint64 visao = MemoriaPainel::CustoVisao(cubo);
    ASSERT_GT(visao, 0);
    ASSERT_LT(dados + visao, carga);

    // Room for the first load of a file and for as many views as fit after it.
    MemoriaPainel memoria(carga);
    EXPECT_EQ(memoria.Limite(), carga);
    ASSERT_TRUE(memoria.ReservarCubo(arquivo));
    EXPECT_EQ(memoria.Usada(), carga);
    // The load is over: what the file's data takes stays, and each view counts what its result may take.
    memoria.Carregado(arquivo, cubo, true);
    EXPECT_EQ(memoria.Usada(), dados);
    const qint64 cabem = (carga - dados) / visao;
    for (qint64 i = 0; i < cabem; ++i) {
        ASSERT_TRUE(memoria.ReservarCubo(arquivo)) << i;
        ASSERT_TRUE(memoria.AdmitirVisao(cubo, arquivo, QString())) << i;
    }
    EXPECT_EQ(memoria.Usada(), dados + cabem * visao);
    EXPECT_FALSE(memoria.Recusada(arquivo, QString()));
    EXPECT_TRUE(memoria.ReservarCubo(arquivo));
    EXPECT_FALSE(memoria.AdmitirVisao(cubo, arquivo, QString()));
    // A view of that file and layout is refused from now on without being loaded; one of another layout is not.
    EXPECT_TRUE(memoria.Recusada(arquivo, QString()));
    EXPECT_FALSE(memoria.Recusada(arquivo, QStringLiteral("1L\t0\tRegiao\t")));
    // Another file (the same bytes elsewhere) needs a load of its own.
    EXPECT_FALSE(memoria.ReservarCubo(copia));
    EXPECT_EQ(memoria.Usada(), dados + cabem * visao);
    // Any other object's bytes share what is left.
    EXPECT_TRUE(memoria.Reservar(memoria.Livre()));
    EXPECT_FALSE(memoria.Reservar(1));
}

TEST(MemoriaPainelTest, AFailedLoadGivesItsReservationBack)
{
    QTemporaryDir pasta;
    const QString arquivo = QDir(pasta.path()).filePath(QStringLiteral("3.cub"));
    QFile f(arquivo);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(4096, 'x'));
    f.close();
    pivot::PivotCube cubo;
    cubo.setPassword(kSenha);
    ASSERT_FALSE(cubo.Load(arquivo));

    // The default limit is what one cube file may take.
    MemoriaPainel memoria(0);
    EXPECT_EQ(memoria.Limite(), qint64(pivot::PivotCube::loadMemoryLimit()));
    for (int vez = 0; vez < 2; ++vez) {
        ASSERT_TRUE(memoria.ReservarCubo(arquivo));
        memoria.Carregado(arquivo, cubo, false);
        EXPECT_EQ(memoria.Usada(), 0);
    }
}

// A view's cost, known before it computes, bounds what the view then holds beside its file's data: the control, its
// items and its computed result, in layouts of one and of two levels, crossed or not, collapsed or not, with the
// aggregates that keep more per cell. It is no wild guess either.
TEST(MemoriaPainelTest, AViewsCostBoundsWhatItHoldsOnceComputed)
{
    QTemporaryDir pasta;
    const QString arquivo = QDir(pasta.path()).filePath(QStringLiteral("8.cub"));
    painel_hostil::gravarCuboClientes(arquivo, kSenha, 20000, 5000);
    // The file's data, shared by every view of it, stays loaded; what the first computation sets up for good (the
    // engine's threads) is there before anything is measured.
    pivot::PivotCube dono;
    dono.setPassword(kSenha);
    ASSERT_TRUE(dono.Load(arquivo));
    ASSERT_GT(dono.RowCount(), 0);

    using Layout = std::function<void(pivot::FieldCollection)>;
    const auto mover = [](pivot::FieldCollection f, const char* nome, int area, int posicao = 0) {
        for (int i = 0; i < f.Count(); ++i)
            if (f.Item(i).Name() == QLatin1String(nome)) {
                f.Item(i).setOrientation(area);
                f.Item(i).setPosition(posicao);
            }
    };
    const struct {
        const char* nome;
        Layout layout;
        bool recolher;
    } casos[] = {
        {"customers by month, as stored", [](pivot::FieldCollection) {}, false},
        {"customers and products by month", [&](pivot::FieldCollection f) { mover(f, "Produto", pivot::RowArea, 1); }, false},
        {"the same, collapsed", [&](pivot::FieldCollection f) { mover(f, "Produto", pivot::RowArea, 1); }, true},
        {"every field on the rows",
         [&](pivot::FieldCollection f) {
             mover(f, "Produto", pivot::RowArea, 1);
             mover(f, "Regiao", pivot::RowArea, 2);
             mover(f, "Mes", pivot::RowArea, 3);
         },
         false},
        {"customers by region and month, least and deviation",
         [&](pivot::FieldCollection f) {
             mover(f, "Regiao", pivot::ColumnArea, 0);
             for (int i = 0; i < f.Count(); ++i)
                 if (f.Item(i).Orientation() == pivot::DataArea)
                     f.Item(i).setAggregateFunc(f.Item(i).Name() == QLatin1String("Valor") ? pivot::Minimum : pivot::StdDevSample);
         },
         false},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        // The work arrays earlier computations gave back are not kept for this one.
        pivot::LargeBlocks::release();
        const qint64 antes = bytesNoHeap();
        qint64 custo = 0;
        {
            pivotcontrol::Quadrixtended visao;
            visao.setPassword(kSenha);
            ASSERT_TRUE(visao.Load(arquivo));
            visao.setAutoDataRefresh(true);
            c.layout(visao.Fields());
            if (c.recolher)
                visao.CollapseAll();
            // Admitted as a dashboard admits it: a view whose cells are counted sparse is laid out so.
            MemoriaPainel memoria(qint64(1) << 40);
            ASSERT_TRUE(memoria.AdmitirVisao(*CuboVisao::Cubo(&visao), arquivo, QString()));
            custo = memoria.Usada() + MemoriaPainel::CustoObjeto(TiposObjeto::kVisao);
            EXPECT_EQ(memoria.Usada(), MemoriaPainel::CustoVisao(*CuboVisao::Cubo(&visao)));
            visao.resize(600, 400);
            ASSERT_GT(visao.RowCount(), 0);
            ASSERT_GT(visao.ColCount(), 0);
            visao.grab();
            const qint64 tem = bytesNoHeap() - antes;
            EXPECT_LE(tem, custo);
            EXPECT_LE(custo, 8 * tem + (qint64(1) << 20));
        }
    }
}

} // namespace
