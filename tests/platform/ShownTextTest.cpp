#include "platform/ShownText.h"

#include "common/TextoMostrado.h"
#include "platform/RealServices.h"

#include <QApplication>
#include <QLabel>
#include <QTimer>
#include <QToolTip>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>

using platform::ShownText::tip;
using testing_support::literal;

// A tip shows its text as it stands, whatever it holds: markup that would load a picture or a style
// sheet, a link, entities, blanks, tabs and line breaks; and a text Qt reads as plain stays as it was.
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
        {"blanks and breaks", QStringLiteral("<b>a  b\tc\nd\n\n\ne  </b>"), false},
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
