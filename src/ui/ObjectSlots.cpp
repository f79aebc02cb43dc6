/*
 * Keeps a dashboard's objects in a list that only grows, with each lookup going through Procurar:
 * the remembered index first, then a walk that refreshes it. Each slot is its own allocation, so
 * references from at() survive the list growing.
 */
#include "ui/ObjectSlots.h"

#include "platform/RuntimeError.h"

#include <utility>

ObjectSlots::ObjectSlots()
{
    m_slots.push_back(std::make_unique<clsObjetos>());
}

int ObjectSlots::Procurar(qint32 idObjeto)
{
    const auto visto = m_indices.constFind(idObjeto);
    if (visto != m_indices.constEnd() && m_slots[size_t(*visto)]->ID == idObjeto)
        return *visto;
    for (size_t i = 0; i < m_slots.size(); ++i) {
        if (m_slots[i]->ID == idObjeto) {
            m_indices.insert(idObjeto, int(i));
            return int(i);
        }
    }
    return -1;
}

int ObjectSlots::Indice(qint32 idObjeto, bool apagar)
{
    const int achado = Procurar(idObjeto);
    if (apagar) {
        if (achado >= 0)
            m_slots[size_t(achado)]->ID = 0;
        m_indices.remove(idObjeto);
        return 0;
    }
    if (achado >= 0)
        return achado;
    // Retired slots are not reused for a new id: with slots 0 to 3 and slot 2 retired, the new id
    // gets index 4.
    m_slots.push_back(std::make_unique<clsObjetos>());
    // The new slot is the id's once its holder writes the id into it.
    m_indices.insert(idObjeto, Limite());
    return Limite();
}

clsObjetos& ObjectSlots::at(int indice)
{
    return const_cast<clsObjetos&>(std::as_const(*this).at(indice));
}

const clsObjetos& ObjectSlots::at(int indice) const
{
    if (indice < 0 || indice > Limite())
        throw platform::RuntimeError(9, QStringLiteral("Subscript out of range"));
    return *m_slots[static_cast<size_t>(indice)];
}
