#include "core/IdiomaPrograma.h"

#include "core/TextTable.h"

#include <lumetra/Texto.h>

#include <QCoreApplication>
#include <QHash>
#include <QLibraryInfo>
#include <QTranslator>

#include <memory>

namespace {

// Qt's catalogue lacks the texts of the file dialogs' type column ("Folder", "Drive", ...): the program's
// table gives them. They are read when the language is applied, since the dialogs' file lister asks from
// a thread of its own.
class TiposDeArquivo : public QTranslator {
public:
    TiposDeArquivo()
    {
        const std::pair<const char*, Texto> textos[] = {{"Folder", Texto::Pasta},
                                                       {"Drive", Texto::Unidade},
                                                       {"Shortcut", Texto::Atalho},
                                                       {"Unknown", Texto::Desconhecido}};
        for (const auto& [ingles, texto] : textos)
            m_textos.insert(QByteArray(ingles), core::TextTable::instance().text(core::TextTable::Portugues, texto));
    }
    QString translate(const char* contexto, const char* texto, const char*, int) const override
    {
        return qstrcmp(contexto, "QAbstractFileIconProvider") == 0 ? m_textos.value(QByteArray(texto)) : QString();
    }
    bool isEmpty() const override { return false; }

private:
    QHash<QByteArray, QString> m_textos;
};

// Qt's source texts are English; Portuguese needs its catalogue, and then the file types above.
std::unique_ptr<QTranslator> g_traducaoQt;
std::unique_ptr<QTranslator> g_tiposDeArquivo;

} // namespace

QLocale IdiomaPrograma::Localidade(int idioma)
{
    return idioma == 2 ? QLocale(QLocale::English, QLocale::UnitedStates)
                       : QLocale(QLocale::Portuguese, QLocale::Brazil);
}

bool IdiomaPrograma::Aplicar(int idioma)
{
    const QLocale localidade = Localidade(idioma);
    QLocale::setDefault(localidade);
    for (std::unique_ptr<QTranslator>* traducao : {&g_tiposDeArquivo, &g_traducaoQt}) {
        if (*traducao) {
            QCoreApplication::removeTranslator(traducao->get());
            traducao->reset();
        }
    }
    if (localidade.language() == QLocale::English)
        return true;
    auto traducao = std::make_unique<QTranslator>();
    if (!traducao->load(localidade, QStringLiteral("qtbase"), QStringLiteral("_"),
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return false;
    QCoreApplication::installTranslator(traducao.get());
    g_traducaoQt = std::move(traducao);
    // Installed last, so it is asked first.
    g_tiposDeArquivo = std::make_unique<TiposDeArquivo>();
    QCoreApplication::installTranslator(g_tiposDeArquivo.get());
    return true;
}
