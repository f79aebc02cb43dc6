#pragma once

#include <QHash>
#include <QSet>
#include <QString>

namespace pivot {
class PivotCube;
}

// What one dashboard open may hold in memory, all its objects together, each counted before it is built: the data
// of each cube file its views read (once per file, however many views share it), what each view holds beside it
// (the control, its fields' item lists and what a computation of its result holds), each chart's series and each
// picture's decoded pixels. A view of a file no other view of the open has loaded first reserves what that load may
// take (the cube load's own bound, known from the file's size: PivotCube::loadBudget), and once loaded, what the
// file's data takes; then, its layout restored and before it computes, what its result may take at most with that
// layout (CustoVisao). An object that would pass the limit is not built: a view stays empty, a chart draws nothing,
// a picture shows blank.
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
    // it does. layout: the view's stored layout as a text, which with the file decides what the view may take.
    bool AdmitirVisao(pivot::PivotCube& cubo, const QString& arquivo, const QString& layout);
    // Whether a view of this file and layout was refused already: one more would be too (nothing is given back during
    // an open), so it needs no load.
    bool Recusada(const QString& arquivo, const QString& layout) const;

    // What a view of the cube may take at most beside the file's data, with its layout as it stands: the control
    // itself, its fields' item lists, and what a computation of its result holds (the groups of its rows, both axes
    // at every level, every cell the two axes can have with its states and values, the arrays of the cells reserved
    // ahead). Known from the counts of the cube's data (rows, items per field) and its layout alone.
    static qint64 CustoVisao(pivot::PivotCube& cubo);
    // What a chart may take for its series: each point's value (and X value), and while it is filled the point's
    // cell text and each item's label as its view hands them over.
    static qint64 CustoGrafico(qint64 pontos, qint64 rotulos);

private:
    struct Arquivo {
        qint64 reservado = 0; // the load's bound, until the load is over
        bool carregado = false;
    };
    qint64 m_limite;
    qint64 m_usada = 0;
    QHash<QString, Arquivo> m_arquivos;
    QSet<QString> m_recusadas; // file and layout of each view refused
};
