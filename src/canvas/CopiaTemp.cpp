/*
 * Copies a picked file into the working folder in two steps. The constructor only classifies the
 * request; Preparar then writes the whole copy to a temporary file in the target's folder, and
 * Concluir moves it over the target. m_preparado names a copy that is finished but not yet in
 * place, and the destructor deletes that copy if Concluir never ran.
 */
#include "canvas/CopiaTemp.h"

#include "core/ArquivoLigado.h"
#include "core/ArquivoTemp.h"
#include "core/modSistema.h"
#include "platform/DurableFile.h"
#include "platform/RuntimeError.h"
#include "repository/VerificacaoPacote.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

namespace {

constexpr int ErroAcesso = 75;

[[noreturn]] void falhar(const QString& descricao)
{
    throw platform::RuntimeError(ErroAcesso, descricao, QStringLiteral("CopiaTemp"));
}

} // namespace

bool CopiaTemp::NomeReservado(const QString& nome)
{
    return !VerificacaoPacote::NomeDeCopia(nome);
}

CopiaTemp::CopiaTemp(const QString& texto, const QString& nome, bool ligado)
{
    // A name without a folder is what the row stored: a file of Temp, which stays as it is.
    if (!QDir::isAbsolutePath(texto) || !ArquivoTemp::NomeSimples(nome) || !QFileInfo(texto).isFile())
        return;
    // Canonical paths resolve links, so a link to the copy in Temp counts as that copy. A target
    // that does not exist yet gives an empty path and never matches.
    m_origem = QFileInfo(texto).canonicalFilePath();
    m_destino = QDir(modSistema::PastaTemporaria()).filePath(nome);
    // Picking the copy in Temp again keeps it.
    if (m_origem.isEmpty() || m_origem == QFileInfo(m_destino).canonicalFilePath())
        return;
    // The name is tested first, so a linked program with a reserved name is reported as Reservado.
    if (NomeReservado(nome))
        m_situacao = Situacao::Reservado;
    else if (ligado && !ArquivoLigado::DocumentoPermitido(m_origem))
        m_situacao = Situacao::Executavel;
    else
        m_situacao = Situacao::Copiar;
}

CopiaTemp::~CopiaTemp()
{
    Descartar();
}

void CopiaTemp::Preparar()
{
    if (m_situacao != Situacao::Copiar)
        return;
    const QFileInfo destino(m_destino);
    const QString nome = destino.fileName();
    if (destino.exists() || destino.isSymLink()) {
        // Only a regular file of Temp is replaced, never a link.
        if (destino.isSymLink() || ArquivoTemp::Resolver(nome) != ArquivoTemp::Situacao::Dentro)
            falhar(QStringLiteral("\"%1\" in the working folder is not a file that can be replaced.").arg(nome));
    }
    QFile origem(m_origem);
    if (!origem.open(QIODevice::ReadOnly))
        falhar(QStringLiteral("\"%1\" could not be read: %2").arg(m_origem, origem.errorString()));
    // The X's become a unique suffix, so the target is not touched here. Until
    // setAutoRemove(false), any throw below deletes the partial file when copia goes out of scope.
    QTemporaryFile copia(QDir(modSistema::PastaTemporaria()).filePath(QStringLiteral(".%1.XXXXXX").arg(nome)));
    if (!copia.open())
        falhar(QStringLiteral("\"%1\" could not be written: %2").arg(nome, copia.errorString()));
    while (!origem.atEnd()) {
        const QByteArray bloco = origem.read(1 << 20);
        // An empty block alone is no failure; only the file's error state tells a failed read from
        // the end.
        if (bloco.isEmpty() && origem.error() != QFileDevice::NoError)
            falhar(QStringLiteral("\"%1\" could not be read: %2").arg(m_origem, origem.errorString()));
        if (copia.write(bloco) != bloco.size())
            falhar(QStringLiteral("\"%1\" could not be written: %2").arg(nome, copia.errorString()));
    }
    // Writes may still sit in the buffer, so a full disk can first show here, before the copy
    // counts as prepared.
    if (!copia.flush())
        falhar(QStringLiteral("\"%1\" could not be written: %2").arg(nome, copia.errorString()));
    copia.setAutoRemove(false);
    m_preparado = copia.fileName();
}

void CopiaTemp::Concluir()
{
    if (m_preparado.isEmpty())
        return;
    if (!platform::DurableFile::replace(m_preparado, m_destino)) {
        Descartar();
        falhar(QStringLiteral("\"%1\" could not be put in the working folder.").arg(QFileInfo(m_destino).fileName()));
    }
    // With the name cleared, a second Concluir does nothing and the destructor has nothing to
    // delete.
    m_preparado.clear();
}

void CopiaTemp::Descartar()
{
    if (!m_preparado.isEmpty())
        QFile::remove(m_preparado);
    m_preparado.clear();
}
