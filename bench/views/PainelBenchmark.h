#pragma once

// A dashboard of pivot views for the views benchmarks, without widgets: a working repository with
// one view row per view, all applying filters, and that many views loaded from one cube file of
// the 1-million-row benchmark cube (bench_pivot_data.h), so they share its data as a dashboard's
// views do, every field collapsed.

#include "bench_pivot_data.h"

#include "platform/ado/Connection.h"
#include "repository/modADO.h"
#include "views/FilterPropagation.h"

#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

class PainelBenchmark {
public:
    explicit PainelBenchmark(int visoes)
    {
        abrirRepositorio(visoes);
        const QString arquivo = m_pasta.filePath(QStringLiteral("1.cub"));
        const QString senha = QStringLiteral("senha-do-benchmark");
        {
            pivot::PivotCube fonte;
            bench_pivot::declare(fonte);
            const pivot::FieldCollection campos = fonte.Fields();
            for (int i = 0; i < campos.Count(); ++i)
                campos.Item(i).setVarName(QStringLiteral("ID1_") + campos.Item(i).Name());
            bench_pivot::fill(fonte, 1'000'000);
            fonte.setPassword(senha);
            int opcoes = 3;
            if (!fonte.Save(arquivo, &opcoes))
                throw std::runtime_error("the benchmark cube could not be written");
        }
        for (int i = 1; i <= visoes; ++i) {
            auto cubo = std::make_unique<pivot::PivotCube>();
            cubo->setPassword(senha);
            if (!cubo->Load(arquivo))
                throw std::runtime_error("the benchmark cube could not be read");
            cubo->setAutoDataRefresh(true);
            recolher(*cubo);
            m_visoes.append({i, cubo.get(), false});
            m_cubos.push_back(std::move(cubo));
        }
    }
    ~PainelBenchmark() { modADO::Fecha_Conexao_ADO(); }
    PainelBenchmark(const PainelBenchmark&) = delete;
    PainelBenchmark& operator=(const PainelBenchmark&) = delete;

    // Hands each view's filter event to tratar, then computes every view once.
    void aoFiltrar(const std::function<void(const FilterPropagation::Visao&)>& tratar)
    {
        for (const FilterPropagation::Visao& v : std::as_const(m_visoes)) {
            pivot::connectDirect(v.cubo, &pivot::PivotCube::Filter, [tratar, v] { tratar(v); });
            benchmark::DoNotOptimize(v.cubo->RowCount());
        }
    }

    const QList<FilterPropagation::Visao>& visoes() const { return m_visoes; }
    const std::vector<std::unique_ptr<pivot::PivotCube>>& cubos() const { return m_cubos; }

    void recalcularSozinhas(bool sim)
    {
        for (const auto& cubo : m_cubos)
            cubo->setAutoDataRefresh(sim);
    }
    // The recompute of every view that the next paint would do.
    void recalcularTodas()
    {
        for (const auto& cubo : m_cubos)
            benchmark::DoNotOptimize(cubo->RowCount());
    }

    // What a dashboard view does first on its filter event.
    static void recolher(pivot::PivotCube& cubo)
    {
        const pivot::FieldCollection campos = cubo.Fields();
        for (int i = 0; i < campos.Count(); ++i)
            campos.Item(i).setExpanded(false);
    }

private:
    void abrirRepositorio(int visoes)
    {
        QFile esquema(QStringLiteral(LUMETRA_SOURCE_DIR "/resources/repository.sql"));
        if (!esquema.open(QIODevice::ReadOnly))
            throw std::runtime_error("resources/repository.sql not found");
        const QString caminho = m_pasta.filePath(QStringLiteral("Repository.dat"));
        auto c = platform::ado::Connection::create();
        platform::ado::Connection::Options opcoes;
        opcoes.create = true;
        c->open(caminho, opcoes);
        c->executeScript(QString::fromUtf8(esquema.readAll()));
        c->executeScript(QStringLiteral("INSERT INTO Paineis (ID_Painel, Nome, ID_Categoria) VALUES (1, 'P', 1);"));
        for (int i = 1; i <= visoes; ++i)
            c->executeScript(QStringLiteral("INSERT INTO Paineis_Objetos (ID_Painel_Objeto, ID_Painel, Nome, ID_Marcador, "
                                            "ID_Meta, ID_Painel_Objeto_Base, Aplicar_Filtros) "
                                            "VALUES (%1, 1, 'cubCubo', 1, 1, 0, 1);")
                                 .arg(i));
        c->close();
        modADO::StringConexao = QStringLiteral("Data Source=") + caminho;
        modADO::Abre_Conexao_ADO();
    }

    QTemporaryDir m_pasta;
    std::vector<std::unique_ptr<pivot::PivotCube>> m_cubos;
    QList<FilterPropagation::Visao> m_visoes;
};
