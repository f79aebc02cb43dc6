#include "common/FakeDashboardHost.h"
#include "ui/HostPointer.h"

#include <gtest/gtest.h>

#include <memory>

// A dialog keeps its dashboard in a HostPointer: while the window lives it reaches the host, and once
// the window is gone it reads as null, so the dialog never calls into a closed dashboard.
TEST(HostPointerTest, ReadsAsTheHostUntilItsWindowIsGone)
{
    const struct {
        const char* caso;
        bool comHost;
        bool fechar;
    } casos[] = {
        {"no host", false, false},
        {"a live host", true, false},
        {"a closed host", true, true},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        auto host = c.comHost ? std::make_unique<FakeDashboardHost>() : nullptr;
        IDashboardHost* bruto = host.get();
        const HostPointer ponteiro(bruto);
        HostPointer copia;
        copia = ponteiro;
        if (c.fechar)
            host.reset();
        IDashboardHost* esperado = c.comHost && !c.fechar ? bruto : nullptr;
        EXPECT_EQ(ponteiro.data(), esperado);
        EXPECT_EQ(copia.data(), esperado);
        EXPECT_EQ(static_cast<bool>(ponteiro), esperado != nullptr);
    }
}
