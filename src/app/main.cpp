#include <QApplication>

#include "shell/modSistema.h"
#include "platform/RuntimeError.h"
#include "platform/Services.h"

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    try {
        modSistema::CarregarSegredos();
    } catch (const platform::RuntimeError& e) {
        platform::Services::instance().messageBox(e.description(), platform::vbCritical, QStringLiteral("Lumetra"));
        return 1;
    }
    return 0;
}
