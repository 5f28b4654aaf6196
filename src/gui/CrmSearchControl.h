#pragma once

// How a filter control joins a record binding's search: the binding keeps a
// list of its controls and asks each for its condition when a query is built,
// joining them with " AND ".

#include <QString>

class ICrmSearchControl {
public:
    virtual ~ICrmSearchControl() = default;
    // The control's SQL condition; empty adds nothing.
    virtual QString GetSearchSQL() = 0;
};

class ICrmSearchBinding {
public:
    virtual ~ICrmSearchBinding() = default;
    // Adds the control to the binding's list (once).
    virtual void JoinSearchControl(ICrmSearchControl *control) = 0;
    // Removes the control from the list; a control not in it is ignored.
    virtual void LeaveSearchControl(ICrmSearchControl *control) = 0;
};

// A control's place in a binding's list: joining a binding leaves the one
// before, and the control leaves its binding when this object goes.
class TCrmSearchLink {
public:
    explicit TCrmSearchLink(ICrmSearchControl *control) : FControl(control) {}
    ~TCrmSearchLink() { Join(nullptr); }
    TCrmSearchLink(const TCrmSearchLink &) = delete;
    TCrmSearchLink &operator=(const TCrmSearchLink &) = delete;

    ICrmSearchBinding *Binding() const { return FBinding; }
    void Join(ICrmSearchBinding *binding)
    {
        if (binding == FBinding)
            return;
        if (FBinding)
            FBinding->LeaveSearchControl(FControl);
        FBinding = binding;
        if (FBinding)
            FBinding->JoinSearchControl(FControl);
    }

private:
    ICrmSearchControl *FControl;
    ICrmSearchBinding *FBinding = nullptr;
};
