#pragma once

#include "refresh/SubstituicaoVariaveis.h"

#include <QString>

// The texts one dashboard's load shows, from the open package's variables: one budget for the
// characters all its texts hold together, with tokens or without, the key "Dashboard Variable Limit"
// of Lumetra.ini (characters, default 1 Mi), each text cut at TextoMaximo, and each name looked up
// and each value read once, and only as far as a text can take it. While one lives,
// modSistema::SubstituirVariaveis substitutes through the latest made; without one, each text is
// substituted alone within TextoMaximo. A failure while reading the variables (reported by the
// entity class first) is thrown to the caller.
class EscopoVariaveis {
public:
    static constexpr qsizetype OrcamentoPadrao = qsizetype(1) << 20;
    // The key's value when it is a positive whole number, else the default.
    static qsizetype OrcamentoConfigurado();

    explicit EscopoVariaveis(qsizetype orcamento = OrcamentoConfigurado());
    ~EscopoVariaveis();
    EscopoVariaveis(const EscopoVariaveis&) = delete;
    EscopoVariaveis& operator=(const EscopoVariaveis&) = delete;

    QString Substituir(const QString& texto, bool continua = false) { return m_substituicao.Substituir(texto, continua); }
    QString Mostrar(const QString& texto) { return m_substituicao.Mostrar(texto); }
    qsizetype Restante() const { return m_substituicao.Restante(); }
    qsizetype Leitura() const { return m_substituicao.Leitura(); }
    bool Esgotado() const { return m_substituicao.Esgotado(); }
    qsizetype Orcamento() const { return m_orcamento; }

    // The latest scope living on this thread, or null.
    static EscopoVariaveis* Atual() { return s_atual; }

private:
    qsizetype m_orcamento;
    SubstituicaoVariaveis m_substituicao;
    EscopoVariaveis* m_anterior;
    static thread_local EscopoVariaveis* s_atual;
};
