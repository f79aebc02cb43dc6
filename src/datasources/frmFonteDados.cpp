#include "datasources/frmFonteDados.h"

#include "platform/TwipsPerPixel.h"
#include "shell/ShellResources.h"
#include "shell/WindowDragger.h"
#include "shell/WindowRegistry.h"
#include "shell/modSistema.h"

#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QSvgRenderer>

using platform::TwipsPerPixel;

namespace {

QRect twips(int left, int top, int width, int height)
{
    return QRect(TwipsPerPixel::toPixelsX(left), TwipsPerPixel::toPixelsY(top), TwipsPerPixel::toPixelsX(width),
                 TwipsPerPixel::toPixelsY(height));
}

} // namespace

frmFonteDados::frmFonteDados(QWidget* dono)
    : QDialog(dono, Qt::Dialog | Qt::FramelessWindowHint)
{
    shell::CarregarRecursos();
    setObjectName(QStringLiteral("frmFonteDados"));
    setFont(QFont(QStringLiteral("Segoe UI"), 10));
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::white);
    setPalette(p);
    setAutoFillBackground(true);
    setFixedSize(twips(0, 0, 10485, 8520).size());
    shell::WindowRegistry::instance().add(this, QStringLiteral("frmFonteDados"));

    m_shpTitulo = new QWidget(this);
    m_shpTitulo->setObjectName(QStringLiteral("shpTitulo"));
    m_shpTitulo->setGeometry(twips(0, 0, 12735, 975));
    m_shpTitulo->setAttribute(Qt::WA_TransparentForMouseEvents);

    m_picSubTitulo = new QLabel(this);
    m_picSubTitulo->setObjectName(QStringLiteral("picSubTitulo"));
    const QRect emblema = twips(120, 0, 960, 960);
    QPixmap pixmap(emblema.size());
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    QSvgRenderer(QStringLiteral(":/icons/fontedados.svg")).render(&painter);
    painter.end();
    m_picSubTitulo->setPixmap(pixmap);
    m_picSubTitulo->setGeometry(emblema);

    m_lblTitulo = new QLabel(this);
    m_lblTitulo->setObjectName(QStringLiteral("lblTitulo"));
    m_lblTitulo->setGeometry(twips(1200, 240, 9135, 495));
    QFont fonteTitulo(QStringLiteral("Segoe UI"), 12);
    fonteTitulo.setBold(true);
    m_lblTitulo->setFont(fonteTitulo);
    QPalette pt = m_lblTitulo->palette();
    pt.setColor(QPalette::WindowText, Qt::white);
    m_lblTitulo->setPalette(pt);

    m_shpRodape = new QWidget(this);
    m_shpRodape->setObjectName(QStringLiteral("shpRodape"));
    m_shpRodape->setGeometry(twips(0, 7440, 12735, 1095));
    m_shpRodape->setAttribute(Qt::WA_TransparentForMouseEvents);

    m_cmdFechar = new QPushButton(this);
    m_cmdFechar->setObjectName(QStringLiteral("cmdFechar"));
    m_cmdFechar->setGeometry(twips(8880, 7680, 1335, 615));
    m_cmdFechar->setAutoDefault(false);
    connect(m_cmdFechar, &QPushButton::clicked, this, &QDialog::reject, Qt::DirectConnection);

    m_shpTitulo->lower();
    m_shpRodape->lower();
    modSistema::PintarTituloRodape(m_shpTitulo, m_shpRodape);
    new shell::WindowDragger(this);
    modSistema::CentralizarFormulario(this);
    AplicarIdioma();
}

void frmFonteDados::Mostrar()
{
    QPointer<QWidget> anterior = QApplication::activeWindow();
    {
        frmFonteDados janela(anterior);
        janela.exec();
    }
    // The window that was active before (the main window) gets the focus back.
    if (anterior)
        anterior->activateWindow();
}

void frmFonteDados::AplicarIdioma()
{
    m_lblTitulo->setText(modSistema::ObterTexto(30));
    m_cmdFechar->setText(modSistema::ObterTexto(29));
}

void frmFonteDados::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setPen(QColor(0xB4, 0xB4, 0xB4));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}
