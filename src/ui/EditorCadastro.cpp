/*
 * Runs the window that edits one kind of record. The item data of the list's current entry is the
 * record id that drives everything: lista_Click fills the fields from it, and Save and Delete pass
 * it to FluxoCadastro, which calls back into this object and ends in Recarregar. The constructor
 * loads nothing, because Listar and Preencher belong to the derived class, which must make its
 * fields before it loads the list.
 */
#include "ui/EditorCadastro.h"

#include "core/modSistema.h"
#include "platform/ShownLine.h"
#include "ui/IMainWindow.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QToolButton>

namespace shell {

EditorCadastro::EditorCadastro(QWidget* dono, Frame frame, Tipo tipo)
    : FramedDialog(dono, std::move(frame)), m_tipo(std::move(tipo))
{
    m_lista = control<QComboBox>(this, m_tipo.lista, twips(720, 1560, 4935, 375));
    // Flat like the main window's header buttons.
    m_cmdExcluir = control<QToolButton>(this, QStringLiteral("cmdExcluir"), twips(5760, 1560, 855, 360));
    m_cmdExcluir->setAutoRaise(true);
    m_cmdExcluir->setToolButtonStyle(Qt::ToolButtonTextOnly);
    m_cmdSalvar = control<QPushButton>(this, QStringLiteral("cmdSalvar"), twips(4320, m_tipo.topoBotoes, 1335, 615));
    m_cmdSalvar->setAutoDefault(false);
    cmdFechar()->setGeometry(twips(5760, m_tipo.topoBotoes, 1335, 615));

    // This signal also fires when code changes the index, hence the blockers in CarregarLista and
    // Selecionar.
    connect(m_lista, &QComboBox::currentIndexChanged, this, protegido([this] { lista_Click(); }));
    connect(m_cmdSalvar, &QPushButton::clicked, this, protegido([this] { cmdSalvar_Click(); }), Qt::DirectConnection);
    connect(m_cmdExcluir, &QToolButton::clicked, this, protegido([this] { cmdExcluir_Click(); }), Qt::DirectConnection);
}

void EditorCadastro::AplicarIdioma()
{
    FramedDialog::AplicarIdioma();
    m_cmdExcluir->setText(modSistema::ObterTexto(Texto::Excluir));
    m_cmdSalvar->setText(modSistema::ObterTexto(Texto::Salvar));
    // The captions, Close's included, must be set first, as the rows are fitted to their size
    // hints. A longer Delete grows to the left and narrows the list; a longer Close pushes Save
    // along whole.
    AjustarLinha({m_lista, m_cmdExcluir}, Qt::RightEdge);
    AjustarLinha({m_cmdSalvar, cmdFechar()}, Qt::RightEdge);
}

QLabel* EditorCadastro::rotulo(const char* nome, int left, int top, int largura, int altura)
{
    auto* l = control<QLabel>(this, QString::fromLatin1(nome), twips(left, top, largura, altura));
    l->setTextFormat(Qt::PlainText);
    return l;
}

QLineEdit* EditorCadastro::campoTexto(const char* nome, int left, int top, int largura, int altura)
{
    auto* t = control<QLineEdit>(this, QString::fromLatin1(nome), twips(left, top, largura, altura));
    // Brings the field's focus events to eventFilter, which selects its text.
    t->installEventFilter(this);
    return t;
}

void EditorCadastro::CarregarLista()
{
    // Clearing and adding the first entry both change the current index, which would fill the
    // fields in mid-load.
    const QSignalBlocker bloqueio(m_lista);
    m_lista->clear();
    m_lista->addItem(QStringLiteral("<") + modSistema::ObterTexto(Texto::Adicionar) + QStringLiteral(">"), 0);
    auto registros = Listar();
    // A null or empty recordset leaves just the new entry.
    for (; registros && !registros->isEOF(); registros->MoveNext())
        m_lista->addItem(platform::ShownLine::cut(registros->value(QStringLiteral("Nome")).toString()),
                         registros->value(m_tipo.colunaId).toInt());
}

void EditorCadastro::Selecionar(int indice)
{
    {
        // The signal is blocked and the handler called by hand: choosing the index that is already
        // current emits nothing, and the fields would keep their old values; without the block, a
        // real change would fill them twice.
        const QSignalBlocker bloqueio(m_lista);
        m_lista->setCurrentIndex(indice);
    }
    lista_Click();
}

void EditorCadastro::Recarregar()
{
    CarregarLista();
    Selecionar(0);
}

void EditorCadastro::lista_Click()
{
    // With no current entry the data is invalid and reads as 0, the new record.
    const qint32 id = m_lista->currentData().toInt();
    Preencher(id);
    m_cmdExcluir->setEnabled(id != 0);
}

bool EditorCadastro::Validar()
{
    return FluxoCadastro::Validar(Verificacoes());
}

void EditorCadastro::cmdSalvar_Click()
{
    FluxoCadastro::Salvar(*this, m_lista->currentData().toInt());
}

void EditorCadastro::cmdExcluir_Click()
{
    FluxoCadastro::Excluir(*this, m_lista->currentData().toInt(), m_tipo.pergunta);
}

void EditorCadastro::cmdFechar_Click()
{
    reject();
    if (IMainWindow* principal = IMainWindow::Instancia())
        principal->activateWindow();
}

bool EditorCadastro::eventFilter(QObject* watched, QEvent* event)
{
    // Each field's whole text is selected when it gets the focus, so that typing replaces it.
    if (event->type() == QEvent::FocusIn) {
        if (auto* campo = qobject_cast<QLineEdit*>(watched))
            campo->selectAll();
        else if (auto* numero = qobject_cast<QAbstractSpinBox*>(watched))
            numero->selectAll();
        else if (auto* caixa = qobject_cast<QComboBox*>(watched); caixa && caixa->lineEdit())
            caixa->lineEdit()->selectAll();
    }
    // The focus event is passed on, so the field still handles it.
    return FramedDialog::eventFilter(watched, event);
}

} // namespace shell
