#pragma once

#include "pivot/PivotCube.h"

#include <lumetra/Texto.h>

#include <QList>
#include <QPair>
#include <QString>

// The cube files that one dashboard open could not load, and the views it did not load because together the
// views would have passed the dashboard's memory limit. Those views stay empty; the open says so once, after its
// last object, naming each file (once, however many views share it) and why it was refused, then each view left
// out by its data source's name and its number.
class CubosRecusados {
public:
    // The most views the message names one by one; it counts the others.
    static constexpr int VisoesNomeadas = 20;

    void Anotar(const QString& arquivo, pivot::PivotCube::LoadStatus situacao);
    // A view (its object id) over the cube of the data source idFonte, not loaded for the dashboard's memory limit.
    void AnotarVisao(qint32 idObjeto, qint32 idFonte);
    bool Vazio() const { return m_cubos.isEmpty() && m_visoes.isEmpty(); }
    // The message of the open: what happened, then one line per file with its cause, then the views left out.
    QString Mensagem() const;
    // The cause of a refused load, as the user reads it.
    static Texto Causa(pivot::PivotCube::LoadStatus situacao);

private:
    QString MensagemVisoes() const;

    QList<QPair<QString, pivot::PivotCube::LoadStatus>> m_cubos;
    QList<QPair<qint32, qint32>> m_visoes; // object id, data source id
};
