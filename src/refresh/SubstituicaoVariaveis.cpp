/*
 * Turns a text with "{name}" tokens into the text to show, under a cap per text and a budget
 * shared by all texts of one object. Both public calls end in montar, which walks the text once
 * from left to right and asks valorDoToken for each token's value. Lookups and values read are
 * kept in two hashes for the object's life, so later texts reuse them. Each finished text lowers
 * the shared budget, so the order in which texts are passed decides which of them are cut.
 */
#include "refresh/SubstituicaoVariaveis.h"

#include <QStringView>

#include <utility>

namespace {

const QChar kAbre = QLatin1Char('{');
const QChar kFecha = QLatin1Char('}');
const QChar kReticencias = QChar(0x2026);

// The first n UTF-16 units of s, one fewer where the n-th would split a surrogate pair.
QStringView inicio(QStringView s, qsizetype n)
{
    if (n <= 0)
        return {};
    if (n >= s.size())
        return s;
    // A cut between the two halves of a surrogate pair would leave an invalid character, so the
    // high half is dropped too: the result may be one unit shorter than n.
    return s.left(s.at(n - 1).isHighSurrogate() ? n - 1 : n);
}

} // namespace

// A negative budget counts as zero; a non-empty text then shows as the ellipsis alone.
SubstituicaoVariaveis::SubstituicaoVariaveis(Fonte fonte, qsizetype orcamento)
    : m_fonte(std::move(fonte)), m_restante(qMax<qsizetype>(orcamento, 0))
{
}

// Returns at most what the source gives for maximo, or none for an unknown name. Names that differ
// only in case share one key, and names that lead to the same id share one value.
std::optional<QString> SubstituicaoVariaveis::valorDoToken(const QString& nome, qsizetype maximo)
{
    const QString chave = nome.toCaseFolded();
    auto achada = m_chaves.constFind(chave);
    // A name not found is stored as well, as an empty optional, so an unknown token repeated in
    // many texts costs one lookup.
    if (achada == m_chaves.constEnd())
        achada = m_chaves.insert(chave, m_fonte.procurar(nome));
    if (!*achada)
        return std::nullopt;
    const qint32 id = **achada;
    ValorLido& lido = m_valores[id];
    // A value read whole, or read as far as this text can take, serves again.
    const bool inteiro = lido.pedido > 0 && lido.texto.size() < lido.pedido;
    // Getting fewer characters than asked for proves the value ended: 4 characters for a request
    // of 10 is the whole value. Exactly 10 may be only its beginning, so a later request for 20
    // reads it again, while one for 8 does not.
    if (!inteiro && lido.pedido < maximo) {
        lido.texto = m_fonte.valor(id, maximo);
        lido.pedido = maximo;
    }
    return lido.texto;
}

QString SubstituicaoVariaveis::Mostrar(const QString& texto)
{
    return montar(texto, false, false);
}

QString SubstituicaoVariaveis::Substituir(const QString& texto, bool continua)
{
    return montar(texto, continua, true);
}

QString SubstituicaoVariaveis::montar(const QString& texto, bool continua, bool tokens)
{
    const qsizetype limite = qMin(TextoMaximo, m_restante);
    QString saida;
    bool cortado = false;
    // Appends what fits; false once the text is cut.
    const auto acrescentar = [&](QStringView parte) {
        const qsizetype cabe = limite - saida.size();
        if (parte.size() <= cabe) {
            saida += parte;
            return true;
        }
        saida += inicio(parte, cabe);
        cortado = true;
        return false;
    };
    const QStringView todo(texto);
    qsizetype i = 0;
    while (i < todo.size()) {
        const qsizetype abre = tokens ? todo.indexOf(kAbre, i) : -1;
        if (abre < 0) {
            acrescentar(todo.mid(i));
            break;
        }
        // The token runs to the next "}", unless another "{" comes first and may open it instead.
        qsizetype fim = abre + 1;
        while (fim < todo.size() && todo.at(fim) != kAbre && todo.at(fim) != kFecha)
            ++fim;
        if (fim == todo.size() || todo.at(fim) == kAbre) {
            if (!acrescentar(todo.mid(i, fim - i)))
                break;
            i = fim;
            continue;
        }
        if (!acrescentar(todo.mid(i, abre - i)))
            break;
        const QStringView nome = todo.mid(abre + 1, fim - abre - 1);
        // One character more than fits is requested, so that a value which is too long overflows
        // in acrescentar and is marked as cut instead of seeming to end there.
        const std::optional<QString> valor =
            nome.isEmpty() ? std::nullopt : valorDoToken(nome.toString(), limite - saida.size() + 1);
        // An unknown or empty name puts the token back with its braces.
        if (!acrescentar(valor ? QStringView(*valor) : todo.mid(abre, fim - abre + 1)))
            break;
        i = fim + 1;
    }
    // The ellipsis is added after this subtraction and so is not charged to the budget; since
    // saida never exceeds limite, the budget cannot become negative.
    m_restante -= saida.size();
    if (cortado || continua) {
        m_esgotado = m_esgotado || limite < TextoMaximo;
        saida += kReticencias;
    }
    return saida;
}
