#pragma once

#include <QString>

// The one place where repository failures are shown and where it is decided whether the
// program goes on: integrity refusals let the write return False, a lost database file offers
// to reconnect, a damaged one does not (reconnecting cannot mend it). Any other failure of the open package's repository closes that package after its
// message (ArquivoPacote::FecharPacoteIlegivel), and the program goes on; while that close is
// pending, further failures of the same repository show nothing. The program still ends after the
// message on a failure of its own system database, and on one in the middle of a change of several
// statements on the repository (an open transaction), whose caller would go on to commit half of it.
class clsErro {
public:
    // Whose file failed: the repository of the open package, or a file of the program itself.
    enum class Origem { Repositorio, ArquivoDoPrograma };

    static clsErro& instance();

    qint32 UltimoErro() const { return m_ultimoErro; }
    void setUltimoErro(qint32 valor) { m_ultimoErro = valor; }

    // Shows the message for pNumErro and acts on it. pEncerrar receives the choice made (True
    // when the program was ended). Returns False after an integrity refusal or a closed package,
    // True after a reconnection; after an ending it returns False, for the services may hand
    // control back.
    bool Trata_Erro(qint32 pNumErro, const QString& pDescErro, const QString& pLocal, bool& pEncerrar,
                    Origem origem = Origem::Repositorio);
    bool Trata_Erro(qint32 pNumErro, const QString& pDescErro, const QString& pLocal, Origem origem = Origem::Repositorio);

    // While one lives, Trata_Erro shows nothing and ends nothing: it throws the failure as
    // platform::RuntimeError (number, description, location) to the caller. An unattended run
    // has nobody to answer a box and must not end the program under its own handler.
    class SemMensagens {
    public:
        SemMensagens() { ++instance().m_semMensagens; }
        ~SemMensagens() { --instance().m_semMensagens; }
        SemMensagens(const SemMensagens&) = delete;
        SemMensagens& operator=(const SemMensagens&) = delete;
    };

private:
    clsErro() = default;
    // The end of a failure the program cannot go on from as it was: the package whose repository
    // failed is closed, or the program ends. Returns False.
    bool encerrarOuFechar(bool& pEncerrar, bool doPacote);
    qint32 m_ultimoErro = 0;
    int m_semMensagens = 0;
};
