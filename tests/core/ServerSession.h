#pragma once
// The core tests' name for the shared logged-in session.

#include "support/ServerSession.h"
