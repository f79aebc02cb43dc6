#pragma once

#include "pivot/PivotCube.h"

#include <lumetra/Texto.h>

#include <QList>
#include <QPair>
#include <QString>

// The cube files that one dashboard open could not load, and the objects it left empty or did not build because with
// them the dashboard would have passed its memory limit. The open says so once, after its last object, naming each
// file (once, however many views share it) and why it was refused, then each object left out: a view by its data
// source's name and its number, a chart by its number, any other object by its number.
class CubosRecusados {
public:
    // The most views the message names one by one; it counts the others.
    static constexpr int VisoesNomeadas = 20;

    void Anotar(const QString& arquivo, pivot::PivotCube::LoadStatus situacao);
    // A view (its object id) over the cube of the data source idFonte, not loaded for the dashboard's memory limit.
    void AnotarVisao(qint32 idObjeto, qint32 idFonte);
    // A chart (its object id) not filled for the dashboard's memory limit.
    void AnotarGrafico(qint32 idObjeto);
    // An object of the kind tipo (its repository row's name), not built at all for the dashboard's memory limit; a
    // view's data source is idFonte.
    void AnotarObjeto(qint32 idObjeto, const QString& tipo, qint32 idFonte);
    bool Vazio() const { return m_cubos.isEmpty() && m_objetos.isEmpty(); }
    // The message of the open: what happened, then one line per file with its cause, then the views left out.
    QString Mensagem() const;
    // The cause of a refused load, as the user reads it.
    static Texto Causa(pivot::PivotCube::LoadStatus situacao);

private:
    QString MensagemVisoes() const;

    QList<QPair<QString, pivot::PivotCube::LoadStatus>> m_cubos;
    enum class Tipo { Visao, Grafico, Outro };
    struct Objeto {
        qint32 id = 0;
        Tipo tipo = Tipo::Visao;
        qint32 fonte = 0; // a view's data source
    };
    QList<Objeto> m_objetos;
};
