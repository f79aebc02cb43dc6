#pragma once

#include <QImage>
#include <QWidget>

// A dashboard picture: the image drawn to fit the control with its proportions kept and centred,
// smooth and with its transparency over the canvas. Its frame line is drawn while Border is on
// (design mode), and always without an image, so that an empty picture can still be found and moved.
class PictureControl : public QWidget {
    Q_OBJECT
public:
    explicit PictureControl(QWidget* parent = nullptr);

    const QImage& Picture() const { return m_picture; }
    void setPicture(const QImage& picture);

    // Colour of the frame of an empty picture, &HBBGGRR.
    qint32 BorderColor() const { return m_borderColor; }
    void setBorderColor(qint32 vbColor);
    bool Border() const { return m_border; }
    void setBorder(bool border);

    // Reads a picture file with the image readers of the platform (any format they know, its
    // orientation applied); a null image when the file cannot be read as a picture.
    static QImage LoadPicture(const QString& path);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage m_picture;
    qint32 m_borderColor = 0;
    bool m_border = false;
};
