/*
 * Builds a small password prompt on FramedDialog and hands the typed text to the rest of the
 * program through modSistema. Mostrar creates a new instance for each showing and blocks in exec,
 * so the field and the check box carry nothing over. The constructor lays out the controls without
 * captions, which AplicarIdioma then fills in. OK and Enter in the field both run cmdOK_Click, the
 * one place here that writes the password; Escape runs cmdFechar_Click, which writes nothing.
 */
#include "shell/frmModoDesenvolvedor.h"

#include "ui/IMainWindow.h"
#include "ui/ImagemSvg.h"
#include "ui/modSistema.h"

#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

frmModoDesenvolvedor::frmModoDesenvolvedor(QWidget* dono)
    : shell::FramedDialog(dono, {.name = QStringLiteral("frmModoDesenvolvedor"),
                                 .width = 6030,
                                 .height = 3840,
                                 .titleText = Texto::ModoDesenvolvedor,
                                 .emblem = QStringLiteral(":/inicio/chave.svg"),
                                 .font = fontOf(QStringLiteral("Segoe UI"), 9.75),
                                 .closeText = Texto::Cancelar})
{
    m_lblSenha = new QLabel(this);
    m_lblSenha->setObjectName(QStringLiteral("lblSenha"));
    m_lblSenha->setTextFormat(Qt::PlainText);
    m_lblSenha->setGeometry(twips(1440, 1200, 2760, 255));

    m_txtSenha = new QLineEdit(this);
    m_txtSenha->setObjectName(QStringLiteral("txtSenha"));
    m_txtSenha->setGeometry(twips(1440, 1560, 2760, 360));
    m_txtSenha->setEchoMode(QLineEdit::Password);
    // The mask character is "*", whatever the style's own choice.
    m_txtSenha->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 42; }"));
    ConfirmarComEnter(m_txtSenha, [this] { cmdOK_Click(); });

    m_picAjuda1 = new QLabel(this);
    m_picAjuda1->setObjectName(QStringLiteral("picAjuda1"));
    // Worked out first because the picture is drawn at this pixel size. It is centred on the
    // field: 1620 + 120 and 1560 + 180 both give 1740.
    const QRect ajuda = twips(4320, 1620, 240, 240);
    m_picAjuda1->setPixmap(ImagemSvg::Desenhar(QStringLiteral(":/inicio/dica.svg"), ajuda.size()));
    m_picAjuda1->setGeometry(ajuda);

    m_chkExibirSenha = new QCheckBox(this);
    m_chkExibirSenha->setObjectName(QStringLiteral("chkExibirSenha"));
    m_chkExibirSenha->setGeometry(twips(1440, 2040, 2760, 255));
    // Qt emits clicked after the state has changed, so the slot reads the new one; setChecked from
    // code does not emit it.
    connect(m_chkExibirSenha, &QCheckBox::clicked, this, &frmModoDesenvolvedor::chkExibirSenha_Click,
            Qt::DirectConnection);

    m_cmdOK = new QPushButton(this);
    m_cmdOK->setObjectName(QStringLiteral("cmdOK"));
    m_cmdOK->setGeometry(twips(3000, 3000, 1335, 615));
    // The base class's close button goes beside OK, which ends at 3000 + 1335 = 4335, leaving a
    // gap of 105.
    cmdFechar()->setGeometry(twips(4440, 3000, 1335, 615));
    // Enter is handled by the field itself; no button takes it over.
    m_cmdOK->setAutoDefault(false);
    connect(m_cmdOK, &QPushButton::clicked, this, &frmModoDesenvolvedor::cmdOK_Click, Qt::DirectConnection);
    // Must come after every control exists, since it sets their texts through the member pointers.
    AplicarIdioma();
}

void frmModoDesenvolvedor::Mostrar()
{
    frmModoDesenvolvedor janela(shell::IMainWindow::Instancia());
    janela.exec();
}

void frmModoDesenvolvedor::AplicarIdioma()
{
    FramedDialog::AplicarIdioma();
    m_lblSenha->setText(modSistema::ObterTexto(Texto::RotuloSenha));
    m_picAjuda1->setToolTip(modSistema::ObterTexto(Texto::SenhaTextoConexao));
    m_chkExibirSenha->setText(modSistema::ObterTexto(Texto::ExibirSenha));
    m_cmdOK->setText(modSistema::ObterTexto(Texto::OK));
}

void frmModoDesenvolvedor::chkExibirSenha_Click()
{
    m_txtSenha->setEchoMode(m_chkExibirSenha->isChecked() ? QLineEdit::Normal : QLineEdit::Password);
    // The click may have moved the focus away; with it back and the text selected, typing replaces
    // the entry.
    m_txtSenha->setFocus(Qt::OtherFocusReason);
    m_txtSenha->selectAll();
}

void frmModoDesenvolvedor::cmdOK_Click()
{
    // Stored before accept ends exec, so whatever follows Mostrar already sees the new value.
    modSistema::SenhaDesenvolvedor = m_txtSenha->text();
    accept();
}

void frmModoDesenvolvedor::cmdFechar_Click()
{
    reject();
    if (shell::IMainWindow* principal = shell::IMainWindow::Instancia())
        principal->activateWindow();
}

void frmModoDesenvolvedor::keyPressEvent(QKeyEvent* event)
{
    // Escape is Cancel: the password stays as it was.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        // Goes through the Cancel handler so that the main window is activated too.
        cmdFechar_Click();
        return;
    }
    FramedDialog::keyPressEvent(event);
}

void frmModoDesenvolvedor::showEvent(QShowEvent* event)
{
    FramedDialog::showEvent(event);
    m_txtSenha->setFocus(Qt::ActiveWindowFocusReason);
}
