#include <QApplication>

#include "shell/modSistema.h"

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // The main window is handed to the splash once it exists; without one the splash ends the program.
    switch (modSistema::Main(modSistema::FabricaJanelaPrincipal())) {
    case modSistema::ResultadoInicio::Executando: return app.exec();
    case modSistema::ResultadoInicio::EncerradoSemMensagem: return 0;
    case modSistema::ResultadoInicio::EncerradoAposMensagem: return 1;
    }
    return 1;
}
