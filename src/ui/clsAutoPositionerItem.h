#pragma once

#include "ui/TwipGeometry.h"

#include <memory>

// One anchor of the auto-positioner: the control, its reference, the anchor kind and the distance
// measured when the anchor was added (twips).
struct clsAutoPositionerItem {
    std::shared_ptr<shell::TwipGeometry> oCTL;
    std::shared_ptr<shell::TwipGeometry> oREL;
    int tPosType = 0;
    int lValue = 0;
};
