#pragma once

#include "repository/EntidadeSistema.h"

// The source and destination package files of a processing package, run in ascending Ordem.
class clsPacotes_Arquivos : public EntidadeSistema<clsPacotes_Arquivos> {
public:
    static clsPacotes_Arquivos& instance();

    qint32 ID_Arquivo = 0;
    qint32 ID_Pacote = 0;
    qint32 Ordem = 0;
    QString Arquivo_Origem;
    QString Arquivo_Destino;

    // The rows of one ID_Pacote ordered by Ordem, updatable in place; none after a reported failure.
    std::shared_ptr<platform::ado::UpdatableRecordset> ListarPorID(qint32 idPacote);

    static const QList<Coluna>& colunas();
    static QString tabela() { return QStringLiteral("Pacotes_Arquivos"); }
    static QString classe() { return QStringLiteral("clsPacotes_Arquivos"); }

private:
    clsPacotes_Arquivos() = default;
};
