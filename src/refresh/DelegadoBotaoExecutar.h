#pragma once

#include <QStyledItemDelegate>

// A column drawn as one push button per row, whatever the cell holds; the cell cannot be edited.
// A click reports the row's cell.
class DelegadoBotaoExecutar : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit DelegadoBotaoExecutar(QObject* dono = nullptr);

    void DefinirTexto(const QString& texto) { m_texto = texto; }

    void paint(QPainter* pintor, const QStyleOptionViewItem& opcao, const QModelIndex& indice) const override;
    QWidget* createEditor(QWidget* pai, const QStyleOptionViewItem& opcao, const QModelIndex& indice) const override;
    bool editorEvent(QEvent* evento, QAbstractItemModel* modelo, const QStyleOptionViewItem& opcao,
                     const QModelIndex& indice) override;

signals:
    void botaoClicado(const QModelIndex& indice);

private:
    QString m_texto;
};
