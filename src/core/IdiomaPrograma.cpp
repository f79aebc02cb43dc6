#include "core/IdiomaPrograma.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include <memory>

namespace {
// Qt's source texts are English; Portuguese needs its catalogue.
std::unique_ptr<QTranslator> g_traducaoQt;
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
    if (g_traducaoQt) {
        QCoreApplication::removeTranslator(g_traducaoQt.get());
        g_traducaoQt.reset();
    }
    if (localidade.language() == QLocale::English)
        return true;
    auto traducao = std::make_unique<QTranslator>();
    if (!traducao->load(localidade, QStringLiteral("qtbase"), QStringLiteral("_"),
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return false;
    QCoreApplication::installTranslator(traducao.get());
    g_traducaoQt = std::move(traducao);
    return true;
}
