#pragma once

#include "ui/IDashboardHandOvers.h"
#include "ui/IDashboardMenus.h"
#include "ui/IDashboardRegistry.h"
#include "ui/IDashboardWindow.h"
#include "ui/IFilterItems.h"

// Every role a dashboard window plays for its controllers and for the windows of its views and charts.
// frmPainel is the one implementation: it builds its controllers and hands each what it asks for, so that
// none of them includes the window that includes them. A client takes the roles it uses, not the whole.
class IDashboardHost : public IDashboardWindow,
                       public IDashboardRegistry,
                       public IDashboardMenus,
                       public IDashboardHandOvers,
                       public IFilterItems {
protected:
    IDashboardHost() = default;
};
