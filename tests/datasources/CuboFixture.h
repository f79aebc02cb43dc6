#pragma once

#include "datasources/DesignerFixture.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <memory>

namespace pivot {
class PivotCube;
}

// One stored field row of a source, with the defaults a drop writes.
struct CampoGuardado {
    QString posicao = QString();
    int ordem = 1;
    QString nome = QString();   // the column, date-part expression or formula
    QString caption = QString();
    QString varName = QString();
    int dataType = 1;
    int agregacao = -1;
    QString formato = QString();
    int exibirComo = 0;
    int classificacao = 0;
    int ordenacao = 0;
    bool calculado = false;
    int tipoTotal = 0;
    QString agregarPor = QString();
    QString expressaoTotal = QString();
    QString tituloTotal = QStringLiteral("Total");
};

// A fresh SQLite file with table Vendas (Regiao TEXT, Loja TEXT, Canal TEXT, Valor REAL, Qtd INTEGER)
// and 1000 seeded rows: four regions, seven shops (one with an accent, one with a quote), three
// channels, values with two decimals, every 37th Qtd null.
void criarVendasSemeadas(const QString& caminho);

// The designer's working copy plus the seeded outside source cubo/vendas.db. The cube password is set.
class CuboTest : public DesignerTest {
protected:
    void SetUp() override;

    QString conexaoOrigem() const { return QStringLiteral("Provider=QSQLITE;Data Source=%1").arg(origem); }
    // A stored source reading cubo/vendas.db (connection text under this run's password) with
    // those field rows; its key.
    qint32 incluirFonte(const QString& nome, const QString& instrucao, bool importar, const QList<CampoGuardado>& campos,
                        const QString& conexao = QString());
    // The source's cube file loaded under the cube password into a new engine.
    std::unique_ptr<pivot::PivotCube> carregarCubo(qint32 id) const;
    // Rows of a statement on the outside source.
    QList<QList<platform::Variant>> consultarOrigem(const QString& sql) const;
    QDateTime atualizacao(qint32 id) const;

    // A field identifier no other field row has yet (they are unique across sources).
    QString novoVarName(const QString& coluna) { return QStringLiteral("ID%1_%2").arg(++m_ultimoVarName).arg(coluna); }

    static QString arquivoCubo(qint32 id);
    static QByteArray conteudo(const QString& caminho);
    static void gravar(const QString& caminho, const QByteArray& bytes);

    QString origem;

private:
    int m_ultimoVarName = 100;
};
