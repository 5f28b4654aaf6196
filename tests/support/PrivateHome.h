#pragma once
// Home folders (data, cache, config) redirected to a private temporary folder
// for the object's lifetime, so that no test or benchmark reads or writes the
// user's real history, caches or desktop settings. Create it before the
// application object: Qt reads these locations once.

#include <QTemporaryDir>

namespace borvik::test {

class PrivateHome {
public:
    PrivateHome()
    {
        qputenv("XDG_DATA_HOME", (m_dir.path() + "/data").toLocal8Bit());
        qputenv("XDG_CACHE_HOME", (m_dir.path() + "/cache").toLocal8Bit());
        qputenv("XDG_CONFIG_HOME", (m_dir.path() + "/config").toLocal8Bit());
    }
    PrivateHome(const PrivateHome&) = delete;
    PrivateHome& operator=(const PrivateHome&) = delete;

    QString path() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
};

} // namespace borvik::test
