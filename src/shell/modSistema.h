#pragma once

#include "ui/modSistema.h"

#include <functional>

class QWidget;

// The module's start-up: it opens the splash, a top window of the shell. The helpers that work on
// windows come with ui/modSistema.h, and the values, texts and folders with core/modSistema.h.
namespace modSistema {

// Start-up. The main window is not built here: the splash calls the factory when it closes and
// shows the window it returns (nothing to show ends the program).
using FabricaJanelaPrincipal = std::function<QWidget*()>;

enum class ResultadoInicio {
    Executando,            // the splash is shown; run the event loop
    EncerradoSemMensagem,  // another instance runs, or the program folder is the root: end at once
    EncerradoAposMensagem, // a message was shown; end with a failure code
};

// Starts the program: one instance per program folder, the settings, the run-time secrets, the
// folders and the splash. Every message goes through platform::Services.
ResultadoInicio Main(const FabricaJanelaPrincipal& fabricaJanelaPrincipal);

// Makes Idioma the language of everything the process shows: numbers and dates, Qt's own dialogs and
// buttons, and the pivot grid's item lists. Start-up and the start page's language box call it.
void AplicarIdiomaProcesso();

} // namespace modSistema
