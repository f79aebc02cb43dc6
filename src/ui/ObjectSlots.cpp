#include "ui/ObjectSlots.h"

#include "platform/RuntimeError.h"
#include "platform/VbCompat.h"
#include "ui/ControlRegistry.h"

#include <QLocale>

#include <utility>

ObjectSlots::ObjectSlots()
{
    m_slots.push_back(std::make_unique<clsObjetos>());
}

int ObjectSlots::Indice(qint32 idObjeto, bool apagar)
{
    for (size_t i = 0; i < m_slots.size(); ++i) {
        clsObjetos& slot = *m_slots[i];
        if (slot.ID != idObjeto)
            continue;
        if (!apagar)
            return static_cast<int>(i);
        slot.ID = 0;
        break;
    }
    if (apagar)
        return 0;
    m_slots.push_back(std::make_unique<clsObjetos>());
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

int ObjectSlots::PosicaoDoId(const ControlRegistry& controles, qint32 idObjeto)
{
    for (int i = 0; i < controles.count(); ++i) {
        const ControlRegistry::Entry& e = controles.at(i);
        if (e.menu || !e.object)
            continue;
        // The tag compares as a number; an empty or non-numeric tag never matches.
        double valor = 0;
        if (platform::VbCompat::parseNumber(e.tag, QLocale(), &valor) && valor == idObjeto)
            return i;
    }
    return -1;
}
