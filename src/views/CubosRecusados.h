#pragma once

#include "pivot/PivotCube.h"

#include <lumetra/Texto.h>

#include <QList>
#include <QPair>
#include <QString>

// The cube files that one dashboard open could not load. Their views stay empty; the open says so once,
// after its last object, naming each file (once, however many views share it) and why it was refused.
class CubosRecusados {
public:
    void Anotar(const QString& arquivo, pivot::PivotCube::LoadStatus situacao);
    bool Vazio() const { return m_cubos.isEmpty(); }
    // The message of the open: what happened, then one line per file with its cause.
    QString Mensagem() const;
    // The cause of a refused load, as the user reads it.
    static Texto Causa(pivot::PivotCube::LoadStatus situacao);

private:
    QList<QPair<QString, pivot::PivotCube::LoadStatus>> m_cubos;
};
