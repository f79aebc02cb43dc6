/*
 * Copies a recordset's rows into memory and serves them to a Qt view as an editable table. Edits
 * change the copy in m_linhas, and gravar later carries a row to the recordset, reached from
 * ConfirmarLinha for the row in edit or from ConfirmarTodas for the unwritten ones. A refused
 * write goes through restaurar, which brings the copy back in line with the recordset. The
 * position of a stored row in m_linhas is also its position in the recordset, and posicionar
 * depends on that. m_linhaEmEdicao holds the one row in edit, or -1.
 */
#include "refresh/ModeloRecordset.h"

#include "platform/RuntimeError.h"
#include "platform/ado/Field.h"

using platform::Variant;

ModeloRecordset::ModeloRecordset(QObject* dono)
    : QAbstractTableModel(dono)
{
}

void ModeloRecordset::DefinirRecordset(std::shared_ptr<platform::ado::UpdatableRecordset> recordset, bool adiarGravacao)
{
    beginResetModel();
    m_recordset = std::move(recordset);
    m_adiar = adiarGravacao;
    m_linhas.clear();
    m_linhaEmEdicao = -1;
    m_titulos.clear();
    // A null or closed recordset leaves a model with no rows and no columns, since columnCount
    // counts m_titulos.
    if (m_recordset && m_recordset->isOpen()) {
        m_titulos = m_recordset->fieldNames();
        if (m_recordset->RecordCount() > 0)
            for (m_recordset->MoveFirst(); !m_recordset->isEOF(); m_recordset->MoveNext())
                m_linhas.append({valoresAtuais(), true});
    }
    endResetModel();
}

QList<Variant> ModeloRecordset::valoresAtuais() const
{
    QList<Variant> v;
    for (int i = 0; i < m_recordset->fieldCount(); ++i)
        v << m_recordset->value(i);
    return v;
}

int ModeloRecordset::Coluna(const QString& nome) const
{
    // Asks the recordset and not m_titulos, so a title changed through setHeaderData does not
    // affect the lookup by field name.
    return m_recordset ? m_recordset->fieldIndex(nome) : -1;
}

Variant ModeloRecordset::Valor(int linha, const QString& coluna) const
{
    const int c = Coluna(coluna);
    if (linha < 0 || linha >= m_linhas.size() || c < 0)
        return Variant();
    return m_linhas[linha].valores[c];
}

void ModeloRecordset::DefinirValor(int linha, const QString& coluna, const Variant& valor)
{
    const int c = Coluna(coluna);
    if (linha < 0 || linha >= m_linhas.size() || c < 0)
        return;
    // Changes the copy alone and does not put the row in edit. A value set by a slot directly
    // connected to antesDeGravar is still written, because gravar reads the row after that signal.
    m_linhas[linha].valores[c] = valor;
    emit dataChanged(index(linha, c), index(linha, c));
}

int ModeloRecordset::AdicionarLinha()
{
    // Comes before the new index is taken, because a refused new row leaves m_linhas and shortens
    // it. The new row is added even when this write is refused.
    ConfirmarLinha();
    if (!m_recordset)
        return -1;
    const int n = static_cast<int>(m_linhas.size());
    beginInsertRows(QModelIndex(), n, n);
    Linha nova;
    for (int i = 0; i < m_recordset->fieldCount(); ++i)
        nova.valores << Variant::null();
    m_linhas.append(nova);
    endInsertRows();
    // Set before linhaNova, so the owner fills the defaults of a row that already counts as in
    // edit.
    m_linhaEmEdicao = n;
    emit linhaNova(n);
    return n;
}

bool ModeloRecordset::ConfirmarLinha()
{
    const int linha = m_linhaEmEdicao;
    if (linha < 0)
        return true;
    // Cleared before gravar, so that a ConfirmarLinha called from one of its signals finds no row
    // in edit, and no index is left to a row that a refusal removes.
    m_linhaEmEdicao = -1;
    // Deferral holds back new rows alone; a stored row is written here even when m_adiar is set.
    if (m_adiar && !m_linhas[linha].gravada)
        return true;
    return gravar(linha);
}

bool ModeloRecordset::ConfirmarTodas()
{
    m_linhaEmEdicao = -1;
    bool ok = true;
    for (int i = 0; i < m_linhas.size();) {
        if (m_linhas[i].gravada) {
            ++i;
            continue;
        }
        const qsizetype antes = m_linhas.size();
        // gravar stands first so that it still runs after an earlier refusal has made ok false.
        ok = gravar(i) && ok;
        // A refused new row is removed and the next one takes its index. With rows 2 and 3
        // unwritten and 2 refused, the old row 3 is now at 2, so i must stay.
        if (m_linhas.size() == antes)
            ++i;
    }
    return ok;
}

void ModeloRecordset::CancelarLinha()
{
    const int linha = m_linhaEmEdicao;
    m_linhaEmEdicao = -1;
    if (linha >= 0)
        restaurar(linha);
}

void ModeloRecordset::restaurar(int linha)
{
    // Drops what a failed write left pending in the recordset, such as a record begun by AddNew,
    // before posicionar moves it.
    if (m_recordset && m_recordset->isOpen())
        m_recordset->CancelUpdate();
    // Removing the row shifts those after it without adjusting m_linhaEmEdicao, so callers clear
    // that field first.
    if (!m_linhas[linha].gravada) {
        beginRemoveRows(QModelIndex(), linha, linha);
        m_linhas.removeAt(linha);
        endRemoveRows();
        return;
    }
    posicionar(linha);
    m_linhas[linha].valores = valoresAtuais();
    emit dataChanged(index(linha, 0), index(linha, columnCount() - 1));
}

void ModeloRecordset::posicionar(int linha)
{
    // Walks from the first record, so row 3 takes three MoveNext calls. The row must be a stored
    // one: an unwritten row has no record to reach.
    m_recordset->MoveFirst();
    for (int i = 0; i < linha; ++i)
        m_recordset->MoveNext();
}

bool ModeloRecordset::gravar(int linha)
{
    try {
        emit antesDeGravar(linha);
        // Taken after the signal, because a slot that changes m_linhas could leave an earlier
        // reference dangling.
        Linha& l = m_linhas[linha];
        if (l.gravada) {
            posicionar(linha);
            // Sets just the fields whose value differs from the record's, leaving the others out
            // of the update.
            for (int c = 0; c < l.valores.size(); ++c)
                if (!(m_recordset->value(c) == l.valores[c]))
                    m_recordset->setValue(c, l.valores[c]);
        } else {
            m_recordset->AddNew();
            // Null cells are not set on the new record, so the database can supply its own values
            // for them.
            for (int c = 0; c < l.valores.size(); ++c)
                if (!l.valores[c].isNull())
                    m_recordset->setValue(c, l.valores[c]);
        }
        m_recordset->Update();
        // Read back from the record, so that values filled in or converted by the write show in
        // the grid.
        l.valores = valoresAtuais();
        l.gravada = true;
        emit dataChanged(index(linha, 0), index(linha, columnCount() - 1));
        return true;
    } catch (const platform::RuntimeError& e) {
        // Restores before the signal, so the owner hears of the error with the grid already
        // settled; a new row is gone by then.
        restaurar(linha);
        emit erroGravacao(ErroLinhaRecusada, e.description());
        return false;
    }
}

int ModeloRecordset::rowCount(const QModelIndex& pai) const
{
    return pai.isValid() ? 0 : static_cast<int>(m_linhas.size());
}

int ModeloRecordset::columnCount(const QModelIndex& pai) const
{
    return pai.isValid() ? 0 : static_cast<int>(m_titulos.size());
}

QVariant ModeloRecordset::data(const QModelIndex& indice, int papel) const
{
    if (!indice.isValid() || (papel != Qt::DisplayRole && papel != Qt::EditRole))
        return {};
    const Variant& v = m_linhas[indice.row()].valores[indice.column()];
    // Null and empty values both show as a blank cell; others are given as text, to editors too.
    return v.isNull() || v.isEmpty() ? QVariant() : QVariant(v.toString());
}

bool ModeloRecordset::setData(const QModelIndex& indice, const QVariant& valor, int papel)
{
    if (!indice.isValid() || papel != Qt::EditRole)
        return false;
    const int linha = indice.row();
    // Editing another row counts as leaving the one in edit. A refused stored row keeps its place,
    // so the new edit goes on; the row count tells when a refused new row was removed.
    if (m_linhaEmEdicao >= 0 && m_linhaEmEdicao != linha) {
        const int antes = static_cast<int>(m_linhas.size());
        const int emEdicao = m_linhaEmEdicao;
        ConfirmarLinha();
        // A refused new row left the grid, so the rows after it moved up.
        if (static_cast<int>(m_linhas.size()) < antes && linha > emEdicao)
            return false;
    }
    const QString texto = valor.toString();
    // An emptied cell is stored as null, not as an empty text.
    Variant v = texto.isEmpty() ? Variant::null() : Variant(texto);
    const int tipo = m_recordset->fieldType(indice.column());
    if (!texto.isEmpty() && (tipo == platform::ado::adInteger || tipo == platform::ado::adBigInt
                             || tipo == platform::ado::adSmallInt)) {
        bool ok = false;
        // In an integer column " 42 " becomes the number 42. Text that does not fit an int, such
        // as "abc" or "3000000000", stays text and goes to the recordset as such.
        const int n = texto.trimmed().toInt(&ok);
        if (ok)
            v = Variant(n);
    }
    m_linhas[linha].valores[indice.column()] = v;
    m_linhaEmEdicao = linha;
    emit dataChanged(indice, indice);
    return true;
}

Qt::ItemFlags ModeloRecordset::flags(const QModelIndex& indice) const
{
    if (!indice.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsEditable;
}

QVariant ModeloRecordset::headerData(int secao, Qt::Orientation orientacao, int papel) const
{
    if (orientacao == Qt::Horizontal && papel == Qt::DisplayRole && secao >= 0 && secao < m_titulos.size())
        return m_titulos[secao];
    return QAbstractTableModel::headerData(secao, orientacao, papel);
}

bool ModeloRecordset::setHeaderData(int secao, Qt::Orientation orientacao, const QVariant& valor, int papel)
{
    if (orientacao != Qt::Horizontal || secao < 0 || secao >= m_titulos.size()
        || (papel != Qt::EditRole && papel != Qt::DisplayRole))
        return false;
    m_titulos[secao] = valor.toString();
    emit headerDataChanged(orientacao, secao, secao);
    return true;
}

bool ModeloRecordset::removeRows(int linha, int quantidade, const QModelIndex& pai)
{
    if (pai.isValid() || linha < 0 || quantidade <= 0 || linha + quantidade > m_linhas.size())
        return false;
    // From the last row to the first, so the indexes still to be removed stay valid. When a
    // deletion fails, the rows after it are already gone.
    for (int i = linha + quantidade - 1; i >= linha; --i) {
        if (m_linhas[i].gravada) {
            try {
                if (m_linhaEmEdicao == i)
                    m_recordset->CancelUpdate();
                posicionar(i);
                m_recordset->Delete();
            } catch (const platform::RuntimeError& e) {
                emit erroGravacao(ErroLinhaRecusada, e.description());
                return false;
            }
        }
        beginRemoveRows(QModelIndex(), i, i);
        m_linhas.removeAt(i);
        endRemoveRows();
        // Keeps the index on the same row: with row 5 in edit, removing row 2 makes it 4.
        if (m_linhaEmEdicao == i)
            m_linhaEmEdicao = -1;
        else if (m_linhaEmEdicao > i)
            --m_linhaEmEdicao;
    }
    return true;
}
