#include "platform/Modules.h"

#include <QFile>
#include <QHash>

#include <dlfcn.h>
#include <mutex>

namespace borvik {

namespace {

std::mutex modulesMutex;
QString moduleFolder;
QString (*translateText)(const QString&) = nullptr;
// Loaded modules stay for the life of the process: their code may still run
// on a worker thread when the program ends.
QHash<QByteArray, const void*> loaded;

QString tr(const QString& Text)
{
    return translateText ? translateText(Text) : Text;
}

// The first member of every table.
int versionOf(const void* Table)
{
    return *static_cast<const int*>(Table);
}

} // namespace

void InstallModuleLoader(const QString& Folder, QString (*Translate)(const QString&))
{
    std::lock_guard lock(modulesMutex);
    moduleFolder = Folder;
    translateText = Translate;
}

QString ModuleFolder()
{
    std::lock_guard lock(modulesMutex);
    return moduleFolder;
}

const void* LoadModule(const char* Name, const void* Linked, int Version, QString* Error,
                       const void* (*CallEntry)(void* Entry))
{
    std::lock_guard lock(modulesMutex);
    const QByteArray name(Name);
    const void* table = loaded.value(name);
    QString reason;
    const QString file = moduleFolder + (moduleFolder.endsWith(u'/') || moduleFolder.isEmpty() ? "" : "/")
                         + QStringLiteral("libborvik_%1.so").arg(QLatin1String(Name));
    if (!table && Linked) {
        table = Linked;
    } else if (!table) {
        if (moduleFolder.isEmpty()) {
            reason = tr(QStringLiteral("priečinok programu nie je známy"));
        } else if (void* handle = ::dlopen(QFile::encodeName(file).constData(), RTLD_NOW | RTLD_LOCAL)) {
            const QByteArray entry = "borvik_module_" + name;
            void* get = ::dlsym(handle, entry.constData());
            table = get && CallEntry ? CallEntry(get) : nullptr;
            if (!table)
                reason = tr(QStringLiteral("súbor nie je modul programu"));
            else if (versionOf(table) != Version)
                reason = tr(QStringLiteral("modul je z inej verzie programu"));
            if (!reason.isEmpty()) {
                // A module left by another build: its table is not the one
                // this program calls.
                table = nullptr;
                ::dlclose(handle);
            }
        } else {
            const char* why = ::dlerror();
            reason = why ? QString::fromLocal8Bit(why) : QString();
        }
    }
    if (!table) {
        if (Error)
            *Error = tr(QStringLiteral("Súčasť programu %1 sa nedá načítať (%2). Preinštalujte program."))
                         .arg(file, reason);
        return nullptr;
    }
    loaded.insert(name, table);
    return table;
}

} // namespace borvik
