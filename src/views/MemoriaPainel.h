#pragma once

#include <QHash>
#include <QSet>
#include <QString>

namespace pivot {
class PivotCube;
}

// What one dashboard open may hold in memory, all its objects together, each counted before it is built: what every
// object holds whatever it shows (its controls, a view's cube object: CustoObjeto), the data of each cube file its
// views read (once per file, however many views share it), what each view holds beside it (its fields' item lists
// and what a computation of its result holds), each chart's series and each picture's decoded pixels. An object whose
// own controls would pass the limit is not built at all. A view of a file no other view of the open has loaded first
// reserves what that load may take (the cube load's own bound, known from the file's size: PivotCube::loadBudget),
// and once loaded, what the file's data takes; then, its layout restored and before it computes, what its result may
// take at most with that layout (CustoVisao). What would pass the limit is not built: a view stays empty, a chart
// draws nothing, a picture shows blank.
class MemoriaPainel {
public:
    // limite: bytes; 0 takes what one cube file may take (PivotCube::loadMemoryLimit).
    explicit MemoriaPainel(qint64 limite);

    qint64 Limite() const { return m_limite; }
    qint64 Usada() const { return m_usada; }
    qint64 Livre() const { return m_limite - m_usada; }

    // Bytes of any object (a chart's series, a picture's pixels): whether they fit, reserved when they do.
    bool Reservar(qint64 bytes);

    // Whether the data of the cube file may be loaded for a view: the first load of a file reserves what it may take;
    // a file already loaded costs nothing more.
    bool ReservarCubo(const QString& arquivo);
    // After the load of a view's file: its data is known from its cube (or the load failed), and the load's
    // reservation becomes what the data takes.
    void Carregado(const QString& arquivo, const pivot::PivotCube& cubo, bool carregou);
    // Before the view computes, its layout in place: whether what the view may take fits (CustoVisao), reserved when
    // it does; a view whose matrix of cells would be mostly empty is then told to lay its cells out sparsely, as
    // they were counted. layout: the view's stored layout as a text, which with the file decides what it may take.
    bool AdmitirVisao(pivot::PivotCube& cubo, const QString& arquivo, const QString& layout);
    // Whether a view of this file and layout was refused already: one more would be too (nothing is given back during
    // an open), so it needs no load.
    bool Recusada(const QString& arquivo, const QString& layout) const;

    // What an object of the kind tipo (its repository row's name) holds whatever it shows: its controls, and a view's
    // cube object beside its data. 0 for a kind the dashboard does not build.
    static qint64 CustoObjeto(const QString& tipo);
    // What a view of the cube may take at most beside the file's data and its control (CustoObjeto), with its layout
    // as it stands: its fields' item lists, and what a computation of its result holds (the groups of its rows, both
    // axes at every level, and its cells with their states and values: every pair of nodes of the two axes, or the
    // pairs that can hold rows where those are fewer, the arrays of the cells reserved ahead). Known from the counts
    // of the cube's data (rows, items per field) and its layout alone.
    static qint64 CustoVisao(pivot::PivotCube& cubo);
    // What a chart may take for its series: each point's value (and X value), and while it is filled the point's
    // cell text and each item's label as its view hands them over.
    static qint64 CustoGrafico(qint64 pontos, qint64 rotulos);

private:
    // What a view may take, in bytes, and the cells of its result counted in them.
    struct Custo {
        double bytes = 0;
        double celulas = 0;
        double pares = 0; // the node pairs a dense matrix would hold
    };
    static Custo MedirVisao(pivot::PivotCube& cubo);

    struct Arquivo {
        qint64 reservado = 0; // the load's bound, until the load is over
        bool carregado = false;
    };
    qint64 m_limite;
    qint64 m_usada = 0;
    QHash<QString, Arquivo> m_arquivos;
    QSet<QString> m_recusadas; // file and layout of each view refused
};
