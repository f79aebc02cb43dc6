#pragma once

#include <QStyledItemDelegate>

// Cells edited in a line with a small button at its right; the button reports its cell, and the
// owner decides what it does (a file dialog, say).
class DelegadoBotaoCelula : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit DelegadoBotaoCelula(QObject* dono = nullptr);

    QWidget* createEditor(QWidget* pai, const QStyleOptionViewItem& opcao, const QModelIndex& indice) const override;
    void setEditorData(QWidget* editor, const QModelIndex& indice) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* modelo, const QModelIndex& indice) const override;

signals:
    void botaoClicado(const QModelIndex& indice);
};
