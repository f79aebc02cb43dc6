#include "canvas/PictureControl.h"

#include "platform/Color.h"

#include <QImageReader>
#include <QPainter>

PictureControl::PictureControl(QWidget* parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
}

void PictureControl::setPicture(const QImage& picture)
{
    m_picture = picture;
    update();
}

void PictureControl::setBorderColor(qint32 vbColor)
{
    m_borderColor = vbColor;
    update();
}

void PictureControl::setBorder(bool border)
{
    m_border = border;
    update();
}

QImage PictureControl::LoadPicture(const QString& path)
{
    QImageReader leitor(path);
    leitor.setAutoTransform(true);
    return leitor.read();
}

void PictureControl::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    if (!m_picture.isNull()) {
        QSize tamanho = m_picture.size();
        tamanho.scale(size(), Qt::KeepAspectRatio);
        const QRect alvo(QPoint((width() - tamanho.width()) / 2, (height() - tamanho.height()) / 2), tamanho);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(alvo, m_picture);
    }
    if (m_border || m_picture.isNull()) {
        p.setPen(platform::Color::fromVb(m_borderColor));
        p.drawRect(rect().adjusted(0, 0, -1, -1));
    }
}
