#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace platform {
class RuntimeError;
}

// The generic error box of the picture commands.
namespace mdlPublic {

// A critical box titled "Error in: " and the window's caption, listing the error's source, the
// routine, its number and its description. English in both languages.
void ShowError(const QWidget* janela, const QString& rotina, const platform::RuntimeError& erro);

// Runs acao at the edge of an event: whatever it throws is shown with ShowError (anything but a
// RuntimeError as error 51 with its text), never passed on to the event loop.
void Protegido(const QWidget* janela, const QString& rotina, const std::function<void()>& acao);

// The text before its first NUL character, or the whole text.
QString TrimNull(const QString& texto);

} // namespace mdlPublic
