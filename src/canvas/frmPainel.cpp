#include "canvas/frmPainel.h"

#include "platform/Color.h"
#include "platform/RuntimeError.h"
#include "platform/TwipsPerPixel.h"
#include "platform/Variant.h"
#include "platform/VbCompat.h"
#include "repository/clsPaineis.h"
#include "shell/WindowRegistry.h"
#include "shell/frmPrincipal.h"
#include "shell/frmProcessando.h"
#include "shell/mdlPublic.h"
#include "shell/modGeral.h"
#include "shell/modSistema.h"
#include "views/frmFiltrosRapidos.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>

using platform::TwipsPerPixel;

namespace {

// An open that stops without anything left to report.
struct Desistencia {};

} // namespace

frmPainel::frmPainel()
{
    setObjectName(QStringLiteral("frmPainel"));
    setAttribute(Qt::WA_DeleteOnClose);
    setAutoFillBackground(true);
    shell::WindowRegistry::instance().add(this, QStringLiteral("frmPainel"));

    m_mnuExibirBarras = new QAction(this);
    m_mnuExibirBarras->setObjectName(QStringLiteral("mnuExibirBarras"));
    m_mnuExibirBarras->setCheckable(true);
    m_mnuModoEdicao = new QAction(this);
    m_mnuModoEdicao->setObjectName(QStringLiteral("mnuModoEdicao"));
    m_mnuModoEdicao->setCheckable(true);

    m_hScroll = new QScrollBar(Qt::Horizontal, this);
    m_hScroll->setObjectName(QStringLiteral("HScroll1"));
    m_vScroll = new QScrollBar(Qt::Vertical, this);
    m_vScroll->setObjectName(QStringLiteral("VScroll1"));
    for (QScrollBar* barra : {m_hScroll, m_vScroll}) {
        barra->setRange(0, 32767);
        barra->setSingleStep(500);
        barra->setPageStep(500);
        barra->hide();
    }

    modGeral::InstalarProcessarMensagens(this);
    AplicarIdioma();
    // A dashboard window starts in design mode; the opener sets the mode the package asks for.
    ModoEdicao(true);
}

frmPainel::~frmPainel() = default;

void frmPainel::AplicarIdioma()
{
    m_mnuModoEdicao->setText(modSistema::ObterTexto(67));
    m_mnuExibirBarras->setText(modSistema::ObterTexto(68));
}

QString frmPainel::Tag() const
{
    return shell::WindowRegistry::instance().tag(this);
}

void frmPainel::setTag(const QString& tag)
{
    shell::WindowRegistry::instance().setTag(this, tag);
}

qint32 frmPainel::BackColor() const
{
    return platform::Color::toVb(palette().color(QPalette::Window));
}

void frmPainel::setBackColor(qint32 cor)
{
    QPalette p = palette();
    p.setColor(QPalette::Window, platform::Color::fromVb(cor));
    setPalette(p);
}

void frmPainel::ModoEdicao(bool pHabilitado)
{
    m_modoEdicao = pHabilitado;
    m_mnuModoEdicao->setChecked(pHabilitado);
}

void frmPainel::CarregarFiltrosRapidos()
{
    frmFiltrosRapidos* filtros = frmFiltrosRapidos::Instancia();
    filtros->LimparFiltrosRapidos();
    filtros->FormularioPainel = this;
}

bool frmPainel::AbrirPainel(const QString& nome, qint32 idPainel)
{
    if (modSistema::AtivarJanelaAberta(nome))
        return true;

    QPointer<frmPainel> janela;
    QPointer<frmPrincipal> principal = frmPrincipal::Instancia();
    bool ocupado = false;
    try {
        janela = new frmPainel();
        janela->setCaption(nome);
        janela->setTag(QStringLiteral("P") + QString::number(idPainel));
        auto& paineis = clsPaineis::instance();
        paineis.ID_Painel = idPainel;
        // A repository failure was already shown by the error reporter.
        if (!paineis.Consultar())
            throw Desistencia();
        // The colour is stored as decimal text; anything else (a row gone leaves it empty) is a type mismatch.
        janela->setBackColor(platform::VbCompat::CLng(platform::Variant(paineis.Cor)));
        janela->m_mnuExibirBarras->setChecked(paineis.Exibir_Barras);
        janela->m_hScroll->setVisible(paineis.Exibir_Barras);
        janela->m_vScroll->setVisible(paineis.Exibir_Barras);
        const qint32 barraHorizontal = paineis.Barra_Horizontal;
        const qint32 barraVertical = paineis.Barra_Vertical;

        frmProcessando* processando = frmProcessando::Carregar(principal);
        ocupado = true;
        processando->cmdCancelar()->setVisible(false);
        processando->show();
        QCoreApplication::processEvents();
        // Closed while the busy window let events run (the header's Open closes every dashboard).
        if (!janela)
            throw Desistencia();

        janela->m_hScroll->setValue(barraHorizontal);
        janela->m_vScroll->setValue(barraVertical);
        janela->CarregarFiltrosRapidos();
        janela->Carregado = true;
        janela->ModoEdicao(modSistema::EdicaoNovoArquivo);
        frmProcessando::Descarregar();
        ocupado = false;
        if (principal)
            principal->MostrarNaAreaCliente(janela);
        else
            janela->show();
        janela->m_vScroll->setMaximum(TwipsPerPixel::toTwipsY(janela->height()));
        janela->m_hScroll->setMaximum(TwipsPerPixel::toTwipsX(janela->width()));
        return true;
    } catch (const Desistencia&) {
        DesfazerAbertura(janela, ocupado);
    } catch (const platform::RuntimeError& e) {
        DesfazerAbertura(janela, ocupado);
        mdlPublic::ShowError(principal, QStringLiteral("AbrirPainel"), e);
    } catch (const std::exception& e) {
        DesfazerAbertura(janela, ocupado);
        mdlPublic::ShowError(principal, QStringLiteral("AbrirPainel"),
                             platform::RuntimeError(51, QString::fromLocal8Bit(e.what()), QStringLiteral("Lumetra")));
    }
    return false;
}

void frmPainel::DesfazerAbertura(QPointer<frmPainel>& janela, bool ocupado)
{
    // Whatever stopped the open, the tree must find no busy window and no half-built dashboard.
    if (ocupado)
        frmProcessando::Descarregar();
    if (!janela)
        return;
    QWidget* alvo = janela;
    if (auto* sub = qobject_cast<QMdiSubWindow*>(janela->parentWidget()))
        alvo = sub;
    // Closed first, so that a quick-filter pane it already filled is emptied.
    QPointer<QWidget> guarda = alvo;
    alvo->close();
    delete guarda.data();
}

void frmPainel::Form_Activate()
{
    if (Carregado)
        CarregarFiltrosRapidos();
}

void frmPainel::closeEvent(QCloseEvent* event)
{
    // Whichever dashboard the pane shows, a closing dashboard empties it.
    if (frmFiltrosRapidos* filtros = frmFiltrosRapidos::InstanciaCarregada())
        filtros->LimparFiltrosRapidos();
    QWidget::closeEvent(event);
}

void frmPainel::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const int espessura = m_vScroll->sizeHint().width();
    m_vScroll->setGeometry(width() - espessura, 0, espessura, height() - espessura);
    m_hScroll->setGeometry(0, height() - espessura, width() - espessura, espessura);
}
