#pragma once

#include <QString>

// The items of a view's dimension as the filter dialogs list and check them; a view is named by its
// control's tag.
class IFilterItems {
public:
    virtual ~IFilterItems() = default;

    virtual int PegarNumeroItens(int pControleTag, const QString& pDimensao) const = 0;
    virtual QString PegarCaptionItem(int pControleTag, const QString& pDimensao, int pIndice) const = 0;
    virtual bool PegarCheckItem(int pControleTag, const QString& pDimensao, int pIndice) const = 0;
    virtual void PassarCheck(int pControleTag, const QString& pDimensao, int pIndice, bool pMarcado) = 0;
};
