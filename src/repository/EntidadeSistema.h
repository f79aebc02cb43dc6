#pragma once

#include "platform/ado/Connection.h"
#include "platform/ado/ErrorNumbers.h"
#include "platform/ado/UpdatableRecordset.h"
#include "repository/Entidade.h"

#include <memory>

// An entity class of the system database Lumetra.dat: the same columns, statements and failure
// rule as the repository's classes, run on the connection that the window using it opened and
// handed over in Conexao (the system database has no program-wide connection).
template <class T>
class EntidadeSistema : public Entidade<T> {
public:
    std::shared_ptr<platform::ado::Connection> Conexao;

    bool Incluir() { return gravar("Incluir", Base::sqlIncluir(), Base::valores(false), true); }
    bool Alterar() { return gravar("Alterar", Base::sqlAlterar(), Base::valores(true), false); }
    bool Excluir() { return gravar("Excluir", Base::sqlExcluir(), {Base::valorChave()}, false); }
    bool Consultar()
    {
        return Base::template protegido<bool>("Consultar", false, [&] {
            auto rs = executar(Base::sqlConsultar(), {Base::valorChave()});
            if (rs->isEOF())
                Base::limpar();
            else
                Base::carregar(*rs);
            rs->Close();
            return true;
        });
    }

protected:
    using Base = Entidade<T>;
    friend Base;

    // The system database is the program's own file.
    static constexpr clsErro::Origem kOrigemErro = clsErro::Origem::ArquivoDoPrograma;

    platform::ado::Connection& conexao() const
    {
        if (!Conexao || !Conexao->isOpen())
            throw platform::RuntimeError(platform::ado::ErrorNumbers::ConnectionClosed,
                                         QStringLiteral("The system database is not open."), T::classe());
        return *Conexao;
    }

    platform::ado::RecordsetPtr executar(const QString& sql, const QList<platform::Variant>& vals)
    {
        Base::m_sql = sql;
        return conexao().execute(sql, vals);
    }

    // A recordset that the grids edit in place, or none after a reported failure.
    std::shared_ptr<platform::ado::UpdatableRecordset> listarAtualizavel(const char* operacao, const QString& sql,
                                                                         const QList<platform::Variant>& vals = {})
    {
        return Base::template protegido<std::shared_ptr<platform::ado::UpdatableRecordset>>(operacao, nullptr, [&] {
            Base::m_sql = sql;
            return conexao().openUpdatable(sql, vals);
        });
    }

    // The write-result rule: True unless the database refused the write (reported, then cleared).
    bool gravar(const char* operacao, const QString& sql, const QList<platform::Variant>& vals, bool lerChave)
    {
        auto& erro = clsErro::instance();
        erro.setUltimoErro(0);
        const bool ok = Base::template protegido<bool>(operacao, false, [&] {
            executar(sql, vals);
            if (lerChave) {
                T& self = static_cast<T&>(*this);
                const platform::Variant id(static_cast<qint32>(conexao().lastInsertId()));
                std::visit([&](auto m) { Base::atribuir(self.*m, id); }, T::colunas().first().membro);
            }
            return true;
        });
        erro.setUltimoErro(0);
        return ok;
    }
};
