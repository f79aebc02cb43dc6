#pragma once

#include <QString>

class QEvent;
class QObject;
class QWidget;

namespace sources {
class Connection;
}

// Window-level helpers of the dashboard windows and the SELECT-only rule of source statements.
namespace modGeral {

// The dashboard windows' event hook (installed with InstalarProcessarMensagens). A wheel event adds
// its distance to a program-wide remainder; every whole 120 of it scrolls the active dashboard
// window once (RolarFormularioAtivo) and the rest waits for the next event. Returns false so the
// event goes on as before.
bool ProcessarMensagens(QObject* janela, QEvent* evento);

// Installs the hook on a dashboard window.
void InstalarProcessarMensagens(QWidget* janela);

// The window the user works in: the active dashboard of the main window's document area, or the
// active window itself when it has no such area; null when the program has no active window.
QWidget* activeDashboardWindow();

// Moves the vertical scroll bar "VScroll1" of the active window by 1000, up for a positive count,
// down for a negative one, within its range; nothing for 0 or a window without that bar.
void RolarFormularioAtivo(int notches);

// Sets the program icon of that name (resource ":/icons/<name>.svg") on the window, and first on its
// top-level owner when asked.
void DefinirIcone(QWidget* janela, const QString& nomeIcone, bool tambemNoDono);

// True when the statement, without its semicolons, begins with SELECT or WITH in any case after its
// blanks, line breaks and comments; whether a WITH is a selection query is the server's to say.
bool EhInstrucaoSelect(const QString& instrucao);
// The statement as the connection's source reads it, without the ";" that end it: only those outside
// quotes and comments, after its last word (or before its first), are removed, so that the statement
// test, the column listing, the variable loads and the cube build all run the same text.
QString RemoverPontoVirgula(const QString& instrucao, sources::Connection& conexao);

} // namespace modGeral
