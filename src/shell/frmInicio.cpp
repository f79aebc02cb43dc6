#include "shell/frmInicio.h"

#include "shell/ShellResources.h"
#include "shell/WindowRegistry.h"
#include "shell/modSistema.h"

#include <QLabel>
#include <QPainter>
#include <QSvgRenderer>
#include <QVBoxLayout>

frmInicio::frmInicio()
{
    shell::CarregarRecursos();
    setObjectName(QStringLiteral("frmInicio"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(modSistema::ObterTexto(4));
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::white);
    setPalette(p);
    setAutoFillBackground(true);
    shell::WindowRegistry::instance().add(this, QStringLiteral("frmInicio"));

    QPixmap logo(354, 96);
    logo.fill(Qt::transparent);
    QPainter painter(&logo);
    QSvgRenderer(QStringLiteral(":/icons/logo.svg")).render(&painter);
    painter.end();
    m_picLogo = new QLabel(this);
    m_picLogo->setObjectName(QStringLiteral("picLogo"));
    m_picLogo->setPixmap(logo);
    m_picLogo->setAlignment(Qt::AlignCenter);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_picLogo, 1, Qt::AlignCenter);
}

frmInicio::~frmInicio() = default;
