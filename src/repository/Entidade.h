#pragma once

#include "core/ValorCampo.h"
#include "platform/RuntimeError.h"
#include "platform/Variant.h"
#include "platform/ado/Recordset.h"
#include "repository/clsErro.h"
#include "repository/modADO.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <type_traits>
#include <utility>
#include <variant>

// The common ground of the entity classes: one program-wide instance per table whose public
// members are the table's columns and keep the values last set or read, the standard operations
// built from a column list, and the failure rule (report under "class.Operation", then return
// the operation's failure value). T lists its columns, key first, in the order its Consultar
// selects them: static const QList<Coluna>& colunas(); and names itself and its table.
template <class T>
class Entidade {
public:
    using Membro = std::variant<qint32 T::*, QString T::*, bool T::*, QDateTime T::*, platform::Variant T::*>;
    struct Coluna {
        QString nome;
        Membro membro;
    };

    // The text of the statement the instance built last.
    const QString& UltimaInstrucao() const { return m_sql; }

    // Reads every row of the table on c the way Consultar reads one into the properties (each
    // column through ValorCampo, then into its property's type), one row at a time and without
    // touching the properties. visitar gets each column, by its place in colunas(), with the value
    // its property would hold; a value the property's type cannot hold, or one visitar throws on,
    // throws RuntimeError naming the row and the column. Each row is read by position: the statement
    // selects the columns in that order.
    static void LerLinhas(platform::ado::Connection& c,
                          const std::function<void(qsizetype coluna, const platform::Variant& valor)>& visitar)
    {
        const auto& cols = T::colunas();
        c.walk(sqlSelecionar(), {}, [&](const platform::ado::Recordset& linha) {
            for (qsizetype i = 0; i < cols.size(); ++i) {
                try {
                    visitar(i, comoPropriedade(cols.at(i), modSistema::ValorCampo(linha.field(int(i)))));
                } catch (const platform::RuntimeError& e) {
                    throw platform::RuntimeError(e.number(),
                                                 QStringLiteral("%1 = %2, %3: %4").arg(chave(), linha.value(0).toString(),
                                                                                        cols.at(i).nome, e.description()),
                                                 T::classe());
                }
            }
        });
    }

protected:
    Entidade() = default;

    // Whose file the table lies in, for the error reporter: the open package's repository.
    static constexpr clsErro::Origem kOrigemErro = clsErro::Origem::Repositorio;

    static QString nomesColunas(bool comChave)
    {
        QStringList nomes;
        const auto& cols = T::colunas();
        for (int i = comChave ? 0 : 1; i < cols.size(); ++i)
            nomes << cols[i].nome;
        return nomes.join(QStringLiteral(", "));
    }
    static const QString& chave() { return T::colunas().first().nome; }

    static QString sqlIncluir()
    {
        QStringList marcas;
        for (int i = 1; i < T::colunas().size(); ++i)
            marcas << QStringLiteral("?");
        return QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
            .arg(T::tabela(), nomesColunas(false), marcas.join(QStringLiteral(", ")));
    }
    static QString sqlAlterar()
    {
        QStringList sets;
        const auto& cols = T::colunas();
        for (int i = 1; i < cols.size(); ++i)
            sets << cols[i].nome + QStringLiteral(" = ?");
        return QStringLiteral("UPDATE %1 SET %2 WHERE %3 = ?").arg(T::tabela(), sets.join(QStringLiteral(", ")), chave());
    }
    static QString sqlExcluir() { return QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(T::tabela(), chave()); }
    static QString sqlSelecionar() { return QStringLiteral("SELECT %1 FROM %2").arg(nomesColunas(true), T::tabela()); }
    static QString sqlConsultar() { return sqlSelecionar() + QStringLiteral(" WHERE %1 = ?").arg(chave()); }
    static QString sqlProximoID() { return QStringLiteral("SELECT MAX(%1) AS %1 FROM %2").arg(chave(), T::tabela()); }

    platform::Variant valorDe(const Coluna& c) const
    {
        const T& self = static_cast<const T&>(*this);
        return std::visit([&](auto m) -> platform::Variant { return platform::Variant(self.*m); }, c.membro);
    }

    // The non-key columns in order, then the key when asked for (the values of an UPDATE).
    QList<platform::Variant> valores(bool comChaveNoFim) const
    {
        QList<platform::Variant> out;
        const auto& cols = T::colunas();
        for (int i = 1; i < cols.size(); ++i)
            out << valorDe(cols[i]);
        if (comChaveNoFim)
            out << valorDe(cols.first());
        return out;
    }
    platform::Variant valorChave() const { return valorDe(T::colunas().first()); }

    // Every property to its empty value: 0, "", False, the zero date, the empty value.
    void limpar()
    {
        T& self = static_cast<T&>(*this);
        for (const Coluna& c : T::colunas())
            std::visit([&](auto m) { atribuir(self.*m, platform::Variant()); }, c.membro);
    }

    // Every property from the current row, each through ValorCampo.
    void carregar(const platform::ado::Recordset& rs)
    {
        T& self = static_cast<T&>(*this);
        for (const Coluna& c : T::colunas()) {
            const platform::Variant v = modSistema::ValorCampo(rs.field(c.nome));
            std::visit([&](auto m) { atribuir(self.*m, v); }, c.membro);
        }
    }

    // v as the property of column c holds it: what carregar stores.
    static platform::Variant comoPropriedade(const Coluna& c, const platform::Variant& v)
    {
        return std::visit(
            [&](auto m) -> platform::Variant {
                std::remove_cvref_t<decltype(std::declval<T&>().*m)> alvo{};
                atribuir(alvo, v);
                return platform::Variant(alvo);
            },
            c.membro);
    }

    static void atribuir(qint32& alvo, const platform::Variant& v) { alvo = v.toInt(); }
    static void atribuir(QString& alvo, const platform::Variant& v) { alvo = v.toString(); }
    static void atribuir(bool& alvo, const platform::Variant& v) { alvo = v.toBool(); }
    static void atribuir(QDateTime& alvo, const platform::Variant& v)
    {
        alvo = v.isEmpty() || v.isNull() ? QDateTime(QDate(1899, 12, 30), QTime(0, 0)) : v.toDateTime();
    }
    static void atribuir(platform::Variant& alvo, const platform::Variant& v) { alvo = v; }

    // Runs an operation under the failure rule.
    template <class R>
    R protegido(const char* operacao, R falha, const std::function<R()>& corpo)
    {
        try {
            return corpo();
        } catch (const platform::RuntimeError& e) {
            clsErro::instance().Trata_Erro(e.number(), e.description(), T::classe() + QLatin1Char('.') + QLatin1String(operacao),
                                           T::kOrigemErro);
            return falha;
        }
    }

    // The recordset of a statement; a statement that failed (and was reported) fails the
    // operation a second time, as using a missing recordset would.
    platform::ado::RecordsetPtr executar(const QString& sql, const QList<platform::Variant>& vals, bool foraDaJanela = false)
    {
        m_sql = sql;
        auto rs = foraDaJanela ? modADO::LeituraForaDaJanela(sql, vals) : modADO::ExecutaComando(sql, vals);
        if (!rs)
            throw platform::RuntimeError(91, QStringLiteral("Object variable or With block variable not set"));
        return rs;
    }

    bool gravar(const char* operacao, const QString& sql, const QList<platform::Variant>& vals)
    {
        return protegido<bool>(operacao, false, [&] {
            m_sql = sql;
            return modADO::ExecutaGravacao(sql, vals);
        });
    }

    // Insert that reads the new key back into the key property on success.
    bool gravarLendoChave(const char* operacao, const QString& sql, const QList<platform::Variant>& vals)
    {
        return protegido<bool>(operacao, false, [&] {
            m_sql = sql;
            if (!modADO::ExecutaGravacao(sql, vals))
                return false;
            const qint32 id = modADO::ObterUltimoID();
            T& self = static_cast<T&>(*this);
            std::visit([&](auto m) { atribuir(self.*m, platform::Variant(id)); }, T::colunas().first().membro);
            return true;
        });
    }

    // Reads the first row into the properties, or clears them all when there is none.
    bool consultar(const char* operacao, const QString& sql, const QList<platform::Variant>& vals)
    {
        return protegido<bool>(operacao, false, [&] {
            auto rs = executar(sql, vals);
            if (rs->isEOF())
                limpar();
            else
                carregar(*rs);
            rs->Close();
            return true;
        });
    }

    // foraDaJanela: a read that may take long, run off the window's thread (modADO::LeituraForaDaJanela).
    platform::ado::RecordsetPtr listar(const char* operacao, const QString& sql, const QList<platform::Variant>& vals = {},
                                       bool foraDaJanela = false)
    {
        return protegido<platform::ado::RecordsetPtr>(operacao, nullptr, [&] { return executar(sql, vals, foraDaJanela); });
    }

    // True when the statement gives a row; the properties are left alone.
    bool existe(const char* operacao, const QString& sql, const QList<platform::Variant>& vals)
    {
        return protegido<bool>(operacao, false, [&] {
            auto rs = executar(sql, vals);
            const bool achou = !rs->isEOF();
            rs->Close();
            return achou;
        });
    }

    // The first field of the first row through ValorCampo, or semNenhuma when there is no row.
    qint32 lerNumero(const char* operacao, const QString& sql, const QList<platform::Variant>& vals, qint32 semNenhuma)
    {
        return protegido<qint32>(operacao, 0, [&] {
            auto rs = executar(sql, vals);
            const qint32 n = rs->isEOF() ? semNenhuma : modSistema::ValorCampo(rs->field(0)).toInt();
            rs->Close();
            return n;
        });
    }

    // The highest key plus 1; 1 on an empty table, 0 after a reported failure.
    qint32 proximoID()
    {
        return protegido<qint32>("ProximoID", 0, [&] {
            auto rs = executar(sqlProximoID(), {});
            const qint32 n = modSistema::ValorCampo(rs->field(0)).toInt() + 1;
            rs->Close();
            return n;
        });
    }

    QString m_sql;
};
