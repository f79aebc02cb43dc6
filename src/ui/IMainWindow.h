#pragma once

#include <QMainWindow>
#include <QPointer>
#include <QString>

class QMdiSubWindow;
class QToolButton;

namespace shell {

// What the other windows ask of the main window: the dashboard tree, the package commands, the
// client area and the parts of the header. frmPrincipal is the one main window; the tree, the
// menus, the start page, the dialogs and the dashboard windows reach it through this class, so none
// of them includes the window that includes them.
class IMainWindow : public QMainWindow {
    Q_OBJECT
public:
    // The main window of the run, or null before it exists and once it is gone.
    static IMainWindow* Instancia() { return s_instancia; }

    // Empties the dashboard tree and fills it again from the repository, whose list is read while the window's events
    // but its input run.
    virtual void CriarArvore() = 0;
    // The workspace after the first package of the run: both panes, the tree, the four buttons.
    virtual void PrepararAreaTrabalho() = 0;
    virtual bool AbrirArquivo(const QString& pArquivo) = 0;
    virtual bool CriarArquivo() = 0;
    // Window management over the loaded windows, last loaded first, never the main window.
    virtual void FecharJanela(const QString& pTag) = 0;
    virtual void AlterarTituloJanela(const QString& pTag, const QString& pTitulo) = 0;
    // Puts a child window (the start page, a dashboard) into the client area, maximized.
    virtual QMdiSubWindow* MostrarNaAreaCliente(QWidget* janela) = 0;

    virtual QWidget* picCabecalho() const = 0;
    virtual QToolButton* picConfiguracoes() const = 0;
    virtual QToolButton* picNovo() const = 0;
    virtual QToolButton* picAbrir() const = 0;
    virtual QToolButton* picSalvar() const = 0;
    virtual QToolButton* picSobre() const = 0;

protected:
    IMainWindow() { s_instancia = this; }

private:
    static inline QPointer<IMainWindow> s_instancia;
};

} // namespace shell
