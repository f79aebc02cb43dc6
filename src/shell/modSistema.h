#pragma once

#include "core/modSistema.h"

#include <QString>

#include <functional>

class QComboBox;
class QListWidget;
class QWidget;

namespace shell {
class CollapsiblePane;
}

// The module's window half: start-up with its splash, the main window's docking panes and the
// helpers that work on windows. The rest of the module (values, texts, folders) has no window and
// lives in core/modSistema.h, which comes with this header.
namespace modSistema {

// The main window's two docking panes (the dashboard tree and the quick filters); set by the main window.
inline shell::CollapsiblePane* BarraLateralEsquerda = nullptr;
inline shell::CollapsiblePane* BarraLateralDireita = nullptr;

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

// Toggles full screen: the header goes from 975 twips high to 0 and the pane collapses, or back.
void AlternarTelaCheia(QWidget* cabecalho, shell::CollapsiblePane* painel);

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
