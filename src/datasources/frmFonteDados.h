#pragma once

#include <QDialog>

class QLabel;
class QPushButton;
class QWidget;

// The data-source designer, shown modally with nothing set beforehand; the main window gets the
// focus back when it closes. This is its frame: title band, footer band and Close.
class frmFonteDados : public QDialog {
    Q_OBJECT
public:
    explicit frmFonteDados(QWidget* dono = nullptr);

    // Shows a fresh designer modally and returns when it is closed.
    static void Mostrar();

    void AplicarIdioma();

    QWidget* shpTitulo() const { return m_shpTitulo; }
    QLabel* lblTitulo() const { return m_lblTitulo; }
    QWidget* shpRodape() const { return m_shpRodape; }
    QPushButton* cmdFechar() const { return m_cmdFechar; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* m_shpTitulo;
    QLabel* m_picSubTitulo;
    QLabel* m_lblTitulo;
    QWidget* m_shpRodape;
    QPushButton* m_cmdFechar;
};
