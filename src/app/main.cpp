#include <QApplication>

#include "app/WidgetProbe.h"
#include "platform/CNumbers.h"
#include "platform/Services.h"
#include "platform/StandardInput.h"
#include "shell/ProgramServices.h"
#include "shell/frmPrincipal.h"
#include "shell/modSistema.h"
#include "sources/StoredLogins.h"

int main(int argc, char** argv)
{
    // Before anything could read it: a library the program loads (a database client asking for a password) finds
    // nothing to read there.
    platform::StandardInput::useNullDevice();
    QApplication app(argc, argv);
    platform::CNumbers::adopt();
    // Before any thread of ours: the database clients find no login in the environment (unless Lumetra.ini
    // allows stored logins).
    sources::StoredLogins::forgetOutsideLogins();
    WidgetProbe::installFromEnvironment(&app);
    shell::ProgramServices services;
    platform::Services::install(&services);
    // The command line is the text after the program's name; a path with blanks arrives whole.
    const QString linhaComando = QApplication::arguments().mid(1).join(QLatin1Char(' '));
    int resultado = 1;
    switch (modSistema::Main([linhaComando] { return new frmPrincipal(linhaComando); })) {
    case modSistema::ResultadoInicio::Executando: resultado = app.exec(); break;
    case modSistema::ResultadoInicio::EncerradoSemMensagem: resultado = 0; break;
    case modSistema::ResultadoInicio::EncerradoAposMensagem: resultado = 1; break;
    }
    platform::Services::install(nullptr);
    return resultado;
}
