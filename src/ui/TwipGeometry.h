#pragma once

namespace shell {

// Position and size of anything the auto-positioner moves or measures, in twips. For a window the
// size is its outer size.
class TwipGeometry {
public:
    virtual ~TwipGeometry() = default;
    virtual int left() const = 0;
    virtual int top() const = 0;
    virtual int width() const = 0;
    virtual int height() const = 0;
    virtual void setLeft(int twips) = 0;
    virtual void setTop(int twips) = 0;
    virtual void setWidth(int twips) = 0;
    virtual void setHeight(int twips) = 0;
};

} // namespace shell
