#pragma once

#include <QHash>
#include <QString>

namespace pivot {
class PivotCube;
}

// What the views of one dashboard open may take in memory together, counted before each cube file is loaded. A
// view of a file no other view of the open has loaded counts what that load may take (the cube load's own bound,
// known from the file's size: PivotCube::loadBudget), and once loaded, what the file's data takes; the views of one
// file share its data, so each further view of it counts only what its own results may take, at most one group per
// row of the file. A view that would pass the limit is not loaded.
class MemoriaPainel {
public:
    // limite: bytes; 0 takes what one cube file may take (PivotCube::loadMemoryLimit).
    explicit MemoriaPainel(qint64 limite);

    // Whether a view over the cube file may load: its cost is reserved when it may.
    bool Reservar(const QString& arquivo);
    // After the load of a reserved view: the file's data is known from its cube (or the load failed), and the
    // reservation becomes what the view takes.
    void Carregado(const QString& arquivo, const pivot::PivotCube& cubo, bool carregou);

    qint64 Limite() const { return m_limite; }
    qint64 Usada() const { return m_usada; }
    // What the results of one view of the cube may take: a group of every key and measure for each row.
    static qint64 CustoVisao(const pivot::PivotCube& cubo);

private:
    struct Arquivo {
        qint64 reservado = 0; // the load's bound, until the load is over
        qint64 porVisao = -1; // -1 until a view of the file has loaded
    };
    qint64 m_limite;
    qint64 m_usada = 0;
    QHash<QString, Arquivo> m_arquivos;
};
