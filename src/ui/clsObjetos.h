#pragma once

#include <QString>

// The runtime state of one object of a dashboard window: where it sits unscrolled, its filter
// and chart options and a copy of its performance marker. Plain fields, all empty at first; the
// window's object registry holds one per object (frmPainel::PosicaoInicial).
class clsObjetos {
public:
    qint32 ID = 0; // ID_Painel_Objeto of the object held; 0 = an empty or retired slot
    qint32 X_Inicial = 0;
    qint32 Y_Inicial = 0;
    bool Aplicar_Filtros = false;
    bool Ignorar_Filtros_Externos = false;
    bool Ocultar_Totais = false;
    qint32 ID_Marcador = 0;
    qint32 ID_Meta = 0;
    QString Marcador_Nome;
    QString Marcador_Medida;
    float Marcador_Vermelho = 0;
    float Marcador_Verde = 0;
    qint32 Marcador_Cor_Ruim = 0;
    qint32 Marcador_Cor_Regular = 0;
    qint32 Marcador_Cor_Bom = 0;
    qint32 ID_Painel_Objeto_Base = 0;
    bool Visivel = false;
    bool SeriesMultiplas = false;
    bool FormatoMonetario = false;
    QString ID_Painel_Ligacao;
    qint32 Tipo_Grafico = 0;
    qint32 Paleta_Grafico = 0;
    bool Gradiente = false;
    bool Exibir_Grade = false;
    bool Exibir_Valores = false;
    bool Exibir_Linhas_X = false;
    bool Etiqueta_Horizontal = false;
    bool Exibir_Linhas_Y = false;
    qint32 TopMaximo = 0;
    qint32 Alinhamento = 0;
    QString BackColor;
    QString CubeBackColor;
    QString FieldsBackColor;
    QString HeadingsBackColor;
    QString GridColor;
    QString TotalsBackColor;
    QString FilteredFieldBackColor;
    QString FieldsForeColor;
    QString HeadingsForeColor;
    QString FilteredFieldForeColor;
    bool Interacao = false;
    bool Visao_3D = false;
    bool Legenda = false;
};
