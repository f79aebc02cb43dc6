#include "views/frmFiltrosRapidos.h"

#include "core/modSistema.h"
#include "shell/WindowRegistry.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

QPointer<frmFiltrosRapidos> frmFiltrosRapidos::s_instancia;

frmFiltrosRapidos* frmFiltrosRapidos::Instancia()
{
    if (!s_instancia)
        s_instancia = new frmFiltrosRapidos();
    return s_instancia;
}

frmFiltrosRapidos* frmFiltrosRapidos::InstanciaCarregada()
{
    return s_instancia;
}

frmFiltrosRapidos::frmFiltrosRapidos()
    : QWidget(nullptr, Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("frmFiltrosRapidos"));
    setFont(QFont(QStringLiteral("Segoe UI"), 10));
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::white);
    setPalette(p);
    setAutoFillBackground(true);
    shell::WindowRegistry::instance().add(this, QStringLiteral("frmFiltrosRapidos"));

    m_lblDimensao = new QLabel(this);
    m_lblDimensao->setObjectName(QStringLiteral("lblDimensao"));
    m_cboDimensao = new QComboBox(this);
    m_cboDimensao->setObjectName(QStringLiteral("cboDimensao"));
    m_lstItens = new QListWidget(this);
    m_lstItens->setObjectName(QStringLiteral("lstItens"));
    m_cmdAplicar = new QPushButton(this);
    m_cmdAplicar->setObjectName(QStringLiteral("cmdAplicar"));
    m_cmdAplicar->setEnabled(false);

    // The pane fills its host and keeps its controls laid out at any width.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(6);
    layout->addWidget(m_lblDimensao);
    layout->addWidget(m_cboDimensao);
    layout->addWidget(m_lstItens, 1);
    auto* rodape = new QHBoxLayout();
    rodape->addStretch(1);
    rodape->addWidget(m_cmdAplicar);
    layout->addLayout(rodape);

    AplicarIdioma();
}

frmFiltrosRapidos::~frmFiltrosRapidos() = default;

void frmFiltrosRapidos::AplicarIdioma()
{
    m_lblDimensao->setText(modSistema::ObterTexto(145));
    m_cmdAplicar->setText(modSistema::ObterTexto(150));
}

void frmFiltrosRapidos::LimparFiltrosRapidos()
{
    m_cboDimensao->clear();
    m_lstItens->clear();
    m_cmdAplicar->setEnabled(false);
}
