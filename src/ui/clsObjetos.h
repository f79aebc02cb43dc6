#pragma once

#include "repository/OpcoesObjeto.h"

#include <QString>

// The runtime state of one object of a dashboard window: where it sits unscrolled, the options
// its row holds (OpcoesObjeto) and a copy of its performance marker. Plain fields, all empty at first; the
// window's object registry holds one per object (frmPainel::PosicaoInicial).
class clsObjetos : public OpcoesObjeto {
public:
    qint32 ID = 0; // ID_Painel_Objeto of the object held; 0 = an empty or retired slot
    qint32 X_Inicial = 0;
    qint32 Y_Inicial = 0;
    QString Marcador_Nome;
    QString Marcador_Medida;
    float Marcador_Vermelho = 0;
    float Marcador_Verde = 0;
    qint32 Marcador_Cor_Ruim = 0;
    qint32 Marcador_Cor_Regular = 0;
    qint32 Marcador_Cor_Bom = 0;
    bool SeriesMultiplas = false;
    bool FormatoMonetario = false;
};
