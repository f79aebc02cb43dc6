// What the views of one dashboard open may take together: the data of a cube file counts once, however many views
// show it, and each view its own results; a file whose load would pass the limit is refused before it is read.

#include "common/PainelHostil.h"
#include "pivot/PivotCube.h"
#include "views/MemoriaPainel.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

const QString kSenha = QStringLiteral("Cb7$kd1@xw3q");

TEST(MemoriaPainelTest, ViewsOfOneFileCountItsDataOnce)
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

    // Room for the first load of a file and for as many more views as fit after it.
    MemoriaPainel memoria(carga);
    EXPECT_EQ(memoria.Limite(), carga);
    ASSERT_TRUE(memoria.Reservar(arquivo));
    EXPECT_EQ(memoria.Usada(), carga);
    // The load is over: what the file's data and the view take stays.
    memoria.Carregado(arquivo, cubo, true);
    EXPECT_EQ(memoria.Usada(), dados + visao);
    const qint64 mais = (carga - dados - visao) / visao;
    for (qint64 i = 0; i < mais; ++i)
        ASSERT_TRUE(memoria.Reservar(arquivo)) << i;
    EXPECT_EQ(memoria.Usada(), dados + (mais + 1) * visao);
    EXPECT_FALSE(memoria.Reservar(arquivo));
    // Another file (the same bytes elsewhere) needs a load of its own.
    EXPECT_FALSE(memoria.Reservar(copia));
    EXPECT_EQ(memoria.Usada(), dados + (mais + 1) * visao);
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
        ASSERT_TRUE(memoria.Reservar(arquivo));
        memoria.Carregado(arquivo, cubo, false);
        EXPECT_EQ(memoria.Usada(), 0);
    }
}

} // namespace
