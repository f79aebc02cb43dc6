#pragma once

#include <QString>

class QWidget;

namespace platform {
class RuntimeError;
}

// The generic error box of the picture commands.
namespace mdlPublic {

// A critical box titled "Error in: " and the window's caption, listing the error's source, the
// routine, its number and its description. English in both languages.
void ShowError(const QWidget* janela, const QString& rotina, const platform::RuntimeError& erro);

// The text before its first NUL character, or the whole text.
QString TrimNull(const QString& texto);

} // namespace mdlPublic
