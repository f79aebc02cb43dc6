#pragma once

namespace platform {

// Positions and sizes are kept in twips (1/1440 inch); widgets work in pixels. This is the one
// place that converts, at the primary screen's logical resolution (15 twips a pixel at 96 dpi).
class TwipsPerPixel {
public:
    static int x();
    static int y();
    static int toPixelsX(int twips);
    static int toPixelsY(int twips);
    static int toTwipsX(int pixels) { return pixels * x(); }
    static int toTwipsY(int pixels) { return pixels * y(); }

    // Tests fix the factor so that results do not depend on the screen; 0 returns to the screen's.
    static void setOverride(int twipsPerPixel);

private:
    static int s_override;
};

} // namespace platform
