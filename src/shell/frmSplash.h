#pragma once

#include <QWidget>

#include <functional>

class QLabel;
class QTimer;

// The splash window: the artwork with the version and copyright lines. It closes itself 3000 ms
// after it first shows or becomes active and hands over to the main window, which the factory
// builds (nothing built ends the program).
class frmSplash : public QWidget {
    Q_OBJECT
public:
    static constexpr int IntervaloMs = 3000;

    explicit frmSplash(std::function<QWidget*()> fabricaJanelaPrincipal);

    void AplicarIdioma();

    QLabel* picSplash() const { return m_picSplash; }
    QLabel* lblVersao() const { return m_lblVersao; }
    QLabel* lblDesenvolvimento() const { return m_lblDesenvolvimento; }
    QLabel* lblDireitos() const { return m_lblDireitos; }
    QTimer* tmrSplash() const { return m_tmrSplash; }

protected:
    bool event(QEvent* event) override;

private:
    void tmrSplash_Timer();

    std::function<QWidget*()> m_fabricaJanelaPrincipal;
    QLabel* m_picSplash;
    QLabel* m_lblVersao;
    QLabel* m_lblDesenvolvimento;
    QLabel* m_lblDireitos;
    QTimer* m_tmrSplash;
    bool m_timerStarted = false;
};
