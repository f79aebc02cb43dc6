#include "common/ObservadorModal.h"

#include <QApplication>
#include <QLabel>
#include <QTimer>
#include <QWidget>

namespace testing_support {

ObservadorModal::ObservadorModal()
{
    QTimer::singleShot(0, this, [this] {
        if (QWidget* w = QApplication::activeModalWidget()) {
            visto = w->objectName();
            titulo = w->windowTitle();
            if (auto* rotulo = w->findChild<QLabel*>(QStringLiteral("lblTitulo")))
                rotuloTitulo = rotulo->text();
            w->close();
        }
    });
}

} // namespace testing_support
