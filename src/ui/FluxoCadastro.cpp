/*
 * Carries out Save and Delete against the Registros interface, leaving storage and fields to its
 * implementer. A failed check, or any answer but Yes, returns before anything is written or
 * reloaded.
 */
#include "ui/FluxoCadastro.h"

#include "platform/Services.h"
#include "core/modSistema.h"

#include <QWidget>

bool FluxoCadastro::Validar(const std::vector<Verificacao>& verificacoes)
{
    for (const Verificacao& v : verificacoes) {
        if (!v.falha)
            continue;
        platform::Services::instance().messageBox(modSistema::ObterTexto(v.texto),
                                                  platform::vbExclamation | platform::vbOKOnly, modSistema::ObterTexto(Texto::Atencao));
        if (v.foco)
            v.foco->setFocus();
        // Only the first failure is told: if the second and fourth checks fail, the fourth waits
        // for the next try.
        return false;
    }
    return true;
}

void FluxoCadastro::Salvar(Registros& registros, qint32 id)
{
    if (!Validar(registros.Verificacoes()))
        return;
    registros.Gravar(id);
    // Not reached when Gravar throws, so the list is not reloaded then.
    registros.Recarregar();
}

void FluxoCadastro::Excluir(Registros& registros, qint32 id, Texto pergunta)
{
    // The second button, No, is the default, so a stray Enter deletes nothing.
    const int resposta = platform::Services::instance().messageBox(
        modSistema::ObterTexto(pergunta), platform::vbYesNo | platform::vbQuestion | platform::vbDefaultButton2,
        modSistema::ObterTexto(Texto::ConfirmacaoExclusao));
    if (resposta != platform::vbYes)
        return;
    registros.Apagar(id);
    registros.Recarregar();
}
