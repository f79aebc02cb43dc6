#pragma once

#include <QString>

#include <functional>

class IDashboardHost;
class QWidget;

// The dashboard window itself as its controllers and dialogs see it: its caption and tag, its mode, its
// handles, whether the opener has filled it, and the opening of another dashboard.
class IDashboardWindow {
public:
    virtual ~IDashboardWindow() = default;

    // The window's widget: the parent of what a controller shows on it, and what a dialog watches to learn
    // that the window has closed.
    virtual QWidget* Janela() = 0;
    virtual QString Caption() const = 0;
    // "P" and the dashboard's id.
    virtual QString Tag() const = 0;
    virtual void setBackColor(qint32 cor) = 0;
    virtual bool EmModoEdicao() const = 0;
    // Places the handles around the object dropped last (when asked to show them), then shows or hides them.
    virtual void ShowHandles(bool bShowHandles) = 0;
    // True once the opener has filled the window; from then on each activation refills the quick filters.
    virtual bool Carregado() const = 0;
    virtual void setCarregado(bool carregado) = 0;
    // Opens another dashboard, as the tree does; aoAbrir gets the new window before it shows.
    virtual bool AbrirOutroPainel(const QString& nome, qint32 idPainel,
                                  const std::function<void(IDashboardHost&)>& aoAbrir = {}) = 0;
};
