// Drilling a view down and up by its row fields, and the member filter of a drill-through, on the
// pivot engine alone.

#include "charts/DetalheVisao.h"

#include "pivot/PivotCube.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <memory>

namespace charts_test {
namespace {

// Row fields A, B and C (items a1 a2, b1 b2, c1 c2), the page field P and the data field V.
class DetalheVisaoTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* nome : {"A", "B", "C"})
            cubo.Fields().Add(QString::fromLatin1(nome), QString::fromLatin1(nome), pivot::RowArea);
        cubo.Fields().Add(QStringLiteral("V"), QStringLiteral("V"), pivot::DataArea);
        cubo.setAutoDataRefresh(true);
        for (const char* a : {"a1", "a2"})
            for (const char* b : {"b1", "b2"})
                for (const char* c : {"c1", "c2"})
                    cubo.AddRow({QString::fromLatin1(a), QString::fromLatin1(b), QString::fromLatin1(c), 1});
        pivot::connectDirect(&cubo, &pivot::PivotCube::Filter, [this] { ++filtros; });
    }

    QStringList area(int orientacao)
    {
        const pivot::FieldCollection campos =
            orientacao == pivot::RowArea ? cubo.RowFields() : cubo.PageFields();
        QStringList nomes;
        for (int i = 0; i < campos.Count(); ++i)
            nomes << campos.ItemByPosition(i).Name();
        return nomes;
    }
    QStringList visiveis(const char* campo)
    {
        const pivot::ItemCollection itens = cubo.Fields().Item(QString::fromLatin1(campo)).VisibleItems();
        QStringList nomes;
        for (int i = 0; i < itens.Count(); ++i)
            nomes << itens.Item(i).Name();
        return nomes;
    }

    pivot::PivotCube cubo;
    int filtros = 0;
};

TEST_F(DetalheVisaoTest, DrillsDownLevelByLevelAndUpInReverse)
{
    const QStringList todosA{"a1", "a2"}, todosB{"b1", "b2"}, todosC{"c1", "c2"};
    const struct {
        const char* passo;
        bool abaixo;
        const char* rotulo;
        QStringList linhas, paginas, a, b, c;
        int filtros;
    } passos[] = {
        {"down to a1", true, "a1", {"B", "C"}, {"A"}, {"a1"}, todosB, todosC, 1},
        {"down to b2", true, "b2", {"C"}, {"A", "B"}, {"a1"}, {"b2"}, todosC, 1},
        {"down to c1: in place", true, "c1", {"C"}, {"A", "B"}, {"a1"}, {"b2"}, {"c1"}, 1},
        {"down again at the last level", true, "c2", {"C"}, {"A", "B"}, {"a1"}, {"b2"}, {"c2"}, 1},
        {"up: the level in place", false, "", {"C"}, {"A", "B"}, {"a1"}, {"b2"}, todosC, 1},
        {"up: B comes back", false, "", {"B", "C"}, {"A"}, {"a1"}, todosB, todosC, 1},
        {"up: A comes back", false, "", {"A", "B", "C"}, {}, todosA, todosB, todosC, 1},
        {"up with several rows and no page: nothing", false, "", {"A", "B", "C"}, {}, todosA, todosB, todosC, 0},
    };
    for (const auto& p : passos) {
        SCOPED_TRACE(p.passo);
        filtros = 0;
        if (p.abaixo)
            DetalheVisao::Descer(cubo, QString::fromLatin1(p.rotulo));
        else
            DetalheVisao::Subir(cubo);
        EXPECT_EQ(area(pivot::RowArea), p.linhas);
        EXPECT_EQ(area(pivot::PageArea), p.paginas);
        EXPECT_EQ(visiveis("A"), p.a);
        EXPECT_EQ(visiveis("B"), p.b);
        EXPECT_EQ(visiveis("C"), p.c);
        // One batch: one Filter event for the whole drill.
        EXPECT_EQ(filtros, p.filtros);
    }
}

TEST_F(DetalheVisaoTest, LayoutsWhereADrillDoesNothingOrHidesEverything)
{
    // The drill-down compares exactly: another case, or no such item, leaves the field empty.
    cubo.Fields().Item(QStringLiteral("B")).setOrientation(pivot::Hidden);
    cubo.Fields().Item(QStringLiteral("C")).setOrientation(pivot::Hidden);
    DetalheVisao::Descer(cubo, QStringLiteral("A1"));
    EXPECT_EQ(area(pivot::RowArea), QStringList{"A"});
    EXPECT_TRUE(visiveis("A").isEmpty());
    // One row field, every item hidden: a drill-up does nothing (not one visible item).
    filtros = 0;
    DetalheVisao::Subir(cubo);
    EXPECT_TRUE(visiveis("A").isEmpty());
    EXPECT_EQ(filtros, 0);
    // One row field, all shown, no page field: nothing.
    cubo.Fields().Item(QStringLiteral("A")).DataItems().Item(QStringLiteral("a1")).setVisible(true);
    cubo.Fields().Item(QStringLiteral("A")).DataItems().Item(QStringLiteral("a2")).setVisible(true);
    filtros = 0;
    DetalheVisao::Subir(cubo);
    EXPECT_EQ(area(pivot::RowArea), QStringList{"A"});
    EXPECT_EQ(filtros, 0);
    // A single row field filtered by hand to one item counts as a drilled level.
    cubo.Fields().Item(QStringLiteral("A")).DataItems().Item(QStringLiteral("a2")).setVisible(false);
    DetalheVisao::Subir(cubo);
    EXPECT_EQ(visiveis("A"), (QStringList{"a1", "a2"}));
    // No row field: neither drill does anything.
    cubo.Fields().Item(QStringLiteral("A")).setOrientation(pivot::PageArea);
    filtros = 0;
    DetalheVisao::Descer(cubo, QStringLiteral("a1"));
    DetalheVisao::Subir(cubo);
    EXPECT_EQ(area(pivot::PageArea), QStringList{"A"});
    EXPECT_EQ(visiveis("A"), (QStringList{"a1", "a2"}));
    EXPECT_EQ(filtros, 0);
}

TEST_F(DetalheVisaoTest, APageFieldThatShowsAllItsItemsIsNoDrilledLevel)
{
    // C is a page field of the layout, all its items shown; a drill-up leaves it where it is.
    cubo.Fields().Item(QStringLiteral("C")).setOrientation(pivot::PageArea);
    const QStringList todosA{"a1", "a2"}, todosB{"b1", "b2"};
    const struct {
        const char* passo;
        bool abaixo;
        QStringList linhas, paginas, a;
        int filtros;
    } passos[] = {
        {"up with two rows: nothing", false, {"A", "B"}, {"C"}, todosA, 0},
        {"down to a1", true, {"B"}, {"C", "A"}, {"a1"}, 1},
        {"up: A comes back", false, {"A", "B"}, {"C"}, todosA, 1},
        {"up again: nothing", false, {"A", "B"}, {"C"}, todosA, 0},
    };
    for (const auto& p : passos) {
        SCOPED_TRACE(p.passo);
        filtros = 0;
        if (p.abaixo)
            DetalheVisao::Descer(cubo, QStringLiteral("a1"));
        else
            DetalheVisao::Subir(cubo);
        EXPECT_EQ(area(pivot::RowArea), p.linhas);
        EXPECT_EQ(area(pivot::PageArea), p.paginas);
        EXPECT_EQ(visiveis("A"), p.a);
        EXPECT_EQ(filtros, p.filtros);
    }
    // One row field, all shown: still nothing, however often.
    cubo.Fields().Item(QStringLiteral("B")).setOrientation(pivot::Hidden);
    filtros = 0;
    DetalheVisao::Subir(cubo);
    DetalheVisao::Subir(cubo);
    EXPECT_EQ(area(pivot::RowArea), QStringList{"A"});
    EXPECT_EQ(area(pivot::PageArea), QStringList{"C"});
    EXPECT_EQ(filtros, 0);
    // A page field filtered to one item is taken for a level, and showing its items stores and refills.
    cubo.Fields().Item(QStringLiteral("C")).DataItems().Item(QStringLiteral("c2")).setVisible(false);
    filtros = 0;
    DetalheVisao::Subir(cubo);
    EXPECT_EQ(area(pivot::RowArea), (QStringList{"C", "A"}));
    EXPECT_EQ(visiveis("C"), (QStringList{"c1", "c2"}));
    EXPECT_EQ(filtros, 1);
}

TEST(FiltroMembro, FieldsAndItemsMatchWithoutRegardToCase)
{
    pivot::PivotCube cubo;
    cubo.Fields().Add(QStringLiteral("Regiao"), QStringLiteral("REGIAO"), pivot::RowArea);
    cubo.Fields().Add(QStringLiteral("Zona"), QStringLiteral("Regiao"), pivot::PageArea);
    cubo.Fields().Add(QStringLiteral("Outra"), QStringLiteral("regiao"), pivot::Hidden);
    cubo.Fields().Add(QStringLiteral("Ano"), QStringLiteral("Ano"), pivot::ColumnArea);
    cubo.Fields().Add(QStringLiteral("V"), QStringLiteral("Regiao"), pivot::DataArea);
    cubo.AddRow({QStringLiteral("norte"), QStringLiteral("Norte"), QStringLiteral("Norte"), QStringLiteral("Norte"), 1});
    cubo.AddRow({QStringLiteral("Sul"), QStringLiteral("Sul"), QStringLiteral("Sul"), QStringLiteral("Sul"), 2});
    cubo.Fields().Item(QStringLiteral("Regiao")).DataItems().Item(QStringLiteral("norte")).setVisible(false);
    int filtros = 0;
    pivot::connectDirect(&cubo, &pivot::PivotCube::Filter, [&] { ++filtros; });

    DetalheVisao::FiltrarMembro(cubo, QStringLiteral("Regiao"), QStringLiteral("NORTE"));
    auto visivel = [&](const char* campo, const char* item) {
        return cubo.Fields().Item(QString::fromLatin1(campo)).DataItems().Item(QString::fromLatin1(item)).Visible();
    };
    // Row and page fields of that caption keep only the member; a hidden field and other captions stay.
    EXPECT_TRUE(visivel("Regiao", "norte"));
    EXPECT_FALSE(visivel("Regiao", "Sul"));
    EXPECT_TRUE(visivel("Zona", "Norte"));
    EXPECT_FALSE(visivel("Zona", "Sul"));
    EXPECT_TRUE(visivel("Outra", "Sul"));
    EXPECT_TRUE(visivel("Ano", "Sul"));
    EXPECT_EQ(filtros, 1);

    // A member that no item has hides every item of the matching fields.
    DetalheVisao::FiltrarMembro(cubo, QStringLiteral("regiao"), QStringLiteral("Oeste"));
    EXPECT_FALSE(visivel("Regiao", "norte"));
    EXPECT_FALSE(visivel("Zona", "Norte"));
}

} // namespace
} // namespace charts_test
