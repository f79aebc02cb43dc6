#include "common/ObservadorModal.h"

#include <QApplication>
#include <QLabel>
#include <QTimer>
#include <QWidget>

namespace testing_support {

ObservadorModal::ObservadorModal()
{
    olhar(0);
}

void ObservadorModal::olhar(int espera)
{
    QTimer::singleShot(espera, this, [this] {
        QWidget* w = QApplication::activeModalWidget();
        // The step may run events before its modal window opens (while a list is read off the window's thread):
        // the observer looks again until one is open.
        if (!w) {
            olhar(10);
            return;
        }
        visto = w->objectName();
        titulo = w->windowTitle();
        if (auto* rotulo = w->findChild<QLabel*>(QStringLiteral("lblTitulo")))
            rotuloTitulo = rotulo->text();
        w->close();
    });
}

} // namespace testing_support
