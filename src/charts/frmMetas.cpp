#include "charts/frmMetas.h"

#include "platform/TwipsPerPixel.h"
#include "shell/WindowDragger.h"
#include "shell/WindowRegistry.h"
#include "shell/modSistema.h"

#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>

using platform::TwipsPerPixel;

namespace {

constexpr int Largura = 7380;
constexpr int Altura = 7200;

QRect twips(int left, int top, int width, int height)
{
    return QRect(TwipsPerPixel::toPixelsX(left), TwipsPerPixel::toPixelsY(top), TwipsPerPixel::toPixelsX(width),
                 TwipsPerPixel::toPixelsY(height));
}

} // namespace

frmMetas::frmMetas(QWidget* dono)
    : QDialog(dono, Qt::Dialog | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("frmMetas"));
    setFont(QFont(QStringLiteral("Segoe UI"), 10));
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::white);
    setPalette(p);
    setAutoFillBackground(true);
    setFixedSize(twips(0, 0, Largura, Altura).size());
    shell::WindowRegistry::instance().add(this, QStringLiteral("frmMetas"));

    m_shpTitulo = new QWidget(this);
    m_shpTitulo->setObjectName(QStringLiteral("shpTitulo"));
    m_shpTitulo->setGeometry(twips(0, 0, Largura, 975));
    m_shpTitulo->setAttribute(Qt::WA_TransparentForMouseEvents);

    m_lblTitulo = new QLabel(this);
    m_lblTitulo->setObjectName(QStringLiteral("lblTitulo"));
    m_lblTitulo->setGeometry(twips(1200, 240, Largura - 1440, 495));
    QFont fonteTitulo(QStringLiteral("Segoe UI"), 12);
    fonteTitulo.setBold(true);
    m_lblTitulo->setFont(fonteTitulo);
    QPalette pt = m_lblTitulo->palette();
    pt.setColor(QPalette::WindowText, Qt::white);
    m_lblTitulo->setPalette(pt);

    m_shpRodape = new QWidget(this);
    m_shpRodape->setObjectName(QStringLiteral("shpRodape"));
    m_shpRodape->setGeometry(twips(0, Altura - 1080, Largura, 1095));
    m_shpRodape->setAttribute(Qt::WA_TransparentForMouseEvents);

    m_cmdFechar = new QPushButton(this);
    m_cmdFechar->setObjectName(QStringLiteral("cmdFechar"));
    m_cmdFechar->setGeometry(twips(Largura - 1605, Altura - 840, 1335, 615));
    m_cmdFechar->setAutoDefault(false);
    connect(m_cmdFechar, &QPushButton::clicked, this, &QDialog::reject, Qt::DirectConnection);

    m_shpTitulo->lower();
    m_shpRodape->lower();
    modSistema::PintarTituloRodape(m_shpTitulo, m_shpRodape);
    new shell::WindowDragger(this);
    modSistema::CentralizarFormulario(this);
    AplicarIdioma();
}

void frmMetas::Mostrar()
{
    QPointer<QWidget> anterior = QApplication::activeWindow();
    {
        frmMetas janela(anterior);
        janela.exec();
    }
    if (anterior)
        anterior->activateWindow();
}

void frmMetas::AplicarIdioma()
{
    m_lblTitulo->setText(modSistema::ObterTexto(202));
    m_cmdFechar->setText(modSistema::ObterTexto(29));
}

void frmMetas::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setPen(QColor(0xB4, 0xB4, 0xB4));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}
