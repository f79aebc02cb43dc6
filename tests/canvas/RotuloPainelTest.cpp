// A dashboard's label paints only what of its text can show, and that is what QLabel shows of the whole text: the
// same pixels, in every way the canvas lays a text out, long or short.

#include "canvas/RotuloPainel.h"

#include <QImage>
#include <QLabel>

#include <gtest/gtest.h>

namespace {

TEST(RotuloPainelTest, ALongTextPaintsAsTheWholeTextWould)
{
    const QString palavra = QStringLiteral("xxxxxxxxxxxxxxxy").repeated(4096);
    const QString palavras = QStringLiteral("Vendas do trimestre ").repeated(3277);
    const QString linhas = (QStringLiteral("Linha longa de um texto ").repeated(40) + QLatin1Char('\n')).repeated(60);
    const struct {
        const char* nome;
        QString texto;
        bool quebra;
        Qt::Alignment alinhamento;
        QSize tamanho; // empty: sized to the text
        bool cortado;
    } casos[] = {
        {"a word, wrapped", palavra, true, Qt::AlignLeft | Qt::AlignTop, {300, 60}, true},
        {"words, wrapped, centred", palavras, true, Qt::AlignHCenter | Qt::AlignTop, {300, 80}, true},
        {"words, wrapped, to the right", palavras, true, Qt::AlignRight | Qt::AlignTop, {300, 80}, true},
        {"one line, sized to it", palavras, false, Qt::AlignLeft | Qt::AlignTop, {}, true},
        {"lines, sized to them", linhas, false, Qt::AlignLeft | Qt::AlignTop, {}, true},
        {"a short text", QStringLiteral("Vendas\ndo mês"), true, Qt::AlignLeft | Qt::AlignTop, {300, 60}, false},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        QLabel qt;
        RotuloPainel rotulo;
        for (QLabel* l : {&qt, static_cast<QLabel*>(&rotulo)}) {
            l->setFont(QFont(QStringLiteral("DejaVu Sans"), 9));
            l->setTextFormat(Qt::PlainText);
            l->setWordWrap(c.quebra);
            l->setAlignment(c.alinhamento);
            l->setText(c.texto);
            l->resize(c.tamanho.isEmpty() ? l->sizeHint() : c.tamanho);
        }
        // What the window shows of the label: its start, as wide and tall as a window is at most here.
        const QRect mostrado = QRect(QPoint(0, 0), rotulo.size()) & QRect(0, 0, 400, 200);
        EXPECT_EQ(rotulo.TextoVisivel(mostrado).size() < c.texto.size(), c.cortado);
        EXPECT_EQ(rotulo.grab(mostrado).toImage(), qt.grab(mostrado).toImage());
    }
}

} // namespace
