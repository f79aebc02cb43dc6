#pragma once

#include <QDialog>
#include <QPointer>

class QLabel;
class QPushButton;
class QWidget;

namespace shell {

// The frame every modal dialog of the program shares: borderless and white, a blue title band with
// an optional emblem and the title, a grey footer band with Close, centred, moved by dragging, and
// listed in the window registry under its form name. Sizes are twips.
class FramedDialog : public QDialog {
    Q_OBJECT
public:
    struct Frame {
        QString name;       // form name: object name and registry kind
        int width = 0;      // twips
        int height = 0;     // twips
        int titleText = 0;  // text number of the title
        QString emblem;     // resource path of the title-band picture, or empty
    };

    FramedDialog(QWidget* owner, Frame frame);

    // Sets the title and the Close caption in the current language.
    virtual void AplicarIdioma();

    QWidget* shpTitulo() const { return m_shpTitulo; }
    QLabel* lblTitulo() const { return m_lblTitulo; }
    QWidget* shpRodape() const { return m_shpRodape; }
    QPushButton* cmdFechar() const { return m_cmdFechar; }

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

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    static QWidget* activeWindow();

    Frame m_frame;
    QWidget* m_shpTitulo;
    QLabel* m_picSubTitulo = nullptr;
    QLabel* m_lblTitulo;
    QWidget* m_shpRodape;
    QPushButton* m_cmdFechar;
};

} // namespace shell
