#pragma once

#include "ui/clsObjetos.h"

#include <QHash>

#include <memory>
#include <vector>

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

private:
    // The slot whose ID is the id, -1 when none.
    int Procurar(qint32 idObjeto);

    std::vector<std::unique_ptr<clsObjetos>> m_slots;
    // Where each id was found or given a slot last. A slot's ID is written by whoever holds the slot, so an entry
    // is taken only while its slot still holds the id; the slots are walked otherwise.
    QHash<qint32, int> m_indices;
};
