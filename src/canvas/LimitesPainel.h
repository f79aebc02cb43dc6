#pragma once

#include <QtGlobal>

// What opening one dashboard may take, from Lumetra.ini; a key that is absent or not a positive whole
// number keeps its default. Read at each open, so a changed file counts from the next open on.
struct LimitesPainel {
    // "Picture Pixel Limit", in megapixels: the pixels that all the pictures of one dashboard may decode
    // and keep together. The default holds a 4K screen (3840 x 2160, 8.3 megapixels) nearly five times.
    static constexpr qint64 PixelsPadrao = 40'000'000;
    // "Dashboard Object Limit": the most objects a dashboard may hold to be opened.
    static constexpr qint64 ObjetosPadrao = 5'000;
    // "Picture Time Limit", in milliseconds: how long one picture may take to decode; the pictures of one
    // dashboard take at most twice that together.
    static constexpr qint64 TempoImagemPadraoMs = 2'000;

    qint64 pixels = PixelsPadrao;
    qint64 objetos = ObjetosPadrao;
    qint64 tempoImagemMs = TempoImagemPadraoMs;
    // "Dashboard Memory Limit MB", in bytes: what the cubes of one dashboard's views may take together. 0 (the
    // default) is what one cube file may take (Cube Memory Limit MB or its default).
    qint64 memoria = 0;

    static LimitesPainel Configurados();
};
