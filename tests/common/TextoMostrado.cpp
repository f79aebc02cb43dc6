/*
 * Works out what a label or tooltip shows without painting a widget. All the entry points but
 * literal() end in comoQtMostra, which returns plain text untouched and passes the rest through a
 * document that notes the resources it is asked for.
 */
#include "common/TextoMostrado.h"

#include <QAbstractTextDocumentLayout>
#include <QLabel>
#include <QTextDocument>
#include <QToolTip>
#include <QUrl>

namespace testing_support {

namespace {

// A document that lays its text out as a label's does and records each resource asked for instead of reading it.
class DocumentoVigiado : public QTextDocument {
public:
    QStringList pedidos;

protected:
    QVariant loadResource(int tipo, const QUrl& nome) override
    {
        // Each entry is Qt's resource type number, a space and the address: a picture a.png is
        // noted as "2 a.png".
        pedidos << QString::number(tipo) + QLatin1Char(' ') + nome.toString();
        return QVariant();
    }
};

} // namespace

void PrintTo(const Mostrado& mostrado, std::ostream* saida)
{
    *saida << '"' << mostrado.texto.toStdString() << "\" asking for [" << mostrado.recursos.join(QStringLiteral(", ")).toStdString()
           << ']';
}

Mostrado comoQtMostra(const QString& texto, Qt::TextFormat formato)
{
    if (formato == Qt::PlainText || (formato == Qt::AutoText && !Qt::mightBeRichText(texto)))
        return literal(texto);
    DocumentoVigiado documento;
    if (formato == Qt::MarkdownText)
        documento.setMarkdown(texto);
    else
        documento.setHtml(texto);
    // Called for its side effect: pictures are asked for during layout, so without it pedidos
    // could lack them.
    documento.documentLayout()->documentSize();
    return {documento.toPlainText(), documento.pedidos};
}

Mostrado dica(const QString& texto)
{
    return comoQtMostra(texto, Qt::AutoText);
}

Mostrado rotulo(const QLabel* rotulo)
{
    return comoQtMostra(rotulo->text(), rotulo->textFormat());
}

Mostrado dicaAtual()
{
    return dica(QToolTip::text());
}

Mostrado literal(const QString& texto)
{
    return {texto, {}};
}

} // namespace testing_support
