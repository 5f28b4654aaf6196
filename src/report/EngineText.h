#pragma once
// The engine's own messages (the warnings of a load or a preparation, and
// the reasons inside them) are Slovak source texts that pass through the
// program's translation lookup. The engine does not link the server's API,
// so the program's start-up installs the lookup (InstallReportActions);
// until then, and in tools that never install one, a text reads as
// written. The format is looked up before its arguments are filled in.

#include <QString>

namespace borvik::report {

using TextLookup = QString (*)(const QString& source);

void setTextLookup(TextLookup lookup);
bool hasTextLookup();
// The lookup installed (null for none), for the start-up's own check.
TextLookup textLookup();
QString engineText(const QString& source);

} // namespace borvik::report
