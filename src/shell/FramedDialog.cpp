/*
 * Builds the shared dialog frame in one constructor pass: window properties, then the title band,
 * optional emblem, title, footer and Close button as absolutely placed children, then band
 * painting, dragging, centring and captions. Every measure starts from the twips in the frame
 * record and is converted to pixels once, here. Captions are looked up afresh on each
 * AplicarIdioma call, so a language change rebuilds nothing.
 */
#include "shell/FramedDialog.h"

#include "platform/TwipsPerPixel.h"
#include "shell/ShellResources.h"
#include "shell/WindowDragger.h"
#include "shell/WindowRegistry.h"
#include "shell/modSistema.h"

#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSvgRenderer>

using platform::TwipsPerPixel;

namespace shell {

namespace {

// Converts each of the four numbers on its own, so a width is rounded as a width and not as the
// distance between two converted edges.
QRect twips(int left, int top, int width, int height)
{
    return QRect(TwipsPerPixel::toPixelsX(left), TwipsPerPixel::toPixelsY(top), TwipsPerPixel::toPixelsX(width),
                 TwipsPerPixel::toPixelsY(height));
}

} // namespace

// The parameter is moved from in the initialiser list, so the body must read m_frame and not
// frame.
FramedDialog::FramedDialog(QWidget* owner, Frame frame)
    : QDialog(owner, Qt::Dialog | Qt::FramelessWindowHint)
    , m_frame(std::move(frame))
{
    // Must come before the emblem is drawn, because its path may point into these resources.
    CarregarRecursos();
    const int largura = m_frame.width;
    const int altura = m_frame.height;
    setObjectName(m_frame.name);
    setFont(QFont(QStringLiteral("Segoe UI"), 10));
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::white);
    setPalette(p);
    setAutoFillBackground(true);
    setFixedSize(twips(0, 0, largura, altura).size());
    WindowRegistry::instance().add(this, m_frame.name);

    m_shpTitulo = new QWidget(this);
    m_shpTitulo->setObjectName(QStringLiteral("shpTitulo"));
    m_shpTitulo->setGeometry(twips(0, 0, largura, 975));
    // Presses on the band pass through to the dialog beneath it.
    m_shpTitulo->setAttribute(Qt::WA_TransparentForMouseEvents);

    if (!m_frame.emblem.isEmpty()) {
        m_picSubTitulo = new QLabel(this);
        m_picSubTitulo->setObjectName(QStringLiteral("picSubTitulo"));
        const QRect emblema = twips(120, 0, 960, 960);
        QPixmap pixmap(emblema.size());
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        QSvgRenderer(m_frame.emblem).render(&painter);
        // Painting has to end before the pixmap is handed over, as the painter is still in scope.
        painter.end();
        m_picSubTitulo->setPixmap(pixmap);
        m_picSubTitulo->setGeometry(emblema);
    }

    m_lblTitulo = new QLabel(this);
    m_lblTitulo->setObjectName(QStringLiteral("lblTitulo"));
    // For a width of 5760 the title starts at 1200 and is 4320 wide, which leaves 240 free on the
    // right.
    m_lblTitulo->setGeometry(twips(1200, 240, largura - 1440, 495));
    QFont fonteTitulo(QStringLiteral("Segoe UI"), 12);
    fonteTitulo.setBold(true);
    m_lblTitulo->setFont(fonteTitulo);
    QPalette pt = m_lblTitulo->palette();
    pt.setColor(QPalette::WindowText, Qt::white);
    m_lblTitulo->setPalette(pt);

    m_shpRodape = new QWidget(this);
    m_shpRodape->setObjectName(QStringLiteral("shpRodape"));
    m_shpRodape->setGeometry(twips(0, altura - 1080, largura, 1095));
    m_shpRodape->setAttribute(Qt::WA_TransparentForMouseEvents);

    m_cmdFechar = new QPushButton(this);
    m_cmdFechar->setObjectName(QStringLiteral("cmdFechar"));
    m_cmdFechar->setGeometry(twips(largura - 1605, altura - 840, 1335, 615));
    // Keeps Enter elsewhere in the dialog from pressing Close.
    m_cmdFechar->setAutoDefault(false);
    connect(m_cmdFechar, &QPushButton::clicked, this, &QDialog::reject, Qt::DirectConnection);

    // Lowered behind their siblings, the bands cannot cover the title, emblem or button, whatever
    // the creation order.
    m_shpTitulo->lower();
    m_shpRodape->lower();
    modSistema::PintarTituloRodape(m_shpTitulo, m_shpRodape);
    new WindowDragger(this);
    modSistema::CentralizarFormulario(this);
    // Virtual calls do not reach a derived class during construction; a derived dialog applies its
    // own captions after creating its widgets.
    FramedDialog::AplicarIdioma();
}

void FramedDialog::AplicarIdioma()
{
    const QString titulo = modSistema::ObterTexto(m_frame.titleText);
    setWindowTitle(titulo);
    m_lblTitulo->setText(titulo);
    m_cmdFechar->setText(modSistema::ObterTexto(29));
}

QWidget* FramedDialog::activeWindow()
{
    return QApplication::activeWindow();
}

void FramedDialog::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setPen(QColor(0xB4, 0xB4, 0xB4));
    // An outline is drawn one pixel beyond the rectangle's size, so without the adjustment the
    // right and bottom lines would fall outside the window.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

} // namespace shell
