#pragma once

#include "repository/Entidade.h"

// Dashboards. The tree lists them by business area; Duplicar copies one with its objects, the
// layouts and hidden items of its views and the charts built on them.
class clsPaineis : public Entidade<clsPaineis> {
public:
    static clsPaineis& instance();

    qint32 ID_Painel = 0;
    QString Nome;
    QString Descricao;
    qint32 ID_Categoria = 0;
    qint32 Barra_Horizontal = 0;
    qint32 Barra_Vertical = 0;
    bool Exibir_Barras = false;
    QString Cor;
    qint32 Largura = 0;
    qint32 Altura = 0;

    // True when a dashboard of that name exists, without regard to case; properties untouched.
    bool ConsultarPorNome(const QString& pNome);
    // Copies dashboard pID_Painel as a whole or not at all: False (and the repository as it was)
    // when any step fails. The copy is named with Texto::Painel and the first free number.
    bool Duplicar(qint32 pID_Painel);
    // Business areas with their dashboards by area name, then dashboard name; an area without
    // dashboards gives one row whose dashboard columns are Null. The names are read only as far as one line
    // shows them (platform::ShownLine), with one character more when they go on. Read off the window's thread: the
    // window's events but its input run meanwhile.
    platform::ado::RecordsetPtr ListarCategoriaPainel();
    qint32 ProximoID();
    // The name offered for a new dashboard: Texto::Painel and the next dashboard number.
    QString NomeNovo();
    // Adds an empty dashboard of that name to area pID_Categoria as every new one starts: white, its scroll bars shown
    // at their start, the size of the screen. False when the repository refused it.
    bool IncluirNovo(const QString& pNome, qint32 pID_Categoria);
    bool Incluir();
    bool Excluir();
    bool Alterar();
    bool Consultar();
    // The dashboard's name, "" when there is no such row.
    QString ObterNome(qint32 pID_Painel);
    platform::ado::RecordsetPtr Listar();

    static const QList<Coluna>& colunas();
    static QString tabela() { return QStringLiteral("Paineis"); }
    static QString classe() { return QStringLiteral("clsPaineis"); }

private:
    clsPaineis() = default;
    enum class Copia { Feita, SemOrigem, Falhou };
    Copia duplicar(qint32 pID_Painel);
    QString nomeDaCopia();
};
