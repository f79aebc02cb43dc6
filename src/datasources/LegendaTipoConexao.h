#pragma once

#include "sources/ConnectionKinds.h"

#include <QString>

// The captions of the connection kinds, alike in the data-source designer's list and the variables' template
// menu: a kind's own name, or for the kinds the platform names by a text, that text (Other between "<" and ">").
class LegendaTipoConexao {
public:
    static QString Legenda(const sources::ConnectionKind& tipo);
    // What kind Other puts in the connection box: where to read about connection texts.
    static QString Dica();
};
