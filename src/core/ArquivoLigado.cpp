#include "core/ArquivoLigado.h"

#include "core/ArquivoTemp.h"
#include "core/modSistema.h"
#include "platform/FileMagic.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>

#include <filesystem>
#include <system_error>

namespace {

bool arquivoRegular(const QString& caminho)
{
    std::error_code erro;
    return std::filesystem::is_regular_file(std::filesystem::path(caminho.toStdString()), erro);
}

// An execute bit, or the start of a program or a script: whatever its type, the desktop may run it.
bool pareceExecutavel(const QString& real)
{
    std::error_code erro;
    const auto permissoes = std::filesystem::status(std::filesystem::path(real.toStdString()), erro).permissions();
    using std::filesystem::perms;
    if (erro || (permissoes & (perms::owner_exec | perms::group_exec | perms::others_exec)) != perms::none)
        return true;
    QFile arquivo(real);
    if (!arquivo.open(QIODevice::ReadOnly))
        return true;
    const QByteArray inicio = arquivo.read(4);
    return inicio.startsWith("\x7F" "ELF") || inicio.startsWith("#!");
}

} // namespace

const QStringList& ArquivoLigado::TiposPermitidos()
{
    static const QStringList tipos = {
        QStringLiteral("application/pdf"),
        QStringLiteral("text/plain"),
        QStringLiteral("text/csv"),
        QStringLiteral("text/tab-separated-values"),
        QStringLiteral("application/rtf"),
        QStringLiteral("image/png"),
        QStringLiteral("image/jpeg"),
        QStringLiteral("image/gif"),
        QStringLiteral("image/bmp"),
        QStringLiteral("image/tiff"),
        QStringLiteral("image/webp"),
    };
    return tipos;
}

bool ArquivoLigado::DocumentoPermitido(const QString& caminho, QString* tipo)
{
    const QString real = QFileInfo(caminho).canonicalFilePath();
    // Reading a pipe or a device could block; such things are never opened.
    if (real.isEmpty() || !arquivoRegular(real) || pareceExecutavel(real))
        return false;
    // The types of the file the desktop gets, the real one, as the desktop's own MIME database gives them (aliases
    // resolved to the type's own name): by its name, by its content, and as a desktop session decides from both; and
    // as the file command types it, which xdg-mime may fall back on and which reads further into the content.
    const QMimeDatabase banco;
    const QMimeType pelaSessao = banco.mimeTypeForFile(real, QMimeDatabase::MatchDefault);
    const QMimeType peloNome = banco.mimeTypeForFile(real, QMimeDatabase::MatchExtension);
    const QMimeType peloConteudo = banco.mimeTypeForFile(real, QMimeDatabase::MatchContent);
    const QString magica = platform::FileMagic::mimeType(real);
    const QMimeType pelaMagica = banco.mimeTypeForName(magica);
    const auto permitido = [](const QMimeType& t) { return TiposPermitidos().contains(t.name()); };
    // An empty file has no content to go by; otherwise the name's type is each content's, or a kind of it (a CSV
    // file is plain text inside).
    const bool vazio = QFileInfo(real).size() == 0;
    const auto concorda = [&](const QMimeType& conteudo) { return peloNome == conteudo || peloNome.inherits(conteudo.name()); };
    // The file command also finds a table in a plain text (a ".txt" it calls CSV): its type may be a kind of the
    // name's too, as long as it is on the list.
    const bool concordaMagica = concorda(pelaMagica) || pelaMagica.inherits(peloNome.name());
    if (tipo) {
        // The type that keeps the file from the desktop: the first not on the list, else a content's that the name's
        // is not.
        *tipo = !permitido(pelaSessao) ? pelaSessao.name()
                : !vazio && !permitido(peloConteudo) ? peloConteudo.name()
                : !vazio && !permitido(pelaMagica) ? (pelaMagica.isValid() ? pelaMagica.name() : magica)
                : !permitido(peloNome) ? peloNome.name()
                : !vazio && !concorda(peloConteudo) ? peloConteudo.name()
                                                     : pelaMagica.name();
    }
    return permitido(pelaSessao) && permitido(peloNome) &&
           (vazio || (permitido(peloConteudo) && permitido(pelaMagica) && concorda(peloConteudo) && concordaMagica));
}

ArquivoLigado::Situacao ArquivoLigado::Verificar(const QString& nome, QString* caminho, QString* tipo)
{
    QString real;
    switch (ArquivoTemp::Resolver(nome, &real)) {
    case ArquivoTemp::Situacao::Fora: return Situacao::Recusado;
    case ArquivoTemp::Situacao::Ausente: return Situacao::Ausente;
    case ArquivoTemp::Situacao::Dentro: break;
    }
    // Hidden files are the program's own (a copy being written) or meant to stay unseen.
    if (nome.startsWith(QLatin1Char('.')) || QFileInfo(real).fileName().startsWith(QLatin1Char('.')))
        return Situacao::Ausente;
    if (!DocumentoPermitido(real, tipo))
        return Situacao::Recusado;
    if (caminho)
        *caminho = real;
    return Situacao::Permitido;
}
