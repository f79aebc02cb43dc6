/*
 * Turns errors into a message box: Protegido runs an action and hands a caught exception to
 * ShowError, which formats it and shows it through the platform services. TrimNull is a separate
 * text helper.
 */
#include "ui/mdlPublic.h"

#include "platform/RuntimeError.h"
#include "platform/Services.h"

#include <QWidget>

namespace mdlPublic {

void ShowError(const QWidget* janela, const QString& rotina, const platform::RuntimeError& erro)
{
    // Without a window the title is just "Error in: ".
    const QString caption = janela ? janela->windowTitle() : QString();
    const QString text = QStringLiteral("Project: ") + erro.source() + QLatin1Char('\n') + QStringLiteral("Module: ")
                         + rotina + QLatin1Char('\n') + QStringLiteral("Number: ") + QString::number(erro.number())
                         + QLatin1Char('\n') + QStringLiteral("Description: ") + erro.description();
    platform::Services::instance().messageBox(text, platform::vbCritical + platform::vbOKOnly,
                                              QStringLiteral("Error in: ") + caption);
}

void Protegido(const QWidget* janela, const QString& rotina, const std::function<void()>& acao)
{
    try {
        acao();
    } catch (const platform::RuntimeError& e) {
        ShowError(janela, rotina, e);
    } catch (const std::exception& e) {
        // Other standard exceptions carry no number or source, so both are filled in here and
        // what() is read in the local 8-bit encoding.
        ShowError(janela, rotina, platform::RuntimeError(51, QString::fromLocal8Bit(e.what()), QStringLiteral("Lumetra")));
    }
}

QString TrimNull(const QString& texto)
{
    const qsizetype nul = texto.indexOf(QChar(0));
    // "ab", NUL, "cd" gives "ab"; a leading NUL gives an empty text.
    return nul < 0 ? texto : texto.left(nul);
}

} // namespace mdlPublic
