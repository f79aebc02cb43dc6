#include "shell/ProgramServices.h"

#include "shell/frmEntradaDados.h"

#include <QApplication>
#include <QLineEdit>

namespace shell {

std::optional<QString> ProgramServices::inputBox(const QString& prompt, const QString& title,
                                                 const QString& defaultText)
{
    // A fresh box for every question, so its texts are in the current language.
    frmEntradaDados caixa(QApplication::activeWindow());
    caixa.Preparar(title, prompt, defaultText, 0);
    caixa.exec();
    if (caixa.Cancelado)
        return std::nullopt;
    return caixa.txtTexto()->text();
}

} // namespace shell
