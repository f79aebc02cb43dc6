#pragma once

#include "core/modSistema.h"

#include <QString>

class QAction;
class QComboBox;
class QListWidget;
class QWidget;

namespace shell {
class CollapsiblePane;
}

// The module's window half: the main window's docking panes and the helpers that work on windows.
// The rest of the module (values, texts, folders) has no window and lives in core/modSistema.h,
// which comes with this header; start-up lives with the top windows in shell/modSistema.h.
namespace modSistema {

// The main window's two docking panes (the dashboard tree and the quick filters); set by the main window.
inline shell::CollapsiblePane* BarraLateralEsquerda = nullptr;
inline shell::CollapsiblePane* BarraLateralDireita = nullptr;

// Toggles full screen: the header goes from 975 twips high to 0 and the pane collapses, or back.
void AlternarTelaCheia(QWidget* cabecalho, shell::CollapsiblePane* painel);
// True while the header is away from its normal height of 975 twips.
bool EmTelaCheia(const QWidget* cabecalho);
// The same for the main window of the run and its dashboard tree; nothing without a main window.
void AlternarTelaCheia();
bool EmTelaCheia();
// Gives a menu item that toggles full screen (its toggle connected first) a check mark that shows the
// state each time a menu holding it opens and after each toggle.
void MarcarItemTelaCheia(QAction* item);

// Gives the focus to the first loaded window (in load order) whose caption is exactly the text.
bool AtivarJanelaAberta(const QString& legenda);

// Index of the first entry whose item data equals the value (or, written in decimal, the text); -1 when none.
int LocalizarItemPorValor(const QComboBox* caixa, qint32 valor);
int LocalizarItemPorValor(const QListWidget* lista, qint32 valor);
int LocalizarItemPorTexto(const QComboBox* caixa, const QString& texto);
int LocalizarItemPorTexto(const QListWidget* lista, const QString& texto);

// Paints a dialog's title band and footer band.
void PintarTituloRodape(QWidget* titulo, QWidget* rodape);

// Restores the window from minimised or maximised and centres it on the screen.
void CentralizarFormulario(QWidget* janela);

// The answer of SolicitarTexto when the user cancelled.
inline const QString TextoCancelado = QStringLiteral("**CANCELADO**");

// Asks for one line of text in the input box; returns the text confirmed, unchanged (blanks kept),
// or TextoCancelado. A maximum length above 0 limits the text; 0 means no limit.
QString SolicitarTexto(const QString& mensagem, const QString& titulo, const QString& textoPadrao,
                       qint32 comprimentoMaximo = 0);

} // namespace modSistema
