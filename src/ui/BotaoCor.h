#pragma once

#include <QPushButton>

namespace shell {

// A colour picker of the dialogs: a button showing a swatch of its colour. A click offers the
// colour dialog and takes the colour chosen there; a cancelled dialog keeps the colour. Colours
// are the program's colour values (&HBBGGRR).
class BotaoCor : public QPushButton {
    Q_OBJECT
public:
    explicit BotaoCor(QWidget* pai = nullptr);

    qint32 Cor() const { return m_cor; }
    void setCor(qint32 cor);
    // Title of the colour dialog.
    void setTitulo(const QString& titulo) { m_titulo = titulo; }

    // Offers the colour dialog; true when a colour was chosen.
    bool Escolher();

signals:
    void corAlterada(qint32 cor);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    qint32 m_cor = 0;
    QString m_titulo;
};

} // namespace shell
