/*
 * Builds a cell editor from a text line and a button, moves the text between model and line, and
 * reports a click on the button with the cell it belongs to.
 */
#include "refresh/DelegadoBotaoCelula.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPersistentModelIndex>
#include <QToolButton>

DelegadoBotaoCelula::DelegadoBotaoCelula(QObject* dono)
    : QStyledItemDelegate(dono)
{
}

QWidget* DelegadoBotaoCelula::createEditor(QWidget* pai, const QStyleOptionViewItem&, const QModelIndex& indice) const
{
    auto* editor = new QWidget(pai);
    auto* layout = new QHBoxLayout(editor);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* linha = new QLineEdit(editor);
    // setEditorData and setModelData find the line by this name; if it changes here alone, they
    // silently do nothing.
    linha->setObjectName(QStringLiteral("texto"));
    linha->setFrame(false);
    auto* botao = new QToolButton(editor);
    botao->setObjectName(QStringLiteral("botao"));
    botao->setText(QStringLiteral("..."));
    layout->addWidget(linha);
    layout->addWidget(botao);
    // Focus given to the editor goes on to the line, so the user can type at once.
    editor->setFocusProxy(linha);
    // Rows may move or vanish while the editor is open; a persistent index follows its cell and
    // turns invalid when the cell is removed, which the click handler checks.
    const QPersistentModelIndex celula(indice);
    // Editors are made by a const call; the signal is the delegate's own state.
    auto* self = const_cast<DelegadoBotaoCelula*>(this);
    connect(
        botao, &QToolButton::clicked, self,
        [self, celula] {
            if (celula.isValid())
                emit self->botaoClicado(celula);
        },
        Qt::DirectConnection);
    return editor;
}

void DelegadoBotaoCelula::setEditorData(QWidget* editor, const QModelIndex& indice) const
{
    if (auto* linha = editor->findChild<QLineEdit*>(QStringLiteral("texto")))
        linha->setText(indice.data(Qt::EditRole).toString());
}

void DelegadoBotaoCelula::setModelData(QWidget* editor, QAbstractItemModel* modelo, const QModelIndex& indice) const
{
    if (auto* linha = editor->findChild<QLineEdit*>(QStringLiteral("texto")))
        modelo->setData(indice, linha->text(), Qt::EditRole);
}
