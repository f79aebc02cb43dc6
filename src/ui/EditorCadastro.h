#pragma once

#include "ui/FluxoCadastro.h"
#include "ui/FramedDialog.h"

#include "platform/ado/Recordset.h"

class QComboBox;
class QToolButton;

namespace shell {

// The window of the editors of one kind of record: the records in a list whose first entry (item data 0)
// stands for a new one, Delete beside it, the fields of the entry selected, and Save beside Close. Saving
// and deleting run FluxoCadastro. Each field's whole text is selected when it gets the focus. A kind makes
// its fields, then loads the list and selects the new entry; it gives the list's rows, the fields of a
// record and what FluxoCadastro::Registros asks.
class EditorCadastro : public FramedDialog, protected FluxoCadastro::Registros {
    Q_OBJECT
public:
    // Reloads the list: the new entry (item data 0), then the records by the list's id column.
    void CarregarLista();
    // Checks the fields; the first failure is named and its field gets the focus.
    bool Validar();
    // Delete's and Save's captions; the kind adds its own.
    void AplicarIdioma() override;

    // ---- handlers
    // Fills the fields from the selected entry, a new record's defaults for the new entry.
    void lista_Click();
    void cmdSalvar_Click();
    void cmdExcluir_Click();
    // Closes; the main window gets the focus.
    void cmdFechar_Click() override;

    QComboBox* lista() const { return m_lista; }
    QToolButton* cmdExcluir() const { return m_cmdExcluir; }
    QPushButton* cmdSalvar() const { return m_cmdSalvar; }

protected:
    struct Tipo {
        QString lista;         // the list's object name
        QString colunaId;      // the id column of Listar's rows
        Texto pergunta{};      // Delete's question
        int topoBotoes = 0;    // twips from the top to Save and Close
    };
    EditorCadastro(QWidget* dono, Frame frame, Tipo tipo);

    // The records of the list, with a Nome column and the id column.
    virtual platform::ado::RecordsetPtr Listar() = 0;
    // Fills the fields from record id, or with a new record's defaults for id 0.
    virtual void Preencher(qint32 id) = 0;
    // FluxoCadastro::Registros: the list again, the new entry selected.
    void Recarregar() override;

    // Selects list entry i and fills the fields from it.
    void Selecionar(int indice);
    // A caption and a text field of the editor, placed in twips.
    QLabel* rotulo(const char* nome, int left, int top, int largura, int altura);
    QLineEdit* campoTexto(const char* nome, int left, int top, int largura, int altura);

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Tipo m_tipo;
    QComboBox* m_lista;
    QToolButton* m_cmdExcluir;
    QPushButton* m_cmdSalvar;
};

} // namespace shell
