#pragma once

#include <QtGlobal>

#include <lumetra/Texto.h>

#include <vector>

class QWidget;

// The flow of the editors of one kind of record (goal lines, performance markers), whose list's first entry,
// id 0, stands for a new record: Save checks the fields, then inserts or updates the record; Delete asks
// first. Both come back to the new entry. Non-visual: an editor gives its records, tests give their own.
class FluxoCadastro {
public:
    // A check of the fields: whether it failed, the text that names the failure, and the
    // field that gets the focus then (none: null).
    struct Verificacao {
        bool falha = false;
        Texto texto{};
        QWidget* foco = nullptr;
    };

    // What a kind of record gives the flow.
    class Registros {
    public:
        virtual ~Registros() = default;
        // The checks of the fields, in the order they are told.
        virtual std::vector<Verificacao> Verificacoes() = 0;
        // The fields into the record: a new one for id 0, else record id.
        virtual void Gravar(qint32 id) = 0;
        virtual void Apagar(qint32 id) = 0;
        // The list read again, the new entry selected.
        virtual void Recarregar() = 0;
    };

    // Tells the first failed check (its field gets the focus); true when none failed.
    static bool Validar(const std::vector<Verificacao>& verificacoes);
    // Saves the fields as record id (0: a new one) when the checks pass.
    static void Salvar(Registros& registros, qint32 id);
    // Deletes record id once the question of text `pergunta` is answered Yes.
    static void Excluir(Registros& registros, qint32 id, Texto pergunta);

    // The repository's form of Gravar: inserts the entity's row for id 0, else updates row id.
    template <class Entidade>
    static void IncluirOuAlterar(Entidade& entidade, qint32 Entidade::*campoId, qint32 id)
    {
        if (id == 0) {
            entidade.Incluir();
            return;
        }
        entidade.*campoId = id;
        entidade.Alterar();
    }
};
