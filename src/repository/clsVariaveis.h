#pragma once

#include "repository/Entidade.h"

// Variables quoted in dashboard texts as {Nome}. Names are unique without regard to case; the
// database refuses a second one.
class clsVariaveis : public Entidade<clsVariaveis> {
public:
    static clsVariaveis& instance();

    qint32 ID_Variavel = 0;
    QString Nome;
    QString Valor;
    bool Ind_Gerado = false;
    QDateTime Atualizacao = QDateTime(QDate(1899, 12, 30), QTime(0, 0));

    bool Incluir();
    bool Excluir();
    bool Alterar();
    bool Consultar();
    // Lookup by name, without regard to case: reads the row whose name equals the Nome property
    // into every property (Nome then holds the stored spelling), or clears them all (ID_Variavel
    // 0). True in both cases. Unlike clsFonte_Dados_Campos::ConsultarPorNome it returns no id.
    bool ConsultarPorNome();
    // Every variable by name, as an updatable recordset.
    std::shared_ptr<platform::ado::UpdatableRecordset> Listar();
    // The key of the variable whose name equals nome without regard to case, in any alphabet (as a
    // text's token is compared); 0 when there is none. Reads no value, and leaves the properties
    // alone. A failed read is reported, then thrown.
    qint32 ProcurarPorNome(const QString& nome);
    // The first maximo characters of the value of variable id ("" for none, or a Null value), read
    // no further. A failed read is reported, then thrown.
    QString LerValor(qint32 id, qsizetype maximo);

    static const QList<Coluna>& colunas();
    static QString tabela() { return QStringLiteral("Variaveis"); }
    static QString classe() { return QStringLiteral("clsVariaveis"); }

private:
    clsVariaveis() = default;
};
