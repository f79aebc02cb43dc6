#pragma once

#include <QString>

// The options of a dashboard object that both its row (clsPaineis_Objetos) and the dashboard
// window's slot (clsObjetos) keep: filters, marker and goal, base view, link, chart options and
// the view's colours. Plain fields, all empty at first.
struct OpcoesObjeto {
    bool Aplicar_Filtros = false;
    bool Ignorar_Filtros_Externos = false;
    bool Ocultar_Totais = false;
    qint32 ID_Marcador = 0;
    qint32 ID_Meta = 0;
    qint32 ID_Painel_Objeto_Base = 0;
    bool Visivel = false;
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
