#pragma once
// The program's plug-in modules: small shared libraries built with the
// program and installed beside it ("libborvik_<name>.so" in the program's
// folder), each holding the code that needs a large library the login
// window does not (qpdf, curl with OpenSSL, libxlsxwriter). The program
// loads a module the first time its code is needed, so that starting the
// program loads none of them.
//
// A module exports one C function, "borvik_module_<name>", that gives its
// table: a struct of function pointers whose first member is its `Version`.
// Programs that link a module's code directly (the tests) define that
// function themselves; the loader then uses it and loads nothing.

#include <QString>

#include <atomic>

namespace borvik {

// Set by the program's start-up: the folder the modules are looked for in,
// and the lookup that translates the loader's message. Callable again.
void InstallModuleLoader(const QString& Folder, QString (*Translate)(const QString&));
QString ModuleFolder();

// The table of module Name, loaded on the first call (any thread); Linked is
// the module's table when its code is linked into this program. CallEntry
// calls the loaded module's entry function (as dlsym gives it) by its own
// type: calling it through another function type would be undefined. Null
// when the module cannot be loaded or is of another version: Error then says
// so in the user's language. A failed load is tried again at the next call.
const void* LoadModule(const char* Name, const void* Linked, int Version, QString* Error,
                       const void* (*CallEntry)(void* Entry) = nullptr);

// LoadModule for a table type T with a static `kVersion` and a `Version`;
// once loaded, a call costs one atomic read (the calls of an export go
// through here one by one).
template <class T>
const T* Module(const char* Name, const T* (*Linked)(), QString* Error)
{
    static std::atomic<const T*> cached{nullptr};
    if (const T* table = cached.load(std::memory_order_acquire))
        return table;
    const void* linked = Linked ? static_cast<const void*>(Linked()) : nullptr;
    const T* table = static_cast<const T*>(LoadModule(Name, linked, T::kVersion, Error, [](void* Entry) -> const void* {
        return reinterpret_cast<const T* (*)()>(Entry)();
    }));
    if (table)
        cached.store(table, std::memory_order_release);
    return table;
}

} // namespace borvik
