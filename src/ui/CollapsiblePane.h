#pragma once

namespace shell {

// A docking pane of the main window that can fold down to a strip at the window's edge.
class CollapsiblePane {
public:
    virtual ~CollapsiblePane() = default;
    virtual bool isCollapsed() const = 0;
    virtual void setCollapsed(bool collapsed) = 0;
};

} // namespace shell
