#include "shell/frmEntradaDados.h"

#include "ui/modSistema.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

// Height of the window, the footer and the buttons as designed; a long message pushes them down.
constexpr int AlturaTwips = 3480;
constexpr int LarguraTwips = 5760;
constexpr int TopoRodape = 2400;
constexpr int TopoBotoes = 2640;
constexpr int TopoTexto = 1680;
constexpr int TopoMensagem = 1320;
constexpr int LarguraMensagem = 5040;

} // namespace

frmEntradaDados::frmEntradaDados(QWidget* dono)
    : shell::FramedDialog(dono, {.name = QStringLiteral("frmEntradaDados"),
                                 .width = LarguraTwips,
                                 .height = AlturaTwips,
                                 .emblem = QStringLiteral(":/icons/entrada.svg"),
                                 .closeText = Texto::Cancelar})
{
    m_lblMensagem = new QLabel(this);
    m_lblMensagem->setObjectName(QStringLiteral("lblMensagem"));
    m_lblMensagem->setTextFormat(Qt::PlainText);
    m_lblMensagem->setWordWrap(true);

    m_txtTexto = new QLineEdit(this);
    m_txtTexto->setObjectName(QStringLiteral("txtTexto"));
    ConfirmarComEnter(m_txtTexto, [this] { cmdOK_Click(); });

    m_cmdOK = new QPushButton(this);
    m_cmdOK->setObjectName(QStringLiteral("cmdOK"));
    // Enter is handled by the text box itself; no button takes it over.
    m_cmdOK->setAutoDefault(false);
    connect(m_cmdOK, &QPushButton::clicked, this, &frmEntradaDados::cmdOK_Click, Qt::DirectConnection);
    ajustarMensagem();
    modSistema::CentralizarFormulario(this);
    AplicarIdioma();
}

void frmEntradaDados::AplicarIdioma()
{
    FramedDialog::AplicarIdioma();
    m_cmdOK->setText(modSistema::ObterTexto(Texto::OK));
}

void frmEntradaDados::Preparar(const QString& titulo, const QString& mensagem, const QString& textoPadrao,
                               int comprimentoMaximo)
{
    lblTitulo()->setText(titulo);
    m_lblMensagem->setText(mensagem);
    // 0 means no limit; QLineEdit's own default is its largest limit.
    m_txtTexto->setMaxLength(comprimentoMaximo > 0 ? comprimentoMaximo : 32767);
    m_txtTexto->setText(textoPadrao);
    ajustarMensagem();
    modSistema::CentralizarFormulario(this);
}

void frmEntradaDados::ajustarMensagem()
{
    // A message longer than one line wraps; the box grows by the extra lines.
    const QRect linha = twips(360, TopoMensagem, LarguraMensagem, 300);
    const int altura = qMax(linha.height(), m_lblMensagem->heightForWidth(linha.width()));
    const int extra = altura - linha.height();
    m_lblMensagem->setGeometry(linha.x(), linha.y(), linha.width(), altura);
    m_txtTexto->setGeometry(twips(360, TopoTexto, 5040, 360).translated(0, extra));
    shpRodape()->setGeometry(twips(0, TopoRodape, LarguraTwips, 1095).translated(0, extra));
    m_cmdOK->setGeometry(twips(2745, TopoBotoes, 1335, 615).translated(0, extra));
    cmdFechar()->setGeometry(twips(4185, TopoBotoes, 1335, 615).translated(0, extra));
    setFixedSize(twips(0, 0, LarguraTwips, AlturaTwips).size() + QSize(0, extra));
}

void frmEntradaDados::keyPressEvent(QKeyEvent* event)
{
    // Escape has no meaning here: the box is left through its buttons and Enter only.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    FramedDialog::keyPressEvent(event);
}

void frmEntradaDados::closeEvent(QCloseEvent* event)
{
    // Closed by the window system (Alt+F4): the same as Cancel.
    Cancelado = true;
    FramedDialog::closeEvent(event);
}

void frmEntradaDados::showEvent(QShowEvent* event)
{
    FramedDialog::showEvent(event);
    m_txtTexto->setFocus(Qt::ActiveWindowFocusReason);
    m_txtTexto->selectAll();
}

void frmEntradaDados::cmdOK_Click()
{
    Cancelado = false;
    accept();
}

void frmEntradaDados::cmdFechar_Click()
{
    Cancelado = true;
    reject();
}
