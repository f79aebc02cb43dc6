#pragma once

#include <QDialog>

class QLabel;
class QPushButton;
class QWidget;

// The goal-line editor, shown modally by the settings menu with nothing set beforehand; the
// window that was active gets the focus back when it closes. This is its frame: title band, footer
// band and Close.
class frmMetas : public QDialog {
    Q_OBJECT
public:
    explicit frmMetas(QWidget* dono = nullptr);

    // Shows a fresh window modally and returns when it is closed.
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
    QLabel* m_lblTitulo;
    QWidget* m_shpRodape;
    QPushButton* m_cmdFechar;
};
