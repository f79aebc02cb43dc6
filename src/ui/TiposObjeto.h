#pragma once

#include <QString>

// The control names of the kinds of object a dashboard holds, as its repository rows name them.
namespace TiposObjeto {
inline const QString kVisao = QStringLiteral("cubCubo");
inline const QString kTexto = QStringLiteral("lblTexto");
inline const QString kTextoLigacao = QStringLiteral("lblTextoLigacao");
inline const QString kImagem = QStringLiteral("picImagem");
inline const QString kForma = QStringLiteral("shpForma");
inline const QString kGrafico = QStringLiteral("crtGrafico");
// The handles around the object being moved in design mode.
inline const QString kAlca = QStringLiteral("picHandle");
} // namespace TiposObjeto
