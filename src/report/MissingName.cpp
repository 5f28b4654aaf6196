#include "report/MissingName.h"

namespace borvik::report {

QString missingNameText(const MissingName& m, const std::function<QString(const QString&)>& translate)
{
    const auto tr = [&](const char* text) {
        const QString s = QString::fromUtf8(text);
        return translate ? translate(s) : s;
    };
    switch (m.kind) {
    case MissingName::Kind::Source: return tr("Zostava nemá zdroj údajov %1").arg(m.name);
    case MissingName::Kind::Field: return tr("Zdroj údajov %1 nemá pole %2").arg(m.source, m.name);
    case MissingName::Kind::Band: return tr("Zostava nemá pás %1").arg(m.name);
    case MissingName::Kind::Name: return tr("Zostava nemá premennú %1").arg(m.name);
    case MissingName::Kind::Function: return tr("Zostava nepozná funkciu %1").arg(m.name);
    }
    return m.name;
}

} // namespace borvik::report
