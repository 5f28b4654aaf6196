#pragma once

// Facts of the host and of this build that the user-agent text carries.
// Each answers something even when the fact cannot be read.

#include <QString>

// The computer's host name; empty when it cannot be read.
QString GetComputerNameText();
// The login name of the user running the program; empty when unknown.
QString GetWindowsUserName();
// The first IPv4 address of the host's own name in dotted decimal;
// "No. IP Address" when the name has none or cannot be resolved.
QString GetLocalIPAddress();
// The client version "major.minor.release.build" of this build.
QString GetClientVersionText();
// The build number (the fourth number of the version).
int GetClientBuildNumber();
