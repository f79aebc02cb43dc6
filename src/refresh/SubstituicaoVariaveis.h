#pragma once

#include <QString>
#include <QtGlobal>

#include <QHash>

#include <functional>
#include <optional>

// Replaces the "{Nome}" tokens of texts by the values of the variables they name, within bounds
// known before any value is read: each token of the text is replaced once by its value, and the
// value is not searched for tokens again, so what a text becomes is at most the text with each of
// its tokens given its value once. Every text shown, with tokens or without, is cut at TextoMaximo
// characters, and all the texts one object shows together at its budget; a text cut at either ends
// with an ellipsis. A token is "{", a name and "}" with no brace inside; a token whose name no
// variable has, and any brace outside a token, stay as written. A text without "{" reads no variable.
class SubstituicaoVariaveis {
public:
    static constexpr qsizetype TextoMaximo = 64 * 1024;

    // Where the variables come from. procurar gives the key of the variable a name quotes (names
    // compared without regard to case), or none; valor gives the first maximo characters of a
    // variable's value (at least that many UTF-16 units when the value is longer). A name is looked
    // up once, and a value read again only when a later text needs more of it than was read.
    struct Fonte {
        std::function<std::optional<qint32>(const QString& nome)> procurar;
        std::function<QString(qint32 id, qsizetype maximo)> valor;
    };

    SubstituicaoVariaveis(Fonte fonte, qsizetype orcamento);

    // continua: the text goes on past what was read of it, so it shows cut whatever its tokens bring.
    QString Substituir(const QString& texto, bool continua = false);

    // A text shown as it stands, no token replaced, cut and counted as the others.
    QString Mostrar(const QString& texto);

    // Characters the budget still allows.
    qsizetype Restante() const { return m_restante; }
    // How much of a stored text is worth reading for the next text: one character more than it may show.
    qsizetype Leitura() const { return qMin(TextoMaximo, m_restante) + 1; }
    // Whether a text was cut because the budget ran out (not only at TextoMaximo).
    bool Esgotado() const { return m_esgotado; }

private:
    QString montar(const QString& texto, bool continua, bool tokens);
    // What a token of this name brings: its variable's value up to maximo characters, or none.
    std::optional<QString> valorDoToken(const QString& nome, qsizetype maximo);

    struct ValorLido {
        QString texto;
        qsizetype pedido = 0; // the maximo it was read with
    };

    Fonte m_fonte;
    qsizetype m_restante;
    bool m_esgotado = false;
    QHash<QString, std::optional<qint32>> m_chaves; // by the name's case-folded form
    QHash<qint32, ValorLido> m_valores;
};
