#include "shell/frmBarraLateral.h"

#include "shell/ShellResources.h"
#include "shell/WindowRegistry.h"

#include <QTreeWidget>
#include <QVBoxLayout>

QPointer<frmBarraLateral> frmBarraLateral::s_instancia;

frmBarraLateral* frmBarraLateral::Instancia()
{
    if (!s_instancia)
        s_instancia = new frmBarraLateral();
    return s_instancia;
}

frmBarraLateral* frmBarraLateral::InstanciaCarregada()
{
    return s_instancia;
}

frmBarraLateral::frmBarraLateral()
    : QWidget(nullptr, Qt::FramelessWindowHint)
{
    shell::CarregarRecursos();
    setObjectName(QStringLiteral("frmBarraLateral"));
    setFont(QFont(QStringLiteral("Tahoma"), 9));
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::white);
    setPalette(p);
    setAutoFillBackground(true);
    shell::WindowRegistry::instance().add(this, QStringLiteral("frmBarraLateral"));

    m_tvwBarraLateral = new QTreeWidget(this);
    m_tvwBarraLateral->setObjectName(QStringLiteral("tvwBarraLateral"));
    m_tvwBarraLateral->setHeaderHidden(true);
    m_tvwBarraLateral->setColumnCount(1);
    m_tvwBarraLateral->setFrameShape(QFrame::NoFrame);
    m_tvwBarraLateral->setIconSize(QSize(16, 16));
    QPalette pt = m_tvwBarraLateral->palette();
    pt.setColor(QPalette::Base, Qt::white);
    m_tvwBarraLateral->setPalette(pt);

    // The tree takes the whole window.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_tvwBarraLateral);
}

frmBarraLateral::~frmBarraLateral() = default;
