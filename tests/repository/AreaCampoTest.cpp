#include "pivot/FieldDef.h"
#include "repository/AreaCampo.h"

#include <gtest/gtest.h>

// The stored codes read and write as packages of every version hold them, and each area is the grid orientation
// that puts a field there.
TEST(AreaCampo, ReadsAndWritesTheStoredCodes)
{
    struct Case {
        const char* codigo;
        AreaCampo area;
        int orientacao;
    };
    const Case cases[] = {
        {"1L", AreaCampo::Linha, pivot::RowArea},
        {"2C", AreaCampo::Coluna, pivot::ColumnArea},
        {"3F", AreaCampo::Pagina, pivot::PageArea},
        {"4D", AreaCampo::Dados, pivot::DataArea},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.codigo);
        EXPECT_EQ(AreaDoCodigo(QString::fromLatin1(c.codigo)), c.area);
        EXPECT_EQ(CodigoDaArea(c.area), QString::fromLatin1(c.codigo));
        EXPECT_EQ(static_cast<int>(c.area), c.orientacao);
    }
    EXPECT_EQ(static_cast<int>(AreaCampo::Nenhuma), pivot::Hidden);
}

// A code is compared character for character; anything else is no area, and no area has a code.
TEST(AreaCampo, AnyOtherTextIsNoArea)
{
    for (const QString& outro : {QString(), QStringLiteral(""), QStringLiteral("1l"), QStringLiteral(" 1L"),
                                 QStringLiteral("1L "), QStringLiteral("L"), QStringLiteral("5X"), QStringLiteral("4DD")}) {
        SCOPED_TRACE(outro.toStdString());
        EXPECT_EQ(AreaDoCodigo(outro), AreaCampo::Nenhuma);
    }
    EXPECT_TRUE(CodigoDaArea(AreaCampo::Nenhuma).isEmpty());
    EXPECT_TRUE(CodigoDaArea(static_cast<AreaCampo>(7)).isEmpty());
    EXPECT_TRUE(CodigoDaArea(static_cast<AreaCampo>(-1)).isEmpty());
}
