#pragma once

#include "ui/clsObjetos.h"

#include <memory>
#include <vector>

class ControlRegistry;

// The object slots of a dashboard: one clsObjetos per object, found by the object's id; slot 0 is
// there from the start and never holds an object. A slot keeps its place once made, so an index
// handed out stays good (a retired slot only has its ID set to 0).
class ObjectSlots {
public:
    ObjectSlots();

    // The slot of an object: found, or appended when there is none. With apagar the slot found
    // is retired (its ID set to 0) and 0 is returned, found or not; nothing is appended then.
    int Indice(qint32 idObjeto, bool apagar);
    // A slot by index; an index outside the list is run-time error 9.
    clsObjetos& at(int indice);
    const clsObjetos& at(int indice) const;
    int Limite() const { return static_cast<int>(m_slots.size()) - 1; }

    // Position in the registry of the first control, menu items aside, whose tag is the id as a
    // number; -1 when none.
    static int PosicaoDoId(const ControlRegistry& controles, qint32 idObjeto);

private:
    std::vector<std::unique_ptr<clsObjetos>> m_slots;
};
