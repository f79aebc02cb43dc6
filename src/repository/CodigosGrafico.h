#pragma once

#include <QtGlobal>

// The chart codes a dashboard object keeps in Tipo_Grafico and Paleta_Grafico. The stored fields stay
// qint32 and these are their numbers, so they convert to it; a stored code outside these is kept, and
// the chart keeps its own type or palette.
namespace TiposGrafico {
enum Tipo : qint32 {
    Area = 1,
    Barras = 2,
    BarrasEmpilhadas = 3,
    BarrasHorizontais = 4,
    Linhas = 5,
    Pizza = 6,
    Piramide = 7,
    Rosca = 8,
    Dispersao = 9,
};
inline constexpr qint32 Primeiro = Area;
inline constexpr qint32 Ultimo = Dispersao;
} // namespace TiposGrafico

// Named after the chart palette each one chooses.
namespace PaletasGrafico {
enum Paleta : qint32 {
    Windows = 1,
    Sky = 2,
    EarthTones = 3,
    ModernBusiness = 4,
    Pastels = 5,
    Mesa = 6,
    Adventure = 7,
    ChartFX5 = 8,
    HighContrast = 9,
    Vivid = 10,
};
inline constexpr qint32 Primeira = Windows;
inline constexpr qint32 Ultima = Vivid;
} // namespace PaletasGrafico
