#pragma once

#include <QPointer>
#include <QWidget>

class QLabel;
class QPushButton;

// The busy window: shown modeless, owned by the main window, while a dashboard loads (no Cancel)
// or the program downloads its update (Cancel sets CancelarDownload). At most one exists.
class frmProcessando : public QWidget {
    Q_OBJECT
public:
    // The busy window, loaded with the owner given when none is loaded yet.
    static frmProcessando* Carregar(QWidget* dono);
    // The loaded busy window, or null.
    static frmProcessando* Instancia();
    static bool Visivel();
    static void Descarregar();

    void AplicarIdioma();

    QLabel* picAmpulheta() const { return m_picAmpulheta; }
    QLabel* lblMensagem() const { return m_lblMensagem; }
    QPushButton* cmdCancelar() const { return m_cmdCancelar; }

    ~frmProcessando() override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    explicit frmProcessando(QWidget* dono);
    void cmdCancelar_Click();

    QLabel* m_picAmpulheta;
    QLabel* m_lblMensagem;
    QPushButton* m_cmdCancelar;

    static QPointer<frmProcessando> s_instancia;
};
