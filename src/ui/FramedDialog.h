#pragma once

#include "platform/RuntimeError.h"

#include <lumetra/Texto.h>

#include <QDialog>
#include <QFont>
#include <QPointer>

#include <functional>
#include <optional>
#include <type_traits>

class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace shell {

// The frame every modal dialog of the program shares: borderless and white with a thin grey line
// around it, a blue title band with the emblem and the title, a grey footer band with Close (the
// last stop of the tab order), centred, moved by dragging, and listed in the window registry under
// its form name. Its dialogs also share the error box of a failed handler and the field that Enter
// confirms. Sizes are twips.
class FramedDialog : public QDialog {
    Q_OBJECT
public:
    // A font of the family at that point size.
    static QFont fontOf(const QString& family, double points, bool bold = false);

    struct Frame {
        QString name;        // form name: object name and registry kind
        int width = 0;       // twips
        int height = 0;      // twips
        std::optional<Texto> titleText = {}; // the title; none: the dialog sets its title itself
        QString emblem = {}; // resource path of the title-band picture, or empty
        // The dialog's font, which its controls take over, and the title's.
        QFont font = fontOf(QStringLiteral("Segoe UI"), 10);
        QFont titleFont = fontOf(QStringLiteral("Segoe UI"), 12, true);
        Texto closeText = Texto::Fechar;      // Close's caption
        std::optional<Texto> errorText = {}; // put before a failure's description in the error box, if any
    };

    FramedDialog(QWidget* owner, Frame frame);

    // Sets the title and the Close caption in the current language.
    virtual void AplicarIdioma();
    // Close: rejects the dialog unless the dialog says otherwise.
    virtual void cmdFechar_Click();
    // The error box of a failure: the description, after the frame's error text and a blank line
    // when it has one, titled Texto::Erro.
    void MostrarErro(const platform::RuntimeError& erro) const;

    QWidget* shpTitulo() const { return m_shpTitulo; }
    QLabel* picSubTitulo() const { return m_picSubTitulo; }
    QLabel* lblTitulo() const { return m_lblTitulo; }
    QWidget* shpRodape() const { return m_shpRodape; }
    QPushButton* cmdFechar() const { return m_cmdFechar; }

    // A control of type W on owner (the dialog or one of its pages), named and placed in pixels.
    template <class W>
    static W* control(QWidget* owner, const QString& name, const QRect& place)
    {
        auto* w = new W(owner);
        w->setObjectName(name);
        w->setGeometry(place);
        return w;
    }

    // Shows a fresh dialog of type D modally, then gives the focus back to the window that was
    // active before.
    template <class D>
    static void showModal()
    {
        QPointer<QWidget> previous = activeWindow();
        {
            D dialog(previous);
            dialog.exec();
        }
        if (previous)
            previous->activateWindow();
    }

    // Puts Close back at the end of the tab order before the dialog shows.
    void setVisible(bool visible) override;

protected:
    // A handler of the dialog's events that shows a failure it leaves in the error box, never
    // passing it on to the event loop. The handler takes the event's arguments or none.
    template <class F>
    auto protegido(F&& f)
    {
        return [this, f = std::forward<F>(f)](auto&&... argumentos) {
            try {
                chamar(f, std::forward<decltype(argumentos)>(argumentos)...);
            } catch (const platform::RuntimeError& e) {
                MostrarErro(e);
            }
        };
    }

private:
    // Calls f with the event's arguments when it takes them, else with none; a template of its own, so that
    // the call not taken is never compiled for a handler that cannot take it.
    template <class F, class... A>
    static void chamar(const F& f, A&&... argumentos)
    {
        if constexpr (std::is_invocable_v<const F&, A...>)
            f(std::forward<A>(argumentos)...);
        else
            f();
    }

protected:
    // Enter in the field runs confirmar (no button takes Enter over), and the field's whole text is
    // selected when it gets the focus, so that typing replaces it.
    void ConfirmarComEnter(QLineEdit* campo, std::function<void()> confirmar);

    // Gives the captions of a row of controls the width they need, which the twips a control was
    // placed with may not have in another language, font or density. A button, check box or label
    // narrower than its size hint widens away from the row's fixed edge and pushes the controls
    // after it as far as keeps them apart; a box or list takes the push by giving up that much of
    // its width. Never narrows a control, so it can run again after the captions change. The row
    // is listed left to right.
    static void AjustarLinha(const QList<QWidget*>& linha, Qt::Edge fixa = Qt::LeftEdge);
    // A rectangle in twips, in pixels.
    static QRect twips(int left, int top, int width, int height);
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Return or Enter presses the button that has the focus, as Space does: the dialogs' buttons take no
    // Return of their own, so that no button is pressed from another control.
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    static QWidget* activeWindow();

    Frame m_frame;
    QWidget* m_shpTitulo;
    QLabel* m_picSubTitulo;
    QLabel* m_lblTitulo;
    QWidget* m_shpRodape;
    QPushButton* m_cmdFechar;
    QPointer<QLineEdit> m_campoConfirmacao;
    std::function<void()> m_confirmar;
};

} // namespace shell
