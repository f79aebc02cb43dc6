#include "core/PastaExportacao.h"

#include <QTextDocument>

#include <gtest/gtest.h>

namespace {

// A dashboard's name made into a file name: what no folder takes, and the brackets of markup, become "-"; the
// name stays one plain name however long or odd it is.
TEST(PastaExportacaoTest, ADashboardNameBecomesOnePlainFileName)
{
    const struct {
        const char* caso;
        QString titulo, esperado;
    } casos[] = {
        {"plain", QStringLiteral("Vendas por ano"), QStringLiteral("Vendas por ano")},
        {"a slash", QStringLiteral("Vendas 2024/2025"), QStringLiteral("Vendas 2024-2025")},
        {"Windows' reserved characters", QStringLiteral("a\\b:c*d?e\"f|g"), QStringLiteral("a-b-c-d-e-f-g")},
        {"markup", QStringLiteral("<b><font color=red>Vendas</font></b>"), QStringLiteral("-b--font color=red-Vendas--font---b-")},
        {"a line break and a direction mark", QStringLiteral("Vendas\n2024\u202E"), QStringLiteral("Vendas-2024-")},
        {"points and blanks at the ends", QStringLiteral("  ..Vendas.  "), QStringLiteral("Vendas")},
        {"a parent folder", QStringLiteral(".."), QStringLiteral("Lumetra")},
        {"empty", QString(), QStringLiteral("Lumetra")},
        {"accents and signs", QStringLiteral("Gêneros – Ação 😀"), QStringLiteral("Gêneros – Ação 😀")},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        const QString nome = PastaExportacao::NomeArquivo(c.titulo);
        EXPECT_EQ(nome.toStdString(), c.esperado.toStdString());
        EXPECT_FALSE(Qt::mightBeRichText(nome));
    }
    // A long name keeps whole characters up to 150 bytes.
    const QString longo = PastaExportacao::NomeArquivo(QString(100, QChar(0x00EA)) + QStringLiteral("😀😀"));
    EXPECT_EQ(longo.toStdString(), QString(75, QChar(0x00EA)).toStdString());
    const QString comPar = PastaExportacao::NomeArquivo(QString(147, QLatin1Char('a')) + QStringLiteral("😀"));
    EXPECT_EQ(comPar.toStdString(), QString(147, QLatin1Char('a')).toStdString());
    EXPECT_EQ(PastaExportacao::NomeArquivo(QString(146, QLatin1Char('a')) + QStringLiteral("😀")).size(), 148);
}

} // namespace
