/*
 * A push button that paints its colour as a swatch and asks for a new one when clicked. The click
 * runs Escolher, which hands the choice to setCor, where the value changes, a repaint is scheduled
 * and corAlterada is emitted.
 */
#include "ui/BotaoCor.h"

#include "platform/Color.h"
#include "platform/Services.h"

#include <QStyleOptionButton>
#include <QStylePainter>

namespace shell {

BotaoCor::BotaoCor(QWidget* pai) : QPushButton(pai)
{
    // Otherwise a dialog could take this button as its default, and Enter in another field would
    // press it.
    setAutoDefault(false);
    connect(this, &QPushButton::clicked, this, [this] { Escolher(); });
}

void BotaoCor::setCor(qint32 cor)
{
    // An equal colour emits nothing, so a listener that sets it back starts no loop.
    if (cor == m_cor)
        return;
    m_cor = cor;
    update();
    emit corAlterada(cor);
}

bool BotaoCor::Escolher()
{
    const std::optional<QColor> escolhida =
        platform::Services::instance().colorDialog(platform::Color::fromVb(m_cor), m_titulo);
    if (!escolhida)
        return false;
    setCor(platform::Color::toVb(*escolhida));
    return true;
}

void BotaoCor::paintEvent(QPaintEvent*)
{
    QStylePainter pintor(this);
    QStyleOptionButton opcao;
    initStyleOption(&opcao);
    opcao.text.clear();
    pintor.drawControl(QStyle::CE_PushButton, opcao);
    // The swatch fills the button inside its frame; a colour that is none shows as a crossed box.
    const QRect amostra = style()->subElementRect(QStyle::SE_PushButtonContents, &opcao, this).adjusted(2, 2, -2, -2);
    const QColor cor = platform::Color::fromVb(m_cor);
    pintor.setPen(QColor(0x80, 0x80, 0x80));
    if (cor.isValid()) {
        pintor.fillRect(amostra, cor);
    } else {
        pintor.drawLine(amostra.topLeft(), amostra.bottomRight());
        pintor.drawLine(amostra.bottomLeft(), amostra.topRight());
    }
    // A one-pixel pen draws a rectangle one pixel wider and higher than its size.
    pintor.drawRect(amostra.adjusted(0, 0, -1, -1));
}

} // namespace shell
