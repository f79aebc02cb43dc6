// One figure of the demo in either language: the view, the chart beside it and a text quoting a
// variable write it the same way, the language's.

#include "demo/DemoFixture.h"

#include "common/ReferenceImage.h"
#include "core/modSistema.h"
#include "pivotcontrol/Quadrixtended.h"
#include "platform/ado/Recordset.h"
#include "refresh/Variaveis.h"
#include "repository/modADO.h"
#include "shell/frmPrincipal.h"
#include "shell/modSistema.h"
#include "sources/Connection.h"
#include "ui/IDashboardHost.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QLocale>
#include <QRegularExpression>

namespace demo_test {
namespace {

// The variable the batch run would write from the sales of 2021, in the language in force, and the
// sales overview's headline quoting it instead of the total.
void carregarVendasDe2021()
{
    sources::Connection origem;
    origem.open(QStringLiteral("Provider=QSQLITE;Data Source=%1").arg(chinook()));
    platform::ado::Recordset linha;
    {
        std::unique_ptr<sources::Recordset> resultado = origem.execute(
            QStringLiteral("SELECT ROUND(SUM(Total), 2) AS Vendas2021 FROM Invoice WHERE strftime('%Y', InvoiceDate) = '2021'"), 1);
        linha = modSistema::PrimeiraLinha(*resultado);
    }
    modSistema::AtualizarVariaveis(linha);
    origem.close();
    modADO::Conexao->execute(QStringLiteral("UPDATE Paineis_Objetos SET Texto = 'Vendas de 2021: {Vendas2021}' "
                                            "WHERE ID_Painel = 1 AND Texto LIKE 'Maior mercado%'"));
}

class DemoLanguageTest : public DemoTest {
protected:
    void TearDown() override
    {
        DemoTest::TearDown();
        modSistema::Idioma = 1;
        modSistema::AplicarIdiomaProcesso();
        QLocale::setDefault(QLocale::system());
    }
};

TEST_F(DemoLanguageTest, TheSalesOf2021ReadOneWayInTheViewTheChartAndATextInEitherLanguage)
{
    const struct {
        int idioma;
        const char* figura;
        const char* referencia;
    } casos[] = {{1, "449,46", "demo/numeros-pt"}, {2, "449.46", "demo/numeros-en"}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.idioma);
        modSistema::Idioma = c.idioma;
        modSistema::AplicarIdiomaProcesso();
        ASSERT_TRUE(abrirPacote());
        carregarVendasDe2021();
        IDashboardHost* janela = abrirPainel(1);
        ASSERT_NE(janela, nullptr);
        // The size of the pictures: the main window grows by what the dashboard lacks.
        principal->resize(principal->size() + QSize(965, 701) - janela->Janela()->size());
        QApplication::processEvents();
        ASSERT_EQ(janela->Janela()->size(), QSize(965, 701));

        // The view: the column of 2021 in the total row.
        pivotcontrol::Quadrixtended* vendas = visao(janela, objetos(1, "cubCubo").at(0).first);
        ASSERT_NE(vendas, nullptr);
        QString naVisao;
        for (int r = 0; r < vendas->RowCount(); ++r)
            for (int k = 0; k < vendas->ColCount(); ++k)
                if (vendas->GetRowDepth(r) == 0 && vendas->GetColDepth(k) != 0
                    && vendas->ColHeading(k, 1).toString() == QStringLiteral("2021")) {
                    naVisao = vendas->TextValue(r, k);
                    // Scrolled into the picture.
                    vendas->EnsureVisible(r, k);
                }
        EXPECT_EQ(naVisao, QString::fromLatin1(c.figura));
        QApplication::processEvents();

        // The text.
        QStringList textos;
        for (int i = 1; janela->lblTexto(i); ++i)
            textos << janela->lblTexto(i)->text();
        EXPECT_TRUE(textos.contains(QStringLiteral("Vendas de 2021: ") + QString::fromLatin1(c.figura))) << textos.join(QLatin1Char('|')).toStdString();

        // The chart of the years writes its points' values, drawn: the picture shows the three
        // together.
        EXPECT_TRUE(testing_support::matchesReference(janela->Janela()->grab().toImage(), QString::fromLatin1(c.referencia)));

        fecharPacote();
    }
}

// The texts the package ships with, beside views that write their figures in the language's way: every number a
// text shows is written as the views write a whole number of its value in that language (3503 would be 3.503 or
// 3,503 there), in both languages.
TEST_F(DemoLanguageTest, TheShippedTextsWriteTheirNumbersAsTheViewsDoInEitherLanguage)
{
    const QRegularExpression numero(QStringLiteral("\\d(?:[\\d.,]*\\d)?"));
    for (int idioma : {1, 2}) {
        SCOPED_TRACE(idioma);
        modSistema::Idioma = idioma;
        modSistema::AplicarIdiomaProcesso();
        ASSERT_TRUE(abrirPacote());
        QStringList textos;
        QStringList numeros;
        for (qint32 painel : {1, 2, 3}) {
            IDashboardHost* janela = abrirPainel(painel);
            ASSERT_NE(janela, nullptr);
            for (const char* tipo : {"lblTexto", "lblTextoLigacao"})
                for (int i = 1; auto* rotulo = qobject_cast<QLabel*>(janela->Elemento(QString::fromLatin1(tipo), i)); ++i)
                    textos << rotulo->text();
            principal->FecharPaineis();
        }
        EXPECT_TRUE(textos.contains(QStringLiteral("Maior mercado: USA"))) << textos.join(QLatin1Char('|')).toStdString();
        for (const QString& texto : textos) {
            for (auto m = numero.globalMatch(texto); m.hasNext();) {
                const QString escrito = m.next().captured();
                numeros << escrito;
                bool inteiro = false;
                const qlonglong valor = QString(escrito).remove(QRegularExpression(QStringLiteral("[.,]"))).toLongLong(&inteiro);
                ASSERT_TRUE(inteiro) << escrito.toStdString();
                EXPECT_EQ(escrito, QLocale().toString(valor)) << texto.toStdString();
            }
        }
        // The counts the texts quote: invoices, artists and hours.
        EXPECT_EQ(numeros.size(), 3) << numeros.join(QLatin1Char('|')).toStdString();
        fecharPacote();
    }
}

} // namespace
} // namespace demo_test
