#pragma once

#include "platform/Variant.h"
#include "platform/ado/UpdatableRecordset.h"

#include <QAbstractTableModel>

#include <memory>

// A grid's rows over an updatable recordset, one column per field. The row being edited is
// written when the user leaves it, adds another or the owner confirms it; a refused write cancels
// that row's edit and is reported through erroGravacao. With deferred writing every new row is
// kept in the model until ConfirmarTodas, so that rows whose parent does not exist yet are never
// written under another key.
class ModeloRecordset : public QAbstractTableModel {
    Q_OBJECT
public:
    // The grid's code for a row that the database refused to write.
    static constexpr int ErroLinhaRecusada = 3617;

    explicit ModeloRecordset(QObject* dono = nullptr);

    // Shows the recordset's rows from its first; deferred writing keeps new rows unwritten.
    void DefinirRecordset(std::shared_ptr<platform::ado::UpdatableRecordset> recordset, bool adiarGravacao);
    const std::shared_ptr<platform::ado::UpdatableRecordset>& Recordset() const { return m_recordset; }
    void DefinirAdiarGravacao(bool adiar) { m_adiar = adiar; }

    int Coluna(const QString& nome) const;
    platform::Variant Valor(int linha, const QString& coluna) const;
    // Sets a cell from code, as part of the row's edit, without leaving the row.
    void DefinirValor(int linha, const QString& coluna, const platform::Variant& valor);

    // Adds an empty row at the end after leaving the row in edit; gives its index.
    int AdicionarLinha();
    // Writes the row in edit (deferred: only ends its edit). False when the database refused it.
    bool ConfirmarLinha();
    // Writes every row not written yet, in order; false when any of them was refused.
    bool ConfirmarTodas();
    // Drops the edit of the row in edit: a new row goes, a stored row gets its stored values back.
    void CancelarLinha();
    int LinhaEmEdicao() const { return m_linhaEmEdicao; }

    int rowCount(const QModelIndex& pai = QModelIndex()) const override;
    int columnCount(const QModelIndex& pai = QModelIndex()) const override;
    QVariant data(const QModelIndex& indice, int papel = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& indice, const QVariant& valor, int papel = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& indice) const override;
    QVariant headerData(int secao, Qt::Orientation orientacao, int papel = Qt::DisplayRole) const override;
    bool setHeaderData(int secao, Qt::Orientation orientacao, const QVariant& valor, int papel = Qt::EditRole) override;
    // Deletes stored rows at once, without a question; unwritten rows just go.
    bool removeRows(int linha, int quantidade, const QModelIndex& pai = QModelIndex()) override;

signals:
    // A new row was added; the owner fills its defaults.
    void linhaNova(int linha);
    // A row is about to be written; the owner sets what the row needs from outside the grid.
    void antesDeGravar(int linha);
    // A write or deletion failed; the row's edit was cancelled.
    void erroGravacao(int codigo, const QString& descricao);

private:
    struct Linha {
        QList<platform::Variant> valores;
        bool gravada = false;
    };

    bool gravar(int linha);
    void posicionar(int linha);
    QList<platform::Variant> valoresAtuais() const;
    void restaurar(int linha);

    std::shared_ptr<platform::ado::UpdatableRecordset> m_recordset;
    QList<Linha> m_linhas; // stored rows first, in the recordset's order, then the unwritten ones
    QStringList m_titulos;
    int m_linhaEmEdicao = -1;
    bool m_adiar = false;
};
