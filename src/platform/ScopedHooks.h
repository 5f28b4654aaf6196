#pragma once
// A table of hooks installed for a scope. The scope installs the table it is
// given whole and puts the previous one back when it ends; a caller that
// wants to change one hook copies the installed table first and changes that
// one, so an empty hook always means "none" and never "keep the old one".

#include <utility>

template <class Table, Table& (*Installed)()>
class TScopedHooks {
public:
    explicit TScopedHooks(Table Hooks) : FPrevious(std::move(Installed()))
    {
        Installed() = std::move(Hooks);
    }
    ~TScopedHooks() { Installed() = std::move(FPrevious); }
    TScopedHooks(const TScopedHooks&) = delete;
    TScopedHooks& operator=(const TScopedHooks&) = delete;

private:
    Table FPrevious;
};
