#pragma once

#include <QString>
#include <QStringList>
#include <Qt>

#include <ostream>

class QLabel;

namespace testing_support {

// What Qt makes of a text handed to a label or a tooltip: the text it shows, and every resource its rich
// text asks for on the way (a picture, a style sheet), which the document of this test records and never
// reads.
struct Mostrado {
    QString texto;
    QStringList recursos;
    bool operator==(const Mostrado&) const = default;
};
void PrintTo(const Mostrado& mostrado, std::ostream* saida);

// As Qt shows texto in a label of that format; Qt::AutoText (every tooltip's) is rich text when Qt guesses so.
Mostrado comoQtMostra(const QString& texto, Qt::TextFormat formato);
// A tooltip of that text; the label; the tooltip showing now (QToolTip::text()).
Mostrado dica(const QString& texto);
Mostrado rotulo(const QLabel* rotulo);
Mostrado dicaAtual();
// texto shown as it stands, with nothing asked for.
Mostrado literal(const QString& texto);

} // namespace testing_support
