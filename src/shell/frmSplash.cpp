#include "shell/frmSplash.h"

#include "core/modSistema.h"
#include "platform/RuntimeError.h"
#include "platform/Services.h"
#include "platform/TwipsPerPixel.h"
#include "ui/ImagemSvg.h"
#include "ui/WindowRegistry.h"

#include <QEvent>
#include <QLabel>
#include <QPixmap>
#include <QTimer>

using platform::TwipsPerPixel;

namespace {

QRect twips(int left, int top, int width, int height)
{
    return QRect(TwipsPerPixel::toPixelsX(left), TwipsPerPixel::toPixelsY(top), TwipsPerPixel::toPixelsX(width),
                 TwipsPerPixel::toPixelsY(height));
}

QLabel* label(QWidget* parent, const QString& name, const QColor& colour)
{
    auto* l = new QLabel(parent);
    l->setObjectName(name);
    l->setFont(QFont(QStringLiteral("Segoe UI"), 9));
    l->setAttribute(Qt::WA_TranslucentBackground);
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, colour);
    l->setPalette(p);
    return l;
}

} // namespace

frmSplash::frmSplash(std::function<QWidget*()> fabricaJanelaPrincipal)
    : QWidget(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint)
    , m_fabricaJanelaPrincipal(std::move(fabricaJanelaPrincipal))
{
    setObjectName(QStringLiteral("frmSplash"));
    setAttribute(Qt::WA_DeleteOnClose);
    setCursor(Qt::BusyCursor);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::white);
    setPalette(p);
    setAutoFillBackground(true);
    shell::WindowRegistry::instance().add(this, QStringLiteral("frmSplash"));

    // The artwork is 6780 by 5280 twips; the window takes its size.
    const QRect art = twips(0, 0, 6780, 5280);
    m_picSplash = new QLabel(this);
    m_picSplash->setObjectName(QStringLiteral("picSplash"));
    m_picSplash->setPixmap(ImagemSvg::Desenhar(QStringLiteral(":/splash.svg"), art.size(), Qt::white));
    m_picSplash->setGeometry(art);

    // The version sits on the dark band at the top right, the copyright lines below the artwork's rule.
    m_lblVersao = label(m_picSplash, QStringLiteral("lblVersao"), Qt::white);
    m_lblVersao->setAlignment(Qt::AlignRight | Qt::AlignTop);
    m_lblVersao->setGeometry(twips(240, 240, 6300, 300));
    m_lblDesenvolvimento = label(m_picSplash, QStringLiteral("lblDesenvolvimento"), Qt::black);
    m_lblDesenvolvimento->setGeometry(twips(840, 4320, 5700, 270));
    m_lblDireitos = label(m_picSplash, QStringLiteral("lblDireitos"), Qt::black);
    m_lblDireitos->setGeometry(twips(840, 4590, 5700, 270));

    m_tmrSplash = new QTimer(this);
    m_tmrSplash->setObjectName(QStringLiteral("tmrSplash"));
    m_tmrSplash->setInterval(IntervaloMs);
    // A coarse timer may fire a little early; the main window must not appear before 3000 ms.
    m_tmrSplash->setTimerType(Qt::PreciseTimer);
    connect(m_tmrSplash, &QTimer::timeout, this, &frmSplash::tmrSplash_Timer, Qt::DirectConnection);

    setFixedSize(art.size());
    AplicarIdioma();
}

void frmSplash::AplicarIdioma()
{
    m_lblVersao->setText(modSistema::ObterTexto(Texto::Versao) + QStringLiteral(": ") + modSistema::VersaoPrograma());
    m_lblDesenvolvimento->setText(modSistema::ObterTexto(Texto::Copyright));
    m_lblDireitos->setText(modSistema::ObterTexto(Texto::TodosDireitosReservados));
}

bool frmSplash::event(QEvent* event)
{
    // Without a window manager a window may never become active, so the first show counts too.
    if ((event->type() == QEvent::Show || event->type() == QEvent::WindowActivate) && !m_timerStarted) {
        m_timerStarted = true;
        m_tmrSplash->start();
    }
    return QWidget::event(event);
}

void frmSplash::tmrSplash_Timer()
{
    m_tmrSplash->stop();
    auto& services = platform::Services::instance();
    try {
        QWidget* principal = m_fabricaJanelaPrincipal ? m_fabricaJanelaPrincipal() : nullptr;
        // The main window is shown before the splash closes, so the program never has no window.
        if (principal)
            principal->show();
        close();
        if (!principal)
            services.endProgram(0);
    } catch (const platform::RuntimeError& e) {
        close();
        modSistema::MostrarErroInicio(e);
        services.endProgram(1);
    } catch (const std::exception& e) {
        close();
        modSistema::MostrarErroInicio(platform::RuntimeError(51, QString::fromLocal8Bit(e.what())));
        services.endProgram(1);
    }
}
