#include "platform/ShownText.h"

#include "common/TextoMostrado.h"
#include "platform/RealServices.h"

#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QScreen>
#include <QTimer>
#include <QToolTip>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>

using platform::ShownText::tip;
using testing_support::literal;

namespace {

// The window Qt puts up for a tip of `texto` over `alvo`, or null.
const QWidget* dicaMostrada(QWidget& alvo, const QString& texto)
{
    QToolTip::showText(alvo.mapToGlobal(QPoint(1, 1)), texto, &alvo);
    const QWidget* janela = nullptr;
    for (const QWidget* w : QApplication::topLevelWidgets())
        if (w->inherits("QTipLabel") && w->isVisible())
            janela = w;
    return janela;
}

} // namespace

// A tip shows its text as it stands, whatever it holds: markup that would load a picture or a style
// sheet, a link, entities, blanks, tabs and single line breaks; and a text Qt reads as plain stays as it was.
TEST(ShownText, ATipShowsItsTextAsItStands)
{
    const struct {
        const char* nome;
        QString texto;
        bool semMudanca;
    } casos[] = {
        {"plain words", QStringLiteral("Vendas por região"), true},
        {"nothing", QString(), true},
        {"signs that are no tag", QStringLiteral("a < b & c"), true},
        {"signs Qt takes for a tag", QStringLiteral("a < b & c > d"), false},
        {"a picture", QStringLiteral("<img src=\"/nonexistent/zero\">"), false},
        {"a picture after words", QStringLiteral("Norte <img src=norte.png>"), false},
        {"a link", QStringLiteral("<a href=\"file:///etc/passwd\">ver</a>"), false},
        {"a style sheet", QStringLiteral("<style>@import url(/nonexistent/zero);</style>Sul"), false},
        {"a table's picture", QStringLiteral("  <table background=\"/nonexistent/zero\"><tr><td>x</td></tr></table>"), false},
        {"entities", QStringLiteral("<b>&amp; &lt;i&gt; &nbsp;</b>"), false},
        {"blanks and breaks", QStringLiteral("<b>a  b\tc\nd\ne  </b>"), false},
        {"a paragraph of its own", QStringLiteral("<p style=\"white-space:pre\">x</p>"), false},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        EXPECT_EQ(testing_support::dica(tip(c.texto)), literal(c.texto));
        if (c.semMudanca) {
            EXPECT_EQ(literal(tip(c.texto)), literal(c.texto));
        }
    }

    // The tooltip Qt puts up for it shows the same.
    QWidget alvo;
    alvo.show();
    const QString texto = QStringLiteral("<img src=\"/nonexistent/zero\"> fim");
    QToolTip::showText(alvo.mapToGlobal(QPoint(1, 1)), tip(texto), &alvo);
    EXPECT_EQ(testing_support::dicaAtual(), literal(texto));
    QToolTip::hideText();
}

// A long text shows in a tip of a few hundred characters, cut with an ellipsis, in lines that fit beside the
// pointer: a run without blanks is broken, words are wrapped, whatever the text holds and however long it is.
TEST(ShownText, ALongTextShowsCutAndWrapped)
{
    using platform::ShownText::LinhaMaxima;
    using platform::ShownText::TipMaximo;
    const QString palavras = QStringLiteral("Vendas da região Sul no trimestre ").repeated(30'000);
    const struct {
        const char* nome;
        QString texto;
    } casos[] = {
        {"one run of a million characters", QString(1 << 20, QLatin1Char('x'))},
        {"a million characters of words", palavras},
        {"a million characters of markup", QStringLiteral("<b>Norte</b>").repeated(90'000)},
        {"pairs of surrogates", QString::fromUtf8("\xF0\x9F\x98\x80").repeated(50'000)},
        {"a line of 81 characters", QString(LinhaMaxima + 1, QLatin1Char('y'))},
    };
    QWidget alvo;
    alvo.show();
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        const QString mostrado = testing_support::dica(tip(c.texto)).texto;
        EXPECT_TRUE(testing_support::dica(tip(c.texto)).recursos.isEmpty());
        // What shows is the text's start, with nothing but line breaks added, and an ellipsis when it is cut.
        QString semQuebras = mostrado;
        semQuebras.remove(QLatin1Char('\n'));
        const bool cortado = c.texto.size() > TipMaximo;
        EXPECT_LE(semQuebras.size(), TipMaximo + 1);
        EXPECT_EQ(semQuebras.endsWith(QChar(0x2026)), cortado);
        if (cortado)
            semQuebras.chop(1);
        EXPECT_TRUE(c.texto.startsWith(semQuebras));
        EXPECT_GE(semQuebras.size(), cortado ? TipMaximo - 1 : c.texto.size());
        for (const QString& linha : mostrado.split(QLatin1Char('\n'))) {
            if (!linha.contains(QLatin1Char(' '))) {
                EXPECT_LE(linha.size(), LinhaMaxima + 1);
            }
            EXPECT_FALSE(!linha.isEmpty() && linha.back().isHighSurrogate());
        }

        // The tip Qt puts up is no wider than a line of the longest length, and no wider than the screen.
        const QWidget* janela = dicaMostrada(alvo, tip(c.texto));
        ASSERT_NE(janela, nullptr);
        EXPECT_LE(janela->width(), janela->screen()->availableGeometry().width());
        EXPECT_LE(janela->width(), QFontMetrics(janela->font()).horizontalAdvance(QString(LinhaMaxima + 8, QLatin1Char('W'))));
        EXPECT_LE(janela->height(), janela->screen()->availableGeometry().height());
        QToolTip::hideText();
    }
}

// Each run of line breaks folds into one, none is left at the ends, and a tip shows a few lines at most, the last
// with an ellipsis when more were left out: a tip of 400 line breaks, or of 200 short lines, is a few lines tall
// beside the pointer, never as tall as the screen. A text of a few lines shows as it stands.
TEST(ShownText, RunsOfLineBreaksFoldAndATipShowsAFewLinesAtMost)
{
    using platform::ShownText::LinhasMaximas;
    QStringList curtas;
    for (int i = 1; i <= 200; ++i)
        curtas << QStringLiteral("L%1").arg(i);
    const struct {
        const char* nome;
        QString texto;
        QString mostrado;
    } casos[] = {
        {"400 line breaks", QString(400, QLatin1Char('\n')), QString()},
        {"a word among 300 line breaks", QString(150, QLatin1Char('\n')) + QStringLiteral("Norte") + QString(150, QLatin1Char('\n')),
         QStringLiteral("Norte")},
        {"a run of every kind of line break, blanks among them",
         QStringLiteral("Norte \r\n\r\n\t\u2029\u2028\v\f\u0085  Sul"), QStringLiteral("Norte\nSul")},
        {"200 short lines", curtas.join(QLatin1Char('\n')),
         QStringList(curtas.mid(0, LinhasMaximas)).join(QLatin1Char('\n')) + QChar(0x2026)},
        {"a few lines", QStringLiteral("Vendas: 10\nCompras: 7\nSaldo: 3"), QStringLiteral("Vendas: 10\nCompras: 7\nSaldo: 3")},
    };
    QWidget alvo;
    alvo.show();
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        EXPECT_EQ(testing_support::dica(tip(c.texto)).texto, c.mostrado);
        if (c.mostrado.isEmpty()) {
            EXPECT_TRUE(tip(c.texto).isEmpty());
            continue;
        }
        const QWidget* janela = dicaMostrada(alvo, tip(c.texto));
        ASSERT_NE(janela, nullptr);
        EXPECT_LE(janela->height(), QFontMetrics(janela->font()).lineSpacing() * (LinhasMaximas + 2));
        QToolTip::hideText();
    }
}

// The message and input boxes show their texts as they stand: a prompt may name an item of a cube.
TEST(ShownText, TheBoxesShowTheirTextsAsTheyStand)
{
    platform::RealServices reais;
    const QString texto = QStringLiteral("<img src=\"/nonexistent/zero\"><a href=\"x\">Norte</a> &amp;");
    const struct {
        const char* nome;
        std::function<void()> abrir;
    } caixas[] = {
        {"message box", [&] { reais.messageBox(texto, platform::vbOKOnly, QStringLiteral("Lumetra")); }},
        {"input box", [&] { reais.inputBox(texto, QStringLiteral("Lumetra"), QString()); }},
    };
    for (const auto& c : caixas) {
        SCOPED_TRACE(c.nome);
        QList<testing_support::Mostrado> mostrados;
        QTimer::singleShot(0, qApp, [&mostrados] {
            if (QWidget* w = QApplication::activeModalWidget()) {
                for (const QLabel* l : w->findChildren<QLabel*>()) {
                    if (!l->text().isEmpty())
                        mostrados << testing_support::rotulo(l);
                }
                w->close();
            }
        });
        c.abrir();
        EXPECT_EQ(mostrados, QList<testing_support::Mostrado>{literal(texto)});
    }
}
