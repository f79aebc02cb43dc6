#pragma once

#include <QPointer>
#include <QWidget>

class QAction;
class QScrollBar;

// A dashboard window: a maximized child of the main window's client area, one per open dashboard.
// Its caption is the dashboard's name (an open dashboard is found by it) and its tag "P" and the
// dashboard's id (the key by which the shell closes and retitles it). Nobody keeps a reference.
class frmPainel : public QWidget {
    Q_OBJECT
public:
    frmPainel();
    ~frmPainel() override;

    // Opens the dashboard: an open window with that caption only gets the focus; otherwise a new
    // window takes caption, tag, colour and scroll bars from the dashboard's row and is shown.
    // False when it could not be opened: the failure is shown, and neither the busy window nor a
    // half-built dashboard window is left behind.
    static bool AbrirPainel(const QString& nome, qint32 idPainel);

    QString Caption() const { return windowTitle(); }
    void setCaption(const QString& legenda) { setWindowTitle(legenda); }
    QString Tag() const;
    void setTag(const QString& tag);
    qint32 BackColor() const;
    void setBackColor(qint32 cor);

    // Design mode on or off: the design-mode menu item follows.
    void ModoEdicao(bool pHabilitado);
    bool EmModoEdicao() const { return m_modoEdicao; }

    // Makes the quick-filter pane serve this window: emptied, then the captions of the dimension
    // fields of this window's views, each once.
    void CarregarFiltrosRapidos();

    // True once the opener has filled the window; from then on each activation refills the quick filters.
    bool Carregado = false;

    QAction* mnuExibirBarras() const { return m_mnuExibirBarras; }
    QAction* mnuModoEdicao() const { return m_mnuModoEdicao; }
    QScrollBar* HScroll1() const { return m_hScroll; }
    QScrollBar* VScroll1() const { return m_vScroll; }

    // Each activation of a filled window makes the quick-filter pane serve it again.
    void Form_Activate();

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void AplicarIdioma();
    static void DesfazerAbertura(QPointer<frmPainel>& janela, bool ocupado);

    QAction* m_mnuExibirBarras;
    QAction* m_mnuModoEdicao;
    QScrollBar* m_hScroll;
    QScrollBar* m_vScroll;
    bool m_modoEdicao = false;
};
