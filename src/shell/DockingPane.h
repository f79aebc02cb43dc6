#pragma once

#include "ui/CollapsiblePane.h"

#include <QObject>
#include <QPointer>
#include <QString>

class QAbstractButton;
class QDockWidget;
class QLabel;
class QMainWindow;
class QToolBar;
class QToolButton;
class QWidget;

namespace shell {

class SideTab;

// A docking pane of the main window: a dock at one side that can fold down to a thin tab on that
// edge. The tab shows the pane again; the pane's title bar folds it. Both states are real: a
// collapsed pane gives its width back to the client area.
class DockingPane : public QObject, public CollapsiblePane {
    Q_OBJECT
public:
    static constexpr int LarguraInicial = 280;
    static constexpr int LarguraMinima = 250;
    static constexpr int LarguraMaxima = 500;

    DockingPane(QMainWindow* janela, int id, const QString& titulo, Qt::DockWidgetArea lado);
    ~DockingPane() override;

    int id() const { return m_id; }
    void setId(int id) { m_id = id; }

    QString title() const;
    void setTitle(const QString& titulo);
    Qt::DockWidgetArea side() const { return m_lado; }

    // The window the pane shows; the pane does not own it.
    void setContent(QWidget* conteudo);
    QWidget* content() const;

    bool isCollapsed() const override { return m_recolhido; }
    void setCollapsed(bool collapsed) override;

    QDockWidget* dock() const { return m_dock; }
    QToolBar* strip() const { return m_faixa; }
    QAbstractButton* stripTab() const;
    QToolButton* collapseButton() const { return m_botaoRecolher; }

signals:
    void collapsedChanged(bool collapsed);

private:
    QPointer<QMainWindow> m_janela;
    int m_id;
    Qt::DockWidgetArea m_lado;
    bool m_recolhido = false;
    QDockWidget* m_dock;
    QLabel* m_titulo;
    QToolButton* m_botaoRecolher;
    QToolBar* m_faixa;
    SideTab* m_aba;
};

} // namespace shell
