#pragma once

#include "ui/FramedDialog.h"

class QLabel;

// The About window: product title, version, copyright and rights lines, the mail and site links
// and Close. Moved by dragging its title band, labels or pictures with the left button.
class frmSobre : public shell::FramedDialog {
    Q_OBJECT
public:
    explicit frmSobre(QWidget* dono = nullptr);

    // Shows the window modally; Close gives the focus back to the main window.
    static void Mostrar();

    void AplicarIdioma() override;
    void lblFaleConosco_Click();
    void lblSite_Click();
    void cmdFechar_Click() override;

    QLabel* picLogo() const { return m_picLogo; }
    QLabel* lblVersao() const { return m_lblVersao; }
    QLabel* lblDesenvolvimento() const { return m_lblDesenvolvimento; }
    QLabel* lblDireitos() const { return m_lblDireitos; }
    QLabel* lblFaleConosco() const { return m_lblFaleConosco; }
    QLabel* lblSite() const { return m_lblSite; }
    QLabel* picLogo1() const { return m_picLogo1; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QLabel* rotulo(const QString& nome, int esquerda, int topo, int largura, int altura);
    QLabel* figura(const QString& nome, const QString& recurso, const QRect& lugar);

    QLabel* m_picLogo;
    QLabel* m_lblVersao;
    QLabel* m_lblDesenvolvimento;
    QLabel* m_lblDireitos;
    QLabel* m_lblFaleConosco;
    QLabel* m_lblSite;
    QLabel* m_picLogo1;
};
